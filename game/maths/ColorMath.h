// Percentage arithmetic on 32-bit ARGB colours (alpha in the top byte).
#pragma once

#include <cstdint>

// Red, green and blue become channel * percent / 100, capped at 255; alpha stays.
inline uint32_t ScaleColor(uint32_t color, int percent)
{
    uint32_t result = color & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        int64_t channel = static_cast<int64_t>((color >> shift) & 0xFF) * percent / 100;
        if (channel > 255)
            channel = 255;
        if (channel < 0)
            channel = 0;
        result |= static_cast<uint32_t>(channel) << shift;
    }
    return result;
}

// Every channel, alpha included: (t * b + (100 - t) * a) / 100; t = 0 gives a.
inline uint32_t BlendColor(uint32_t a, uint32_t b, int t)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        int64_t ca = (a >> shift) & 0xFF;
        int64_t cb = (b >> shift) & 0xFF;
        int64_t channel = (t * cb + (100 - t) * ca) / 100;
        result |= (static_cast<uint32_t>(channel) & 0xFF) << shift;
    }
    return result;
}
