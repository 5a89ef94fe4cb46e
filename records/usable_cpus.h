// UsableCpus: how many CPUs this process may run on, for the default number of threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mosaikon {

// The CPUs this process may use: those of its affinity mask, fewer when its control group has
// a CPU quota. A thread more than these only takes turns with the others.
struct CpuBudget {
    unsigned cpus = 1;              // at least 1: the smaller of the two below
    unsigned affinity = 1;          // CPUs in the affinity mask (the machine's, if unknown)
    std::optional<unsigned> quota;  // CPUs the quota grants, rounded up; none without a quota
    // Whether the quota, not the mask, is what bounds `cpus`.
    bool ByQuota() const { return quota && *quota < affinity; }
};

// Asks the system now: the mask and the quota can change while the process runs.
CpuBudget UsableCpus();
// UsableCpus().cpus.
unsigned UsableCpuCount();

// The CPUs the quota of the control group files under `root` grants ("" for the system's own
// /proc and /sys): cgroup v2's cpu.max, and v1's cpu.cfs_quota_us over cpu.cfs_period_us, of
// the group /proc/self/cgroup names and of each group above it, the smallest of them. None
// where no quota is set or nothing can be read.
std::optional<unsigned> CpuQuotaUnder(const std::string& root);

// The CPUs one quota grants, rounded up and at least 1, from cpu.max's text ("max 100000",
// "150000 100000"); none for "max" and for text that is not a quota.
std::optional<unsigned> CpuMaxQuota(std::string_view cpuMax);
// The same from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us ("-1": no quota).
std::optional<unsigned> CfsQuota(std::string_view quotaUs, std::string_view periodUs);

}  // namespace mosaikon
