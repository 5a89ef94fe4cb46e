#include "io/counts_file.h"

#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "deep_fixture.h"
#include "scratch_dir.h"

namespace mosaikon {
namespace {

class CountsMergeTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }

    // Grows trajectories [first, last) of the job and writes them to `name`.
    CountsPart WritePart(DeepJob job, std::uint64_t first, std::uint64_t last,
                         const std::string& name) {
        job.first = first;
        job.last = last;
        DeepCounts counts(job.cells);
        EXPECT_EQ(GrowDeep(job, counts, {.threads = 2}), DeepOutcome::Done);
        const CountsFileOutcome written = WriteCountsFiles(In(name), counts, job);
        EXPECT_TRUE(written.ok()) << written.refusal;
        return CountsPart{In(name), job};
    }

    CountsPart ReadPart(const std::string& name) {
        CountsPart part{In(name), {}};
        const CountsFileOutcome read = ReadCountsSidecarFile(part.path, part.job);
        EXPECT_TRUE(read.ok()) << read.refusal;
        return part;
    }

    testing::ScratchDir scratch{"mosaikon_counts_"};
    const DeepJob job = testing::SmallJob(testing::SeedZeroQuilt(), 40, 30, 300'007, 2.0);
};

// Ranges grown apart, written as counts files and merged, are the whole job grown at once.
TEST_F(CountsMergeTest, TwoRangesMergedAreTheWholeJobBitForBit) {
    DeepCounts whole(job.cells);
    ASSERT_EQ(GrowDeep(job, whole, {.threads = 3}), DeepOutcome::Done);
    WritePart(job, 17, 30, "b.npy");
    WritePart(job, 0, 17, "a.npy");
    std::vector<CountsPart> parts = {ReadPart("b.npy"), ReadPart("a.npy")};
    ASSERT_EQ(CheckCountsParts(parts), "");
    EXPECT_EQ(parts[0].path, In("a.npy"));  // sorted by range
    DeepCounts merged(job.cells);
    for (const CountsPart& part : parts) {
        const CountsFileOutcome added = AddCountsFile(part, merged);
        ASSERT_TRUE(added.ok()) << added.refusal;
    }
    EXPECT_TRUE(merged == whole);
}

}  // namespace
}  // namespace mosaikon
