/*
 * Prepares a run and moves the map's parameters between a state and a Quilt. A run's threshold,
 * scale and size derive from the grid size in force, so that must be set before the reset.
 */
#include "engine/quilt_state.h"

#include "engine/hit_grid.h"

namespace mosaikon {

void ResetRun(QuiltState& s) {
    s.m_bFinished = 0;
    s.m_bIterating = 1;
    s.m_bRestarting = 0;
    s.m_dTwoPi = kTwoPi;
    s.m_lHitCells = 0;
    s.m_lIteration = 0;
    // The product of two 16-bit sizes needs more than 31 bits once n passes 46340.
    const std::int64_t n = s.m_nGridSize;
    // Even n = 65535 gives 858967245, which fits 32 bits; n = 100 gives 2000.
    s.m_lMinHitCells = static_cast<std::int32_t>((n * n) / 5);
    s.m_dScale = static_cast<double>(n);
    s.m_nRunSize = s.m_nGridSize;
    // Drawing x before y is part of what a seed reproduces.
    s.m_dX = static_cast<double>(s.m_random.DrawUnit());
    s.m_dY = static_cast<double>(s.m_random.DrawUnit());
    s.m_bInStep = 0;
    ClearGrid(s);
}

Quilt QuiltOf(const QuiltState& s) {
    return Quilt{s.m_dLambda, s.m_dAlpha, s.m_dBeta, s.m_dGamma, s.m_dOmega, s.m_dEmm, s.m_dShiftX};
}

void ApplyQuilt(QuiltState& s, const Quilt& q) {
    s.m_dLambda = q.lambda;
    s.m_dAlpha = q.alpha;
    s.m_dBeta = q.beta;
    s.m_dGamma = q.gamma;
    s.m_dOmega = q.omega;
    s.m_dEmm = q.emm;
    s.m_dShiftX = s.m_dShiftY = q.shift;
}

}  // namespace mosaikon
