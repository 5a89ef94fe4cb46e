/*
 * Tries a quilt from a series of random start points and rejects it at the first run that
 * collapses. The stepping loop asks for its restart through a port that merely notes the request
 * and stops the loop, so the quilt under trial stays in place. One state serves successive trials.
 */
#include "engine/convergence_trial.h"

#include "engine/hit_grid.h"
#include "engine/restart_port.h"
#include "engine/step_quilt.h"
#include "records/crt_rand.h"

namespace mosaikon {

namespace {

// The run's restart, noted instead of made: the run ends there.
class CollapseSeen : public RestartPort {
  public:
    void StartRandomQuilt(QuiltState&) override { m_bSeen = true; }
    void ShowConvergedWarning() override { m_bSeen = true; }
    void ChooseQuilt() override { m_bSeen = true; }
    bool StopRequested() const override { return m_bSeen; }
    bool Seen() const { return m_bSeen; }

  private:
    bool m_bSeen = false;
};

// A default state, made with the program's rand put back as it was.
QuiltState QuietState() {
    // Built before the state, so its destructor restores rand after the state's draws.
    const crt::StateKept kept;
    return QuiltState();
}

}  // namespace

ConvergenceTrial::ConvergenceTrial() : m_state(QuietState()) {}

bool ConvergenceTrial::Survives(const Quilt& quilt, std::uint16_t gridSize, double seed, int starts,
                                std::int32_t lastCheck) {
    QuiltState& s = m_state;
    if (s.m_hGrid.empty()) {
        AllocGrid(s, kGridCapacity);
    }
    ApplyQuilt(s, quilt);
    s.m_nGridSize = gridSize;
    s.m_bUseRandom = 1;
    // Seeded once per trial, so each start takes the next two draws as its point.
    s.m_random = RandomSource(seed);
    s.m_lMaxIterations = lastCheck;
    for (int start = 0; start < starts; ++start) {
        ResetRun(s);
        CollapseSeen port;
        for (std::int32_t done = 0; done < lastCheck; done += CHECK_PERIOD) {
            RunSteps(s, port, CHECK_PERIOD);
            if (port.Seen()) {
                return false;
            }
            CountHitCells(s);
            // Counts never fall during a run, so later checks must pass too; a 100 x 100 grid
            // needs 2000 cells.
            if (s.m_lHitCells >= s.m_lMinHitCells) {
                break;
            }
        }
    }
    return true;
}

}  // namespace mosaikon
