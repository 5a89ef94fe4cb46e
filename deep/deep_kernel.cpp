/*
 * Decides which build of the deep step runs on this processor: baseline, AVX2 or AVX-512. A
 * request for Best goes first to the MOSAIKON_KERNEL environment variable and then, if that
 * settles nothing, to the widest build the processor can run. A request for a particular build
 * skips the environment and can only step down to a narrower one. Parsing throws no error of its
 * own for a bad name: it returns Best with a message for the caller.
 */
#include "deep/deep_kernel.h"

#include <array>
#include <cstdlib>

#include "engine/trig_kernel.h"

namespace mosaikon {

namespace {

// Ordered narrowest to widest: the searches below walk it backwards and stop at the first kernel
// that runs, so a kernel out of place would be chosen wrongly.
constexpr std::array<DeepKernel, 3> kBuilt = {DeepKernel::Baseline, DeepKernel::Avx2,
                                              DeepKernel::Avx512};

// The static is initialised once, even when several threads call first; later calls reuse the
// answer.
bool HaveAvx512() {
    static const bool have = [] {
        __builtin_cpu_init();  // may run before the runtime's own initialisation
        // The 512-bit step uses the foundation and, for its 256-bit counters and masks, the
        // vector-length, doubleword and byte extensions: every processor with AVX-512 for
        // general use has all four. The check includes the operating system's support for
        // the mask and 512-bit registers.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    }();
    return have;
}

// A null `runs` lists every built kernel, otherwise only those it accepts.
std::string PathList(bool (*runs)(DeepKernel)) {
    std::string list;
    for (const DeepKernel k : kBuilt) {
        if (runs == nullptr || runs(k)) {
            list += list.empty() ? "" : ", ";
            list += DeepKernelName(k);
        }
    }
    return list;
}

}  // namespace

std::span<const DeepKernel> BuiltDeepKernels() {
    return kBuilt;
}

std::string_view DeepKernelName(DeepKernel kernel) {
    switch (kernel) {
        case DeepKernel::Best:
            return "best";
        case DeepKernel::Baseline:
            return "baseline";
        case DeepKernel::Avx2:
            return "avx2";
        case DeepKernel::Avx512:
            return "avx512";
    }
    return "best";
}

bool CpuRunsDeepKernel(DeepKernel kernel) {
    switch (kernel) {
        case DeepKernel::Best:
        case DeepKernel::Baseline:
            return true;
        case DeepKernel::Avx2:
            return HaveAvx2();
        case DeepKernel::Avx512:
            return HaveAvx512();
    }
    return false;
}

DeepKernel WidestDeepKernel() {
    for (auto k = kBuilt.rbegin(); k != kBuilt.rend(); ++k) {
        if (CpuRunsDeepKernel(*k)) {
            return *k;
        }
    }
    return DeepKernel::Baseline;
}

// Names must match exactly, case included. The processor check comes in as `runs`, so the result
// depends on the arguments alone.
DeepKernelRequest ParseDeepKernelRequest(const char* value, bool (*runs)(DeepKernel)) {
    if (value == nullptr || *value == '\0') {
        return {};
    }
    const std::string_view name(value);
    for (const DeepKernel k : kBuilt) {
        if (name != DeepKernelName(k)) {
            continue;
        }
        if (!runs(k)) {
            return {DeepKernel::Best, "MOSAIKON_KERNEL=" + std::string(name) +
                                          ": this processor cannot run that kernel (it runs " +
                                          PathList(runs) + ")"};
        }
        return {k, {}};
    }
    return {DeepKernel::Best, "MOSAIKON_KERNEL=" + std::string(name) +
                                  ": no such kernel (the kernels are " + PathList(nullptr) + ")"};
}

DeepKernelRequest DeepKernelFromEnvironment() {
    return ParseDeepKernelRequest(std::getenv("MOSAIKON_KERNEL"), CpuRunsDeepKernel);
}

DeepKernel ResolveDeepKernel(DeepKernel kernel) {
    if (kernel == DeepKernel::Best) {
        // Only the kernel is used here; the message of a refused name is dropped and the widest
        // kernel runs.
        const DeepKernelRequest asked = DeepKernelFromEnvironment();
        return asked.kernel != DeepKernel::Best ? asked.kernel : WidestDeepKernel();
    }
    for (auto k = kBuilt.rbegin(); k != kBuilt.rend(); ++k) {
        // Relies on the enumerators growing with vector width: Avx512 asked of a processor with
        // only AVX2 fails the first check and yields Avx2.
        if (*k <= kernel && CpuRunsDeepKernel(*k)) {
            return *k;
        }
    }
    return DeepKernel::Baseline;
}

}  // namespace mosaikon
