// mosaikon-render --deep --region: the part of the tile grown in a finer grid, its picture read
// back by Pillow against a whole grid of that fineness, and the command lines it refuses.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using testing::Join;
using testing::RenderRun;

RenderRun Render(const std::vector<std::string>& args) {
    return testing::RenderDeep(args);
}

// A small job of the seed-0 quilt, its cells left to each test.
const std::vector<std::string> kSmall = {"--seed",       "0",     "--trajectories", "100",
                                         "--iterations", "500037"};

class DeepRegionRunTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    testing::ScratchDir scratch{"mosaikon_deep_region_"};
};

// The whole tile as a region is the picture without one, byte for byte: the same counts,
// tone and mirror, in each tone, on any threads.
TEST_F(DeepRegionRunTest, TheWholeTileIsThePictureWithoutARegion) {
    const std::vector<std::vector<std::string>> cases = {
        {"--cells", "64", "--range", "max"},
        {"--cells", "50", "--tone", "program", "--dpi", "300"},
        {"--cells", "41", "--tone", "linear", "--range", "max", "--background", "transparent",
         "--threads", "3"},
    };
    for (const std::vector<std::string>& c : cases) {
        ASSERT_EQ(Render(Join(kSmall, Join(c, {"-o", In("whole.png")}))).code, 0);
        const RenderRun region =
            Render(Join(kSmall, Join(c, {"--region", "0,0,1,1", "-o", In("region.png")})));
        ASSERT_EQ(region.code, 0) << region.err;
        EXPECT_EQ(testing::FileContent(In("region.png")), testing::FileContent(In("whole.png")))
            << c[1];
    }
}

// A region across both centre lines of the tile at 32 cells: 64 pixels a side showing half
// the tile each way, so a finer grid of 64 cells, starting at tile pixel (32, 48) of 128.
// Pillow reads it as the crop of the whole tile of 64 cells, whose counts the renderer wrote
// from the same job, in the log tone of its own highest count.
TEST_F(DeepRegionRunTest, PillowReadsTheRegionAsTheCropOfTheFinerWholeTile) {
    std::ofstream map(In("own.map"));
    for (int k = 0; k < 256; ++k) {
        map << k << ' ' << 255 - k << ' ' << (k * 7) % 256 << '\n';
    }
    map.close();
    const std::vector<std::string> colours = {"--colours", In("own.map"), "--range", "max"};
    ASSERT_EQ(Render(Join(kSmall, {"--cells", "64", "--counts", In("whole.npy")})).code, 0);
    for (const char* threads : {"1", "4"}) {
        const RenderRun run = Render(
            Join(kSmall, Join(colours, {"--cells", "32", "--threads", threads, "--region",
                                        "0.25,0.375,0.75,0.875", "-o", In("r.png"), "--info"})));
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.Info().at("recorded_steps"), "500037");
        const std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_REGION_CHECK +
                                    " " + In("r.png") + " " + In("whole.npy") + " 32 48 64 64 " +
                                    In("own.map");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

// A wide and a tall region at 32 cells: the longer side 64 pixels, the other in the region's
// proportion, each the crop of the finer whole tile that Pillow reads from the same job's
// counts. A third of the width high rounds to 21 pixels, in a grid of 53 cells. The grid is
// the one the longer side asks for, so that side is shown whole however short the other.
TEST_F(DeepRegionRunTest, AWideOrTallRegionIsTheCropOfTheFinerWholeTile) {
    std::ofstream map(In("own.map"));
    for (int k = 0; k < 256; ++k) {
        map << (k * 5) % 256 << ' ' << k << ' ' << 255 - k << '\n';
    }
    map.close();
    struct Case {
        const char* region;
        const char* finerCells;
        const char* left;
        const char* top;
        const char* width;
        const char* height;
    };
    const Case cases[] = {
        {"0.25,0.375,0.75,0.625", "64", "32", "48", "64", "32"},
        {"0.125,0.25,0.375,0.75", "64", "16", "32", "32", "64"},
        {"0.1,0.2,0.7,0.4", "53", "10", "21", "64", "21"},
        // A part 8000 times higher than wide: one pixel wide, and all of its height shown, in
        // the grid whose tile shows the height at 64 pixels.
        {"0.3,0.1,0.3001,0.9", "40", "24", "8", "1", "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const std::string whole = In(std::string("whole") + c.finerCells + ".npy");
        ASSERT_EQ(Render(Join(kSmall, {"--cells", c.finerCells, "--counts", whole})).code, 0);
        const RenderRun run =
            Render(Join(kSmall, {"--colours", In("own.map"), "--range", "max", "--cells", "32",
                                 "--threads", "3", "--region", c.region, "-o", In("r.png")}));
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_REGION_CHECK +
                                    " " + In("r.png") + " " + whole + " " + c.left + " " + c.top +
                                    " " + c.width + " " + c.height + " " + In("own.map");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

TEST_F(DeepRegionRunTest, RefusesRegionsItCannotMakeWithExitTwo) {
    const std::string png = In("x.png");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string help = "\nTry 'mosaikon-render --help'.\n";
    const Case cases[] = {
        {{"--region", "0,0,1"},
         "--region 0,0,1: a region is four numbers X0,Y0,X1,Y1 in the tile's coordinates, 0 to "
         "1" +
             help},
        {{"--region", "0.5,0,0.5,1"},
         "--region 0.5,0,0.5,1: the region needs X0 below X1 and Y0 below Y1" + help},
        {{"--region", "0,1,1,0"},
         "--region 0,1,1,0: the region needs X0 below X1 and Y0 below Y1" + help},
        {{"--region", "0,-0.5,1,0.5"},
         "--region 0,-0.5,1,0.5: the region's coordinates lie in the tile, 0 to 1" + help},
        {{"--region", "0,0,1,1", "--period", "2"},
         "--region: a region is a part of one tile; its picture takes no --period\n"},
        {{"--region", "0,0,1,1", "--counts", In("c.npy")},
         "--region: a region's counts are not a whole grid's; they are neither written with "
         "--counts nor merged with --merge\n"},
        {{"--cells", "1024", "--region", "0.5,0.5,0.5000001,0.5000001"},
         "--region: the part of the tile is too small for a picture of 2048 x 2048 pixels: a "
         "region's grid has at most 16777216 cells per period; try fewer cells with --cells\n"},
        {{"--cells", "8192", "--region", "0,0,0.5,0.5"},
         "--region: the region would count 268435456 cells; at most 67108864; try fewer cells "
         "with --cells\n"},
    };
    for (const Case& c : cases) {
        const RenderRun run = Render(Join({"--seed", "0", "-o", png}, c.args));
        EXPECT_EQ(run.code, 2) << c.args[1];
        EXPECT_EQ(run.err, "mosaikon-render: " + c.message);
    }
    const RenderRun merge = Render({"--merge", In("a.npy"), "--region", "0,0,1,1", "-o", png});
    EXPECT_EQ(merge.code, 2);
    EXPECT_NE(merge.err.find("neither written with --counts nor merged"), std::string::npos)
        << merge.err;
    const RenderRun noDeep = testing::Render({"--region", "0,0,1,1", "-o", png});
    EXPECT_EQ(noDeep.code, 2);
    EXPECT_EQ(noDeep.err, "mosaikon-render: option '--region' needs --deep" + help);
}

}  // namespace
}  // namespace mosaikon
