// A merge makes the single run's picture byte for byte, and a picture of a quilt reopened as
// a session gives the counts of that quilt, its shift included.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

using testing::Join;
using testing::RenderRun;

// Every run here is a deep picture's.
RenderRun Render(const std::vector<std::string>& args, bool terminal = false) {
    return testing::RenderDeep(args, terminal);
}

const std::vector<std::string> kSizes = {"--cells", "64",           "--trajectories",
                                         "100",     "--iterations", "500037"};

class DeepMergeTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    std::string Bytes(const std::string& name) const {
        return testing::FileContent(scratch.path / name);
    }
    // The job of `quilt` grown in two ranges, their counts in a.npy and b.npy.
    void GrowParts(const std::vector<std::string>& quilt) {
        for (const auto& [range, file] : {std::pair{"0:37", "a.npy"}, {"37:100", "b.npy"}}) {
            const RenderRun part = Render(
                Join(Join(quilt, kSizes), {"--trajectories-range", range, "--counts", In(file)}));
            ASSERT_EQ(part.code, 0) << part.err;
        }
    }
    testing::ScratchDir scratch{"mosaikon_deep_merge_"};
};

// The session a picture carries (its quilt's name and start point among the rest) is the one
// the run that grew the counts started from, so merges in any order, with or without the
// files' own --seed, give the single run's file.
TEST_F(DeepMergeTest, AMergedPictureIsTheSingleRunsByteForByte) {
    const std::vector<std::vector<std::string>> quilts = {
        {"--seed", "42"},
        {"--seed", "42", "--offset", "0", "--lambda", "-0.1"},
    };
    for (const std::vector<std::string>& quilt : quilts) {
        const std::string what = quilt.size() > 2 ? "with quilt options" : "from the seed alone";
        ASSERT_EQ(Render(Join(Join(quilt, kSizes), {"--dpi", "300", "-o", In("single.png")})).code,
                  0);
        GrowParts(quilt);
        const std::vector<std::vector<std::string>> merges = {
            {"--merge", In("a.npy"), In("b.npy")},
            {"--merge", In("b.npy"), In("a.npy")},
            {"--merge", In("a.npy"), In("b.npy"), "--seed", "42"},
        };
        for (const std::vector<std::string>& merge : merges) {
            const RenderRun merged = Render(Join(merge, {"--dpi", "300", "-o", In("merged.png")}));
            ASSERT_EQ(merged.code, 0) << merged.err;
            EXPECT_TRUE(Bytes("merged.png") == Bytes("single.png")) << what << ", " << merge[1];
        }
    }
}

TEST_F(DeepMergeTest, AMergeGivenAnotherSeedThanItsFilesIsRefused) {
    GrowParts({"--seed", "42"});
    const RenderRun merged =
        Render({"--merge", In("a.npy"), In("b.npy"), "--seed", "43", "-o", In("m.png")});
    EXPECT_EQ(merged.code, 2);
    EXPECT_EQ(merged.err,
              "mosaikon-render: --seed 43: " + In("a.npy") + " was grown with --seed 42\n");
    EXPECT_FALSE(fs::exists(In("m.png")));
}

// The picture's chunk carries the shift that a session has no place for: reopened, the
// picture of a quilt without its offset grows the counts that quilt grows.
TEST_F(DeepMergeTest, APictureReopenedAsASessionKeepsItsQuiltsShift) {
    for (const char* offset : {"0", "1"}) {
        const std::vector<std::string> quilt = {"--seed", "0", "--offset", offset};
        const RenderRun direct =
            Render(Join(Join(quilt, kSizes), {"--counts", In("direct.npy"), "-o", In("p.png")}));
        ASSERT_EQ(direct.code, 0) << direct.err;
        const RenderRun reopened = Render(Join({"--session", In("p.png"), "--seed", "0"},
                                               Join(kSizes, {"--counts", In("reopened.npy")})));
        ASSERT_EQ(reopened.code, 0) << reopened.err;
        EXPECT_TRUE(Bytes("reopened.npy") == Bytes("direct.npy")) << "--offset " << offset;
        EXPECT_EQ(Bytes("reopened.npy.json"), Bytes("direct.npy.json")) << "--offset " << offset;
    }
}

}  // namespace
}  // namespace mosaikon
