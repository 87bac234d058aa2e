/// @file
/// A rectangle of a texture, the record through which quads and sprites name
/// what to draw. Users fill texture, size and corner and then call
/// UpdateCoordinates before drawing.
#pragma once

#include <cstdint>

struct Texture;

/// A rectangle of a texture, the record through which quads and sprites name what to draw. A plain value; the texture
/// it points at stays the renderer's.
struct TextureRegion {
    Texture* texture = nullptr; ///< may be null
    int32_t width = 0; ///< pixels
    int32_t height = 0;
    int32_t x = 0; ///< top-left corner in the texture
    int32_t y = 0;
    float umin = 0.0f; ///< x / texture width
    float umax = 0.0f; ///< (x + width) / texture width
    float vmin = 0.0f; ///< y / texture height
    float vmax = 0.0f; ///< (y + height) / texture height
    uint32_t flags = 0; ///< passed through to the renderer

    /// Fills umin..vmax from the other fields and the texture's pixel size;
    /// all four become 0 without a texture (or with an empty one).
    void UpdateCoordinates();
};
