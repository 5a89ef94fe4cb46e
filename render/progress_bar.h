// ProgressBar: one line on a terminal with the share done, the rate and the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace mosaikon {

class ProgressBar {
  public:
    // How the line reads: a bar of hashes for a run, or the steps counted out for a deep
    // picture, whose totals are too large for a bar to move visibly.
    enum class Style { Bar, Count };

    // A bar that is not enabled prints nothing at all.
    ProgressBar(std::ostream& out, bool enabled, Style style = Style::Bar);

    // Redraws at most every tenth of a second; `total` may grow as the run goes on.
    void Update(std::uint64_t done, std::uint64_t total);
    // Draws the last state and ends the line.
    void Finish(std::uint64_t done, std::uint64_t total);

    // The line for `done` of `total` steps after `seconds`.
    static std::string Line(std::uint64_t done, std::uint64_t total, double seconds,
                            Style style = Style::Bar);

  private:
    using Clock = std::chrono::steady_clock;
    void Draw(std::uint64_t done, std::uint64_t total, Clock::time_point now, const char* end);

    std::ostream& m_out;
    bool m_enabled;
    Style m_style;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;
};

}  // namespace mosaikon
