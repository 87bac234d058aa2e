// The rasteriser's kernels built for processors with AVX-512 (F and BW): the
// build compiles this file alone with them, and Rasterizer.cpp calls into it
// only where the processor reports them.
#include "drivers/gfxdrv/RasterKernels.h"

namespace rasterkernel {

FillFn PickFillWide16(int texMode, RasterBlend blend, int depthMode, bool perspective, bool gouraud) {
#ifdef __AVX512BW__
    return PickFill<true>(texMode, blend, depthMode, perspective, gouraud);
#else
    (void)texMode, (void)blend, (void)depthMode, (void)perspective, (void)gouraud;
    return nullptr;
#endif
}

SpriteFn PickSpriteWide16(bool bilinear, RasterBlend blend) {
#ifdef __AVX512BW__
    return PickSprite<true>(bilinear, blend);
#else
    (void)bilinear, (void)blend;
    return nullptr;
#endif
}

ListFn PickListWide16(RasterBlend blend, int depthMode) {
#ifdef __AVX512BW__
    return PickList<true>(blend, depthMode);
#else
    (void)blend, (void)depthMode;
    return nullptr;
#endif
}

}  // namespace rasterkernel
