// ProgressBar: one line on a terminal with the share done, the rate and the time left, through
// every stage of a job; and the stream whose messages end that line first.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "commands/progress_text.h"

namespace mosaikon {

class ProgressBar {
  public:
    // How the line reads: a bar of hashes for a run, or the units counted out for a deep
    // picture, whose totals are too large for a bar to move visibly.
    enum class Style { Bar, Count };

    // A bar that is not enabled prints nothing at all. A job of several stages (a deep
    // picture's growing, then each file it writes) shows them one after the other on the one
    // line, each as "[2/3] writing quilt.png".
    ProgressBar(std::ostream& out, bool enabled, Style style = Style::Bar, int stages = 1);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Weighs the job's stages, in their order, by what each costs in one unit of work: each
    // counted line then ends with the whole job's share, which runs on from stage to stage,
    // and the time the whole job has left.
    void WeighStages(std::vector<double> weights);
    // Begins the next stage, drawn at once over the last with none of its `total` done: its
    // name, and the unit its counts are in ("steps", "rows"; empty for a stage that only names
    // itself). Its rate and time left are its own.
    void BeginStage(std::string name, std::string unit = "", std::uint64_t total = 0);
    // Redraws at most every tenth of a second; `total` may grow as the run goes on.
    void Update(std::uint64_t done, std::uint64_t total);
    // Draws the stage's last state; after the job's last stage, ends the line.
    void Finish(std::uint64_t done, std::uint64_t total);
    // Ends the line drawn so far, so that what is printed next starts a line of its own.
    void EndLine();

    // The line for `done` of `total` steps after `seconds`.
    static std::string Line(std::uint64_t done, std::uint64_t total, double seconds,
                            Style style = Style::Bar);
    // The counted line of stage `stage` (from 1) of `stages`: "[1/2] growing   25.0%
    // 50 of 200 steps  25 steps/s  6 s left", the numbers in full; only its name without a
    // unit.
    static std::string StageLine(int stage, int stages, const std::string& name,
                                 const std::string& unit, std::uint64_t done, std::uint64_t total,
                                 double seconds);

    // The whole job's part of a line: "  | job  75.0%, 1 min 10 s left", without the time
    // left while there is none to tell.
    static std::string JobText(double share, std::optional<double> secondsLeft);

  private:
    using Clock = std::chrono::steady_clock;
    void Draw(std::uint64_t done, std::uint64_t total, Clock::time_point now);

    std::ostream& m_out;
    bool m_enabled;
    Style m_style;
    int m_stages;
    int m_stage = 0;  // 0: the job has no named stage yet
    std::string m_name, m_unit = "steps";
    Clock::time_point m_start;
    Clock::time_point m_jobStart;
    std::optional<JobProgress> m_job;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;     // the stage has been drawn
    bool m_lineOpen = false;  // a line has been drawn and not ended
};

// A stream onto `target` for the messages printed while `bar` may hold a line: whatever is written
// to it ends that line first, so that a message never runs on from the progress.
class ProgressMessages : public std::ostream {
  public:
    ProgressMessages(std::ostream& target, ProgressBar& bar);

  private:
    class Buffer : public std::streambuf {
      public:
        Buffer(std::streambuf* target, ProgressBar& bar) : m_target(target), m_bar(bar) {}

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

      private:
        std::streambuf* m_target;
        ProgressBar& m_bar;
    };
    Buffer m_buffer;
};

}  // namespace mosaikon
