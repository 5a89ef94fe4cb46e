/*
 * Checks how UpdateDisplayPalette carries the quilt's palette table into the display lookup. The
 * first call creates the lookup and reserves its entries; later calls refill the same object and
 * take the flags from the table.
 */
#include "display/update_display_palette.h"

#include <gtest/gtest.h>

#include "engine/quilt_state.h"
#include "support/palette_fixture.h"

namespace mosaikon {
namespace {

// Packs an entry as opaque ARGB, so 0x12, 0x34, 0x56 gives 0xFF123456; the flags take no part.
std::uint32_t Argb(const PaletteEntry& e) {
    return 0xFF000000u | (std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) | e.blue;
}

TEST(UpdateDisplayPaletteTest, FirstUseCreatesTheLookupWithEveryEntryReserved) {
    QuiltState s{0.0};
    s.m_palette.entries[0] = PaletteEntry{0x12, 0x34, 0x56, 0};
    // With this flag cleared, the check for PC_RESERVED below fails if the first call merely
    // copies the table's flags.
    s.m_palette.entries[200].flags = 0;
    ASSERT_EQ(s.m_pPalette, nullptr);
    EXPECT_EQ(UpdateDisplayPalette(s), 1);
    ASSERT_NE(s.m_pPalette, nullptr);
    EXPECT_EQ(s.m_pPalette->colours[0], 0xFF123456u);
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(s.m_pPalette->colours[k], Argb(s.m_palette.entries[k])) << k;
        ASSERT_EQ(s.m_pPalette->flags[k], PC_RESERVED) << k;
    }
}

TEST(UpdateDisplayPaletteTest, LaterUpdatesKeepTheLookupAndPassTheTablesOwnFlags) {
    QuiltState s{0.0};
    ASSERT_EQ(UpdateDisplayPalette(s), 1);
    const DisplayPalette* created = s.m_pPalette.get();
    s.m_palette = testing_support::UniformTable(Rgb{1, 2, 3});
    // The first call left PC_RESERVED here, so reading 0 afterwards proves the flags were
    // refreshed too.
    s.m_palette.entries[0].flags = 0;
    EXPECT_EQ(UpdateDisplayPalette(s), 1);
    EXPECT_EQ(s.m_pPalette.get(), created);
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(s.m_pPalette->colours[k], 0xFF010203u) << k;
        ASSERT_EQ(s.m_pPalette->flags[k], s.m_palette.entries[k].flags) << k;
    }
    EXPECT_EQ(s.m_pPalette->flags[0], 0);
}

}  // namespace
}  // namespace mosaikon
