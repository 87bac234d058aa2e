// The rasteriser's eight-pixel kernels as a table: the build compiles this
// file alone with -mavx2, and Rasterizer.cpp uses the table only where the
// processor reports AVX2.
#include "drivers/gfxdrv/RasterKernelsAvx2.h"

namespace rasterkernel {

const KernelSet& Avx2KernelSet()
{
    static constexpr KernelSet kKernels = MakeKernelSet<Avx2Kernels>();
    return kKernels;
}

} // namespace rasterkernel
