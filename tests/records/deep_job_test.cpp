/*
 * Checks how a deep job divides its iterations among its trajectories, and which jobs are refused.
 * Shares are summed over the trajectories from first up to but not including last, and the check
 * returns an empty string for a job it accepts.
 */
#include "records/deep_job.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

using testing::SmallJob;

TEST(DeepShares, SplitTheIterationsWithTheFirstTrajectoriesOneMore) {
    DeepJob job = SmallJob(testing::ReferenceQuilt(), 20, 4, 10);
    // 10 iterations over 4 trajectories give 2 each with 2 left over, which go to trajectories 0
    // and 1.
    EXPECT_EQ(RecordedShare(job, 0), 3u);
    EXPECT_EQ(RecordedShare(job, 1), 3u);
    EXPECT_EQ(RecordedShare(job, 2), 2u);
    EXPECT_EQ(RecordedShare(job, 3), 2u);
    job.first = 1;
    job.last = 3;
    EXPECT_EQ(RecordedSteps(job), 5u);
    // The range holds trajectories 1 and 2, with 3 + 2 recorded steps, and each adds its own
    // warm-up.
    EXPECT_EQ(MapSteps(job), 5u + 2 * kDeepWarmupSteps);
    job = SmallJob(testing::ReferenceQuilt(), 20, 3, kDeepMaxIterations);
    job.first = 1;
    EXPECT_EQ(RecordedSteps(job), kDeepMaxIterations - RecordedShare(job, 0));
}

TEST(DeepJobCheck, RefusesWhatItCannotGrow) {
    const DeepJob good = SmallJob(testing::ReferenceQuilt(), 20, 1, 1);
    EXPECT_EQ(CheckDeepJob(good), "");
    const auto with = [&](auto change) {
        // Each case changes a fresh copy, so no change carries into the next.
        DeepJob job = good;
        change(job);
        return CheckDeepJob(job);
    };
    EXPECT_NE(with([](DeepJob& j) { j.cells = 19; }), "");
    EXPECT_NE(with([](DeepJob& j) { j.cells = 8193; }), "");
    EXPECT_EQ(with([](DeepJob& j) { j.cells = 8192; }), "");
    EXPECT_NE(with([](DeepJob& j) { j.trajectories = 0; }), "");
    EXPECT_NE(with([](DeepJob& j) { j.iterations = kDeepMaxIterations + 1; }), "");
    EXPECT_NE(with([](DeepJob& j) { j.last = 2; }), "");
    EXPECT_NE(with([](DeepJob& j) { j.first = 1; }), "");
    EXPECT_NE(with([](DeepJob& j) { j.quilt.alpha = std::nan(""); }), "");
    EXPECT_NE(with([](DeepJob& j) { j.quilt.lambda = 2000.0; }), "");
}

}  // namespace
}  // namespace mosaikon
