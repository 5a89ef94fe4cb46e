// A merge makes the single run's picture byte for byte, and a picture of a quilt reopened as
// a session gives the counts of that quilt, its shift included.
#include <cstdlib>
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

// Every step of this quilt lands on a coordinate of exactly 1, which no cell counts: its
// counts sum to 0 of 500 recorded steps. Their sidecar says so (as numpy sums them), and
// they merge, whole or in parts, into the single run's picture.
TEST_F(DeepMergeTest, CountsOfStepsCountedNowhereAreMergedAsTheirSidecarSays) {
    const std::vector<std::string> quilt = {
        "--seed",  "1", "--cells", "20", "--trajectories", "50", "--iterations", "500",
        "--alpha", "0", "--beta",  "0",  "--gamma",        "0",  "--lambda",     "0",
        "--omega", "0", "--emm",   "-2", "--offset",       "0"};
    const RenderRun single =
        Render(Join(quilt, {"--counts", In("one.npy"), "-o", In("single.png")}));
    ASSERT_EQ(single.code, 0) << single.err;
    const std::string check =
        std::string(MOSAIKON_PYTHON) +
        " -c \"import json, sys, numpy; a = numpy.load(sys.argv[1]); "
        "s = json.load(open(sys.argv[1] + '.json')); "
        "assert s['sum'] == int(a.sum()) == 0 and s['recorded'] == 500, s\" " +
        In("one.npy");
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    for (const auto& [range, file] : {std::pair{"0:20", "a.npy"}, {"20:50", "b.npy"}}) {
        const RenderRun part =
            Render(Join(quilt, {"--trajectories-range", range, "--counts", In(file)}));
        ASSERT_EQ(part.code, 0) << part.err;
    }
    for (const std::vector<std::string>& merge :
         {std::vector<std::string>{In("one.npy")}, {In("a.npy"), In("b.npy")}}) {
        const RenderRun merged = Render(Join(Join({"--merge"}, merge), {"-o", In("merged.png")}));
        ASSERT_EQ(merged.code, 0) << merged.err;
        EXPECT_TRUE(Bytes("merged.png") == Bytes("single.png")) << merge[0];
    }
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
