// Blocks of trajectories on the 512-bit path: a block's eight lanes are one vector, and two
// blocks step side by side, two independent chains, as two vectors keep the arithmetic busy.
#pragma once

#include <algorithm>
#include <cstdint>

#include "deep/lane_block.h"
#include "deep/lane_step_avx512.h"

namespace mosaikon {
namespace deep_detail {

// Where a block stands: the lanes its next steps take (and record, past the warm-up) and how
// many steps are left before that changes.
struct BlockPhase {
    std::uint8_t lanes = 0;  // bit l: lane l takes part
    int laneCount = 0;
    bool record = false;
    std::uint64_t left = 0;
};

inline std::uint8_t LaneBits(const Int32Quad (&mask)[kBlockQuads]) {
    unsigned bits = 0;
    for (int lane = 0; lane < kBlockLanes; ++lane) {
        bits |= (mask[lane / 4][lane % 4] != 0 ? 1u : 0u) << lane;
    }
    return static_cast<std::uint8_t>(bits);
}

inline std::uint64_t BlockEnd(const LaneBlock& b) {
    return kDeepWarmupSteps + b.common + (b.extraLanes > 0 ? 1 : 0);
}

// RunBlockFor's phases: the warm-up, the steps every live lane records, the one step more.
// Only for a block that is not finished.
inline BlockPhase PhaseOf(const LaneBlock& b) {
    const std::uint64_t warmed = kDeepWarmupSteps;
    const std::uint64_t recorded = warmed + b.common;
    if (b.done < warmed) {
        return {LaneBits(b.live), b.liveLanes, false, warmed - b.done};
    }
    if (b.done < recorded) {
        return {LaneBits(b.live), b.liveLanes, true, recorded - b.done};
    }
    return {LaneBits(b.extra), b.extraLanes, true, 1};
}

[[MOSAIKON_AVX512, gnu::always_inline]] inline __m512d LoadLanes(const Quad (&v)[kBlockQuads]) {
    return _mm512_loadu_pd(&v[0]);
}

[[MOSAIKON_AVX512, gnu::always_inline]] inline void StoreLanes(Quad (&v)[kBlockQuads],
                                                               const __m512d& lanes) {
    _mm512_storeu_pd(&v[0], lanes);
}

// `steps` steps of `kBlocks` blocks side by side, each recording its phase's lanes when
// kRecord (a block in its warm-up records none); false when cancelled.
template <std::size_t kBlocks, bool kRecord, bool kRegion>
[[MOSAIKON_AVX512, gnu::always_inline]] inline bool RunTogether(const LaneQuilt& q,
                                                                LaneBlock* const* blocks,
                                                                const BlockPhase* phases,
                                                                const CellSink& sink,
                                                                std::uint64_t steps) {
    // The sink's buffer takes kChunkCells cells: as many block steps of every lane as before.
    constexpr std::uint64_t kChunk = kChunkCells / (std::uint64_t{kBlockLanes} * kBlocks);
    __m512d x[kBlocks], y[kBlocks];
    __mmask8 keep[kBlocks];
    std::uint64_t lanes = 0;
    for (std::size_t k = 0; k < kBlocks; ++k) {
        x[k] = LoadLanes(blocks[k]->x);
        y[k] = LoadLanes(blocks[k]->y);
        keep[k] = phases[k].record ? phases[k].lanes : 0;
        lanes += static_cast<std::uint64_t>(phases[k].laneCount);
    }
    const __m256i outside = _mm256_set1_epi32(static_cast<std::int32_t>(sink.counters));
    bool goOn = true;
    while (steps > 0 && goOn) {
        const std::uint64_t n = std::min(steps, kChunk);
        std::uint32_t* out = sink.buffer;
        for (std::uint64_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < kBlocks; ++k) {
                StepLanes512(q, x[k], y[k]);
            }
            if constexpr (kRecord) {
                for (std::size_t k = 0; k < kBlocks; ++k) {
                    __m256i counter;
                    if constexpr (kRegion) {
                        counter = RegionCounterOf512(x[k], y[k], *sink.region);
                    } else {
                        counter = CounterOf512(x[k], y[k], sink.scale, sink.cells);
                    }
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                        _mm256_mask_blend_epi32(keep[k], outside, counter));
                    out += kBlockLanes;
                }
            }
        }
        if constexpr (kRecord) {
            const std::size_t recorded = static_cast<std::size_t>(out - sink.buffer);
            goOn = sink.exchange->Add(sink.thread, sink.buffer, recorded, sink.halt);
        }
        steps -= n;
        goOn = goOn && ReportAndGoOn(sink, n * lanes);
    }
    for (std::size_t k = 0; k < kBlocks; ++k) {
        StoreLanes(blocks[k]->x, x[k]);
        StoreLanes(blocks[k]->y, y[k]);
    }
    return goOn;
}

template <std::size_t kBlocks, bool kRegion>
[[MOSAIKON_AVX512, gnu::always_inline]] inline bool RunTogetherFor(const LaneQuilt& q,
                                                                   LaneBlock* const* blocks,
                                                                   const BlockPhase* phases,
                                                                   const CellSink& sink,
                                                                   std::uint64_t steps) {
    bool record = false;
    for (std::size_t k = 0; k < kBlocks; ++k) {
        record = record || phases[k].record;
    }
    return record ? RunTogether<kBlocks, true, kRegion>(q, blocks, phases, sink, steps)
                  : RunTogether<kBlocks, false, kRegion>(q, blocks, phases, sink, steps);
}

// Goes on with one or two unfinished blocks, each with `budgets` block steps left of its turn,
// until either's budget or phase ends; false when cancelled. Each block takes RunBlockFor's
// steps with RunBlockFor's lanes, so it goes on, paused or finished, exactly as there.
template <bool kRegion>
[[MOSAIKON_AVX512, gnu::always_inline]] inline bool RunBlocksAside(const LaneQuilt& q,
                                                                   LaneBlock* const* blocks,
                                                                   int count,
                                                                   std::uint64_t* budgets,
                                                                   const CellSink& sink) {
    BlockPhase phases[2];
    std::uint64_t n = UINT64_MAX;
    for (int k = 0; k < count; ++k) {
        phases[k] = PhaseOf(*blocks[k]);
        n = std::min({n, phases[k].left, budgets[k]});
    }
    const bool goOn = count == 2 ? RunTogetherFor<2, kRegion>(q, blocks, phases, sink, n)
                                 : RunTogetherFor<1, kRegion>(q, blocks, phases, sink, n);
    if (!goOn) {
        return false;
    }
    for (int k = 0; k < count; ++k) {
        blocks[k]->done += n;
        budgets[k] -= n;
    }
    return true;
}

}  // namespace deep_detail
}  // namespace mosaikon
