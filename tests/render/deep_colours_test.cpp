// The colours of the renderer's deep pictures: the maps, the quilt's palette, colour map files
// and the background, as Pillow reads the pictures.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "deep/deep_png.h"
#include "deep/deep_tone.h"
#include "display/colour_maps.h"
#include "engine/quilt_state.h"
#include "io/colour_map_file.h"
#include "io/counts_file.h"
#include "io/png_session_chunk.h"
#include "io/session_file_access.h"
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

// The seed-42 quilt, small and quick: 64 cells, about 250 visits a cell where it is hit.
const std::vector<std::string> kSmall = {"--seed", "42",           "--cells",
                                         "64",     "--iterations", "1000000"};

int Python(const std::string& script, const std::string& args) {
    const std::string command = std::string(MOSAIKON_PYTHON) + " " + script + " " + args;
    return std::system(command.c_str());
}

void WriteMapFile(const fs::path& path, const MapColours& colours) {
    std::ofstream out(path);
    for (const Rgb& c : colours) {
        out << int{c.red} << ' ' << int{c.green} << ' ' << int{c.blue} << '\n';
    }
}

// The counts of a .npy file the renderer wrote.
DeepCounts ReadCounts(const std::string& path) {
    CountsPart part;
    EXPECT_TRUE(ReadCountsPart(path, part).ok()) << path;
    DeepCounts counts(part.job.cells);
    EXPECT_TRUE(AddCountsFile(part, counts).ok()) << path;
    return counts;
}

class DeepColoursTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (dir / name).string(); }
    testing::ScratchDir scratch{"mosaikon_deep_colours_"};
    const fs::path& dir = scratch.path;
};

// --colours quilt makes the picture the tone made before there were maps: the quilt's
// palette, entry 0 on the empty cells, written from the counts and the quilt the picture
// carries.
TEST_F(DeepColoursTest, TheQuiltsColoursAreThePictureOfThePaletteByteForByte) {
    const struct {
        std::vector<std::string> args;
        ToneSettings tone;
        std::uint32_t period;
        std::uint32_t dpi;
    } cases[] = {
        {{}, {Tone::Log, 1.0}, 1, 0},
        {{"--tone", "linear", "--tone-gamma", "2.2", "--period", "2", "--dpi", "300"},
         {Tone::Linear, 2.2},
         2,
         300},
        {{"--palette-seed", "3", "--tone-gamma", "0.5"}, {Tone::Log, 0.5}, 1, 0},
    };
    for (const auto& c : cases) {
        const RenderRun run =
            Render(Join(kSmall, Join(c.args, {"--colours", "quilt", "--range", "max", "-o",
                                              In("q.png"), "--counts", In("q.npy")})));
        ASSERT_EQ(run.code, 0) << run.err;
        QuiltState quilt{0.0};
        ASSERT_TRUE(LoadSessionFile(quilt, In("q.png")).ok());
        const DeepCounts counts = ReadCounts(In("q.npy"));
        const DeepTone tone(counts, c.tone, quilt.m_palette);
        ASSERT_TRUE(WriteDeepPngFile(In("today.png"), counts, tone, c.period,
                                     {c.dpi, {SessionChunk(quilt)}})
                        .ok());
        EXPECT_EQ(testing::FileContent(dir / "q.png"), testing::FileContent(dir / "today.png"))
            << c.args.size();
    }
    // The program's tone keeps the quilt's palette whatever the default map.
    ASSERT_EQ(Render(Join(kSmall, {"--tone", "program", "-o", In("p.png")})).code, 0);
    ASSERT_EQ(
        Render(Join(kSmall, {"--tone", "program", "--colours", "quilt", "-o", In("pq.png")})).code,
        0);
    EXPECT_EQ(testing::FileContent(dir / "p.png"), testing::FileContent(dir / "pq.png"));
}

// Each pixel is the map's colour where the log tone puts its count, and every empty cell the
// background: a built-in map by default on black, a .map file, gradients on transparency and
// on black.
TEST_F(DeepColoursTest, PicturesAreTheMapsColoursOnTheBackground) {
    MapColours own;
    for (int k = 0; k < 256; ++k) {
        own[k] = Rgb{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                     static_cast<std::uint8_t>(k / 2 + 60)};
    }
    WriteMapFile(dir / "own.map", own);
    std::ofstream(dir / "two.ggr") << "GIMP Gradient\nName: Two\n2\n"
                                      "0 0.25 0.5 0 0 1 1 1 0 0 1 0 0\n"
                                      "0.5 0.75 1 1 0 0 1 1 1 0.5 1 1 0\n";
    const ColourMapFileRead gradient = ReadColourMapFile(In("two.ggr"));
    ASSERT_TRUE(gradient.read.colours) << gradient.read.error;
    WriteMapFile(dir / "two.map", *gradient.read.colours);
    // A curve whose middle is at its right end, in HSV: the shape at its limit.
    std::ofstream(dir / "ramp.ggr") << "GIMP Gradient\nName: Ramp\n1\n"
                                       "0 01 1 .01 1 0 0 0 1 1 1 1 1 0 0\n";
    const ColourMapFileRead ramp = ReadColourMapFile(In("ramp.ggr"));
    ASSERT_TRUE(ramp.read.colours) << ramp.read.error;
    WriteMapFile(dir / "ramp.map", *ramp.read.colours);
    WriteMapFile(dir / "magma.map", FindColourMap(kDefaultDeepColours)->colours);
    WriteMapFile(dir / "kbc.map", FindColourMap("kbc")->colours);
    const struct {
        std::vector<std::string> args;
        const char* map;
        const char* background;
    } cases[] = {
        {{}, "magma.map", "000000"},
        {{"--colours", "kbc", "--background", "White"}, "kbc.map", "ffffff"},
        {{"--colours", In("own.map"), "--background", "#10a0fe"}, "own.map", "10a0fe"},
        {{"--colours", In("two.ggr"), "--background", "transparent"}, "two.map", "transparent"},
        {{"--colours", In("ramp.ggr")}, "ramp.map", "000000"},
    };
    ASSERT_EQ(Render(Join(kSmall, {"--counts", In("c.npy")})).code, 0);
    for (const auto& c : cases) {
        const RenderRun run =
            Render(Join(kSmall, Join(c.args, {"--range", "max", "-o", In("p.png")})));
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(Python(MOSAIKON_DEEP_PNG_CHECK, "colours " + In("p.png") + " " + In("c.npy") +
                                                      " " + In(c.map) + " " + c.background),
                  0)
            << c.map;
    }
}

// Counts grown once take new colours from a merge of their file alone, the picture the same
// as one grown in those colours.
TEST_F(DeepColoursTest, AMergeGivesGrownCountsNewColours) {
    ASSERT_EQ(Render(Join(kSmall, {"--counts", In("part.npy"), "-o", In("magma.png")})).code, 0);
    ASSERT_EQ(Render(Join(kSmall, {"--colours", "fire", "--background", "transparent", "-o",
                                   In("fire.png")}))
                  .code,
              0);
    const RenderRun recoloured = Render({"--merge", In("part.npy"), "--colours", "fire",
                                         "--background", "transparent", "-o", In("again.png")});
    ASSERT_EQ(recoloured.code, 0) << recoloured.err;
    EXPECT_EQ(testing::FileContent(dir / "again.png"), testing::FileContent(dir / "fire.png"));
    EXPECT_NE(testing::FileContent(dir / "again.png"), testing::FileContent(dir / "magma.png"));
}

// The default map shows a smooth density smoothly; the quilt's random palette speckles it.
// The finer the cells and the more steps, the closer the neighbours: 768 cells of the seed-42
// quilt and 10^8 steps measure 14.2 (1024 cells and 10^9 steps 9.1) where the palette
// measures 149.
TEST_F(DeepColoursTest, TheDefaultMapKeepsNeighboursClose) {
    const std::vector<std::string> job = {"--seed", "42",           "--cells",
                                          "768",    "--iterations", "100000000"};
    ASSERT_EQ(
        Render(Join(job, {"--range", "max", "--counts", In("c.npy"), "-o", In("default.png")}))
            .code,
        0);
    ASSERT_EQ(Render({"--merge", In("c.npy"), "--colours", "quilt", "-o", In("quilt.png")}).code,
              0);
    const std::string counts = std::string(" ").append(In("c.npy")).append(" --at-most ");
    EXPECT_EQ(Python(MOSAIKON_NEIGHBOUR_DIFFERENCE, In("default.png") + counts + "15"), 0);
    EXPECT_NE(Python(MOSAIKON_NEIGHBOUR_DIFFERENCE, In("quilt.png") + counts + "60"), 0);
}

// A bad map or background is refused before anything grows (a job of 10^13 steps on 8192
// cells would take hours), and no file is left.
TEST_F(DeepColoursTest, BadColoursAreRefusedBeforeTheGrowing) {
    std::ofstream(dir / "bad.ggr")
        << "GIMP Gradient\nName: Bad\n1\n0 0.5 0.75 0 0 0 1 1 1 1 1 0 0\n";
    std::ofstream(dir / "short.map") << "0 0 0\n1 2 3\n";
    const std::vector<std::string> huge = {
        "--seed", "1", "--cells", "8192", "--iterations", "10000000000000", "-o", In("p.png")};
    const struct {
        std::vector<std::string> args;
        int code;
        std::string error;
    } cases[] = {
        {{"--colours", "mauve"},
         2,
         "--colours mauve: the colours are quilt (the quilt's palette), a map (viridis, magma, "},
        {{"--colours", "Magma"}, 2, "--colours Magma: the colours are quilt"},
        {{"--colours", ".map"}, 2, "--colours .map: the colours are quilt"},
        {{"--background", "#12345"},
         2,
         "--background #12345: the background is a colour's name (black, white, gray, grey, "},
        {{"--background", "#12345g"}, 2, "--background #12345g: the background is"},
        {{"--background", "none"}, 2, "--background none: the background is"},
        {{"--colours", In("bad.ggr")},
         2,
         "--colours " + In("bad.ggr") + ": line 4: the last segment must end at 1\n"},
        {{"--colours", In("short.map")}, 2, "--colours " + In("short.map") + ": it holds 2"},
        {{"--colours", In("none.map")},
         1,
         "cannot read " + In("none.map") + ": not found (No such file or directory)\n"},
        {{"--tone", "program", "--colours", "magma"},
         2,
         "--colours magma: the program tone takes the quilt's own palette"},
        {{"--tone", "program", "--background", "white"},
         2,
         "--background: the program tone gives the empty cells their palette index"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render(Join(huge, c.args));
        EXPECT_EQ(run.code, c.code) << c.error;
        EXPECT_EQ(run.err.rfind("mosaikon-render: " + c.error, 0), 0u) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "p.png"));
}

}  // namespace
}  // namespace mosaikon
