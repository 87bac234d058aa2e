// The player's egg: rolls forward by itself, steered left and right within
// +-45 degrees; rolls 80 degrees per unit travelled.
#pragma once

#include "game/play/GameObject.h"

class Egg : public GameObject {
public:
    Egg() : GameObject(kKindEgg) {}

    void Draw(IRenderer* renderer) override;
    void Update(float seconds, GSGame& game) override;

    void SteerLeft(float seconds);
    void SteerRight(float seconds);

    float speed = 2.6f;
    float heading = 0; // degrees, negative to the left
};
