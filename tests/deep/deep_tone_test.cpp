/*
 * Checks how a DeepTone turns cell counts into palette indices, colours, pixel bytes and places on
 * a ramp. Each tone is built from a whole grid, since the highest count, and in the program's rule
 * also the lowest, fixes the scale; single counts are then asked for. The test palette and ramp
 * carry the entry number in one channel, so an expected colour can be read as a position. Later
 * tests swap the palette for a ramp and a background, compare the places kept for a grid with
 * those of single counts, and parse background names.
 */
#include "deep/deep_tone.h"

#include <gtest/gtest.h>

#include "deep/tone_places.h"
#include "display/image_composition.h"

namespace mosaikon {
namespace {

// Entry k is (k, 255 - k, 7): a position on the palette shows in the red channel.
PaletteTable Ramp() {
    PaletteTable t;
    for (int k = 0; k < 256; ++k) {
        t.entries[k] =
            PaletteEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k), 7, 0};
    }
    return t;
}

// Fills a 3 by 3 grid in storage order. The copy has no bounds check, so a list must not hold more
// than nine values; the callers here pass exactly nine.
DeepCounts CountsOf(std::initializer_list<std::uint64_t> values) {
    DeepCounts counts(3);
    std::copy(values.begin(), values.end(), counts.data());
    return counts;
}

TEST(ToneNames, AreTheCommandLinesWords) {
    EXPECT_EQ(ToneNamed("log"), Tone::Log);
    EXPECT_EQ(ToneNamed("linear"), Tone::Linear);
    EXPECT_EQ(ToneNamed("program"), Tone::ProgramRule);
    EXPECT_EQ(ToneNamed("eq-hist"), Tone::EqHist);
    // Matching is case-sensitive, and an unknown or empty word gives nullopt rather than a default
    // tone.
    EXPECT_EQ(ToneNamed("Log"), std::nullopt);
    EXPECT_EQ(ToneNamed(""), std::nullopt);
    for (const Tone t : {Tone::Log, Tone::Linear, Tone::ProgramRule, Tone::EqHist}) {
        EXPECT_EQ(ToneNamed(NameOfTone(t)), t);
    }
}

// One row of the linear table: with blue fixed and red equal to the entry number, the expected red
// is the rounded palette position.
struct LinearCase {
    std::uint64_t count;
    double gamma;
    int red;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing parameter,
// which it would otherwise print as raw bytes.
void PrintTo(const LinearCase& c, std::ostream* os) {
    *os << "count " << c.count << " gamma " << c.gamma;
}

class LinearToneTest : public ::testing::TestWithParam<LinearCase> {};

// Highest count 4: position 1 + 254 (c / 4)^(1 / gamma), interpolated between neighbours and
// rounded half away from zero; empty is entry 0, the highest entry 255.
TEST_P(LinearToneTest, PlacesTheShareOnThePaletteBetweenNeighbours) {
    const LinearCase c = GetParam();
    // The grid is the same for each case, so the highest count stays 4 whichever count is asked
    // for.
    const DeepCounts counts = CountsOf({0, 1, 2, 3, 4, 0, 0, 0, 0});
    const DeepTone tone(counts, {Tone::Linear, c.gamma}, Ramp());
    const Rgb colour = tone.ColourOf(c.count);
    EXPECT_EQ(colour.red, c.red) << "count " << c.count << " gamma " << c.gamma;
    EXPECT_EQ(colour.blue, 7);
}

// Count 1 at gamma 1 is 1 + 254 / 4 = 64.5, which rounds to 65. Gamma 2 takes the square root of
// 1/4, giving 128; gamma 0.5 squares 2/4 and lands on 64.5 again. The rows for 0 and 4 hold the
// two ends in place at extreme gammas.
INSTANTIATE_TEST_SUITE_P(Counts, LinearToneTest,
                         ::testing::Values(LinearCase{0, 1.0, 0}, LinearCase{1, 1.0, 65},
                                           LinearCase{2, 1.0, 128}, LinearCase{3, 1.0, 192},
                                           LinearCase{4, 1.0, 255}, LinearCase{1, 2.0, 128},
                                           LinearCase{2, 0.5, 65}, LinearCase{0, 0.1, 0},
                                           LinearCase{4, 10.0, 255}));

TEST(LogTone, GrowsWithTheLogarithmAndKeepsAOnceHitCellOffEntryZero) {
    DeepCounts counts = CountsOf({0, 1, 10, 100, 0, 0, 0, 0, 0});
    // Replaces the last cell, making 10^13 the highest count and the divisor log(1 + 10^13).
    counts.data()[8] = 10'000'000'000'000;
    for (const double gamma : {0.1, 1.0, 10.0}) {
        const DeepTone tone(counts, {Tone::Log, gamma}, Ramp());
        EXPECT_EQ(tone.ColourOf(0).red, 0);
        // At gamma 0.1 the share of count 1, about 0.023, is raised to the tenth power and all but
        // vanishes; the 1 added to the position is what keeps the cell off entry 0. Count 100 also
        // rounds to 1 there, hence no strict order below.
        EXPECT_GE(tone.ColourOf(1).red, 1) << gamma;
        EXPECT_LE(tone.ColourOf(1).red, tone.ColourOf(100).red) << gamma;
        EXPECT_EQ(tone.ColourOf(10'000'000'000'000).red, 255);
    }
    // log(1 + 10) / log(1 + 10^13) = 0.0801...: position 21.35.
    const DeepTone tone(counts, {Tone::Log, 1.0}, Ramp());
    EXPECT_EQ(tone.ColourOf(10).red, 21);
    // Channels are interpolated separately: green is 255 - 21.35 = 233.65, rounded to 234.
    EXPECT_EQ(tone.ColourOf(10).green, 234);
    EXPECT_LT(tone.ColourOf(1).red, tone.ColourOf(100).red);
    // A gamma above 1 lifts the faint cells, below 1 it sinks them.
    const DeepTone lifted(counts, {Tone::Log, 2.0}, Ramp());
    const DeepTone sunk(counts, {Tone::Log, 0.5}, Ramp());
    // The share 0.0801 becomes 0.283 at gamma 2, position about 72.9, and 0.0064 at gamma 0.5,
    // position about 2.6.
    EXPECT_GT(lifted.ColourOf(10).red, 21);
    EXPECT_LT(sunk.ColourOf(10).red, 21);
}

// Highest count 3, where log(1 + highest) and any other divisor part: count 1 is
// log 2 / log 4 = 1/2, position 128; count 2 is log 3 / log 4 = 0.7925, position 202.29.
TEST(LogTone, DividesByTheLogarithmOfOneAboveTheHighest) {
    const DeepCounts counts = CountsOf({0, 1, 2, 3, 0, 0, 0, 0, 0});
    const struct {
        std::uint64_t count;
        double gamma;
        int red;
    } cases[] = {{1, 1.0, 128}, {2, 1.0, 202}, {3, 1.0, 255}, {1, 2.0, 181}, {0, 2.0, 0}};
    for (const auto& c : cases) {
        const DeepTone tone(counts, {Tone::Log, c.gamma}, Ramp());
        EXPECT_EQ(tone.ColourOf(c.count).red, c.red) << c.count << " gamma " << c.gamma;
    }
}

TEST(LogTone, LargeCountsTakeTheSameColourAsTheirNeighboursRule) {
    // The three counts straddle the sixteen-bit limit. Their positions all lie near 204.9, so they
    // may share a colour, and the checks ask just that the order never reverses.
    DeepCounts counts = CountsOf({0, 65535, 65536, 65537, 1'000'000, 0, 0, 0, 0});
    const DeepTone tone(counts, {Tone::Log, 1.0}, Ramp());
    EXPECT_LE(tone.ColourOf(65535).red, tone.ColourOf(65536).red);
    EXPECT_LE(tone.ColourOf(65536).red, tone.ColourOf(65537).red);
    EXPECT_EQ(tone.ColourOf(1'000'000).red, 255);
}

TEST(ProgramRuleTone, IsCountToIndexOnCountsThatFitSixteenBits) {
    const DeepCounts counts = CountsOf({0, 1, 2, 3, 49, 48, 7, 0, 0});
    const DeepTone tone(counts, {Tone::ProgramRule, 1.0}, Ramp());
    // The grid holds a 0, so subtracting the lowest changes nothing, and 49 is the highest count.
    const double scale = CountToIndexScale(49);
    for (const std::uint64_t c : {0, 1, 2, 3, 7, 48, 49}) {
        EXPECT_EQ(tone.IndexOf(c), CountToIndex(static_cast<std::uint16_t>(c), scale)) << c;
    }
    EXPECT_TRUE(tone.indexed());
    EXPECT_EQ(tone.BytesPerPixel(), 1u);
}

TEST(ProgramRuleTone, SubtractsTheLowestAndScalesLargeCountsIntoSixteenBits) {
    // Lowest 10, so 10 is index 0; span 140000 scales 70010 to 32767.
    const DeepCounts counts = CountsOf({10, 70010, 140010, 10, 10, 10, 10, 10, 10});
    const DeepTone tone(counts, {Tone::ProgramRule, 1.0}, Ramp());
    const double scale = CountToIndexScale(65535);
    EXPECT_EQ(tone.IndexOf(10), 0);
    // (70010 - 10) * 65535 / 140000 is 32767.5, and the fraction is dropped before the index is
    // taken.
    EXPECT_EQ(tone.IndexOf(70010), CountToIndex(32767, scale));
    EXPECT_EQ(tone.IndexOf(140010), CountToIndex(65535, scale));
    EXPECT_EQ(tone.Colours().size(), 256u);
    EXPECT_EQ(tone.Colours()[200], (Rgb{200, 55, 7}));
}

TEST(Tones, OfAnEmptyGridPaintEntryZero) {
    // With a highest count of 0, both count / highest and the logarithmic share would be 0 / 0, so
    // this case needs its own answer.
    const DeepCounts counts(4);
    for (const Tone t : {Tone::Log, Tone::Linear, Tone::ProgramRule, Tone::EqHist}) {
        const DeepTone tone(counts, {t, 1.0}, Ramp());
        // The 9s show whether Put wrote at all. The first byte is the index in the program's rule
        // and red in the other tones, and entry 0 makes both 0.
        std::uint8_t pixel[3] = {9, 9, 9};
        tone.Put(0, pixel);
        EXPECT_EQ(pixel[0], 0) << NameOfTone(t);
    }
}

// Entry k is (7, k, 255 - k): unlike the palette, a position shows in the green channel.
ToneRamp GreenRamp() {
    ToneRamp ramp;
    for (int k = 0; k < 256; ++k) {
        ramp[k] = Rgb{7, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k)};
    }
    return ramp;
}

// Gamma stays 1, so positions can be compared directly with a palette tone of gamma 1.
ToneSettings OnRamp(Tone t, Background background) {
    ToneSettings settings(t, 1.0);
    settings.ramp = GreenRamp();
    settings.background = background;
    return settings;
}

// Ivory occurs in neither test table: ramp entries have red 7 and palette entries blue 7.
constexpr Background kIvory{Background::Kind::Colour, Rgb{255, 255, 240}};
constexpr Background kTransparent{Background::Kind::Transparent, {}};

// The ramp takes the palette's place at the same positions; the empty cells take the
// background, not the ramp's entry 0.
TEST(RampTone, PutsCountsOnTheRampAndEmptyCellsOnTheBackground) {
    const DeepCounts counts = CountsOf({0, 1, 2, 3, 4, 0, 0, 0, 0});
    const DeepTone palette(counts, {Tone::Linear, 1.0}, Ramp());
    const DeepTone ramp(counts, OnRamp(Tone::Linear, kIvory), Ramp());
    for (const std::uint64_t c : {1, 2, 3, 4}) {
        // At position k the ramp's green and the palette's red are both k, while the ramp's blue
        // and the palette's green are both 255 - k.
        EXPECT_EQ(ramp.ColourOf(c).green, palette.ColourOf(c).red) << c;
        EXPECT_EQ(ramp.ColourOf(c).blue, palette.ColourOf(c).green) << c;
        EXPECT_EQ(ramp.ColourOf(c).red, 7) << c;
    }
    EXPECT_EQ(ramp.ColourOf(4), (Rgb{7, 255, 0}));
    EXPECT_EQ(ramp.ColourOf(0), kIvory.colour);
    EXPECT_EQ(ramp.BytesPerPixel(), 3u);
    EXPECT_FALSE(ramp.transparent());
    // The background's first entry is the ramp's.
    const DeepTone first(counts, OnRamp(Tone::Log, Background{}), Ramp());
    EXPECT_EQ(first.ColourOf(0), (Rgb{7, 0, 255}));
    const ToneRamp green = GreenRamp();
    EXPECT_EQ(first.Colours(), std::vector<Rgb>(green.begin(), green.end()));
}

TEST(RampTone, OnATransparentBackgroundWritesAlphaZeroOnlyOnEmptyCells) {
    const DeepCounts counts = CountsOf({0, 1, 7, 0, 0, 0, 0, 0, 0});
    const DeepTone tone(counts, OnRamp(Tone::Log, kTransparent), Ramp());
    EXPECT_TRUE(tone.transparent());
    EXPECT_EQ(tone.BytesPerPixel(), 4u);
    for (const std::uint64_t c : {0, 1, 7}) {
        // The fifth byte is a sentinel: Put must write four bytes and leave the next pixel's
        // memory alone.
        std::uint8_t pixel[5] = {9, 9, 9, 9, 9};
        tone.Put(c, pixel);
        const Rgb colour = tone.ColourOf(c);
        EXPECT_EQ(pixel[0], colour.red) << c;
        EXPECT_EQ(pixel[1], colour.green) << c;
        EXPECT_EQ(pixel[2], colour.blue) << c;
        EXPECT_EQ(pixel[3], c == 0 ? 0 : 255) << c;
        EXPECT_EQ(pixel[4], 9) << c;
    }
    EXPECT_EQ(tone.ColourOf(7), (Rgb{7, 255, 0}));
}

// The program's rule holds the palette's indices: neither a ramp nor a background changes
// its picture.
TEST(RampTone, TheProgramRuleKeepsThePaletteAndItsIndices) {
    const DeepCounts counts = CountsOf({0, 1, 2, 3, 49, 48, 7, 0, 0});
    const DeepTone plain(counts, {Tone::ProgramRule, 1.0}, Ramp());
    for (const Background background : {kIvory, kTransparent}) {
        const DeepTone tone(counts, OnRamp(Tone::ProgramRule, background), Ramp());
        EXPECT_FALSE(tone.transparent());
        // One byte even with the transparent background, which gives the logarithmic tone four.
        EXPECT_EQ(tone.BytesPerPixel(), 1u);
        EXPECT_EQ(tone.Colours(), plain.Colours());
        for (const std::uint64_t c : {0, 1, 2, 3, 7, 48, 49}) {
            EXPECT_EQ(tone.IndexOf(c), plain.IndexOf(c)) << c;
        }
    }
}

// A count's place is where its colour lies on the ramp, rounded to 1/256 of an entry: the
// colour of the place is within a rounding of the count's own colour, exactly the count's in
// the program's tone, and exactly an entry at a whole entry's place. The places kept for a
// grid, small counts from a table, are those of the counts one by one.
TEST(TonePlaces, AreWhereTheCountsColoursLieOnTheRamp) {
    DeepCounts counts(300);
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        // Mixes small counts, empty cells and squares: 3 stays 3, 5 becomes 0 and 7 becomes 49.
        counts.data()[k] = k % 3 == 0 ? k : k % 5 == 0 ? 0 : k * k;  // to about 8 * 10^9
    }
    ToneSettings onColour(Tone::Log, 1.0);
    // This colour differs from entry 0, so place 0 has to yield the background and not the ramp's
    // first entry.
    onColour.background = Background{Background::Kind::Colour, Rgb{1, 2, 3}};
    const ToneSettings tones[] = {{Tone::Log, 1.0},         {Tone::Log, 2.5},
                                  {Tone::Linear, 1.0},      {Tone::Linear, 0.4},
                                  {Tone::ProgramRule, 1.0}, onColour};
    for (const ToneSettings& s : tones) {
        const DeepTone tone(counts, s, Ramp());
        const std::vector<RampPlace> places = TonePlaces(counts, tone);
        ASSERT_EQ(places.size(), counts.size());
        for (std::uint64_t k = 0; k < counts.size(); ++k) {
            const std::uint64_t count = counts.data()[k];
            ASSERT_EQ(places[k], tone.PlaceOf(count)) << NameOfTone(s.tone) << " " << count;
            ASSERT_LE(places[k], kLastRampPlace);
            const Rgb at = tone.ColourAt(places[k], tone.Ramp());
            const Rgb own =
                tone.indexed() ? tone.Ramp()[tone.IndexOf(count)] : tone.ColourOf(count);
            // Rounding the place moves red and green by a small fraction of a level, yet that can
            // tip a value across a half, so they may differ by 1. Blue is 7 throughout the palette
            // and needs no slack.
            const int slack = tone.indexed() || count == 0 ? 0 : 1;
            ASSERT_NEAR(at.red, own.red, slack) << NameOfTone(s.tone) << " " << count;
            ASSERT_NEAR(at.green, own.green, slack) << NameOfTone(s.tone) << " " << count;
            ASSERT_EQ(at.blue, own.blue) << NameOfTone(s.tone) << " " << count;
        }
        // Starts at 1 because place 0 belongs to the empty cell. Place 512, for example, is
        // exactly entry 2.
        for (int e = 1; e < 256; ++e) {
            ASSERT_EQ(tone.ColourAt(256 * e, tone.Ramp()), tone.Ramp()[e]) << e;
        }
    }
}

TEST(BackgroundNames, AreColourNamesHexTriplesOrTransparent) {
    // Names and hex digits ignore case, but a triple needs the hash and exactly six digits. The
    // forms with a sign or a space have the right length and would slip through a number parser
    // that skips blanks or accepts signs.
    const struct {
        const char* text;
        std::optional<Background> want;
    } cases[] = {
        {"black", Background{Background::Kind::Colour, {0, 0, 0}}},
        {"White", Background{Background::Kind::Colour, {255, 255, 255}}},
        {"gray", Background{Background::Kind::Colour, {128, 128, 128}}},
        {"GREY", Background{Background::Kind::Colour, {128, 128, 128}}},
        {"#0a7FfE", Background{Background::Kind::Colour, {10, 127, 254}}},
        {"#000000", Background{Background::Kind::Colour, {0, 0, 0}}},
        {"transparent", kTransparent},
        {"", std::nullopt},
        {"blak", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#12345g", std::nullopt},
        {"#+12345", std::nullopt},
        {"#-1-2-3", std::nullopt},
        {"123456", std::nullopt},
        {"# 12345", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackgroundNamed(c.text), c.want) << c.text;
    }
    for (const std::string_view name : BackgroundColourNames()) {
        const std::optional<Background> named = BackgroundNamed(name);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(named) << name;
        EXPECT_EQ(named->kind, Background::Kind::Colour) << name;
    }
}

}  // namespace
}  // namespace mosaikon
