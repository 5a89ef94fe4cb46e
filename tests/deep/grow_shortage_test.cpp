// GrowDeep when a thread cannot be started or memory cannot be had, made so on purpose: the
// outcome says which, the threads that did start stop, and nothing leaves a thread.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "deep/fault_points.h"
#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

using testing::SmallJob;

constexpr unsigned kThreads = 4;

// 64 trajectories: 8 blocks, enough for every one of kThreads threads.
DeepJob Job(std::uint64_t iterations) {
    return SmallJob(testing::ReferenceQuilt(), 20, 64, iterations);
}

// A job no machine grows while a test runs: it ends only when its threads stop.
DeepJob EndlessJob() {
    return Job(kDeepMaxIterations);
}

// One whose threads are all soon done and wait at the end for the others.
DeepJob QuickJob() {
    return Job(64 * 1000);
}

struct Shortage {
    FaultPoint point;
    unsigned k;        // the pass that fails
    unsigned threads;  // asked of GrowDeep
    DeepOutcome outcome;
};

// The first, the second and the last thread start; the first and the last grower's own
// memory, on one thread (the caller's) and on several; the exchange's first and a later queue.
const Shortage kShortages[] = {
    {FaultPoint::ThreadStart, 0, kThreads, DeepOutcome::OutOfThreads},
    {FaultPoint::ThreadStart, 1, kThreads, DeepOutcome::OutOfThreads},
    {FaultPoint::ThreadStart, kThreads - 1, kThreads, DeepOutcome::OutOfThreads},
    {FaultPoint::ThreadMemory, 0, 1, DeepOutcome::OutOfMemory},
    {FaultPoint::ThreadMemory, 0, kThreads, DeepOutcome::OutOfMemory},
    {FaultPoint::ThreadMemory, kThreads - 1, kThreads, DeepOutcome::OutOfMemory},
    {FaultPoint::SharedMemory, 0, kThreads, DeepOutcome::OutOfMemory},
    {FaultPoint::SharedMemory, 5, kThreads, DeepOutcome::OutOfMemory},
};

std::string Name(const Shortage& s) {
    return "point " + std::to_string(static_cast<int>(s.point)) + ", pass " + std::to_string(s.k) +
           ", " + std::to_string(s.threads) + " threads";
}

// Without the halt, the threads that started would grow the endless job for ever, or wait at
// the end of the quick one for a thread that never came.
TEST(GrowDeepShortage, EndsWithWhatRanShortAndTheStartedThreadsStop) {
    for (const DeepJob& job : {EndlessJob(), QuickJob()}) {
        for (const Shortage& s : kShortages) {
            DeepCounts counts(job.cells);
            const ScopedFault fault(s.point, s.k);
            EXPECT_EQ(GrowDeep(job, counts, {.threads = s.threads}), s.outcome) << Name(s);
            EXPECT_TRUE(fault.Came()) << Name(s);
        }
    }
}

// The failure stays with its growth: the next one, with nothing armed, is whole and the same.
TEST(GrowDeepShortage, TheNextGrowthIsWhole) {
    const DeepJob job = QuickJob();
    DeepCounts clean(job.cells);
    ASSERT_EQ(GrowDeep(job, clean, {.threads = kThreads}), DeepOutcome::Done);
    for (const Shortage& s : kShortages) {
        {
            DeepCounts spoiled(job.cells);
            const ScopedFault fault(s.point, s.k);
            ASSERT_EQ(GrowDeep(job, spoiled, {.threads = s.threads}), s.outcome) << Name(s);
        }
        DeepCounts again(job.cells);
        ASSERT_EQ(GrowDeep(job, again, {.threads = s.threads}), DeepOutcome::Done) << Name(s);
        EXPECT_TRUE(again == clean) << Name(s);
    }
}

TEST(FaultPoints, TheArmedPassFailsOnceAmongManyThreads) {
    ArmFault(FaultPoint::ThreadMemory, 2);
    EXPECT_TRUE(FaultArmed(FaultPoint::ThreadMemory));
    std::atomic<int> failed{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int pass = 0; pass < 100; ++pass) {
                try {
                    PassAllocation(FaultPoint::ThreadMemory);
                } catch (const std::bad_alloc&) {
                    ++failed;
                }
            }
        });
    }
    threads.clear();
    EXPECT_EQ(failed.load(), 1);
    EXPECT_FALSE(FaultArmed(FaultPoint::ThreadMemory));
    // Other points are not touched, and a disarmed point never fails.
    EXPECT_NO_THROW(PassAllocation(FaultPoint::SharedMemory));
    EXPECT_NO_THROW(PassThreadStart());
    ArmFault(FaultPoint::ThreadStart, 0);
    EXPECT_THROW(PassThreadStart(), std::system_error);
    EXPECT_NO_THROW(PassThreadStart());
}

}  // namespace
}  // namespace mosaikon
