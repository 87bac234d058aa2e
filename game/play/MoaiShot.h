// A glowing ring fired by a moai: flies one unit per second, pulsing, always
// facing the camera. Breaks the egg; vanishes on obstacles.
#pragma once

#include "game/play/GameObject.h"

class MoaiShot : public GameObject {
public:
    MoaiShot() : GameObject(kKindMoaiShot) {}

    void Draw(IRenderer* renderer) override;
    void Update(float seconds, GSGame& game) override;

    float phase = 0;
};
