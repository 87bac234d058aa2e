/// @file
/// A texture as the renderer hands it out. The program reads the pixel format
/// and the size straight from the record, so these three words keep their
/// byte offsets; everything else belongs to the renderer, which keeps its own
/// data in a class derived from this record.
#pragma once

#include <cstddef>
#include <cstdint>

/// A texture made by the renderer's LoadTexture: an opaque handle with its pixel size. The renderer owns it until
/// Shutdown.
struct Texture {
    uint32_t rendererTag; ///< the renderer's own word
    uint32_t format; ///< pixel format id (imaging/ImageFormat.h); 2, 7, 8 and 9 carry alpha
    uint32_t rendererData[7]; ///< the renderer's own words
    int32_t width; ///< pixels
    int32_t height; ///< pixels
};

static_assert(offsetof(Texture, format) == 4, "the pixel format is the second 32-bit word");
static_assert(offsetof(Texture, width) == 36 && offsetof(Texture, height) == 40,
              "width and height lie at byte offsets 36 and 40");
static_assert(sizeof(Texture) == 44, "Texture record size");

/// Whether textures of this pixel format carry an alpha channel.
inline bool TextureFormatHasAlpha(uint32_t format)
{
    return format == 2 || format == 7 || format == 8 || format == 9;
}
