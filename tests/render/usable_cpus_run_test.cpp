// The renderer on fewer CPUs than the machine has: it takes a thread per CPU it may use, says
// so in --info, and its growth starts that many threads.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "deep/fault_points.h"
#include "records/usable_cpus.h"
#include "render/render_info.h"
#include "render_fixture.h"
#include "support/allowed_cpus.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using testing::Join;

// The threads line the renderer prints where it may use two CPUs, unless a quota of its group
// allows it only one.
std::string OnTwoCpus() {
    const std::optional<unsigned> quota = CpuQuotaUnder("");
    return quota && *quota < 2
               ? "1 (the CPUs this process may use, by its control group's CPU quota)"
               : "2 (the CPUs this process may use)";
}

// A growth of 400 trajectories, 50 blocks: more than the machine's CPUs keep busy.
const std::vector<std::string> kDeep = {
    "--deep", "--seed",       "1",      "--cells",        "64",
    "--info", "--iterations", "400000", "--trajectories", "400"};

class UsableCpusRun : public ::testing::Test {
  protected:
    void SetUp() override {
        allowed = testing::AllowedCpus();
        if (allowed.size() < 2) {
            GTEST_SKIP() << "this process may use only one CPU";
        }
    }

    // The renderer's --info under `taskset -c` of the first two CPUs this process may use.
    std::map<std::string, std::string> InfoUnderTaskset(const std::vector<std::string>& args) {
        const std::string cpus = std::to_string(allowed[0]) + "," + std::to_string(allowed[1]);
        std::vector<std::string> all = {"-c", cpus, MOSAIKON_RENDER_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        const std::string out = (scratch.path / "out.txt").string();
        const int code = testing::RunChildProgram(MOSAIKON_TASKSET, all, [&] {
            const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(file, STDOUT_FILENO);
        });
        EXPECT_EQ(code, 0) << "taskset (util-linux) at " << MOSAIKON_TASKSET;
        return testing::RenderRun{code, testing::FileContent(out), ""}.Info();
    }
    std::string In(const char* name) const { return (scratch.path / name).string(); }

    std::vector<int> allowed;
    testing::ScratchDir scratch{"mosaikon_usable_cpus_"};
};

TEST_F(UsableCpusRun, InfoSaysTheThreadsOfTheCpusUnderTaskset) {
    EXPECT_EQ(
        InfoUnderTaskset(Join(kDeep, {"-o", In("a.png"), "--counts", In("a.npy")})).at("threads"),
        OnTwoCpus());
    // A merge grows nothing: its line is the picture's bands'.
    EXPECT_EQ(InfoUnderTaskset({"--deep", "--merge", In("a.npy"), "--info", "-o", In("b.png")})
                  .at("threads"),
              OnTwoCpus());
    EXPECT_EQ(InfoUnderTaskset({"--seed", "0", "--steps", "0", "--info"}).at("threads"),
              OnTwoCpus());
}

TEST_F(UsableCpusRun, InfoSaysWhenTheThreadsAreAskedForOrTheWorkHasFewerBlocks) {
    const CpuBudget cpus = UsableCpus();
    const auto threads = [](const std::vector<std::string>& args) {
        return testing::Render(args).Info().at("threads");
    };
    EXPECT_EQ(threads(Join(kDeep, {"--threads", "3"})), "3 (as --threads asks)");
    // Eight trajectories make one block: a single thread grows it.
    std::vector<std::string> oneBlock = kDeep;
    oneBlock.back() = "8";
    EXPECT_EQ(threads(Join(oneBlock, {"--threads", "3"})),
              "1 (--threads asks for 3; the work keeps no more than 1 busy)");
    if (cpus.cpus > 1) {
        EXPECT_EQ(threads(oneBlock),
                  "1 (of the " + std::to_string(cpus.cpus) +
                      " CPUs this process may use; the work keeps no more busy)");
    }
    // A region's growth takes the threads the whole grid's would.
    EXPECT_EQ(threads(Join(kDeep, {"--region", "0.1,0.1,0.5,0.5"})), threads(kDeep));
}

TEST(ThreadsInfo, SaysHowManyAndWhy) {
    const CpuBudget mask{.cpus = 5, .affinity = 5, .quota = std::nullopt};
    const CpuBudget quota{.cpus = 3, .affinity = 16, .quota = 3u};
    const CpuBudget wideQuota{.cpus = 4, .affinity = 4, .quota = 12u};
    const struct {
        unsigned used, asked;
        CpuBudget cpus;
        const char* line;
    } cases[] = {
        {5, 0, mask, "threads: 5 (the CPUs this process may use)\n"},
        {4, 0, wideQuota, "threads: 4 (the CPUs this process may use)\n"},
        {3, 0, quota,
         "threads: 3 (the CPUs this process may use, by its control group's CPU quota)\n"},
        {2, 0, mask,
         "threads: 2 (of the 5 CPUs this process may use; the work keeps no more "
         "busy)\n"},
        {7, 7, mask, "threads: 7 (as --threads asks)\n"},
        {2, 7, quota, "threads: 2 (--threads asks for 7; the work keeps no more than 2 busy)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatThreadsInfo(c.used, c.asked, c.cpus), c.line);
    }
}

// In a child given the first two CPUs it may use: the growth starts its task's thread (the
// fault points' pass 0) and exactly two growers, the one after them would be pass 3.
[[noreturn]] void GrowOnTwoCpus(const std::vector<int>& allowed, unsigned pass, bool comes) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(allowed[0], &mask);
    CPU_SET(allowed[1], &mask);
    if (sched_setaffinity(0, sizeof mask, &mask) != 0) {
        std::_Exit(100);
    }
    const ScopedFault fault(FaultPoint::ThreadStart, pass);
    const testing::RenderRun run = testing::Render(kDeep);
    const bool failed =
        run.code == 1 && run.err.find("cannot start 2 threads") != std::string::npos;
    std::_Exit(fault.Came() == comes && (comes ? failed : run.code == 0) ? 0 : 1);
}

TEST_F(UsableCpusRun, TheGrowthStartsOneThreadPerCpu) {
    if (CpuQuotaUnder("").value_or(2) < 2) {
        GTEST_SKIP() << "the quota of this process's group allows one CPU";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(GrowOnTwoCpus(allowed, 2, true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(GrowOnTwoCpus(allowed, 3, false), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mosaikon
