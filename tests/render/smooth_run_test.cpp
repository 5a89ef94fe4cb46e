// --smooth: the same bytes on any threads and from merged parts, the dense cells exactly as
// they were, a smoother sparse quilt, and the refusals.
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

// Sends each run of these tests through RenderDeep. The argument lists below therefore leave out
// --deep, though options such as --cells need it.
RenderRun Render(const std::vector<std::string>& args) {
    return testing::RenderDeep(args);
}

// A quilt whose cells are mostly visited a few times, with dense lines through them.
const std::vector<std::string> kSparse = {"--seed",         "2069", "--cells",      "64",
                                          "--trajectories", "100",  "--iterations", "300007"};

// The base class supplies the scratch directory and its helpers: In turns a name into a full path
// for the command line, while Bytes takes the bare name.
class SmoothRunTest : public testing::ScratchTest {
  protected:
    SmoothRunTest() : ScratchTest("mosaikon_smooth_run_") {}
};

TEST_F(SmoothRunTest, EveryFormIsTheSameOnOneThreadAndOnAll) {
    const std::vector<std::vector<std::string>> forms = {
        {"--smooth"},
        {"--smooth", "--depth", "16", "--period", "2"},
        {"--smooth", "--supersample", "2", "--tone", "linear"},
        {"--smooth", "--smooth-radius", "8", "--smooth-keep", "3", "--background", "transparent"},
        {"--smooth", "--supersample", "3", "--background", "transparent", "--depth", "16"},
    };
    for (const std::vector<std::string>& form : forms) {
        // Labels a failure by the number of words and the last one, such as "5 linear" or "7 16";
        // together these tell the five forms apart.
        const std::string what = std::to_string(form.size()) + " " + form.back();
        const RenderRun one =
            Render(Join(Join(kSparse, form), {"--threads", "1", "-o", In("1.png")}));
        ASSERT_EQ(one.code, 0) << what << ": " << one.err;
        const RenderRun all = Render(Join(Join(kSparse, form), {"-o", In("all.png")}));
        ASSERT_EQ(all.code, 0) << what << ": " << all.err;
        EXPECT_EQ(Bytes("1.png"), Bytes("all.png")) << what;
        const RenderRun plain = Render(Join(kSparse, {"-o", In("plain.png")}));
        ASSERT_EQ(plain.code, 0);
        // Without this, a --smooth that was silently ignored would pass the comparison of threads,
        // since both runs would be equally unsmoothed.
        EXPECT_NE(Bytes("1.png"), Bytes("plain.png")) << what;
    }
}

TEST_F(SmoothRunTest, ASplitMergedIsTheSingleRunsPicture) {
    const std::vector<std::string> smooth = {"--smooth", "--smooth-radius", "5"};
    const RenderRun single =
        Render(Join(Join(kSparse, smooth), {"-o", In("single.png"), "--info"}));
    ASSERT_EQ(single.code, 0) << single.err;
    EXPECT_EQ(single.Info().at("smooth_radius"), "5");
    // No --smooth-keep was given, so this is the default.
    EXPECT_EQ(single.Info().at("smooth_keep"), "32");
    // Eight bytes for each of the 64 by 64 cells, 32768 in all.
    EXPECT_EQ(single.Info().at("smoothed_memory"), std::to_string(64 * 64 * 8));
    // The two ranges cover the 100 trajectories of kSparse once each: the end is exclusive, so 37
    // belongs to the second part only.
    for (const auto& [range, file] : {std::pair{"0:37", "a.npy"}, {"37:100", "b.npy"}}) {
        // The parts store plain counts, without smoothing. It is asked for only when they are
        // merged, because a cell's smoothing depends on its full count, not on one part's share.
        const RenderRun part =
            Render(Join(kSparse, {"--trajectories-range", range, "--counts", In(file)}));
        ASSERT_EQ(part.code, 0) << part.err;
    }
    // Names neither seed nor cells nor iterations, so whatever the picture needs of them has to
    // come from the two count files.
    const RenderRun merged =
        Render(Join(smooth, {"--merge", In("a.npy"), In("b.npy"), "-o", In("merged.png")}));
    ASSERT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(Bytes("merged.png"), Bytes("single.png"));
}

// numpy and Pillow find every dense cell's pixel as it was, and with the default cells kept, a
// smoother quilt. (Kept from 4 visits on, the sharp cells beside the veils can differ more.)
TEST_F(SmoothRunTest, DenseCellsKeepTheirPixelsAndTheSparseOnesSmoothOut) {
    // 32 is the default, so the first round shows the usual picture and the second a much lower
    // limit.
    for (const std::string keep : {"32", "4"}) {
        ASSERT_EQ(Render(Join(kSparse, {"--counts", In("c.npy"), "-o", In("plain.png")})).code, 0);
        ASSERT_EQ(
            Render(Join(kSparse, {"--smooth", "--smooth-keep", keep, "-o", In("smooth.png")})).code,
            0);
        // The counts tell the script which cells reach the limit. The extra word, which asks for
        // the smoothness check as well, is passed for the default limit only.
        const std::string args = In("c.npy") + " " + In("plain.png") + " " + In("smooth.png") +
                                 " " + keep + (keep == "32" ? " smoother" : "");
        EXPECT_EQ(
            std::system(
                (std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_SMOOTH_CHECK + " " + args).c_str()),
            0)
            << keep;
    }
}

TEST_F(SmoothRunTest, RefusesWhatCannotBeSmoothed) {
    // Messages are given only as far as they identify the reason. The last two cases lie just
    // outside what is accepted: radius 8 and keep 3 pass in the forms above, while radius 9 and
    // keep 1 are refused.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--smooth", "--tone", "program"}, "--smooth: the program's tone writes palette indices"},
        {{"--smooth-radius", "3"}, "--smooth-radius: the radius of --smooth's discs"},
        {{"--smooth-keep", "3"}, "--smooth-keep: the count from which --smooth keeps"},
        {{"--smooth", "--region", "0.1,0.1,0.5,0.5"}, "--smooth: a region's cells"},
        {{"--smooth", "--smooth-radius", "9"}, "--smooth-radius 9:"},
        {{"--smooth", "--smooth-keep", "1"}, "--smooth-keep 1:"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render(Join(c.args, {"-o", In("x.png")}));
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Checked inside the loop because the cases share one output name, so a file left behind
        // is blamed on the case that wrote it.
        EXPECT_FALSE(fs::exists(In("x.png")));
    }
}

}  // namespace
}  // namespace mosaikon
