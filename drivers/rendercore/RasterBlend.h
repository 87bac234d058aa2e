// How the pixels of a triangle, sprite or rectangle meet the frame: the four
// ways both renderers blend, which the blend modes and region flags of
// framework/plugins/RenderStates.h come down to.
#pragma once

enum class RasterBlend {
    kOpaque,    // source replaces the target; pixels of alpha <= the reference are dropped
    kAlphaTest, // as kOpaque, but pixels of alpha < 128 are dropped
    kAlpha,     // source * a + target * (1 - a)
    kAdditive,  // target + source * a, saturating
};
