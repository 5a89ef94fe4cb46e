// DeepProgress: one terminal line with a deep picture's steps done, the rate and the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace mosaikon {

class DeepProgress {
  public:
    // A display that is not enabled prints nothing at all.
    DeepProgress(std::ostream& out, bool enabled);

    // Redraws at most every tenth of a second.
    void Update(std::uint64_t done, std::uint64_t total);
    // Draws the last state and ends the line.
    void Finish(std::uint64_t done, std::uint64_t total);

    // The line for `done` of `total` map steps after `seconds`.
    static std::string Line(std::uint64_t done, std::uint64_t total, double seconds);

  private:
    using Clock = std::chrono::steady_clock;
    std::ostream& m_out;
    bool m_enabled;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;
};

}  // namespace mosaikon
