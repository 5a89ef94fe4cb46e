/*
 * Formats a deep picture's progress and redraws it in place on one terminal line. Update may be
 * called often, as it drops calls that come too soon after the last drawing; Finish draws
 * regardless and ends the line. The rate is the average since construction, so the object should
 * be created when the work starts.
 */
#include "render/deep_progress.h"

#include <algorithm>
#include <cstdio>

namespace mosaikon {

DeepProgress::DeepProgress(std::ostream& out, bool enabled)
    : m_out(out), m_enabled(enabled), m_start(Clock::now()), m_lastDraw(m_start) {}

std::string DeepProgress::Line(std::uint64_t done, std::uint64_t total, double seconds) {
    // A total of 0 counts as complete, which avoids a division by zero.
    const double share =
        total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0)
                  : 1.0;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    // The min keeps the unsigned subtraction from wrapping when done exceeds total. With 250 of
    // 1000 million steps after 5 s, the rate is 50 M steps/s and 15 s are left.
    const double left = rate > 0 ? static_cast<double>(total - std::min(done, total)) / rate : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "%5.1f%%  %llu of %llu steps  %.1f M steps/s  %.0f s left",
                  100.0 * share, static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total), rate / 1e6, left);
    return text;
}

void DeepProgress::Update(std::uint64_t done, std::uint64_t total) {
    if (!m_enabled) {
        return;
    }
    const Clock::time_point now = Clock::now();
    // m_drawn lets the first call draw at once, although m_lastDraw starts at the construction
    // time.
    if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(100)) {
        return;
    }
    m_lastDraw = now;
    m_drawn = true;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    // The carriage return goes back to the line's start and the escape sequence erases what a
    // longer earlier text left behind. The flush is needed because no newline is written.
    m_out << '\r' << Line(done, total, seconds) << "\x1b[K" << std::flush;
}

void DeepProgress::Finish(std::uint64_t done, std::uint64_t total) {
    if (!m_enabled) {
        return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    m_out << '\r' << Line(done, total, seconds) << "\x1b[K\n" << std::flush;
}

}  // namespace mosaikon
