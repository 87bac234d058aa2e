/// @file
/// The light record handed to IRenderer::SetLight.
#pragma once

#include <cstddef>
#include <cstdint>

/// A light as the renderer's SetLight takes it (the program's is directional); a plain value the caller owns.
struct Light {
    int32_t kind; ///< 3 = directional
    uint32_t diffuse; ///< ARGB
    uint32_t specular; ///< ARGB
    uint32_t ambient; ///< ARGB
    float position[3];
    float direction[3]; ///< need not be normalised
};

static_assert(sizeof(Light) == 40, "Light is a 40-byte record");
static_assert(offsetof(Light, position) == 16 && offsetof(Light, direction) == 28, "Light field offsets");
