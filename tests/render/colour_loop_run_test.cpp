// mosaikon-render --loop: the colour loop of the renderer's quilt, its refusals and failures.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "render_fixture.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

using testing::Join;
using testing::Render;
using testing::RenderRun;

class ColourLoopRunTest : public ::testing::Test {
  protected:
    std::string In(const char* name) const { return (dir / name).string(); }
    testing::ScratchDir scratch{"mosaikon_loop_"};
    const fs::path& dir = scratch.path;
};

// A grown quilt at view period 2 with a random palette: the loop is the tiled picture the PNG
// save writes, through the same palette turned frame by frame.
TEST_F(ColourLoopRunTest, TheLoopIsThePngsPictureThroughTheTurnedPalette) {
    for (const char* frames : {"255", "6"}) {
        const RenderRun run =
            Render({"--seed", "0", "--steps", "40000", "--period", "2", "--palette-seed", "7",
                    "--loop", frames, "-o", In("quilt.png"), "-o", In("quilt.gif")});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_LOOP_CHECK + " " +
                                    In("quilt.gif") + " " + In("quilt.png") + " " + frames;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

TEST_F(ColourLoopRunTest, ALoopNeedsItsFramesAndItsFile) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--loop", "1", "-o", In("a.gif")},
         "--loop 1: Please enter an integer between 2 and 255."},
        {{"--loop", "256", "-o", In("a.gif")},
         "--loop 256: Please enter an integer between 2 and 255."},
        {{"--loop", "ten", "-o", In("a.gif")}, "--loop ten: Please enter an integer."},
        {{"-o", In("a.gif")},
         "-o " + In("a.gif") + ": a GIF file holds a colour loop: give --loop FRAMES"},
        {{"--loop", "5", "-o", In("a.png")},
         "--loop needs -o FILE.gif, the file the loop is written to"},
        {{"--loop", "5"}, "--loop needs -o FILE.gif, the file the loop is written to"},
        {{"--deep", "--loop", "5", "-o", In("a.png")},
         "--loop: a colour loop turns the palette of the program's picture; a deep picture is "
         "written as PNG"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render(Join({"--seed", "0"}, c.args));
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_EQ(run.err.rfind("mosaikon-render: " + c.message + "\n", 0), 0u) << run.err;
        EXPECT_TRUE(fs::is_empty(dir)) << c.message;
    }
}

// A loop that cannot be written completely exits with 1 and its cause, and leaves the file it
// would have replaced as it was, or none at all.
TEST_F(ColourLoopRunTest, AFailedLoopLeavesNoFileAndTheOldOneWhole) {
    std::ofstream(dir / "kept.gif") << "the old loop";
    RenderRun missing =
        Render({"--seed", "0", "--steps", "0", "--loop", "9", "-o", In("no/such/folder.gif")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("not found"), std::string::npos) << missing.err;
    RenderRun full;
    {
        const testing::FileSizeLimit limit(2048);
        full = Render({"--seed", "0", "--steps", "30000", "--loop", "255", "-o", In("kept.gif"),
                       "-o", In("new.gif")});
    }
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("cannot write " + In("kept.gif")), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("cannot write " + In("new.gif")), std::string::npos) << full.err;
    std::ifstream kept(dir / "kept.gif");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the old loop");
    EXPECT_FALSE(fs::exists(dir / "new.gif"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace mosaikon
