// The rasteriser's sixteen-pixel kernels as a table: the build compiles this
// file alone with AVX-512 (F and BW), and Rasterizer.cpp uses the table only
// where the processor reports them.
#include "drivers/gfxdrv/RasterKernelsAvx512.h"

namespace rasterkernel {

const KernelSet& KernelSet_Avx512()
{
    static constexpr KernelSet kKernels = MakeKernelSet<Kernels_Avx512>();
    return kKernels;
}

} // namespace rasterkernel
