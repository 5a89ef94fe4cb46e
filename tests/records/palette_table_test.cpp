/*
 * Checks the palette that is filled from the shared rand sequence: its colours from a known start,
 * its flags, its channel range and how far it moves rand on. Since rand's state is global, each
 * test sets it before building a table.
 */
#include "records/palette_table.h"

#include <gtest/gtest.h>

#include "engine/quilt_state.h"
#include "support/palette_fixture.h"
#include "support/rand_fixture.h"

namespace mosaikon {
namespace {

using testing_support::ColourOf;
using testing_support::DrawAfter;
using testing_support::RandPosition;

// The program builds its table from rand's initial state, so every run starts with these.
TEST(PaletteTableTest, StateBuiltFromTheInitialRandStateHasTheKnownColours) {
    // This must come before the state is built, because the constructor takes the palette's draws.
    crt::srand(1);
    QuiltState s{0.0};
    const PaletteTable& t = s.m_palette;
    EXPECT_EQ(ColourOf(t, 0), (Rgb{96, 122, 189}));
    EXPECT_EQ(t.entries[0].flags, 0);
    EXPECT_EQ(ColourOf(t, 1), (Rgb{155, 224, 179}));
    EXPECT_EQ(ColourOf(t, 2), (Rgb{133, 213, 217}));
    EXPECT_EQ(ColourOf(t, 255), (Rgb{218, 156, 158}));
    for (int k = 1; k < 256; ++k) {
        ASSERT_EQ(t.entries[k].flags, PC_RESERVED) << k;
    }
    EXPECT_EQ(t.reserved, 0);
}

TEST(PaletteTableTest, ConstructionMakes768DrawsAndKeepsChannelsIn55To254) {
    const RandPosition start{77, 0};
    testing_support::MoveRandTo(start);
    const PaletteTable t;
    const int next = crt::rand();
    // 256 entries with three channels each take 768 draws, so the next value shows that none was
    // added or skipped.
    EXPECT_EQ(next, DrawAfter(start, 768));
    for (const PaletteEntry& e : t.entries) {
        for (int c : {e.red, e.green, e.blue}) {
            ASSERT_GE(c, 55);
            ASSERT_LE(c, 254);
        }
    }
}

}  // namespace
}  // namespace mosaikon
