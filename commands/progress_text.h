// Progress in words, the one way both front ends say it: amounts, rates and the time left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

// An amount with three significant digits and a k, M, G or T for thousands up: "950",
// "12.3 k", "1.00 G".
std::string ShortAmount(double amount);

// A duration in whole units: "12 s", "3 min 20 s", "2 h 05 min", "4 d 03 h".
std::string DurationText(double seconds);

// A count and what it counts, the noun in the plural unless the count is 1: "1 hit cell",
// "812 hit cells", "0 hit cells". `plural` empty: the singular with an "s".
std::string CountOf(std::uint64_t n, const std::string& singular, const std::string& plural = "");

// "18.3 M steps/s": a rate of steps, where a line has little room for it.
std::string StepsPerSecondText(double stepsPerSecond);
// The same for any unit, named in the plural: "210 rows/s".
std::string PerSecondText(double perSecond, const std::string& unit);

// A whole number in full, its digits in groups of three: "3,000,000,000". Where the exact
// number matters (the steps a user asked for), rather than its size.
std::string GroupedWhole(std::uint64_t n);

// `done` of `total` units of work as the same share of `shown` units, rounded down and
// `shown` exactly when all is done: how a count that holds work nobody asked for (a deep
// picture's warm-ups) is told in the units that were asked for (its recorded steps).
std::uint64_t ShareOfShown(std::uint64_t done, std::uint64_t total, std::uint64_t shown);

// "210 M steps a second, 3 min 20 s left" for `done` of `total` in `seconds`, the unit named
// in the plural ("steps", "rows"). Before there is a rate to go by: "Working out the time
// left".
std::string RateAndTimeLeft(std::uint64_t done, std::uint64_t total, double seconds,
                            const std::string& unit);

// The share done in thousandths, for a progress bar: 0 to 1000.
int PerMille(std::uint64_t done, std::uint64_t total);

// "210 M steps a second, 3 min 20 s left": `done` units in `seconds`, with the time left that
// the caller worked out (a whole job's, say). Without it, or before there is a rate to go by:
// "Working out the time left".
std::string RateAndLeft(std::uint64_t done, double seconds, const std::string& unit,
                        std::optional<double> secondsLeft);

// A job of stages done one after another, each weighed by what it costs in one unit of work
// (a deep picture weighs its writing in map steps): the share of the whole done, which runs on
// from stage to stage and never starts again at zero, and the time the whole has left.
class JobProgress {
  public:
    // The stages' weights, in the order they run; none of them negative.
    explicit JobProgress(std::vector<double> weights);

    // The share of the whole, 0 to 1, when `done` of `total` of stage `stage` (from 0) is
    // done and the stages before it are whole.
    double Share(std::size_t stage, std::uint64_t done, std::uint64_t total) const;
    // The seconds the whole has left: the stage's own at its own rate, `stageSeconds` into
    // it, then the stages after it at the pace of the whole so far (weight done over
    // `jobSeconds`). Empty before there is a rate to go by.
    std::optional<double> SecondsLeft(std::size_t stage, std::uint64_t done, std::uint64_t total,
                                      double stageSeconds, double jobSeconds) const;
    std::size_t Stages() const { return m_weights.size(); }

  private:
    double Before(std::size_t stage) const;

    std::vector<double> m_weights;
    double m_total = 0.0;
};

}  // namespace mosaikon
