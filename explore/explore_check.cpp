#include "explore/explore_check.h"

#include "engine/hit_grid.h"
#include "engine/restart_port.h"
#include "engine/step_quilt.h"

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

}  // namespace

double LitShare(const std::vector<std::uint8_t>& rgb) {
    const std::size_t pixels = rgb.size() / 3;
    if (pixels == 0) {
        return 0.0;
    }
    std::size_t lit = 0;
    for (std::size_t k = 0; k < pixels; ++k) {
        const int luminance =
            (299 * rgb[3 * k] + 587 * rgb[3 * k + 1] + 114 * rgb[3 * k + 2]) / 1000;
        lit += luminance >= kExploreLitLuminance ? 1 : 0;
    }
    return static_cast<double>(lit) / static_cast<double>(pixels);
}

bool ShowsEnough(const std::vector<std::uint8_t>& rgb) {
    return LitShare(rgb) >= kExploreMinLitShare;
}

std::int32_t LastDecidingCheck(std::uint16_t gridSize) {
    const std::int64_t n = gridSize;
    const std::int64_t saturates = ITERATIONS_PER_CELL * ((n * n) / 5);
    return static_cast<std::int32_t>((saturates / CHECK_PERIOD + 1) * CHECK_PERIOD);
}

bool SurvivesConvergenceCheck(const Quilt& quilt, std::uint16_t gridSize, double seed,
                              QuiltState& s) {
    if (s.m_hGrid.empty()) {
        AllocGrid(s, kGridCapacity);
    }
    // A pick reaches the program through Set Quilt's values: the quilt run is the one they give.
    ApplyQuilt(s, QuiltOfForm(FormOfQuilt(quilt)));
    s.m_nGridSize = gridSize;
    s.m_bUseRandom = 1;
    s.m_random = RandomSource(seed);
    const std::int32_t last = LastDecidingCheck(gridSize);
    s.m_lMaxIterations = last;
    for (int start = 0; start < kExploreCheckStarts; ++start) {
        ResetRun(s);
        CollapseSeen port;
        for (std::int32_t done = 0; done < last; done += CHECK_PERIOD) {
            RunSteps(s, port, CHECK_PERIOD);
            if (port.Seen()) {
                return false;
            }
            // A run that has hit a fifth of the grid is never restarted: it need go no further.
            CountHitCells(s);
            if (s.m_lHitCells >= s.m_lMinHitCells) {
                break;
            }
        }
    }
    return true;
}

}  // namespace mosaikon
