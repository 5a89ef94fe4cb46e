// --depth 16 and --supersample: the same bytes on any threads and from a merge of parts, the
// finer grid in the counts file, 16-bit files Pillow reads, and the refusals.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_options.h"
#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

using testing::Join;
using testing::RenderRun;

RenderRun Render(const std::vector<std::string>& args) {
    return testing::RenderDeep(args);
}

const std::vector<std::string> kSmall = {"--seed",         "7",   "--cells",      "48",
                                         "--trajectories", "100", "--iterations", "400037"};

class PrintRunTest : public testing::ScratchTest {
  protected:
    PrintRunTest() : ScratchTest("mosaikon_print_run_") {}
};

int Python(const std::string& script, const std::string& args) {
    return std::system((std::string(MOSAIKON_PYTHON) + " " + script + " " + args).c_str());
}

// Each form of the picture: one thread and every one give the same file.
TEST_F(PrintRunTest, EveryFormIsTheSameOnOneThreadAndOnAll) {
    const std::vector<std::vector<std::string>> forms = {
        {"--depth", "16"},
        {"--depth", "16", "--background", "transparent", "--period", "2"},
        {"--supersample", "2"},
        {"--supersample", "3", "--depth", "16", "--tone", "linear", "--tone-gamma", "2.2"},
        {"--supersample", "2", "--region", "0.1,0.2,0.7,0.5"},
        {"--supersample", "4", "--depth", "16", "--region", "0.3,0.3,0.4,0.9", "--background",
         "transparent"},
    };
    for (const std::vector<std::string>& form : forms) {
        const std::string what = form[0] + " " + form[1] + " +" + std::to_string(form.size());
        const RenderRun one =
            Render(Join(Join(kSmall, form), {"--threads", "1", "-o", In("1.png")}));
        ASSERT_EQ(one.code, 0) << what << ": " << one.err;
        const RenderRun all = Render(Join(Join(kSmall, form), {"-o", In("all.png")}));
        ASSERT_EQ(all.code, 0) << what << ": " << all.err;
        EXPECT_EQ(Bytes("1.png"), Bytes("all.png")) << what;
        // IHDR's bits a sample and colour type.
        const bool wide = std::find(form.begin(), form.end(), "16") != form.end();
        const bool alpha = std::find(form.begin(), form.end(), "transparent") != form.end();
        const std::string header = {static_cast<char>(wide ? 16 : 8),
                                    static_cast<char>(alpha ? 6 : 2)};
        EXPECT_EQ(Bytes("1.png").substr(24, 2), header) << what;
    }
}

// A supersampled job's counts file holds the finer grid, a job of its cells, which --info
// tells with the memory its counts take; its parts merged with the same --supersample make
// the single run's picture byte for byte, at either depth.
TEST_F(PrintRunTest, ASupersampledSplitMergedIsTheSingleRunsPicture) {
    const std::vector<std::string> print = {"--supersample", "2", "--depth", "16"};
    const RenderRun single = Render(
        Join(Join(kSmall, print), {"--counts", In("whole.npy"), "-o", In("single.png"), "--info"}));
    ASSERT_EQ(single.code, 0) << single.err;
    EXPECT_EQ(single.Info().at("cells"), "96");
    EXPECT_EQ(single.Info().at("supersample"), "2");
    EXPECT_EQ(single.Info().at("counts_memory"), std::to_string(96 * 96 * 8));
    EXPECT_EQ(Bytes("whole.npy").size(), 128u + 96 * 96 * 8);
    for (const auto& [range, file] : {std::pair{"0:41", "a.npy"}, {"41:100", "b.npy"}}) {
        const RenderRun part = Render(
            Join(Join(kSmall, print), {"--trajectories-range", range, "--counts", In(file)}));
        ASSERT_EQ(part.code, 0) << part.err;
    }
    const RenderRun merged =
        Render(Join(print, {"--merge", In("a.npy"), In("b.npy"), "-o", In("merged.png")}));
    ASSERT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(Bytes("merged.png"), Bytes("single.png"));
    // The finer counts, merged without supersampling, are the picture of the finer grid.
    const RenderRun fine = Render({"--merge", In("whole.npy"), "-o", In("fine.png"), "--info"});
    ASSERT_EQ(fine.code, 0) << fine.err;
    EXPECT_EQ(fine.Info().at("supersample"), "1");
    ASSERT_EQ(Render({"--seed", "7", "--cells", "50", "--iterations", "1000", "--counts",
                      In("fifty.npy")})
                  .code,
              0);
    const RenderRun odd = Render({"--merge", In("fifty.npy"), "--supersample", "3", "--info"});
    EXPECT_EQ(odd.code, 2);
    EXPECT_NE(odd.err.find("the files' grid of 50 cells is no whole number of 3 x 3 cells"),
              std::string::npos)
        << odd.err;
    const RenderRun three =
        Render({"--merge", In("whole.npy"), "--supersample", "3", "-o", In("three.png")});
    EXPECT_EQ(three.code, 0) << three.err;  // 96 is 32 x 3
}

// Pillow reads the 16-bit pictures (as it reads them, to 8 bits, from each sample's high
// byte), and these are within one of the 8-bit picture's, pixel by pixel.
TEST_F(PrintRunTest, PillowReadsSixteenBitPicturesWithinOneOfTheEightBitOnes) {
    for (const std::string background : {"black", "transparent"}) {
        const std::vector<std::string> job = Join(kSmall, {"--background", background});
        ASSERT_EQ(Render(Join(job, {"-o", In("8.png")})).code, 0);
        ASSERT_EQ(Render(Join(job, {"--depth", "16", "-o", In("16.png")})).code, 0);
        EXPECT_EQ(Python(MOSAIKON_DEEP_PNG_CHECK, "depth16 " + In("16.png") + " " + In("8.png")), 0)
            << background;
    }
}

// numpy finds each supersampled pixel the mean light of the fine grid's pixels it covers.
TEST_F(PrintRunTest, NumpyFindsEachPixelTheMeanLightOfItsCells) {
    ASSERT_EQ(Render(Join(kSmall, {"--supersample", "3", "--counts", In("fine.npy")})).code, 0);
    ASSERT_EQ(Render({"--merge", In("fine.npy"), "-o", In("fine.png")}).code, 0);
    ASSERT_EQ(Render({"--merge", In("fine.npy"), "--supersample", "3", "-o", In("down.png")}).code,
              0);
    EXPECT_EQ(Python(MOSAIKON_SUPERSAMPLE_CHECK, In("fine.png") + " " + In("down.png") + " 3"), 0);
}

TEST_F(PrintRunTest, RefusesWhatCannotBePrinted) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--depth", "12"}, "--depth 12: a PNG's channels have 8 or 16 bits"},
        {{"--depth", "16", "--tone", "program"}, "--depth 16: the program tone"},
        {{"--supersample", "2", "--tone", "program"}, "--supersample 2: the program tone"},
        {{"--supersample", "5"}, "--supersample 5:"},
        {{"--supersample", "0"}, "--supersample 0:"},
        {{"--cells", "4096", "--supersample", "3"},
         "--supersample 3: the counts would grow in 12288 cells a side, and a grid has at most "
         "8192: try fewer --cells"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render(Join(c.args, {"-o", In("x.png")}));
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(In("x.png")));
    }
    const RenderRun notDeep = testing::Render({"--depth", "16", "-o", In("x.png")});
    EXPECT_EQ(notDeep.code, 2);
    EXPECT_NE(notDeep.err.find("needs --deep"), std::string::npos) << notDeep.err;
}

}  // namespace
}  // namespace mosaikon
