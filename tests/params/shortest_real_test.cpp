#include "params/shortest_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace mosaikon {
namespace {

using Limits = std::numeric_limits<double>;

// The double the text reads as, and whether all of it was read.
bool ReadsBackAs(const std::string& text, double value) {
    double read = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    return error == std::errc() && end == text.data() + text.size() &&
           std::bit_cast<std::uint64_t>(read) == std::bit_cast<std::uint64_t>(value);
}

struct Case {
    double value;
    const char* text;
};

// The texts the history, the counts sidecar and the renderer's messages hold, the longest a
// double has among them.
TEST(ShortestReal, WritesTheFewestDigitsThatReadBack) {
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {-0.59, "-0.59"},
        {1.0 / 3.0, "0.3333333333333333"},
        {61740.0, "61740"},
        {6725292.0, "6725292"},
        {1e22, "1e+22"},
        {123456789012345680.0, "123456789012345680"},
        {Limits::max(), "1.7976931348623157e+308"},
        {-Limits::min(), "-2.2250738585072014e-308"},
        {Limits::denorm_min(), "5e-324"},
        {-Limits::denorm_min(), "-5e-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortestReal(c.value), c.text) << c.text;
        EXPECT_TRUE(ReadsBackAs(ShortestReal(c.value), c.value)) << c.text;
    }
}

// No number reads back as these: they come out as to_chars names them, never as a number
// (the text of a failure is no number either, but a double has none).
TEST(ShortestReal, NamesWhatIsNoNumber) {
    EXPECT_EQ(ShortestReal(Limits::infinity()), "inf");
    EXPECT_EQ(ShortestReal(-Limits::infinity()), "-inf");
    EXPECT_EQ(ShortestReal(Limits::quiet_NaN()), "nan");
    EXPECT_EQ(ShortestReal(-Limits::quiet_NaN()), "-nan");
}

// Doubles of every exponent and sign, their bits drawn at random, and the neighbours of the
// powers of ten, where the fewest digits are easiest to get wrong: each text reads back as
// its double, bit for bit.
TEST(ShortestReal, EveryFiniteDoubleReadsBackAsItself) {
    std::mt19937_64 bits(20270103);
    std::vector<double> values;
    for (int k = 0; k < 200000; ++k) {
        const double v = std::bit_cast<double>(bits());
        if (std::isfinite(v)) {
            values.push_back(v);
        }
    }
    for (int e = -323; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, Limits::infinity()));
    }
    for (const double v : values) {
        const std::string text = ShortestReal(v);
        ASSERT_FALSE(text.empty()) << std::bit_cast<std::uint64_t>(v);
        ASSERT_LE(text.size(), 24u) << text;
        ASSERT_TRUE(ReadsBackAs(text, v)) << text;
    }
}

}  // namespace
}  // namespace mosaikon
