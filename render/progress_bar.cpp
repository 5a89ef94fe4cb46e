/*
 * Draws a job's progress as one terminal line, redrawn in place after a carriage return, with no
 * newline until the line is ended. BeginStage goes through Update to Draw, as Finish goes to it
 * directly; Draw times the stage, has the static text functions word it and marks the line open.
 * EndLine closes an open line and does nothing otherwise. ProgressMessages shares the bar and
 * calls EndLine before text reaches its target.
 */
#include "render/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "commands/progress_text.h"

namespace mosaikon {

namespace {

// The share lies between 0 and 1. With a total of 0 it keeps its 1.0, so nothing to do reads as
// 100%.
struct Pace {
    double share = 1.0;
    std::string rateAndLeft;
};

// For 50 of 200 after 2 s the share is 0.25, the rate 50 / 2 = 25 and the time left 150 / 25 = 6
// s.
Pace PaceOf(std::uint64_t done, std::uint64_t total, double seconds, const std::string& unit) {
    Pace pace;
    if (total > 0) {
        pace.share = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    }
    // With no time passed or nothing done the rate is 0, and the time left is then 0 rather than a
    // division by zero.
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    // The min keeps the unsigned difference from wrapping round when done exceeds total.
    const double left = rate > 0 ? static_cast<double>(total - std::min(done, total)) / rate : 0.0;
    pace.rateAndLeft = PerSecondText(rate, unit) + "  " + DurationText(left) + " left";
    return pace;
}

// " 25.0%  50 of 200 steps  25 steps/s  6 s left"
std::string CountText(std::uint64_t done, std::uint64_t total, double seconds,
                      const std::string& unit) {
    const Pace pace = PaceOf(done, total, seconds, unit);
    char share[16];
    std::snprintf(share, sizeof share, "%5.1f%%", 100.0 * pace.share);
    return std::string(share) + "  " + GroupedWhole(done) + " of " + GroupedWhole(total) + " " +
           unit + "  " + pace.rateAndLeft;
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, bool enabled, Style style, int stages)
    : m_out(out),
      m_enabled(enabled),
      m_style(style),
      m_stages(stages),
      m_start(Clock::now()),
      m_jobStart(m_start),
      m_lastDraw(m_start) {}

void ProgressBar::WeighStages(std::vector<double> weights) {
    m_job.emplace(std::move(weights));
}

std::string ProgressBar::JobText(double share, std::optional<double> secondsLeft) {
    char text[32];
    std::snprintf(text, sizeof text, "  | job %5.1f%%", 100.0 * std::clamp(share, 0.0, 1.0));
    return secondsLeft ? text + (", " + DurationText(*secondsLeft) + " left") : text;
}

ProgressBar::~ProgressBar() {
    EndLine();
}

std::string ProgressBar::Line(std::uint64_t done, std::uint64_t total, double seconds,
                              Style style) {
    if (style == Style::Count) {
        return CountText(done, total, seconds, "steps");
    }
    const Pace pace = PaceOf(done, total, seconds, "steps");
    constexpr int kWidth = 30;
    // A share of 0.25 gives 7.5, cut to 7 hashes and 23 dashes. The clamped share keeps filled at
    // 30 or less, so kWidth - filled cannot wrap.
    const std::size_t filled = static_cast<std::size_t>(pace.share * kWidth);
    char text[160];
    std::snprintf(text, sizeof text, "[%s%s] %5.1f%%  %s", std::string(filled, '#').c_str(),
                  std::string(kWidth - filled, '-').c_str(), 100.0 * pace.share,
                  pace.rateAndLeft.c_str());
    return text;
}

std::string ProgressBar::StageLine(int stage, int stages, const std::string& name,
                                   const std::string& unit, std::uint64_t done, std::uint64_t total,
                                   double seconds) {
    char number[32];
    std::snprintf(number, sizeof number, "[%d/%d] ", stage, stages);
    std::string line = number;
    line += name;
    if (!unit.empty()) {
        line += "  " + CountText(done, total, seconds, unit);
    }
    return line;
}

void ProgressBar::BeginStage(std::string name, std::string unit, std::uint64_t total) {
    // The job's clock starts with its first stage, not with the constructor, so time spent before
    // that does not count.
    if (m_stage == 0) {
        m_jobStart = Clock::now();
    }
    ++m_stage;
    m_name = std::move(name);
    m_unit = std::move(unit);
    m_start = Clock::now();
    // Lets the Update below draw at once, even within 100 ms of the last stage's drawing.
    m_drawn = false;
    Update(0, total);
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
    Draw(done, total, now);
}

void ProgressBar::Finish(std::uint64_t done, std::uint64_t total) {
    if (!m_enabled) {
        return;
    }
    Draw(done, total, Clock::now());
    // A job without named stages counts as being at stage 1. With m_stages 3, finishing stage 2
    // leaves the line open for stage 3 to draw over.
    if (std::max(m_stage, 1) >= m_stages) {
        EndLine();
    }
}

void ProgressBar::EndLine() {
    if (m_lineOpen) {
        m_lineOpen = false;
        m_out << '\n' << std::flush;
    }
}

void ProgressBar::Draw(std::uint64_t done, std::uint64_t total, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    m_out << '\r'
          << (m_stage > 0 ? StageLine(m_stage, m_stages, m_name, m_unit, done, total, seconds)
                          : Line(done, total, seconds, m_style));
    // A stage that only names itself has no numbers to tell, the job's neither.
    if (m_job && m_stage > 0 && !m_unit.empty()) {
        const auto stage = static_cast<std::size_t>(m_stage - 1);
        const double jobSeconds = std::chrono::duration<double>(now - m_jobStart).count();
        m_out << JobText(m_job->Share(stage, done, total),
                         m_job->SecondsLeft(stage, done, total, seconds, jobSeconds));
    }
    // The counted line shrinks when the rate does, so it wipes what a longer one left behind.
    if (m_style == Style::Count) {
        m_out << "\x1b[K";
    }
    m_out << std::flush;
    m_lineOpen = true;
}

ProgressMessages::ProgressMessages(std::ostream& target, ProgressBar& bar)
    : std::ostream(nullptr), m_buffer(target.rdbuf(), bar) {
    // The base is built before m_buffer, so it starts without a buffer; setting it here also
    // clears the error state that a null buffer leaves.
    rdbuf(&m_buffer);
}

// The buffer has no put area, so single characters arrive here one by one and longer text through
// xsputn; nothing is held back.
ProgressMessages::Buffer::int_type ProgressMessages::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    m_bar.EndLine();
    return m_target->sputc(traits_type::to_char_type(c));
}

std::streamsize ProgressMessages::Buffer::xsputn(const char* text, std::streamsize count) {
    m_bar.EndLine();
    return m_target->sputn(text, count);
}

int ProgressMessages::Buffer::sync() {
    return m_target->pubsync();
}

}  // namespace mosaikon
