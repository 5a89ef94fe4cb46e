// LaneBlock: a few trajectories stepped side by side, and the recording of their cells.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "deep/cell_exchange.h"
#include "deep/lane_step.h"

namespace mosaikon {
namespace deep_detail {

// Two vectors of four lanes: two independent chains of dependent steps keep the processor's
// arithmetic units busy while each waits on its own.
constexpr int kBlockQuads = 2;
constexpr int kBlockLanes = 4 * kBlockQuads;
// Block steps between two flushes of the recorded cells and two looks at the cancel flag.
constexpr std::uint64_t kChunkSteps = 512;
constexpr std::size_t kChunkCells = kChunkSteps * kBlockLanes;

// Aligned for the widest path: the AVX2 path moves the lanes with aligned 32-byte loads and
// stores, while code built for plain x86-64 gives the vectors only 16 bytes, so a block on the
// heap or in a baseline frame would otherwise sit where those moves fault.
struct alignas(32) LaneBlock {
    Quad x[kBlockQuads];
    Quad y[kBlockQuads];
    Int32Quad live[kBlockQuads];   // all ones in the lanes that hold a trajectory
    Int32Quad extra[kBlockQuads];  // all ones in the lanes that record one step more
    std::uint64_t common = 0;      // the steps every live lane records
    std::uint64_t done = 0;        // block steps taken so far, the warm-up's included
    int liveLanes = 0;
    int extraLanes = 0;
};

// Where a block's cells go: its thread's buffer, then the exchange that adds them to the grid.
struct CellSink {
    CellExchange* exchange = nullptr;
    unsigned thread = 0;
    std::uint32_t counters = 0;  // N * N: a counter at or past it lies outside the grid
    std::int32_t cells = 0;
    double scale = 0.0;
    std::uint32_t* buffer = nullptr;            // kChunkCells entries
    const std::atomic<bool>* cancel = nullptr;  // the caller's
    // Set by the first thread that stops, cancelled or short of something, so that every other
    // stops too; the exchange looks at it while it waits. Never null.
    std::atomic<bool>* halt = nullptr;
    std::atomic<std::uint64_t>* progress = nullptr;
    const RegionLanes* region = nullptr;  // a region's growth: its numbering of the cells
};

// Reports `steps` map steps done and tells whether to go on: not once the caller asked to stop
// or another thread stopped.
[[gnu::always_inline]] inline bool ReportAndGoOn(const CellSink& sink, std::uint64_t steps) {
    if (sink.progress != nullptr) {
        sink.progress->fetch_add(steps, std::memory_order_relaxed);
    }
    if (sink.halt->load(std::memory_order_relaxed)) {
        return false;
    }
    if (sink.cancel != nullptr && sink.cancel->load(std::memory_order_relaxed)) {
        sink.halt->store(true, std::memory_order_relaxed);
        return false;
    }
    return true;
}

[[gnu::always_inline]] inline void StepBlock(const LaneQuilt& q, LaneBlock& b) {
    for (int k = 0; k < kBlockQuads; ++k) {
        StepLanes(q, b.x[k], b.y[k]);
    }
}

// `steps` steps of the block, each recording the lanes of `mask` (in the cells of the sink's
// region with kRegion); false when cancelled.
template <bool kRecord, bool kRegion = false>
[[gnu::always_inline]] inline bool RunBlockSteps(const LaneQuilt& q, LaneBlock& b,
                                                 const CellSink& sink, std::uint64_t steps,
                                                 const Int32Quad (&mask)[kBlockQuads],
                                                 int maskLanes) {
    const Int32Quad outside = {
        static_cast<std::int32_t>(sink.counters), static_cast<std::int32_t>(sink.counters),
        static_cast<std::int32_t>(sink.counters), static_cast<std::int32_t>(sink.counters)};
    while (steps > 0) {
        const std::uint64_t n = std::min(steps, kChunkSteps);
        std::uint32_t* out = sink.buffer;
        for (std::uint64_t i = 0; i < n; ++i) {
            StepBlock(q, b);
            if constexpr (kRecord) {
                for (int k = 0; k < kBlockQuads; ++k) {
                    Int32Quad counter;
                    if constexpr (kRegion) {
                        counter = RegionCounterOf(b.x[k], b.y[k], *sink.region);
                    } else {
                        counter = CounterOf(b.x[k], b.y[k], sink.scale, sink.cells);
                    }
                    const Int32Quad kept = (counter & mask[k]) | (outside & ~mask[k]);
                    std::memcpy(out, &kept, sizeof kept);
                    out += 4;
                }
            }
        }
        if constexpr (kRecord) {
            const std::size_t recorded = static_cast<std::size_t>(out - sink.buffer);
            if (!sink.exchange->Add(sink.thread, sink.buffer, recorded, sink.halt)) {
                return false;
            }
        }
        steps -= n;
        if (!ReportAndGoOn(sink, n * static_cast<std::uint64_t>(maskLanes))) {
            return false;
        }
    }
    return true;
}

enum class BlockRun { Finished, Paused, Cancelled };

// Goes on with the block for at most `budget` block steps: the warm-up, the steps every live
// lane records, then the one step more of the first lanes. A paused block goes on later from
// where it stopped, on any thread, with the same points.
template <bool kRegion = false>
[[gnu::always_inline]] inline BlockRun RunBlockFor(const LaneQuilt& q, LaneBlock& b,
                                                   const CellSink& sink, std::uint64_t budget) {
    const std::uint64_t warmed = kDeepWarmupSteps;
    const std::uint64_t recorded = warmed + b.common;
    const std::uint64_t end = recorded + (b.extraLanes > 0 ? 1 : 0);
    while (budget > 0 && b.done < end) {
        bool goOn = true;
        std::uint64_t n = 0;
        if (b.done < warmed) {
            n = std::min(warmed - b.done, budget);
            goOn = RunBlockSteps<false>(q, b, sink, n, b.live, b.liveLanes);
        } else if (b.done < recorded) {
            n = std::min(recorded - b.done, budget);
            goOn = RunBlockSteps<true, kRegion>(q, b, sink, n, b.live, b.liveLanes);
        } else {
            n = 1;
            goOn = RunBlockSteps<true, kRegion>(q, b, sink, n, b.extra, b.extraLanes);
        }
        if (!goOn) {
            return BlockRun::Cancelled;
        }
        b.done += n;
        budget -= n;
    }
    return b.done < end ? BlockRun::Paused : BlockRun::Finished;
}

}  // namespace deep_detail
}  // namespace mosaikon
