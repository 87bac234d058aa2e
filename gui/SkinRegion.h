/// @file
/// One piece of a widget skin: the renderer's sprite record plus a word the
/// GUI keeps but does not use.
#pragma once

#include <cstdint>

#include "framework/plugins/TextureRegion.h"

/// A rectangle of a skin texture from which widgets draw their frames; a plain value, the texture stays the renderer's.
struct SkinRegion {
    TextureRegion region{};
    int32_t reserved = 0;

    bool IsPresent() const { return region.width != 0; }
};
