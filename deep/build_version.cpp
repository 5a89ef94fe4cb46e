#include "deep/build_version.h"

#include "engine/trig_kernel.h"

namespace mosaikon {

std::vector<std::string> BuiltDeepKernels() {
    return {"baseline", "avx2"};
}

std::string TakenDeepKernel() {
    return HaveAvx2() ? "avx2" : "baseline";
}

std::string VersionText(std::string_view program, std::string_view version) {
    std::string text = std::string(program) + ' ' + std::string(version) + '\n';
    text += "deep kernels:";
    const std::vector<std::string> kernels = BuiltDeepKernels();
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        text += (k == 0 ? " " : ", ") + kernels[k];
    }
    text += " (this processor takes " + TakenDeepKernel() + ")\n";
    return text;
}

}  // namespace mosaikon
