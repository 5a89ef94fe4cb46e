#include "engine/step_quilt.h"

#include "engine/trig_kernel.h"

namespace mosaikon {

bool CheckConvergence(QuiltState& s, RestartPort& port) {
    CountHitCells(s);
    const bool collapsed =
        s.m_lHitCells < s.m_lMinHitCells && s.m_lIteration / ITERATIONS_PER_CELL > s.m_lHitCells;
    if (!collapsed) {
        return false;
    }
    s.m_bRestarting = 1;
    s.m_bIterating = 0;
    if (s.m_bUseRandom == 1) {
        port.StartRandomQuilt(s);
    } else {
        port.ShowConvergedWarning();
        port.ChooseQuilt();
    }
    s.m_bRestarting = 0;
    s.m_bIterating = 1;
    return true;
}

namespace {

// The body of StepQuilt. `point` is (m_dX, m_dY) on entry and on return, so a loop can keep
// the point in a register instead of reading back what the last step stored. Returns true
// when the step restarted the run.
[[gnu::always_inline]] inline bool StepOnce(QuiltState& s, RestartPort& port, Pair& point) {
    if (s.m_bInStep == 1) {
        return false;
    }
    s.m_bInStep = 1;
    if (RunPastMaximum(s)) {
        s.m_bFinished = 1;
        s.m_bIterating = 0;
        s.m_bInStep = 0;
        return false;
    }
    bool restarted = false;
    s.m_lIteration = s.m_lIteration + 1;
    s.m_bFinished = 0;
    s.m_bIterating = 1;
    point = MapStepFrom(s, point);
    if (s.m_lIteration > WARMUP_ITERATIONS) {
        ComputeCell(s);
        if (s.m_lIteration % CHECK_PERIOD == 0) [[unlikely]] {
            restarted = CheckConvergence(s, port);
            point = Pair{s.m_dX, s.m_dY};  // a restart starts from a new point
        }
        IncrementCell(s, static_cast<std::uint16_t>(s.m_nCellY),
                      static_cast<std::uint16_t>(s.m_nCellX));
    }
    s.m_bInStep = 0;
    return restarted;
}

// A finished run is recognised by the step itself: it sets m_bFinished and changes nothing else.
[[gnu::always_inline]] inline bool StepLoop(QuiltState& s, RestartPort& port, std::int64_t steps) {
    Pair point{s.m_dX, s.m_dY};
    for (std::int64_t k = 0; k < steps; ++k) {
        if (StepOnce(s, port, point) && port.StopRequested()) [[unlikely]] {
            return true;
        }
        if (s.m_bFinished == 1 && RunPastMaximum(s)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void StepQuilt(QuiltState& s, RestartPort& port) {
    Pair point{s.m_dX, s.m_dY};
    StepOnce(s, port, point);
}

bool RunStepsBaseline(QuiltState& s, RestartPort& port, std::int64_t steps) {
    return StepLoop(s, port, steps);
}

// The same source with 256-bit vectors; AVX2 brings no fused multiply-add, so nothing
// can contract and every result keeps its bits.
[[gnu::target("avx2")]] bool RunStepsAvx2(QuiltState& s, RestartPort& port, std::int64_t steps) {
    return StepLoop(s, port, steps);
}

bool RunSteps(QuiltState& s, RestartPort& port, std::int64_t steps) {
    return HaveAvx2() ? RunStepsAvx2(s, port, steps) : RunStepsBaseline(s, port, steps);
}

bool RunSlice(QuiltState& s, RestartPort& port, std::chrono::nanoseconds budget) {
    constexpr std::int64_t kStepsBetweenClockReads = 4096;
    if (s.m_bInStep == 1) {
        return false;  // a restart dialog is open inside a step: nothing can step now
    }
    const auto start = std::chrono::steady_clock::now();
    do {
        if (RunSteps(s, port, kStepsBetweenClockReads)) {
            return true;
        }
    } while (std::chrono::steady_clock::now() - start < budget);
    return false;
}

}  // namespace mosaikon
