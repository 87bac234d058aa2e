// A rock on the road. Breaks the egg.
#pragma once

#include "game/play/GameObject.h"

class Rock : public GameObject {
public:
    Rock() : GameObject(kKindRockOrTree) {}

    void Draw(IRenderer* renderer) override;
    void Update(float seconds, GSGame& game) override;
};
