#include "render/progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace mosaikon {

ProgressBar::ProgressBar(std::ostream& out, bool enabled)
    : m_out(out), m_enabled(enabled), m_start(Clock::now()), m_lastDraw(m_start) {}

std::string ProgressBar::Line(std::int64_t done, std::int64_t total, double seconds) {
    constexpr int kWidth = 30;
    const double share = total > 0 ? std::clamp(static_cast<double>(done) / total, 0.0, 1.0) : 1.0;
    const int filled = static_cast<int>(share * kWidth);
    const double rate = seconds > 0 ? done / seconds : 0.0;
    const double left =
        rate > 0 ? static_cast<double>(std::max<std::int64_t>(total - done, 0)) / rate : 0.0;
    char text[128];
    std::snprintf(text, sizeof text, "[%s%s] %5.1f%%  %.2f M steps/s  %.0f s left",
                  std::string(filled, '#').c_str(), std::string(kWidth - filled, '-').c_str(),
                  100.0 * share, rate / 1e6, left);
    return text;
}

void ProgressBar::Update(std::int64_t done, std::int64_t total) {
    if (!m_enabled) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(100)) {
        return;
    }
    m_lastDraw = now;
    m_drawn = true;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    m_out << '\r' << Line(done, total, seconds) << std::flush;
}

void ProgressBar::Finish(std::int64_t done, std::int64_t total) {
    if (!m_enabled) {
        return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    m_out << '\r' << Line(done, total, seconds) << '\n' << std::flush;
}

}  // namespace mosaikon
