// ProgressBar: one line on a terminal with the share done, the rate and the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace mosaikon {

class ProgressBar {
  public:
    // A bar that is not enabled prints nothing at all.
    ProgressBar(std::ostream& out, bool enabled);

    // Redraws at most every tenth of a second; `total` may grow as the run goes on.
    void Update(std::int64_t done, std::int64_t total);
    // Draws the last state and ends the line.
    void Finish(std::int64_t done, std::int64_t total);

    // The line for `done` of `total` steps after `seconds`.
    static std::string Line(std::int64_t done, std::int64_t total, double seconds);

  private:
    using Clock = std::chrono::steady_clock;
    std::ostream& m_out;
    bool m_enabled;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;
};

}  // namespace mosaikon
