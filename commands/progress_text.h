// Progress in words, the one way both front ends say it: amounts, rates and the time left.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace mosaikon
