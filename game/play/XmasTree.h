// A Christmas tree on the road. Breaks the egg.
#pragma once

#include "game/play/GameObject.h"

class XmasTree : public GameObject {
public:
    XmasTree() : GameObject(kKindRockOrTree) {}

    void Draw(IRenderer* renderer) override;
    void Update(float seconds, GSGame& game) override;
};
