#include "algo/sha_kernels.h"

namespace velquist {

const ShaKernel& ChooseShaKernel(std::span<const ShaKernel> kernels, const CpuFeatures& features) {
    for (const ShaKernel& kernel : kernels)
        if (kernel.supported(features)) return kernel;
    return kernels.back();
}

}  // namespace velquist
