// The rasteriser's kernels built for processors with AVX2: the build compiles
// this file alone with -mavx2, and Rasterizer.cpp calls into it only where
// the processor reports AVX2.
#include "drivers/gfxdrv/RasterKernels.h"

namespace rasterkernel {

const KernelSet* WideKernels() {
#ifdef __AVX2__
    static const KernelSet kernels{&PickFill<true>, &PickSprite<true>, &PickList<true>};
    return &kernels;
#else
    return nullptr;
#endif
}

}  // namespace rasterkernel
