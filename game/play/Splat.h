// A yolk splat over the screen after a failure; its position is in screen
// pixels. It drips down, narrows and grows longer.
#pragma once

#include "framework/plugins/RenderStates.h"
#include "game/play/GameObject.h"

#include <cstdint>

class Splat : public GameObject {
public:
    // Draws its size and mirror flags from the game's random numbers.
    Splat();

    void Draw(IRenderer* renderer) override;
    void Update(float seconds, GSGame& game) override;

    uint32_t flags = kRegionAlphaBlend | kRegionSmooth;
    float width = 64;
    float height = 64;
};
