// UsableCpus: the quota read from cgroup v2's and v1's files, in fixtures laid out as the
// system lays out its own, and the affinity mask of a process that is given fewer CPUs.
#include "records/usable_cpus.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/allowed_cpus.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

constexpr std::optional<unsigned> kNone = std::nullopt;

TEST(CpuQuota, Cgroup2CpuMaxIsRoundedUpAndMaxIsNoQuota) {
    const struct {
        const char* text;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"max 100000\n", kNone},
        {"max", kNone},
        {"max\n", kNone},
        {"150000 100000\n", 2},
        {"100000 100000\n", 1},
        {"100001 100000\n", 2},
        {"200000 100000\n", 2},
        {"1000 100000\n", 1},
        {"50000 100000", 1},
        {"1600000 100000\n", 16},
        {"150000\n", 2},  // the period left at its 100 ms
        {"18446744073709551615 1\n", 4294967295u},
        {"", kNone},
        {"\n", kNone},
        {"0 100000\n", kNone},
        {"150000 0\n", kNone},
        {"-150000 100000\n", kNone},
        {"150000 100000 7\n", kNone},
        {"1.5 1\n", kNone},
        {"lots 100000\n", kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CpuMaxQuota(c.text), c.cpus) << '"' << c.text << '"';
    }
}

TEST(CpuQuota, Cgroup1QuotaOverPeriodIsRoundedUpAndMinusOneIsNoQuota) {
    const struct {
        const char* quota;
        const char* period;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"-1\n", "100000\n", kNone},  {"150000\n", "100000\n", 2},
        {"400000\n", "100000\n", 4},  {"250000", "100000", 3},
        {"20000\n", "100000\n", 1},   {"150000\n", "50000\n", 3},
        {"0\n", "100000\n", kNone},   {"150000\n", "0\n", kNone},
        {"150000\n", "-1\n", kNone},  {"", "100000\n", kNone},
        {"150000\n", "", kNone},      {"150000 1\n", "100000\n", kNone},
        {"max\n", "100000\n", kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CfsQuota(c.quota, c.period), c.cpus) << c.quota << " / " << c.period;
    }
}

// A tree of /proc and /sys files under a scratch folder, as CpuQuotaUnder reads them.
class CgroupTree : public ::testing::Test {
  protected:
    void Put(const std::string& name, const std::string& text) const {
        const fs::path path = scratch.path / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::optional<unsigned> Quota() const { return CpuQuotaUnder(scratch.path.string()); }
    void Unified(const std::string& group) const {
        Put("proc/self/cgroup", "0::" + group + "\n");
        Put("proc/self/mountinfo",
            "22 1 0:21 / / rw,relatime - ext4 /dev/sda1 rw\n"
            "26 22 0:23 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 "
            "cgroup2 rw,nsdelegate,memory_recursiveprot\n");
    }

    testing::ScratchDir scratch{"mosaikon_cgroup_tree_"};
};

TEST_F(CgroupTree, NothingToReadIsNoQuota) {
    EXPECT_EQ(Quota(), kNone);
    Unified("/user.slice/job.scope");
    EXPECT_EQ(Quota(), kNone);  // no cpu.max anywhere
}

TEST_F(CgroupTree, Cgroup2TakesTheSmallestQuotaOfTheGroupAndThoseAboveIt) {
    Unified("/box/job");
    Put("sys/fs/cgroup/box/job/cpu.max", "250000 100000\n");
    EXPECT_EQ(Quota(), 3u);
    Put("sys/fs/cgroup/box/cpu.max", "max 100000\n");
    EXPECT_EQ(Quota(), 3u);
    Put("sys/fs/cgroup/box/cpu.max", "150000 100000\n");
    EXPECT_EQ(Quota(), 2u);
    Put("sys/fs/cgroup/box/job/cpu.max", "max 100000\n");
    EXPECT_EQ(Quota(), 2u);
    // Another group's quota is not this process's.
    Put("sys/fs/cgroup/other/cpu.max", "10000 100000\n");
    EXPECT_EQ(Quota(), 2u);
}

// Inside a container with its own cgroup namespace the process's group is the mount's top.
TEST_F(CgroupTree, Cgroup2OfANamespaceReadsTheMountsTop) {
    Unified("/");
    EXPECT_EQ(Quota(), kNone);
    Put("sys/fs/cgroup/cpu.max", "500000 100000\n");
    EXPECT_EQ(Quota(), 5u);
}

// A mount that shows a group below the top of the hierarchy (a container's, bound in from the
// host) holds the rest of the process's path only.
TEST_F(CgroupTree, AMountOfAGroupBelowTheTopHoldsTheRestOfThePath) {
    Put("proc/self/cgroup", "0::/machine/vm1/job\n");
    Put("proc/self/mountinfo",
        "30 22 0:23 /machine/vm1 /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n");
    Put("sys/fs/cgroup/job/cpu.max", "300000 100000\n");
    EXPECT_EQ(Quota(), 3u);
    Put("sys/fs/cgroup/cpu.max", "120000 100000\n");
    EXPECT_EQ(Quota(), 2u);
}

TEST_F(CgroupTree, WithoutTheMountTableTheUsualMountIsRead) {
    Put("proc/self/cgroup", "0::/a\n");
    Put("sys/fs/cgroup/a/cpu.max", "700000 100000\n");
    EXPECT_EQ(Quota(), 7u);
}

TEST_F(CgroupTree, AMountPointWithASpaceIsUnescaped) {
    Put("proc/self/cgroup", "0::/a\n");
    Put("proc/self/mountinfo", "26 22 0:23 / /cg\\040root rw - cgroup2 cgroup2 rw\n");
    Put("cg root/a/cpu.max", "200000 100000\n");
    EXPECT_EQ(Quota(), 2u);
}

// The hybrid layout: cgroup v1's cpu controller beside an empty cgroup v2.
TEST_F(CgroupTree, Cgroup1TakesTheCpuHierarchysQuota) {
    Put("proc/self/cgroup",
        "9:name=systemd:/docker/abc\n"
        "4:memory:/docker/abc\n"
        "2:cpu,cpuacct:/docker/abc\n"
        "0::/\n");
    Put("proc/self/mountinfo",
        "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
        "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
        "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
        "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n");
    const std::string group = "sys/fs/cgroup/cpu,cpuacct/docker/abc/";
    Put(group + "cpu.cfs_quota_us", "-1\n");
    Put(group + "cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(Quota(), kNone);
    Put(group + "cpu.cfs_quota_us", "350000\n");
    EXPECT_EQ(Quota(), 4u);
    // The memory controller's files are not the cpu's.
    Put("sys/fs/cgroup/memory/docker/abc/cpu.cfs_quota_us", "100000\n");
    Put("sys/fs/cgroup/memory/docker/abc/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(Quota(), 4u);
    // A quota without its period is none.
    fs::remove(scratch.path / (group + "cpu.cfs_period_us"));
    EXPECT_EQ(Quota(), kNone);
}

// A process in both hierarchies with a quota in each is held to the smaller.
TEST_F(CgroupTree, BothHierarchiesGiveTheSmallerQuota) {
    Put("proc/self/cgroup", "3:cpu:/g\n0::/h\n");
    Put("proc/self/mountinfo",
        "37 36 0:33 / /v1 rw - cgroup cgroup rw,cpu\n"
        "46 36 0:42 / /v2 rw - cgroup2 cgroup2 rw\n");
    Put("v1/g/cpu.cfs_quota_us", "600000\n");
    Put("v1/g/cpu.cfs_period_us", "100000\n");
    Put("v2/h/cpu.max", "900000 100000\n");
    EXPECT_EQ(Quota(), 6u);
    Put("v2/h/cpu.max", "300000 100000\n");
    EXPECT_EQ(Quota(), 3u);
}

TEST(UsableCpus, AreThoseOfTheMaskWithinTheQuota) {
    const CpuBudget budget = UsableCpus();
    EXPECT_EQ(budget.affinity, testing::AllowedCpus().size());
    EXPECT_EQ(budget.quota, CpuQuotaUnder(""));
    EXPECT_GE(budget.cpus, 1u);
    EXPECT_LE(budget.cpus, budget.affinity);
    EXPECT_EQ(budget.cpus,
              budget.quota ? std::min(*budget.quota, budget.affinity) : budget.affinity);
    EXPECT_EQ(UsableCpuCount(), budget.cpus);
}

// In a child whose mask holds the first two CPUs it may use, or one where it may use one.
[[noreturn]] void CountUnderTwoCpus(unsigned expected) {
    const std::vector<int> allowed = testing::AllowedCpus();
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (std::size_t k = 0; k < allowed.size() && k < 2; ++k) {
        CPU_SET(allowed[k], &mask);
    }
    if (sched_setaffinity(0, sizeof mask, &mask) != 0) {
        std::_Exit(100);
    }
    const CpuBudget budget = UsableCpus();
    std::_Exit(budget.affinity == std::min<std::size_t>(allowed.size(), 2) &&
                       UsableCpuCount() == expected
                   ? 0
                   : 1);
}

TEST(UsableCpus, FollowTheAffinityMask) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::optional<unsigned> quota = CpuQuotaUnder("");
    const unsigned mask =
        std::min<unsigned>(static_cast<unsigned>(testing::AllowedCpus().size()), 2);
    const unsigned expected = quota ? std::min(*quota, mask) : mask;
    EXPECT_EXIT(CountUnderTwoCpus(expected), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mosaikon
