#include "deep/print_tone.h"

#include "deep/density_smoothing.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// A gray ramp, entry k of value k: the colour at ramp position p is p itself, each channel.
ToneSettings Gray(Tone tone, Background background = {}) {
    ToneSettings settings(tone, 1.0);
    settings.ramp.emplace();
    for (int k = 0; k < 256; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        (*settings.ramp)[static_cast<std::size_t>(k)] = Rgb{v, v, v};
    }
    settings.background = background;
    return settings;
}

// A ramp whose channels run apart: red up, green down, blue in steps of 37.
ToneSettings Mixed(Background background) {
    ToneSettings settings(Tone::Log, 1.0);
    settings.ramp.emplace();
    for (int k = 0; k < 256; ++k) {
        (*settings.ramp)[static_cast<std::size_t>(k)] =
            Rgb{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                static_cast<std::uint8_t>(k * 37)};
    }
    settings.background = background;
    return settings;
}

const Background kTransparent{Background::Kind::Transparent, {}};
const Background kNavy{Background::Kind::Colour, Rgb{0, 0, 128}};

std::uint32_t Sample16(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 8 | at[1];
}

// The 16-bit colour is the ramp at the count's exact position, not the 8-bit colour widened:
// on the gray ramp it is 257 times the position, which the log tone's own formula gives.
TEST(PrintToneTest, SixteenBitsHoldTheCountsExactPlaceOnTheRamp) {
    const std::uint64_t highest = 1'000'000;
    const DeepTone tone(1, highest, Gray(Tone::Log), PaletteTable{});
    const PrintTone print(tone, kDeepDepth16);
    int between = 0;
    for (const std::uint64_t count :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{17},
          std::uint64_t{999}, std::uint64_t{65535}, std::uint64_t{65536}, std::uint64_t{123457},
          std::uint64_t{999'999}, highest}) {
        const double position = 1.0 + 254.0 * std::log1p(static_cast<double>(count)) /
                                          std::log1p(static_cast<double>(highest));
        const Rgb16 c = print.Colour16Of(count);
        EXPECT_NEAR(c.red, 257.0 * position, 0.51) << count;
        EXPECT_EQ(c.red, c.green);
        EXPECT_EQ(c.red, c.blue);
        const int high = c.red >> 8;
        EXPECT_LE(std::abs(high - tone.ColourOf(count).red), 1) << count;
        between += c.red % 257 != 0;
    }
    EXPECT_GE(between, 7) << "the colours are the 8-bit ones widened";
    EXPECT_EQ(print.Colour16Of(highest), (Rgb16{65535, 65535, 65535}));
    EXPECT_EQ(print.Colour16Of(0), (Rgb16{0, 0, 0}));
}

// Every count of a picture, on a ramp of channels that run apart: each 16-bit channel's high
// byte is within one of the 8-bit picture's, and the pixels are written high byte first, with
// alpha on a transparent background.
TEST(PrintToneTest, SixteenBitPixelsAreWithinOneOfTheEightBitOnes) {
    for (const Background& background : {kNavy, kTransparent}) {
        const DeepTone tone(std::uint64_t{0}, 70'000, Mixed(background), PaletteTable{});
        const PrintTone print(tone, kDeepDepth16);
        const bool alpha = background.kind == Background::Kind::Transparent;
        ASSERT_EQ(print.BytesPerPixel(), alpha ? 8u : 6u);
        EXPECT_EQ(print.colour(), alpha ? PngColour::Rgba16 : PngColour::Rgb16);
        for (std::uint64_t count = 0; count <= 70'000; count += count < 300 ? 1 : 97) {
            std::uint8_t wide[8] = {};
            std::uint8_t narrow[4] = {};
            print.Put(count, wide);
            tone.Put(count, narrow);
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(std::abs(wide[2 * k] - narrow[k]), 1) << count << " channel " << k;
            }
            if (alpha) {
                EXPECT_EQ(Sample16(wide + 6), count == 0 ? 0u : 65535u);
            }
        }
        std::uint8_t empty[8] = {};
        print.Put(0, empty);
        EXPECT_EQ(Sample16(empty + 4), alpha ? 0u : 128u * 257u);
    }
}

// At 8 bits the pixels are the tone's own.
TEST(PrintToneTest, EightBitPixelsAreTheTonesOwn) {
    for (const Background& background : {kNavy, kTransparent}) {
        const DeepTone tone(std::uint64_t{0}, 5000, Mixed(background), PaletteTable{});
        const PrintTone print(tone, kDeepDepth8);
        ASSERT_EQ(print.BytesPerPixel(), tone.BytesPerPixel());
        for (std::uint64_t count = 0; count <= 5000; ++count) {
            std::uint8_t mine[4] = {}, its[4] = {};
            print.Put(count, mine);
            tone.Put(count, its);
            ASSERT_EQ(std::vector<std::uint8_t>(mine, mine + 4),
                      std::vector<std::uint8_t>(its, its + 4))
                << count;
        }
    }
}

// The mean of cells of one colour is that colour, at either depth and on either background.
TEST(PrintToneTest, TheMeanOfCellsOfOneColourIsThatColour) {
    for (const unsigned depth : {kDeepDepth8, kDeepDepth16}) {
        for (const Background& background : {kNavy, kTransparent}) {
            const DeepTone tone(std::uint64_t{0}, 90'000, Mixed(background), PaletteTable{});
            const PrintTone print(tone, depth);
            for (std::uint64_t count = 0; count <= 90'000; count += count < 500 ? 1 : 331) {
                for (const std::uint32_t cells : {4u, 9u, 16u}) {
                    LightSum sum;
                    for (std::uint32_t k = 0; k < cells; ++k) {
                        print.AddLight(count, sum);
                    }
                    std::uint8_t mean[8] = {}, one[8] = {};
                    print.PutMean(sum, cells, mean);
                    print.Put(count, one);
                    ASSERT_EQ(std::vector<std::uint8_t>(mean, mean + 8),
                              std::vector<std::uint8_t>(one, one + 8))
                        << depth << " bits, count " << count << ", " << cells << " cells";
                }
            }
        }
    }
}

// The sRGB curve's value of a light in [0, 1], in floating point, for the expectations.
double ValueOfLight(double light) {
    return light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}

// Black and white cells mix in light, not in their values: half of each is the value of half
// the light (188 of 255, not 128), and a quarter of white 137. On a transparent background the
// empty cells are no colour: the covered cells keep theirs, and the alpha is their share.
TEST(PrintToneTest, CellsMixInLinearLight) {
    const struct {
        std::uint32_t white;
        std::uint32_t cells;
    } cases[] = {{2, 4}, {1, 4}, {3, 4}, {1, 9}, {5, 9}, {8, 16}, {1, 16}};
    for (const unsigned depth : {kDeepDepth8, kDeepDepth16}) {
        const double top = depth == kDeepDepth16 ? 65535.0 : 255.0;
        const std::size_t sample = depth / 8;
        const auto at = [&](const std::uint8_t* p, int k) {
            return sample == 2 ? Sample16(p + 2 * k) : std::uint32_t{p[k]};
        };
        const DeepTone opaque(std::uint64_t{0}, 1, Gray(Tone::Linear), PaletteTable{});
        const DeepTone clear(std::uint64_t{0}, 1, Gray(Tone::Linear, kTransparent), PaletteTable{});
        const PrintTone print(opaque, depth), printClear(clear, depth);
        for (const auto& c : cases) {
            LightSum sum, sumClear;
            for (std::uint32_t k = 0; k < c.cells; ++k) {
                print.AddLight(k < c.white ? 1 : 0, sum);
                printClear.AddLight(k < c.white ? 1 : 0, sumClear);
            }
            std::uint8_t mean[8] = {}, meanClear[8] = {};
            print.PutMean(sum, c.cells, mean);
            printClear.PutMean(sumClear, c.cells, meanClear);
            const double share = static_cast<double>(c.white) / c.cells;
            const std::string what = std::to_string(depth) + " bits, " + std::to_string(c.white) +
                                     " of " + std::to_string(c.cells);
            EXPECT_NEAR(at(mean, 0), ValueOfLight(share) * top, 0.5 + 1e-9) << what;
            EXPECT_EQ(at(mean, 1), at(mean, 0));
            EXPECT_EQ(at(meanClear, 0), static_cast<std::uint32_t>(top)) << what;
            EXPECT_EQ(at(meanClear, 3), static_cast<std::uint32_t>(std::floor(share * top + 0.5)))
                << what;
        }
        LightSum none;
        for (int k = 0; k < 4; ++k) {
            printClear.AddLight(0, none);
        }
        std::uint8_t empty[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        printClear.PutMean(none, 4, empty);
        EXPECT_EQ(std::vector<std::uint8_t>(empty, empty + 4 * sample),
                  std::vector<std::uint8_t>(4 * sample, 0));
    }
}

TEST(PrintToneTest, TheProgramsToneTakesNeitherSixteenBitsNorSupersampling) {
    EXPECT_NE(CheckPrintTone(Tone::ProgramRule, kDeepDepth16, 1), "");
    EXPECT_NE(CheckPrintTone(Tone::ProgramRule, kDeepDepth8, 2), "");
    EXPECT_EQ(CheckPrintTone(Tone::ProgramRule, kDeepDepth8, 1), "");
    EXPECT_EQ(CheckPrintTone(Tone::Log, kDeepDepth16, 4), "");
    EXPECT_EQ(CheckPrintTone(Tone::Linear, kDeepDepth16, 3), "");
}

// A smoothed density: a whole count is that count's pixel, at either depth; one between two
// counts sits at the place between theirs on the gray ramp; below one visit it is one visit's
// colour over the background by the density's share of a visit, or that much opaque.
TEST(PrintToneTest, DensitiesTakeThePlacesBetweenTheCounts) {
    const DeepTone tone(1, 10'000, Gray(Tone::Log, kNavy), PaletteTable{});
    for (const unsigned depth : {kDeepDepth8, kDeepDepth16}) {
        const PrintTone print(tone, depth);
        std::uint8_t whole[6];
        std::uint8_t density[6];
        for (const std::uint64_t count : {0u, 1u, 7u, 9999u, 10000u}) {
            print.Put(count, whole);
            print.PutDensity(count * kDensityOne, density);
            EXPECT_EQ(std::vector<std::uint8_t>(whole, whole + print.BytesPerPixel()),
                      std::vector<std::uint8_t>(density, density + print.BytesPerPixel()))
                << depth << ' ' << count;
        }
    }
    const PrintTone print(tone, kDeepDepth16);
    const double p7 = tone.RampPosition(7);
    const double p8 = tone.RampPosition(8);
    const Rgb16 quarter = print.Colour16OfDensity(7 * kDensityOne + kDensityOne / 4);
    EXPECT_NEAR(quarter.red, 257.0 * (p7 + (p8 - p7) / 4), 0.51);
    const Rgb16 one = print.Colour16Of(1);
    const Rgb16 tenth = print.Colour16OfDensity(kDensityOne / 10);
    EXPECT_NEAR(tenth.red, one.red / 10.0, 1.0);
    EXPECT_NEAR(tenth.blue, 128 * 257 + (one.blue - 128 * 257) / 10.0, 1.0);

    const DeepTone clear(1, 10'000, Gray(Tone::Log, kTransparent), PaletteTable{});
    const PrintTone see(clear, kDeepDepth8);
    std::uint8_t pixel[4];
    see.PutDensity(kDensityOne / 4, pixel);
    EXPECT_EQ(pixel[3], 64);  // 255 / 4, rounded
    std::uint8_t oneVisit[4];
    see.Put(1, oneVisit);
    EXPECT_EQ(pixel[0], oneVisit[0]);
}

}  // namespace
}  // namespace mosaikon
