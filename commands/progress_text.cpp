/*
 * Turns counts of work and seconds into the short texts and shares a progress display needs. The
 * rate texts are put together from ShortAmount and DurationText. RateAndTimeLeft derives the time
 * left from one average rate, while RateAndLeft takes it ready-made, in the form
 * JobProgress::SecondsLeft returns for a job of several stages. No call remembers an earlier one,
 * so each answer rests on the counts passed in and, for a job, its fixed weights.
 */
#include "commands/progress_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>

namespace mosaikon {

namespace {

// A rate read from less than this is mostly the start's noise.
constexpr double kMinSecondsForRate = 0.5;

}  // namespace

std::string ShortAmount(double amount) {
    static const char* const kPrefixes[] = {"", " k", " M", " G", " T", " P"};
    int prefix = 0;
    // Rounded first, so that 999.6 k comes out as 1.00 M and not as 1000 k.
    while (prefix < 5 && std::round(amount * 100.0) / 100.0 >= 999.5) {
        amount /= 1000.0;
        ++prefix;
    }
    char text[48];
    if (prefix == 0) {
        std::snprintf(text, sizeof text, "%.0f", amount);
    } else {
        // The limits lie where rounding would add a digit: 9.996 with two decimals would print as
        // 10.00, so it gets one and prints as 10.0.
        const int decimals = amount < 9.995 ? 2 : amount < 99.95 ? 1 : 0;
        std::snprintf(text, sizeof text, "%.*f%s", decimals, amount, kPrefixes[prefix]);
    }
    return text;
}

std::string DurationText(double seconds) {
    // Rounded up before the unit is chosen, so 59.2 becomes 60 and reads "1 min 00 s". Negative
    // values count as 0.
    const auto total = static_cast<long long>(std::max(0.0, std::ceil(seconds)));
    char text[64];
    if (total < 60) {
        std::snprintf(text, sizeof text, "%lld s", total);
    } else if (total < 3600) {
        std::snprintf(text, sizeof text, "%lld min %02lld s", total / 60, total % 60);
    } else if (total < 86400) {
        // The smaller unit is cut, not rounded: 7559 s is 2 h and 359 s over, which gives "2 h 05
        // min".
        std::snprintf(text, sizeof text, "%lld h %02lld min", total / 3600, total % 3600 / 60);
    } else {
        std::snprintf(text, sizeof text, "%lld d %02lld h", total / 86400, total % 86400 / 3600);
    }
    return text;
}

std::string CountOf(std::uint64_t n, const std::string& singular, const std::string& plural) {
    const std::string noun = n == 1 ? singular : plural.empty() ? singular + "s" : plural;
    return std::to_string(n) + " " + noun;
}

std::string StepsPerSecondText(double stepsPerSecond) {
    return PerSecondText(stepsPerSecond, "steps");
}

std::string PerSecondText(double perSecond, const std::string& unit) {
    return ShortAmount(perSecond) + " " + unit + "/s";
}

std::string GroupedWhole(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Works from the right, so an inserted comma never shifts a place still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Stopping at 3 avoids a leading comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

std::uint64_t ShareOfShown(std::uint64_t done, std::uint64_t total, std::uint64_t shown) {
    // Past this test done is below total, so the quotient cannot exceed `shown` and fits 64 bits
    // again.
    if (total == 0 || done >= total) {
        return shown;
    }
    // Both factors may come near 10^13: their product needs more than 64 bits.
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(done) * shown / total);
}

std::string RateAndTimeLeft(std::uint64_t done, std::uint64_t total, double seconds,
                            const std::string& unit) {
    if (seconds < kMinSecondsForRate || done == 0) {
        return "Working out the time left";
    }
    const double rate = static_cast<double>(done) / seconds;
    // The min keeps the unsigned subtraction from wrapping when done has run past total.
    const double left = static_cast<double>(total - std::min(done, total)) / rate;
    return ShortAmount(rate) + " " + unit + " a second, " + DurationText(left) + " left";
}

std::string RateAndLeft(std::uint64_t done, double seconds, const std::string& unit,
                        std::optional<double> secondsLeft) {
    if (seconds < kMinSecondsForRate || done == 0 || !secondsLeft) {
        return "Working out the time left";
    }
    return ShortAmount(static_cast<double>(done) / seconds) + " " + unit + " a second, " +
           DurationText(*secondsLeft) + " left";
}

// The sum reads m_weights, not the parameter, which has been moved from; this needs m_weights
// declared before m_total.
JobProgress::JobProgress(std::vector<double> weights)
    : m_weights(std::move(weights)),
      m_total(std::accumulate(m_weights.begin(), m_weights.end(), 0.0)) {}

double JobProgress::Before(std::size_t stage) const {
    // Capped at the stage count, so that Before(stage + 1) also works for the last stage.
    const auto end = m_weights.begin() + static_cast<std::ptrdiff_t>(std::min(stage, Stages()));
    return std::accumulate(m_weights.begin(), end, 0.0);
}

double JobProgress::Share(std::size_t stage, std::uint64_t done, std::uint64_t total) const {
    if (m_total <= 0.0 || stage >= Stages()) {
        return 1.0;
    }
    const double part =
        total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    // With weights 1 and 3, half of stage 1 gives (1 + 0.5 * 3) / 4 = 0.625.
    return std::clamp((Before(stage) + part * m_weights[stage]) / m_total, 0.0, 1.0);
}

std::optional<double> JobProgress::SecondsLeft(std::size_t stage, std::uint64_t done,
                                               std::uint64_t total, double stageSeconds,
                                               double jobSeconds) const {
    if (stage >= Stages() || done == 0 || stageSeconds < kMinSecondsForRate) {
        return std::nullopt;
    }
    const double rate = static_cast<double>(done) / stageSeconds;
    const double own = static_cast<double>(total - std::min(done, total)) / rate;
    // In the last stage both sums run over the same weights in the same order, so this is exactly
    // 0 and the stage's own time is the answer.
    const double after = m_total - Before(stage + 1);
    if (after <= 0.0) {
        return own;
    }
    const double weightDone = Share(stage, done, total) * m_total;
    const double pace = jobSeconds > 0.0 ? weightDone / jobSeconds : 0.0;
    if (pace <= 0.0) {
        return std::nullopt;
    }
    // With weights 1 and 3, stage 0 at 50 of 100 after 10 s: its own rest takes 10 s, the weight
    // done is 0.5 at a pace of 0.05 a second, and the 3 to come take 60 s, so 70 s in all.
    return own + after / pace;
}

int PerMille(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
        return 1000;
    }
    const double share = static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    // Cut, not rounded: 1999 of 2000 gives 999.
    return static_cast<int>(share * 1000.0);
}

}  // namespace mosaikon
