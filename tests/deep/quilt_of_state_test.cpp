#include "engine/quilt_state.h"

#include <gtest/gtest.h>

#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

// A quilt put into a state reads back bit for bit, with the shift on both coordinates, and
// leaves the run itself (its point and counter) as it was.
TEST(QuiltOfState, AQuiltAppliedToAStateReadsBackAsItself) {
    for (const Quilt& q :
         {testing::ReferenceQuilt(), testing::WrappingQuilt(), testing::SeedZeroQuilt()}) {
        QuiltState s;
        s.m_dX = 0.25;
        s.m_dY = 0.75;
        s.m_lIteration = 42;
        ApplyQuilt(s, q);
        EXPECT_TRUE(QuiltOf(s).SameAs(q));
        EXPECT_EQ(s.m_dShiftY, q.shift);
        EXPECT_EQ(s.m_dX, 0.25);
        EXPECT_EQ(s.m_dY, 0.75);
        EXPECT_EQ(s.m_lIteration, 42);
    }
}

}  // namespace
}  // namespace mosaikon
