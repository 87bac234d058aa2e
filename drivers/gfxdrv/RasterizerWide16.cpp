// The rasteriser's kernels built for processors with AVX-512 (F and BW): the
// build compiles this file alone with them, and Rasterizer.cpp calls into it
// only where the processor reports them.
#include "drivers/gfxdrv/RasterKernels.h"

namespace rasterkernel {

const KernelSet* WideKernels16() {
#ifdef __AVX512BW__
    static const KernelSet kernels{&PickFill<true>, &PickSprite<true>, &PickList<true>};
    return &kernels;
#else
    return nullptr;
#endif
}

}  // namespace rasterkernel
