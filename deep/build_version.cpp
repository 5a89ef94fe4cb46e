/*
 * Composes the version text from the kernels built in and the one resolved for this processor.
 */
#include "deep/build_version.h"

#include "deep/deep_kernel.h"

namespace mosaikon {

std::string TakenDeepKernel() {
    return std::string(DeepKernelName(ResolveDeepKernel(DeepKernel::Best)));
}

std::string VersionText(std::string_view program, std::string_view version) {
    std::string text = std::string(program) + ' ' + std::string(version) + '\n';
    text += "deep kernels:";
    bool first = true;
    for (const DeepKernel kernel : BuiltDeepKernels()) {
        // Only the first name goes without a comma: names A and B give "deep kernels: A, B".
        text += first ? " " : ", ";
        text += DeepKernelName(kernel);
        first = false;
    }
    text += " (this processor takes " + TakenDeepKernel() + ")\n";
    return text;
}

}  // namespace mosaikon
