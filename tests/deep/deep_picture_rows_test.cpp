#include "deep/deep_picture_rows.h"

#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "display/image_composition.h"
#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "engine/step_quilt.h"
#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

// Entry k is (k, 2k mod 256, 255 - k).
PaletteTable Ramp() {
    PaletteTable t;
    for (int k = 0; k < 256; ++k) {
        t.entries[k] = PaletteEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(2 * k),
                                    static_cast<std::uint8_t>(255 - k), 0};
    }
    return t;
}

// Cell (x, y) counts 1 + x + N y: no two cells alike, none empty.
DeepCounts Numbered(std::uint32_t cells) {
    DeepCounts counts(cells);
    for (std::uint32_t x = 0; x < cells; ++x) {
        for (std::uint32_t y = 0; y < cells; ++y) {
            counts.data()[std::uint64_t{x} * cells + y] = 1 + x + std::uint64_t{cells} * y;
        }
    }
    return counts;
}

TEST(DeepPictureRows, MirrorTheGridIntoTheTileAndRepeatItEachWay) {
    const std::uint32_t n = 21;  // bands of 8 grid rows, the last one short
    const DeepCounts counts = Numbered(n);
    const DeepTone tone(counts, {Tone::Linear, 1.0}, Ramp());
    DeepPictureRows rows(counts, tone, 3);
    ASSERT_EQ(rows.side(), 126u);
    ASSERT_EQ(rows.RowBytes(), 378u);
    std::vector<std::uint8_t> row(rows.RowBytes());
    // Rows in an order that leaves and revisits bands.
    for (const std::uint64_t y : {0, 41, 1, 20, 21, 8, 125, 63, 7, 84, 100}) {
        rows.ComposeRow(y, row.data());
        const std::uint32_t r = static_cast<std::uint32_t>(y % (2 * n));
        const std::uint32_t gridRow = r < n ? r : 2 * n - 1 - r;
        for (std::uint64_t c = 0; c < rows.side(); ++c) {
            const std::uint32_t t = static_cast<std::uint32_t>(c % (2 * n));
            const std::uint32_t x = t >= n ? t - n : n - 1 - t;
            const Rgb want = tone.ColourOf(counts.At(x, gridRow));
            ASSERT_EQ(row[3 * c], want.red) << "row " << y << " column " << c;
            ASSERT_EQ(row[3 * c + 1], want.green) << "row " << y << " column " << c;
            ASSERT_EQ(row[3 * c + 2], want.blue) << "row " << y << " column " << c;
        }
    }
}

// The quilt never collapses, so no restart asks for anything.
class NoDialogs : public RestartPort {
  public:
    void StartRandomQuilt(QuiltState&) override {}
    void ShowConvergedWarning() override {}
    void ChooseQuilt() override {}
};

// One trajectory from the seed's first start, recording what a run of the program records
// after its warm-up, gives the program's grid; with the program's tone its picture is the
// program's picture, pixel for pixel.
TEST(DeepPictureRows, OfOneTrajectoryInTheProgramsToneAreTheProgramsPicture) {
    const Quilt q = testing::SeedZeroQuilt();
    constexpr std::uint16_t n = 120;
    constexpr std::int32_t recorded = 400'000;
    QuiltState s(5.0);  // ResetRun takes the first two draws of the source: trajectory 0's start
    ApplyQuilt(s, q);
    s.m_nGridSize = n;
    s.m_hImage.assign(kQuiltImageBytes, 0);
    AllocGrid(s, kGridCapacity);
    ResetRun(s);
    NoDialogs port;
    RunSteps(s, port, WARMUP_ITERATIONS + recorded);
    ASSERT_EQ(s.m_lIteration, WARMUP_ITERATIONS + recorded);  // no restart on the way

    DeepJob job = testing::SmallJob(q, n, 1, recorded, 5.0);
    DeepCounts counts(n);
    ASSERT_EQ(GrowDeep(job, counts), DeepOutcome::Done);
    for (std::uint16_t x = 0; x < n; ++x) {
        for (std::uint16_t y = 0; y < n; ++y) {
            ASSERT_EQ(counts.At(x, y), GetCell(s, y, x)) << x << ", " << y;
        }
    }

    ASSERT_EQ(RebuildImage(s), 1);
    const DeepTone tone(counts, {Tone::ProgramRule, 1.0}, s.m_palette);
    DeepPictureRows rows(counts, tone, 1);
    std::vector<std::uint8_t> row(rows.RowBytes());
    for (std::uint64_t y = 0; y < rows.side(); ++y) {
        rows.ComposeRow(y, row.data());
        // The stored rows run bottom-up; the tile is the same read either way.
        const std::uint8_t* stored = s.m_hImage.data() + kImagePixelsOffset + y * RowStride(2 * n);
        ASSERT_TRUE(std::equal(row.begin(), row.end(), stored)) << "row " << y;
    }
}

TEST(DeepPicture, SidesUpTo65535AreMade) {
    EXPECT_EQ(CheckDeepPicture(8192, 3), "");
    EXPECT_EQ(CheckDeepPicture(8192, 4),
              "the picture would be 65536 pixels a side; a deep picture has at most 65535");
    EXPECT_EQ(CheckDeepPicture(20, 1638), "");
    EXPECT_NE(CheckDeepPicture(20, 1639), "");
    EXPECT_NE(CheckDeepPicture(20, 0), "");
}

}  // namespace
}  // namespace mosaikon
