// AllowedCpus: the CPUs the test process may run on, as its affinity mask gives them.
#pragma once

#include <sched.h>

#include <vector>

namespace mosaikon::testing {

inline std::vector<int> AllowedCpus() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &mask)) {
                cpus.push_back(cpu);
            }
        }
    }
    return cpus;
}

}  // namespace mosaikon::testing
