/*
 * Follows the rebuild request from the view flags to the composed picture. A request stays set
 * until PrepareToPaint uses it up by composing the image; without one, a paint only decides
 * whether the picture already there may be shown.
 */
#include "display/view_flags.h"

#include <gtest/gtest.h>

#include "display/stored_picture.h"
#include "engine/hit_grid.h"
#include "engine/quilt_state.h"

namespace mosaikon {
namespace {

TEST(QuiltViewFlagsTest, APaintComposesOnlyWhenARebuildWasRequested) {
    QuiltState s{7.0};
    s.m_hImage.assign(kQuiltImageBytes, 0);
    AllocGrid(s, kGridCapacity);
    s.m_nGridSize = 50;
    // The reset must follow the choice of grid size, which it copies into the run size, and
    // precede the hits, since it clears the grid.
    ResetRun(s);
    for (std::uint16_t k = 0; k < 50; ++k) {
        IncrementCell(s, k, k);
    }
    QuiltViewFlags flags;
    EXPECT_FALSE(flags.PrepareToPaint(s));
    EXPECT_EQ(ImageWidth(s.m_hImage), 0);  // an ordinary paint composes nothing
    flags.RequestRebuild();
    EXPECT_EQ(flags.m_bRebuild, 1);
    EXPECT_TRUE(flags.PrepareToPaint(s));
    EXPECT_EQ(flags.m_bRebuild, 0);
    EXPECT_EQ(flags.m_bShowImage, 1);
    EXPECT_EQ(s.m_bImageReady, 1);
    // The picture is two cells' worth of pixels per grid index, 2 * 50 = 100.
    EXPECT_EQ(ImageWidth(s.m_hImage), 100);
    // New settings hide the picture until the next rebuild.
    s.m_bImageReady = 0;
    EXPECT_FALSE(flags.PrepareToPaint(s));
    EXPECT_EQ(flags.m_bShowImage, 0);
    // Without a picture block there is nothing to show, ready or not.
    s.m_bImageReady = 1;
    s.m_hImage.clear();
    EXPECT_FALSE(flags.PrepareToPaint(s));
}

TEST(QuiltViewFlagsTest, RandomResetPaletteRequestsARebuild) {
    QuiltState s{7.0};
    const PaletteTable before = s.m_palette;
    QuiltViewFlags flags;
    flags.RandomResetAndRebuild(s);
    EXPECT_EQ(flags.m_bRebuild, 1);
    int changed = 0;
    for (int k = 0; k < 256; ++k) {
        // Counts differences instead of demanding 256, because a random colour may happen to equal
        // the old one.
        changed += s.m_palette.entries[k].red != before.entries[k].red;
    }
    EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace mosaikon
