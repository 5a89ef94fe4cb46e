/*
 * Takes partial counts through the whole route by disk: grow a range, write its counts and
 * sidecar, read the sidecar back, check the parts together and add their files into one grid.
 */
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "io/counts_file.h"
#include "support/deep_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

// Ranges grown apart, written as counts files and merged, are the whole job grown at once.
TEST(CountsMerge, TwoRangesMergedAreTheWholeJobBitForBit) {
    const testing::ScratchDir scratch{"mosaikon_counts_"};
    const DeepJob job = testing::SmallJob(testing::SeedZeroQuilt(), 40, 30, 300'007, 2.0);
    DeepCounts whole(job.cells);
    ASSERT_EQ(GrowDeep(job, whole, {.threads = 3}), DeepOutcome::Done);
    std::vector<CountsPart> parts;
    // The later range comes first, so the order checked below must come from sorting. The ranges
    // meet at 17 and together cover all 30 trajectories.
    for (const auto& [first, last, name] :
         {std::tuple{17, 30, "b.npy"}, std::tuple{0, 17, "a.npy"}}) {
        DeepJob part = job;
        part.first = first;
        part.last = last;
        DeepCounts counts(job.cells);
        ASSERT_EQ(GrowDeep(part, counts, {.threads = 2}), DeepOutcome::Done);
        const std::string path = (scratch.path / name).string();
        const CountsFileOutcome written = WriteCountsFiles(path, counts, part);
        ASSERT_TRUE(written.ok()) << written.refusal;
        parts.push_back(CountsPart{path, {}});
        // The part's job is filled from the sidecar on disk, not from memory.
        const CountsFileOutcome read = ReadCountsSidecarFile(path, parts.back().job);
        ASSERT_TRUE(read.ok()) << read.refusal;
    }
    ASSERT_EQ(CheckCountsParts(parts), "");
    EXPECT_EQ(parts[0].path, (scratch.path / "a.npy").string());  // sorted by range
    // Both files are added into this one grid.
    DeepCounts merged(job.cells);
    for (const CountsPart& part : parts) {
        const CountsFileOutcome added = AddCountsFile(part, merged);
        ASSERT_TRUE(added.ok()) << added.refusal;
    }
    EXPECT_TRUE(merged == whole);
}

}  // namespace
}  // namespace mosaikon
