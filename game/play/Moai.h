// A stone head that fires a ring along its heading every 5 seconds, the
// first one on its first update.
#pragma once

#include "game/play/GameObject.h"

class Moai : public GameObject {
public:
    Moai() : GameObject(kKindMoai) {}

    void Draw(IRenderer* renderer) override;
    void Update(float seconds, GSGame& game) override;

    float fireTime = 0;
    float heading = 0; // degrees
};
