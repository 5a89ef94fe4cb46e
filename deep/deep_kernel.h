// DeepKernel: the builds of the deep renderer's step, which of them this processor runs, and
// the one a growth takes (MOSAIKON_KERNEL may name it).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mosaikon {

// The builds of the step. Every one gives the same bits; they differ only in speed.
enum class DeepKernel {
    Best,      // the widest this processor runs, or the one MOSAIKON_KERNEL names
    Baseline,  // plain x86-64: two-lane vectors
    Avx2,      // 256-bit vectors
    Avx512,    // 512-bit vectors, the wrap's comparisons in mask registers
};

// The build's kernel paths, narrowest first (Best is none of them).
std::span<const DeepKernel> BuiltDeepKernels();

// "baseline", "avx2", "avx512"; "best" for Best.
std::string_view DeepKernelName(DeepKernel kernel);

// Whether this processor (and its operating system) runs the path; Best it always runs.
bool CpuRunsDeepKernel(DeepKernel kernel);

// The widest of the build's paths that this processor runs.
DeepKernel WidestDeepKernel();

// What a value of MOSAIKON_KERNEL asks for: the path, or why it is refused (`problem` not
// empty; `kernel` is then Best). No value, or an empty one, asks for Best. `runs` says which
// paths the processor runs.
struct DeepKernelRequest {
    DeepKernel kernel = DeepKernel::Best;
    std::string problem;
};
DeepKernelRequest ParseDeepKernelRequest(const char* value, bool (*runs)(DeepKernel));

// The environment's request, read now, against this processor.
DeepKernelRequest DeepKernelFromEnvironment();

// The path a growth asked for `kernel` takes: Best becomes the environment's path when it
// names one this processor runs, else the widest; a path the processor lacks becomes the
// widest narrower one it runs. Never Best.
DeepKernel ResolveDeepKernel(DeepKernel kernel);

}  // namespace mosaikon
