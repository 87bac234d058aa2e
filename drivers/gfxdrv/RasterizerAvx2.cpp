// The rasteriser's eight-pixel kernels as a table: the build compiles this
// file alone with -mavx2, and Rasterizer.cpp uses the table only where the
// processor reports AVX2.
#include "drivers/gfxdrv/RasterKernelsAvx2.h"

namespace rasterkernel {

const KernelSet& KernelSet_Avx2()
{
    static constexpr KernelSet kKernels = MakeKernelSet<Kernels_Avx2>();
    return kKernels;
}

} // namespace rasterkernel
