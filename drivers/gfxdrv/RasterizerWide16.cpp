// The rasteriser's sixteen-pixel kernels as a table: the build compiles this
// file alone with AVX-512 (F and BW), and Rasterizer.cpp uses the table only
// where the processor reports them.
#include "drivers/gfxdrv/RasterKernelsAvx512.h"

namespace rasterkernel {

const KernelSet& Avx512KernelSet()
{
    static constexpr KernelSet kKernels = MakeKernelSet<Avx512Kernels>();
    return kKernels;
}

} // namespace rasterkernel
