// The map step of many trajectories at once: lane l of a vector holds trajectory l's point.
#pragma once

#include <cstdint>

#include "deep/deep_region.h"
#include "engine/map_step.h"
#include "engine/quilt_state.h"
#include "engine/trig_kernel.h"
#include "records/deep_job.h"

namespace mosaikon {
namespace deep_detail {

using trig_detail::Quad;
using trig_detail::QuadMask;
typedef std::int32_t Int32Quad __attribute__((vector_size(16)));

// The quilt's coefficients and the angle factor's quarter turns, as the engine's step forms them.
struct LaneQuilt {
    explicit LaneQuilt(const Quilt& q)
        : alpha(q.alpha),
          gamma(q.gamma),
          omega(q.omega),
          emm(q.emm),
          lambda(q.lambda),
          beta(q.beta),
          shift(q.shift) {}

    double alpha, gamma, omega, emm, lambda, beta, shift;
    double twoPi = kTwoPi;
    double quarterTurns1 = kTwoPi * trig_detail::kTwoOverPi;
    double quarterTurns2 = quarterTurns1 * 2.0;
    double quarterTurns3 = quarterTurns1 * 3.0;
};

// The engine's fold into [0, 1] (WrapPair), lane by lane. Only its fast path is needed: a
// quilt that CheckDeepQuilt accepts keeps every new coordinate far inside the 16-bit range.
// FoldLanes takes its four lanes by value, which would change with the vector registers a build
// enables if a call were left; it is always inlined, so none is, and clang's note on it is moot.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpsabi"
#endif
[[gnu::always_inline]] inline void WrapLanes(const Quad& v, Quad& out) {
    out = FoldLanes<Int32Quad>(v).value;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// One map step of four trajectories: the same operations, in the same order, on each lane as
// the engine's MapStep performs on its x and y lanes, so every point keeps its bits. A point
// in [0, 1] always gives angles that the fast kernel takes.
[[gnu::always_inline]] inline void StepLanes(const LaneQuilt& q, Quad& x, Quad& y) {
    using trig_detail::kRoundMagic;
    using trig_detail::NarrowPio2;
    using trig_detail::SinCos;
    using trig_detail::SinCosOf;
    const Quad ax1 = q.twoPi * x;
    const Quad ax2 = ax1 * 2.0;
    const Quad ax3 = ax1 + ax2;
    const Quad ay1 = q.twoPi * y;
    const Quad ay2 = ay1 * 2.0;
    const Quad ay3 = ay1 + ay2;
    const Quad tx1 = x * q.quarterTurns1 + kRoundMagic;
    const Quad tx2 = x * q.quarterTurns2 + kRoundMagic;
    const Quad tx3 = x * q.quarterTurns3 + kRoundMagic;
    const Quad ty1 = y * q.quarterTurns1 + kRoundMagic;
    const Quad ty2 = y * q.quarterTurns2 + kRoundMagic;
    const Quad ty3 = y * q.quarterTurns3 + kRoundMagic;
    SinCos<Quad> sx1, sx2, sx3, sy1, sy2, sy3;
    SinCosOf<NarrowPio2>(ax1, tx1, sx1);
    SinCosOf<NarrowPio2>(ax2, tx2, sx2);
    SinCosOf<NarrowPio2>(ax3, tx3, sx3);
    SinCosOf<NarrowPio2>(ay1, ty1, sy1);
    SinCosOf<NarrowPio2>(ay2, ty2, sy2);
    SinCosOf<NarrowPio2>(ay3, ty3, sy3);
    const MapCoefficients k{q.alpha, q.gamma, q.omega, q.emm, q.lambda, q.beta};
    const Quad shift = {q.shift, q.shift, q.shift, q.shift};
    Quad nx, ny;
    MapSum(k, x, sx1.sin, sx2.sin, sx3.sin, sy1.cos, sy2.cos, sy1.sin, shift, nx);
    MapSum(k, y, sy1.sin, sy2.sin, sy3.sin, sx1.cos, sx2.cos, sx1.sin, shift, ny);
    WrapLanes(nx, x);
    WrapLanes(ny, y);
}

// The counter of each lane's cell by the program's rule: x index trunc(x N), y index
// trunc(y N), counter x index * N + y index. A coordinate of exactly 1 gives index N, which
// lands past the grid (x) or on the next x row's first cell (y), as in the program's grid.
[[gnu::always_inline]] inline Int32Quad CounterOf(const Quad& x, const Quad& y, double scale,
                                                  std::int32_t cells) {
    const Int32Quad cx = __builtin_convertvector(x * scale, Int32Quad);
    const Int32Quad cy = __builtin_convertvector(y * scale, Int32Quad);
    return cx * cells + cy;
}

// A region's numbering of the finer grid's cells as lanes take it: the first index and the
// number of indices along each axis.
struct RegionLanes {
    explicit RegionLanes(const RegionGrid& grid)
        : scale(static_cast<double>(grid.cells())),
          cells(static_cast<std::int32_t>(grid.cells())),
          firstX(static_cast<std::int32_t>(grid.columns().first)),
          firstY(static_cast<std::int32_t>(grid.rows().first)),
          countX(grid.columns().count),
          countY(grid.rows().count),
          outside(static_cast<std::int32_t>(grid.size())) {}

    double scale;
    std::int32_t cells;
    std::int32_t firstX, firstY;
    std::uint32_t countX, countY;  // countY is also the stride of an x number
    std::int32_t outside;          // the region's cells in all: a counter past every one of them
};

typedef std::uint32_t UInt32Quad __attribute__((vector_size(16)));

// The region's counter of each lane's cell in the finer grid, by the same rule as CounterOf
// on that whole grid: a y index of N moves to the next x index's first cell, an x index of N
// lies past the grid. A cell the region has no use for gives `outside`.
[[gnu::always_inline]] inline Int32Quad RegionCounterOf(const Quad& x, const Quad& y,
                                                        const RegionLanes& r) {
    Int32Quad cx = __builtin_convertvector(x * r.scale, Int32Quad);
    Int32Quad cy = __builtin_convertvector(y * r.scale, Int32Quad);
    const Int32Quad wraps = cy == r.cells;
    cx -= wraps;
    cy &= ~wraps;
    // Unsigned, an index below the first is far past the count.
    const UInt32Quad nx = reinterpret_cast<UInt32Quad>(cx - r.firstX);
    const UInt32Quad ny = reinterpret_cast<UInt32Quad>(cy - r.firstY);
    const Int32Quad needed = (nx < r.countX) & (ny < r.countY);
    const Int32Quad counter = reinterpret_cast<Int32Quad>(nx * r.countY + ny);
    return (needed & counter) | (~needed & r.outside);
}

}  // namespace deep_detail
}  // namespace mosaikon
