// One fence segment, spanning a lane. Breaks the egg.
#pragma once

#include "game/play/GameObject.h"

class Fence : public GameObject {
public:
    Fence() : GameObject(kKindFence) {}

    void Draw(IRenderer* renderer) override;
    void Update(float seconds, GSGame& game) override;
};
