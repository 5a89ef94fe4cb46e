#include "engine/trig_kernel.h"

namespace mosaikon {

StepTrig StepTrigBaseline(Pair point, double twoPi) {
    return StepTrigOf(point, twoPi);
}

[[gnu::target("avx2")]] StepTrig StepTrigAvx2(Pair point, double twoPi) {
    return StepTrigOf(point, twoPi);
}

bool HaveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();  // may run before the runtime's own initialisation
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

}  // namespace mosaikon
