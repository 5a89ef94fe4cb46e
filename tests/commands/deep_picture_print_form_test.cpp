// The Deep Picture form's choices for the file: its depth and supersampling.
#include <gtest/gtest.h>

#include "commands/deep_picture_form.h"

namespace mosaikon {
namespace {

DeepPictureText Filled() {
    DeepPictureValues v;
    v.file = "/tmp/quilt.png";
    return FormatDeepPictureForm(v);
}

// The depth and the supersampling are read for the log and linear tones, the program's taking
// 8 bits and one cell a pixel whatever is chosen; the cells times the supersampling are at most
// the renderer's grid, and the job grows in that finer grid, whose memory the size tells.
TEST(DeepPictureFormPrint, SupersamplingGrowsAFinerGridOfAtMostTheRenderersCells) {
    DeepPictureText t = Filled();
    t.depth = 16;
    t.supersample = 3;
    DeepPictureValues v;
    ASSERT_FALSE(ReadDeepPictureForm(t, v));
    EXPECT_EQ(v.depth, 16u);
    EXPECT_EQ(v.supersample, 3u);
    EXPECT_EQ(DeepPictureJob(Quilt{}, v).cells, 3072u);
    EXPECT_EQ(DeepPictureSizeText(t),
              "2048 x 2048 pixels, 17.3 x 17.3 cm at 300 DPI\n"
              "The counts take 72 MB of memory, 3 x 3 cells a pixel.");
    t.cells = "2731";
    const std::optional<FieldFailure> refused = ReadDeepPictureForm(t, v);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->nControlId, kIdcDeepCells);
    EXPECT_EQ(refused->message,
              "With 3 x 3 samples a pixel the counts grow in 8193 cells a side, more than 8192. "
              "Please enter at most 2730 cells.");
    t.region = TileRegion{0.0, 0.0, 0.5, 0.25};
    t.cells = "1024";
    EXPECT_EQ(DeepPictureSizeText(t),
              "2048 x 1024 pixels, 17.3 x 8.7 cm at 300 DPI\n"
              "The counts take 144 MB of memory, 3 x 3 cells a pixel.");
    t.region.reset();

    t.tone = Tone::ProgramRule;
    t.colour.colours = {DeepColours::Kind::Quilt, "quilt"};
    t.colour.background = Background{};
    t.cells = "8192";
    ASSERT_FALSE(ReadDeepPictureForm(t, v));
    EXPECT_EQ(v.depth, 8u);
    EXPECT_EQ(v.supersample, 1u);
    EXPECT_EQ(DeepPictureSizeText(t),
              "16384 x 16384 pixels, 138.7 x 138.7 cm at 300 DPI\n"
              "The counts take 512 MB of memory.");
}

// Smoothing is read for the log, linear and eq-hist tones of the whole tile, and orders the
// renderer's --smooth; the program's tone and a region take none, whatever is ticked.
TEST(DeepPictureFormPrint, SmoothingIsForTheMixedTonesOfTheWholeTile) {
    const struct {
        Tone tone;
        bool region;
        bool smoothed;
    } cases[] = {{Tone::Log, false, true},
                 {Tone::Linear, false, true},
                 {Tone::EqHist, false, true},
                 {Tone::ProgramRule, false, false},
                 {Tone::Log, true, false}};
    for (const auto& c : cases) {
        DeepPictureText t = Filled();
        t.smooth = true;
        t.tone = c.tone;
        if (c.tone == Tone::ProgramRule) {
            t.colour.colours = {DeepColours::Kind::Quilt, "quilt"};
            t.colour.background = Background{};
        }
        if (c.region) {
            t.region = TileRegion{0.0, 0.0, 0.5, 0.25};
        }
        DeepPictureValues v;
        ASSERT_FALSE(ReadDeepPictureForm(t, v)) << NameOfTone(c.tone);
        EXPECT_EQ(v.smooth, c.smoothed) << NameOfTone(c.tone) << ' ' << c.region;
        EXPECT_EQ(FormatDeepPictureForm(v).smooth, c.smoothed);
        // Deep View and Explore take the smoothing with the tone.
        EXPECT_EQ(DeepPictureTone(v).smooth.has_value(), c.smoothed);
    }
}

}  // namespace
}  // namespace mosaikon
