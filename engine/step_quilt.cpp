#include "engine/step_quilt.h"

#include "params/random_new_quilt.h"

namespace mosaikon {

void CheckConvergence(QuiltState& s, RestartPort& port) {
    CountHitCells(s);
    const bool collapsed =
        s.m_lHitCells < s.m_lMinHitCells && s.m_lIteration / ITERATIONS_PER_CELL > s.m_lHitCells;
    if (!collapsed) {
        return;
    }
    s.m_bRestarting = 1;
    s.m_bIterating = 0;
    if (s.m_bUseRandom == 1) {
        RandomNewQuilt(s);
    } else {
        port.ShowConvergedWarning();
        port.ChooseQuilt();
    }
    s.m_bRestarting = 0;
    s.m_bIterating = 1;
}

namespace {

// A finished run is recognised by the step itself: it sets m_bFinished and changes nothing else.
bool StepAndReport(QuiltState& s, RestartPort& port) {
    StepQuilt(s, port);
    return s.m_bFinished == 1 && RunPastMaximum(s);
}

}  // namespace

bool RunSteps(QuiltState& s, RestartPort& port, std::int64_t steps) {
    for (std::int64_t k = 0; k < steps; ++k) {
        if (StepAndReport(s, port)) {
            return true;
        }
    }
    return false;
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
