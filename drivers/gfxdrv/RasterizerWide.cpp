// The rasteriser's kernels built for processors with AVX2: the build compiles
// this file alone with -mavx2, and Rasterizer.cpp calls into it only where
// the processor reports AVX2.
#include "drivers/gfxdrv/RasterKernels.h"

namespace rasterkernel {

FillFn PickFillWide(int texMode, RasterBlend blend, int depthMode, bool perspective, bool gouraud) {
#ifdef __AVX2__
    return PickFill<true>(texMode, blend, depthMode, perspective, gouraud);
#else
    (void)texMode, (void)blend, (void)depthMode, (void)perspective, (void)gouraud;
    return nullptr;
#endif
}

SpriteFn PickSpriteWide(bool bilinear, RasterBlend blend) {
#ifdef __AVX2__
    return PickSprite<true>(bilinear, blend);
#else
    (void)bilinear, (void)blend;
    return nullptr;
#endif
}

ListFn PickListWide(RasterBlend blend, int depthMode) {
#ifdef __AVX2__
    return PickList<true>(blend, depthMode);
#else
    (void)blend, (void)depthMode;
    return nullptr;
#endif
}

}  // namespace rasterkernel
