#include "deep/lane_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/trig_kernel.h"
#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

using deep_detail::LaneBlock;
using deep_detail::LaneQuilt;

constexpr int kSteps = 200;

LaneBlock StartedBlock() {
    LaneBlock b;
    for (int k = 0; k < deep_detail::kBlockQuads; ++k) {
        for (int lane = 0; lane < 4; ++lane) {
            b.x[k][lane] = 0.1 + 0.1 * (4 * k + lane);
            b.y[k][lane] = 0.95 - 0.1 * (4 * k + lane);
        }
    }
    return b;
}

void StepBaseline(const LaneQuilt& q, LaneBlock& b) {
    for (int i = 0; i < kSteps; ++i) {
        deep_detail::StepBlock(q, b);
    }
}

[[gnu::target("avx2")]] void StepAvx2(const LaneQuilt& q, LaneBlock& b) {
    for (int i = 0; i < kSteps; ++i) {
        deep_detail::StepBlock(q, b);
    }
}

// Blocks made on the heap, one by one as the paused blocks' ring and any caller may make them,
// go through the AVX2 path where the baseline path takes a block on its own stack, with the
// same lanes bit for bit.
TEST(LaneBlockTest, BlocksOnTheHeapTakeTheAvx2PathAsTheBaselineTakesOne) {
    EXPECT_GE(alignof(LaneBlock), 32u);
    if (!HaveAvx2()) {
        GTEST_SKIP() << "this processor has no AVX2 path";
    }
    const LaneQuilt q(testing::ReferenceQuilt());
    LaneBlock expected = StartedBlock();
    StepBaseline(q, expected);
    std::vector<std::unique_ptr<LaneBlock>> blocks;
    for (int k = 0; k < 16; ++k) {
        blocks.push_back(std::make_unique<LaneBlock>(StartedBlock()));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().get()) % 32, 0u);
    }
    const auto ring = std::make_unique<LaneBlock[]>(5);
    for (int k = 0; k < 5; ++k) {
        ring[k] = StartedBlock();
        StepAvx2(q, ring[k]);
        EXPECT_EQ(std::memcmp(&ring[k].x, &expected.x, sizeof expected.x), 0) << "ring " << k;
    }
    for (const auto& b : blocks) {
        StepAvx2(q, *b);
        EXPECT_EQ(std::memcmp(&b->x, &expected.x, sizeof expected.x), 0);
        EXPECT_EQ(std::memcmp(&b->y, &expected.y, sizeof expected.y), 0);
    }
}

}  // namespace
}  // namespace mosaikon
