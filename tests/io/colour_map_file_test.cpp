#include "io/colour_map_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

std::string Gradient(const std::string& segments, int count = 1) {
    return "GIMP Gradient\nName: Test\n" + std::to_string(count) + "\n" + segments;
}

// One segment from (r0, g0, b0) to (r1, g1, b1) over the whole range.
std::string Whole(const std::string& from, const std::string& to, int blending = 0,
                  int colouring = 0, const std::string& middle = "0.5") {
    // A segment is 13 values: left, middle and right position, two colours of four values each
    // (the 1 after each is the alpha), blending and colouring. Black to white by default gives "0
    // 0.5 1 0 0 0 1 1 1 1 1 0 0".
    return "0 " + middle + " 1 " + from + " 1 " + to + " 1 " + std::to_string(blending) + " " +
           std::to_string(colouring) + "\n";
}

// Entry k is taken at position k / 255, so both ends of the gradient are hit exactly and a
// straight ramp gives k itself.
TEST(ColourMapFileTest, ALinearGrayGradientGivesEveryLevelOnce) {
    const ColourMapRead read = ReadGimpGradient(Gradient(Whole("0 0 0", "1 1 1")));
    ASSERT_TRUE(read.colours) << read.error;
    for (int k = 0; k < 256; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        EXPECT_EQ((*read.colours)[k], (Rgb{v, v, v})) << k;
    }
}

// From red to blue the counter-clockwise way (hue rising) passes green half-way, the clockwise
// way magenta; RGB blending passes a dark purple.
TEST(ColourMapFileTest, HsvSegmentsGoTheirWayRoundTheHueCircle) {
    const struct {
        int colouring;
        Rgb middle;
    } cases[] = {{0, {128, 0, 128}}, {1, {0, 255, 0}}, {2, {255, 0, 255}}};
    for (const auto& c : cases) {
        const ColourMapRead read =
            ReadGimpGradient(Gradient(Whole("1 0 0", "0 0 1", 0, c.colouring)));
        ASSERT_TRUE(read.colours) << read.error;
        // Entry 127.5 is the middle: 127 and 128 lie either side of it.
        const Rgb below = (*read.colours)[127], above = (*read.colours)[128];
        // The two neighbours are added and compared with twice the middle colour, which avoids
        // rounding a half. They need not cancel out: on the way through green, entry 127 still has
        // about 2 of red and entry 128 already about 2 of blue, which the tolerance of 6 allows.
        for (const auto& [got, want] : {std::pair{below.red + above.red, 2 * c.middle.red},
                                        std::pair{below.green + above.green, 2 * c.middle.green},
                                        std::pair{below.blue + above.blue, 2 * c.middle.blue}}) {
            EXPECT_NEAR(got, want, 6) << "colouring " << c.colouring;
        }
        // The ends must be exact whichever way the hue goes.
        EXPECT_EQ(read.colours->front(), (Rgb{255, 0, 0}));
        EXPECT_EQ(read.colours->back(), (Rgb{0, 0, 255}));
    }
}

TEST(ColourMapFileTest, AStepSegmentJumpsAtItsMiddleAndNewerFilesEndpointKindsAreRead) {
    // The two endpoint kinds make 15 values instead of 13. The middle 0.25 lies at 0.25 * 255 =
    // 63.75, so entry 63 is still the left colour and entry 64 already the right one.
    const ColourMapRead read = ReadGimpGradient(
        Gradient("0 0.25 1 0 0 0 1 1 1 1 1 5 0 0 1\n"));  // step, with two endpoint kinds
    ASSERT_TRUE(read.colours) << read.error;
    EXPECT_EQ((*read.colours)[63], (Rgb{0, 0, 0}));
    EXPECT_EQ((*read.colours)[64], (Rgb{255, 255, 255}));
}

TEST(ColourMapFileTest, GradientsThatAreNotRightAreRefusedWithTheirLine) {
    const std::string seg = "0 0.5 1 0 0 0 1 1 1 1 1 0 0\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "it is not a GIMP gradient"},
        {"GIMP Palette\n1\n" + seg, "it is not a GIMP gradient"},
        {"GIMP Gradient\n0\n", "line 2: the number of segments must be a whole number from 1"},
        {"GIMP Gradient\nName: x\n4097\n", "line 3: the number of segments"},
        {"GIMP Gradient\n2\n" + seg, "line 4: the file ends before its 2 segments do"},
        {Gradient("0 0.5 1 0 0 0 1 1 1 1 1 0\n"), "line 4: a segment has 13 or 15 values"},
        {Gradient("0 0.5 1 0 0 0 1 1 1 1 1 0 0 0\n"), "line 4: a segment has 13 or 15 values"},
        {Gradient("0 0.5 1 0 nan 0 1 1 1 1 1 0 0\n"), "line 4: value 5 is not a number"},
        {Gradient("0 0.5 1 0 0,5 0 1 1 1 1 1 0 0\n"), "line 4: value 5 is not a number"},
        {Gradient("0 0.5 1 0 0 0 1 1 1 1.5 1 0 0\n"), "line 4: a colour value must lie between"},
        {Gradient("0 0.7 0.5 0 0 0 1 1 1 1 1 0 0\n"), "line 4: the positions must run"},
        {Gradient("0 0.5 1 0 0 0 1 1 1 1 1 6 0\n"), "line 4: the blending must be"},
        {Gradient("0 0.5 1 0 0 0 1 1 1 1 1 0 3\n"), "line 4: the colouring must be"},
        {Gradient("0 0.5 1 0 0 0 1 1 1 1 1 0 0 5 0\n"), "line 4: an endpoint's colour kind"},
        {Gradient("0.1 0.5 1 0 0 0 1 1 1 1 1 0 0\n"), "line 4: the segment must begin where"},
        {Gradient("0 0.2 0.4 0 0 0 1 1 1 1 1 0 0\n0.5 0.7 1 0 0 0 1 1 1 1 1 0 0\n", 2),
         "line 5: the segment must begin where"},
        {Gradient("0 0.4 0.9 0 0 0 1 1 1 1 1 0 0\n"), "line 4: the last segment must end at 1"},
        {Gradient(seg + "more\n"), "line 5: the file goes on after its 1 segments"},
    };
    for (const auto& c : cases) {
        const ColourMapRead read = ReadGimpGradient(c.text);
        EXPECT_FALSE(read.colours) << c.text;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix and the rest of the message may change freely.
        EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error << "\n" << c.text;
    }
}

// The lines mix a space, a tab, a trailing remark and a carriage return on purpose, so each of
// them is met by the reader. Line k + 1 reads k, 255 - k, 7: the first is 0 255 7, the last 255 0
// 7.
std::string MapLines(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        text += std::to_string(k) + " " + std::to_string(255 - k) + "\t7  entry " +
                std::to_string(k) + "\r\n";
    }
    return text;
}

TEST(ColourMapFileTest, AMapFileGivesItsLinesInOrderCommentsAndBlankLinesAside) {
    // The two empty lines at the end must not count as colours 257 and 258.
    const ColourMapRead read = ReadMapColours(MapLines(256) + "\n\n");
    ASSERT_TRUE(read.colours) << read.error;
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ((*read.colours)[k],
                  (Rgb{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k), 7}));
    }
}

TEST(ColourMapFileTest, MapFilesThatAreNotRightAreRefusedWithTheirLine) {
    // Most faulty lines are put before 255 good ones, so the total stays at 256 and the count
    // cannot be the reason for the refusal. The bad lines have too few numbers, a value above 255,
    // a negative one, a fraction, or stray bytes before the first number.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "it holds 0 colours; a .map file holds 256"},
        {MapLines(255), "it holds 255 colours"},
        {MapLines(257), "line 257: a .map file holds 256 colours, and this is one more"},
        {"0 0\n" + MapLines(255), "line 1: a colour is three whole numbers"},
        {"0 0 256\n" + MapLines(255), "line 1: a colour is three whole numbers"},
        {"0 -1 0\n" + MapLines(255), "line 1: a colour is three whole numbers"},
        {"0 0 0.5\n" + MapLines(255), "line 1: a colour is three whole numbers"},
        {"\xEF\xBB\xBF" + MapLines(256), "line 1: a colour is three whole numbers"},
    };
    for (const auto& c : cases) {
        const ColourMapRead read = ReadMapColours(c.text);
        EXPECT_FALSE(read.colours);
        EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
    }
}

TEST(ColourMapFileTest, AFileIsReadByItsKindAndAMissingOrHugeOneIsRefused) {
    testing::ScratchDir dir("colour_map_file_");
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before it is read back.
    std::ofstream(dir.path / "ramp.ggr") << Gradient(Whole("0 0 0", "1 1 1"));
    std::ofstream(dir.path / "ramp.map") << MapLines(256);
    // One byte more than the limit is the smallest file that must be refused.
    std::ofstream(dir.path / "huge.map") << std::string(kColourMapFileMaxBytes + 1, ' ');
    const ColourMapFileRead gradient = ReadColourMapFile((dir.path / "ramp.ggr").string());
    ASSERT_TRUE(gradient.io.ok());
    ASSERT_TRUE(gradient.read.colours) << gradient.read.error;
    EXPECT_EQ(gradient.read.colours->back(), (Rgb{255, 255, 255}));
    const ColourMapFileRead map = ReadColourMapFile((dir.path / "ramp.map").string());
    ASSERT_TRUE(map.read.colours) << map.read.error;
    EXPECT_EQ(map.read.colours->back(), (Rgb{255, 0, 7}));
    const ColourMapFileRead huge = ReadColourMapFile((dir.path / "huge.map").string());
    // The file could be read, so the io status is fine and the refusal is in the read error. A
    // missing file is the opposite case and shows in the io status.
    EXPECT_TRUE(huge.io.ok());
    EXPECT_EQ(huge.read.error, "it is larger than 1 MiB, which no colour map needs");
    const ColourMapFileRead missing = ReadColourMapFile((dir.path / "none.ggr").string());
    EXPECT_EQ(missing.io.cause, IoCause::NotFound);
}

// Writes each gradient's text for Pillow and the colours the program reads from the text for
// the program, and has Pillow's reader compare them; `pillowText` stands in for Pillow where it
// is not empty.
struct PillowCase {
    std::string text;
    std::string pillowText;
};

void ExpectPillowReadsTheSame(const std::vector<PillowCase>& cases) {
    testing::ScratchDir dir("colour_map_file_");
    std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_GRADIENT_CHECK;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string name = std::string("g").append(std::to_string(k));
        const auto ggr = dir.path / (name + ".ggr");
        const auto expected = dir.path / (name + ".rgb");
        std::ofstream(ggr) << (cases[k].pillowText.empty() ? cases[k].text : cases[k].pillowText);
        const ColourMapRead read = ReadGimpGradient(cases[k].text);
        ASSERT_TRUE(read.colours) << k << ": " << read.error;
        std::ofstream(expected, std::ios::binary)
            .write(reinterpret_cast<const char*>(read.colours->data()), 768);
        command.append(" ").append(ggr.string()).append(" ").append(expected.string());
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Pillow's own reader of GIMP gradients (RGB segments of the five older blendings) must give
// the same 256 colours, over segments of every blending, off-centre middles and a segment
// of no width.
TEST(ColourMapFileTest, PillowReadsTheSameColoursFromTheSameGradients) {
    ExpectPillowReadsTheSame({
        {Gradient(Whole("0 0 0", "1 0.5 0.25", 0, 0, "0.3")), {}},
        {Gradient(Whole("0.1 0.2 0.3", "0.9 0.8 0.7", 1, 0, "0.2")), {}},
        {Gradient(Whole("0 0 1", "1 1 0", 2, 0, "0.7")), {}},
        {Gradient(Whole("1 0 0", "0 1 0", 3, 0, "0.5")), {}},
        {Gradient(Whole("0 1 0", "0 0 1", 4, 0, "0.9")), {}},
        {Gradient("0 0.1 0.25 0 0 0 1 1 0 0 1 0 0\n"
                  "0.25 0.25 0.25 1 1 1 1 0 0 0 1 0 0\n"
                  "0.25 0.6 0.75 0 1 0 1 0 0 1 1 2 0\n"
                  "0.75 0.8 1 0.5 0.5 0.5 1 1 1 1 1 1 0 0 0\n",
                  4),
         {}},
    });
}

const char* const kFrom = "0.1 0.2 0.3";
const char* const kTo = "0.9 0.6 0.4";

// A first segment of no width at 0, of the blending given, then a linear one to the end.
std::string NoWidthFirst(int blending, int colouring = 0, const char* from = kFrom,
                         const char* to = kTo) {
    return Gradient("0 0 0 " + std::string(from) + " 1 " + to + " 1 " + std::to_string(blending) +
                        " " + std::to_string(colouring) + "\n0 0.5 1 0 0 0 1 1 1 1 1 0 0\n",
                    2);
}

// The five blendings Pillow knows, each with its middle at the left end and at the right end,
// and each as a first segment of no width. A curved segment whose middle is at its right end
// divides by log 1 = 0 in Pillow: there Pillow reads the segment with its middle a hair from
// the end, whose colours are already the limit the program gives.
TEST(ColourMapFileTest, EveryShapeWithItsMiddleAtAnEndGivesPillowsColours) {
    std::vector<PillowCase> cases;
    for (int blending = 0; blending < 5; ++blending) {
        cases.push_back({Gradient(Whole(kFrom, kTo, blending, 0, "0")), {}});
        cases.push_back({Gradient(Whole(kFrom, kTo, blending, 0, "1")),
                         blending == 1 ? Gradient(Whole(kFrom, kTo, blending, 0, "0.999999999"))
                                       : std::string()});
        cases.push_back({NoWidthFirst(blending), {}});
    }
    ExpectPillowReadsTheSame(cases);
}

// The step (which Pillow does not know) and the curve at the ends, as they are in the limit:
// the left colour up to the middle, the right one from there.
TEST(ColourMapFileTest, AShapeWithItsMiddleAtAnEndGivesItsLimitColours) {
    const Rgb from{3, 255, 0}, to{0, 255, 255};
    const std::string ends = "0 1 1 .01 1 0 1 0 1 1 1 ";
    const struct {
        std::string text;
        int toFrom;      // the entries before this one are `from`, the others `to`
        int last = 255;  // the last entry the segment gives
    } cases[] = {
        // One curved HSV segment whose middle is at its right end, as a user's file had it.
        {"GIMP Gradient\nName: Ramp\n1\n0 01 1 .01 1 0 0 0 1 1 1 1 1 0 0\n", 255},
        {Gradient(ends + "1 0\n"), 255},
        {Gradient(ends + "1 2\n"), 255},
        {Gradient(ends + "5 0\n"), 255},
        {Gradient(ends + "5 1\n"), 255},
        {Gradient("0 0 1 .01 1 0 1 0 1 1 1 5 0\n"), 0},
        {Gradient("0 0 1 .01 1 0 1 0 1 1 1 5 2\n"), 0},
        {NoWidthFirst(5, 0, ".01 1 0", "0 1 1"), 0, 0},
        {NoWidthFirst(5, 1, ".01 1 0", "0 1 1"), 0, 0},
    };
    for (const auto& c : cases) {
        const ColourMapRead read = ReadGimpGradient(c.text);
        ASSERT_TRUE(read.colours) << read.error << "\n" << c.text;
        for (int k = 0; k <= c.last; ++k) {
            EXPECT_EQ((*read.colours)[k], k < c.toFrom ? from : to) << k << "\n" << c.text;
        }
    }
}

// The HSV colourings blend hue, saturation and value as the RGB one blends red, green and blue:
// between two colours of one hue and saturation, which differ in value alone, every shape
// gives the same colours in all three.
TEST(ColourMapFileTest, EveryShapeBlendsTheSameInHsvWhereOnlyTheValueChanges) {
    const char* const dark = "0.3 0 0";
    const char* const light = "0.9 0 0";
    for (int blending = 0; blending <= 5; ++blending) {
        for (const char* middle : {"0", "0.3", "1", ""}) {
            // "": a first segment of no width.
            const auto text = [&](int colouring) {
                return *middle == '\0' ? NoWidthFirst(blending, colouring, dark, light)
                                       : Gradient(Whole(dark, light, blending, colouring, middle));
            };
            const ColourMapRead rgb = ReadGimpGradient(text(0));
            ASSERT_TRUE(rgb.colours) << rgb.error;
            for (int colouring = 1; colouring <= 2; ++colouring) {
                const ColourMapRead hsv = ReadGimpGradient(text(colouring));
                ASSERT_TRUE(hsv.colours) << hsv.error;
                EXPECT_EQ(*hsv.colours, *rgb.colours) << "blending " << blending << ", middle '"
                                                      << middle << "', colouring " << colouring;
            }
        }
    }
}

// Entry k is the gradient at k / 255. Where a segment ends exactly there, at 0.2 = 51 / 255
// and at 0.6 = 153 / 255 here, the entry is that segment's right end and the next segment
// starts with the entry after: a hard edge moves by no entry.
TEST(ColourMapFileTest, AHardEdgeOnAnEntryGivesThatEntryTheSegmentEndingThere) {
    const std::string text = Gradient(
        "0 0.1 0.2 0 0 0 1 0 0 0 1 0 0\n"
        "0.2 0.4 0.6 1 1 1 1 1 1 1 1 0 0\n"
        "0.6 0.8 1 1 0 0 1 1 0 0 1 0 0\n",
        3);
    const ColourMapRead read = ReadGimpGradient(text);
    ASSERT_TRUE(read.colours) << read.error;
    for (int k = 0; k < 256; ++k) {
        const Rgb want = k <= 51 ? Rgb{0, 0, 0} : k <= 153 ? Rgb{255, 255, 255} : Rgb{255, 0, 0};
        EXPECT_EQ((*read.colours)[k], want) << k;
    }
    ExpectPillowReadsTheSame({{text, {}}});
}

}  // namespace
}  // namespace mosaikon
