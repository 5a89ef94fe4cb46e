#include "render/progress_bar.h"

#include <algorithm>
#include <cstdio>

#include "commands/progress_text.h"

namespace mosaikon {

ProgressBar::ProgressBar(std::ostream& out, bool enabled, Style style)
    : m_out(out), m_enabled(enabled), m_style(style), m_start(Clock::now()), m_lastDraw(m_start) {}

std::string ProgressBar::Line(std::uint64_t done, std::uint64_t total, double seconds,
                              Style style) {
    const double share =
        total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0)
                  : 1.0;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - std::min(done, total)) / rate : 0.0;
    const std::string rateAndLeft = StepsPerSecondText(rate) + "  " + DurationText(left) + " left";
    char text[160];
    if (style == Style::Count) {
        std::snprintf(text, sizeof text, "%5.1f%%  %llu of %llu steps  %s", 100.0 * share,
                      static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                      rateAndLeft.c_str());
        return text;
    }
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(share * kWidth);
    std::snprintf(text, sizeof text, "[%s%s] %5.1f%%  %s", std::string(filled, '#').c_str(),
                  std::string(kWidth - filled, '-').c_str(), 100.0 * share, rateAndLeft.c_str());
    return text;
}

void ProgressBar::Update(std::uint64_t done, std::uint64_t total) {
    if (!m_enabled) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(100)) {
        return;
    }
    m_lastDraw = now;
    m_drawn = true;
    Draw(done, total, now, "");
}

void ProgressBar::Finish(std::uint64_t done, std::uint64_t total) {
    if (!m_enabled) {
        return;
    }
    Draw(done, total, Clock::now(), "\n");
}

void ProgressBar::Draw(std::uint64_t done, std::uint64_t total, Clock::time_point now,
                       const char* end) {
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    m_out << '\r' << Line(done, total, seconds, m_style);
    // The counted line shrinks when the rate does, so it wipes what a longer one left behind.
    if (m_style == Style::Count) {
        m_out << "\x1b[K";
    }
    m_out << end << std::flush;
}

}  // namespace mosaikon
