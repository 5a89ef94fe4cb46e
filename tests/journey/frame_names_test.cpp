/*
 * Checks how a frame's number is put into a file name pattern, and which patterns are accepted.
 */
#include "journey/frame_names.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(FrameNames, NumberTheFramesByThePattern) {
    EXPECT_EQ(FrameName("frames/%05d.png", 7), "frames/00007.png");
    // The width is a minimum, so six digits stay whole under %05d.
    EXPECT_EQ(FrameName("frames/%05d.png", 123456), "frames/123456.png");
    EXPECT_EQ(FrameName("f%d.png", 42), "f42.png");
    EXPECT_EQ(FrameName("a%03d-b.png", 0), "a000-b.png");
}

TEST(FrameNames, APatternHoldsExactlyOneNumber) {
    for (const char* good : {"frames/%05d.png", "%d.png", "x%09dy.png"}) {
        EXPECT_TRUE(IsFramePattern(good)) << good;
    }
    // A width without its leading zero (%5d), a width of zero (%00d) and a second or stray percent
    // sign are all refused.
    for (const char* bad : {"frames.png", "%s.png", "%5d.png", "%00d.png", "%d%d.png", "100%.png",
                            "%05d%.png", "%0", "%"}) {
        EXPECT_FALSE(IsFramePattern(bad)) << bad;
    }
}

}  // namespace
}  // namespace mosaikon
