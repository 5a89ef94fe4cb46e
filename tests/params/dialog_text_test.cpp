/*
 * Checks both directions between numbers and the text of dialog fields. FormatReal and
 * FormatPlainReal write a real with up to 15 significant digits, ParseReal and ParseWhole read
 * text back or give nothing, and the field readers add a range check and report a failure with its
 * control, kind and message. The tests work through tables of text and value; the field tests put
 * a mark into the output first, because a failing field has to leave it untouched. Two tests also
 * send generated reals through FormatReal and ParseReal and compare them with a rounding made by
 * the C library.
 */
#include "params/dialog_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <span>

namespace mosaikon {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct FormatCase {
    double value;
    const char* text;
};

TEST(FormatReal, WritesBoundsAndParametersAsTheControlsShowThem) {
    // The form follows the value after rounding to 15 digits: plain from 0.1 up to below 1e15,
    // otherwise with a three-digit exponent. The decimal point stays even with nothing behind it,
    // so 0.05 becomes 5.e-002. Zero is written plainly and keeps its sign.
    const FormatCase cases[] = {
        // The settings bounds as the range messages carry them.
        {-0.4, "-0.4"},
        {0.4, "0.4"},
        {-0.6, "-0.6"},
        {0.2, "0.2"},
        {-0.05, "-5.e-002"},
        {0.1111, "0.1111"},
        {-0.2, "-0.2"},
        {-0.01, "-1.e-002"},
        {0.01, "1.e-002"},
        // Random parameters of the seed-0 quilt and other values a control may get.
        {0.072408, "7.2408e-002"},
        {-0.15952, "-0.15952"},
        {-0.46368, "-0.46368"},
        {-0.029431445, "-2.9431445e-002"},
        {0.0079252, "7.9252e-003"},
        {0.0, "0."},
        {-0.0, "-0."},
        {0.1, "0.1"},
        {1.0, "1."},
        {20.0, "20."},
        {1.0 / 3.0, "0.333333333333333"},
        {-2.0 / 3.0, "-0.666666666666667"},
        {0.1234567890123456789, "0.123456789012346"},
        {123456789012345.0, "123456789012345."},
        {1e15, "1.e+015"},
        {-1234567.5e20, "-1.2345675e+026"},
        {1e-300, "1.e-300"},
        {1.7976931348623157e308, "1.79769313486232e+308"},
        {4.9406564584124654e-324, "4.94065645841247e-324"},
        // Rounding to 15 digits decides the form: this one is 0.1, not 1.e-001.
        {0.09999999999999999, "0.1"},
        {0.0999999999999, "9.99999999999e-002"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatReal(c.value), c.text) << c.value;
    }
}

TEST(FormatPlainReal, WritesRealsAsAPersonWritesThem) {
    // These texts drop the trailing point and pad the exponent to two digits only. 0.0001 is still
    // plain while 1e-5 gets an exponent, and 0.1 + 0.2, a little above 0.3 in binary, comes out as
    // 0.3 because 15 digits are kept.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},         {2.2, "2.2"},    {0.1, "0.1"},       {10.0, "10"},
        {0.05, "0.05"},     {-0.4, "-0.4"},  {0.0, "0"},         {123456.5, "123456.5"},
        {1e-5, "1e-05"},    {1e15, "1e+15"}, {0.1 + 0.2, "0.3"}, {1.0 / 3.0, "0.333333333333333"},
        {0.0001, "0.0001"}, {100.0, "100"},
    };
    for (const auto& c : cases) {
        const std::string text = FormatPlainReal(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_NE(text.back(), '.') << c.value;
        ASSERT_TRUE(ParseReal(text).has_value()) << text;
        // Reading the text back can give another double, as for 1.0 / 3.0, so the text is compared
        // and not the value.
        EXPECT_EQ(FormatPlainReal(*ParseReal(text)), text);
    }
}

// The value a control gives back: the double nearest to the 15-digit rounding.
double RoundedTo15Digits(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    return std::strtod(buf, nullptr);
}

TEST(FormatReal, EveryFiniteValueReadsBackAsIts15DigitRounding) {
    std::mt19937_64 bits(20240601);
    for (int k = 0; k < 20000; ++k) {
        double v;
        const std::uint64_t b = bits();
        // Taking 64 random bits as a double spreads the values over the whole exponent range,
        // which drawing evenly from an interval would not.
        std::memcpy(&v, &b, sizeof v);
        // Infinities and NaN are skipped since ParseReal refuses the words that FormatReal writes
        // for them.
        if (!std::isfinite(v)) {
            continue;
        }
        const std::string text = FormatReal(v);
        const auto back = ParseReal(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, RoundedTo15Digits(v)) << text;
        // Reading and writing again changes nothing: repeated OKs keep the same text.
        EXPECT_EQ(FormatReal(*back), text);
    }
}

TEST(FormatReal, ValuesNearTheParameterRangesReadBack) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> spread(-0.7, 0.7);
    for (int k = 0; k < 20000; ++k) {
        // The power of ten runs from 1 down to 1e-5, so the values fall on both sides of 0.1,
        // where FormatReal changes its form.
        const double v = spread(gen) * std::pow(10.0, -(k % 6));
        const auto back = ParseReal(FormatReal(v));
        ASSERT_TRUE(back.has_value()) << FormatReal(v);
        EXPECT_EQ(*back, RoundedTo15Digits(v)) << FormatReal(v);
    }
}

struct ParseCase {
    const char* text;
    std::optional<double> value;
};

TEST(ParseReal, AcceptsDecimalAndExponentFormsWithBlanksAround) {
    // Size is no reason to refuse: too large a number reads as infinity and too small a one as
    // zero, even when the exponent has more digits than an integer type can hold. Digits and
    // exponent count together, so 123456789e301, about 1.2e309, is infinite although 1e301 is not.
    const ParseCase cases[] = {
        {"0.5", 0.5},
        {"  -0.4\t", -0.4},
        {"+.25", 0.25},
        {"5.", 5.0},
        {"5.e-002", 0.05},
        {"-1.e-002", -0.01},
        {"1E3", 1000.0},
        {"-2.5e+1", -25.0},
        {"007", 7.0},
        {"0.000000000000000000000000000001e30", 1.0},
        {"1e999", kInf},
        {"-1e999", -kInf},
        {"123456789e301", kInf},
        {"1e-999", 0.0},
        {"0.0000001e-400", 0.0},
        {"1e99999999999999999999999", kInf},
        {"1e-99999999999999999999999", 0.0},
    };
    for (const auto& c : cases) {
        const auto got = ParseReal(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, *c.value) << c.text;
    }
    // -0.0 compares equal to 0.0, so the table could not tell whether the sign survived.
    EXPECT_TRUE(std::signbit(*ParseReal("-0")));
    EXPECT_TRUE(std::signbit(*ParseReal("-1e-999")));
}

TEST(ParseReal, RefusesEverythingElse) {
    // inf and nan are refused although FormatReal writes them. Blanks may stand around the number
    // but not inside it, and at least one digit is needed, so a lone point fails where 5. and +.25
    // pass. The last entry is two bytes outside ASCII.
    const char* const refused[] = {
        "",    "   ", ".",        "-",    "+",     "e5",    "1e",   "1e+",      "1.5x",
        "1 5", "1,5", "--1",      "+-1",  "1e5.5", "0x1p3", "0x10", "inf",      "-inf",
        "nan", "NaN", "Infinity", "1..2", ". 5",   "1e 5",  "5-",   "\xd9\xa1",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(ParseReal(text).has_value()) << text;
    }
}

TEST(ParseWhole, ReadsSignAndValueAndSaturatesHugeNumbers) {
    struct Case {
        const char* text;
        // Kept apart from the value because -0 reads as 0 and would lose its minus, which
        // ReadUInt16Field refuses.
        bool bMinus;
        std::int64_t value;
    };
    // Numbers beyond 64 bits stop at the limit on their own side, so a range check made on the
    // result still sees a value far outside narrow bounds.
    const Case cases[] = {
        {"0", false, 0},
        {" 42 ", false, 42},
        {"+7", false, 7},
        {"-0", true, 0},
        {"-32768", true, -32768},
        {"000123", false, 123},
        {"99999999999999999999999", false, std::numeric_limits<std::int64_t>::max()},
        {"-99999999999999999999999", true, std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", false, std::numeric_limits<std::int64_t>::max()},
        // Just above 2^64: a product that wrapped would read these as 1, 5 and 100000.
        {"18446744073709551617", false, std::numeric_limits<std::int64_t>::max()},
        {"18446744073709551621", false, std::numeric_limits<std::int64_t>::max()},
        {"18446744073709651616", false, std::numeric_limits<std::int64_t>::max()},
        {"-18446744073709551618", true, std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        const auto got = ParseWhole(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(got->bMinus, c.bMinus) << c.text;
        EXPECT_EQ(got->value, c.value) << c.text;
    }
    // No fraction or exponent passes, not even 1.0, whose value is whole.
    for (const char* text : {"", " ", "-", "1.5", "1e3", "12a", "1 2", "--1", "0x10", "1.0"}) {
        EXPECT_FALSE(ParseWhole(text).has_value()) << text;
    }
}

TEST(RangeMessages, WriteTheBoundsAsTheDialogsShowThem) {
    // Real bounds appear in the form FormatReal gives them, which is why -0.05 reads -5.e-002;
    // whole bounds appear as bare digits.
    EXPECT_EQ(RealRangeMessage(-0.05, 0.1111),
              "Please enter a number between -5.e-002 and 0.1111.");
    EXPECT_EQ(RealRangeMessage(-0.01, 0.01), "Please enter a number between -1.e-002 and 1.e-002.");
    EXPECT_EQ(WholeRangeMessage(-2, 2), "Please enter an integer between -2 and 2.");
    EXPECT_EQ(WholeRangeMessage(100000, 1000000000),
              "Please enter an integer between 100000 and 1000000000.");
}

// One row per field check: the text typed and either the value read or the failure.
struct FieldCase {
    const char* text;
    std::optional<FieldFailureKind> failure;  // none: the field reads `value`
    // A double holds the whole numbers of the tables exactly, up to 10^13. Rows with a failure do
    // not use it.
    double value;
};

const std::string kRealRange = "Please enter a number between -0.4 and 0.4.";

TEST(ReadRealField, ChecksNumberThenInclusiveRange) {
    // 0.4000000000000001 is a different double from 0.4 and fails, though with 15 digits both
    // would show as 0.4. 1e999 reads as infinity and so fails the range, while the word inf is not
    // a number at all.
    const FieldCase cases[] = {
        {"0.4", std::nullopt, 0.4},
        {" -0.4 ", std::nullopt, -0.4},
        {"4.e-001", std::nullopt, 0.4},
        {"-0", std::nullopt, 0.0},
        {"0.4000000000000001", FieldFailureKind::kRange, 0},
        {"-0.41", FieldFailureKind::kRange, 0},
        {"1e999", FieldFailureKind::kRange, 0},
        {"-1e999", FieldFailureKind::kRange, 0},
        {"", FieldFailureKind::kNotNumber, 0},
        {"0.3 x", FieldFailureKind::kNotNumber, 0},
        {"nan", FieldFailureKind::kNotNumber, 0},
        {"inf", FieldFailureKind::kNotNumber, 0},
    };
    for (const auto& c : cases) {
        // 99.0 lies outside the range, so a successful read cannot leave it here by chance.
        double value = 99.0;
        const auto f = ReadRealField(118, c.text, -0.4, 0.4, value);
        if (!c.failure) {
            EXPECT_FALSE(f.has_value()) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
            continue;
        }
        ASSERT_TRUE(f.has_value()) << c.text;
        EXPECT_EQ(f->nControlId, 118);
        EXPECT_EQ(f->kind, *c.failure) << c.text;
        EXPECT_EQ(f->IsRange(), *c.failure == FieldFailureKind::kRange);
        EXPECT_EQ(f->message, f->IsRange() ? kRealRange : kMsgNotNumber) << c.text;
        EXPECT_EQ(value, 99.0) << "a failing field leaves its value: " << c.text;
    }
}

// Runs one whole-number reader over a table; `range` is the message of its range failures.
template <class T, class Reader>
void CheckWholeCases(std::span<const FieldCase> cases, Reader read, const std::string& range) {
    for (const auto& c : cases) {
        // 77 is not among the accepted values of the tables, so finding it after a success means
        // that nothing was written.
        T value = 77;
        const auto f = read(c.text, value);
        if (!c.failure) {
            EXPECT_FALSE(f.has_value()) << c.text;
            EXPECT_EQ(value, static_cast<T>(c.value)) << c.text;
            continue;
        }
        ASSERT_TRUE(f.has_value()) << c.text;
        EXPECT_EQ(f->nControlId, 9);
        EXPECT_EQ(f->kind, *c.failure) << c.text;
        EXPECT_EQ(f->message, f->IsRange() ? range : kMsgNotInteger) << c.text;
        EXPECT_EQ(value, 77) << c.text;
    }
}

TEST(ReadInt16Field, NotFittingSixteenBitsIsNotAnIntegerThenRangeApplies) {
    // The type is checked before the bounds -2 and 2: 32767 fits 16 bits and fails the range,
    // while 32768 does not fit and counts as no integer.
    const FieldCase cases[] = {
        {"2", std::nullopt, 2},
        {" -2 ", std::nullopt, -2},
        {"-0", std::nullopt, 0},
        {"+1", std::nullopt, 1},
        {"3", FieldFailureKind::kRange, 0},
        {"-32768", FieldFailureKind::kRange, 0},
        {"32767", FieldFailureKind::kRange, 0},
        {"32768", FieldFailureKind::kNotInteger, 0},
        {"-32769", FieldFailureKind::kNotInteger, 0},
        {"1.5", FieldFailureKind::kNotInteger, 0},
        {"2.", FieldFailureKind::kNotInteger, 0},
        {"", FieldFailureKind::kNotInteger, 0},
    };
    CheckWholeCases<std::int16_t>(
        cases, [](const char* t, std::int16_t& v) { return ReadInt16Field(9, t, -2, 2, v); },
        "Please enter an integer between -2 and 2.");
}

TEST(ReadUInt16Field, MinusSignAndBeyond65535AreNotIntegers) {
    // The minus sign alone decides for -0, which is no integer here, whereas 0 is merely below 20.
    const FieldCase cases[] = {
        {"20", std::nullopt, 20},
        {"299", std::nullopt, 299},
        {"19", FieldFailureKind::kRange, 0},
        {"300", FieldFailureKind::kRange, 0},
        {"0", FieldFailureKind::kRange, 0},
        {"65535", FieldFailureKind::kRange, 0},
        {"65536", FieldFailureKind::kNotInteger, 0},
        {"70000", FieldFailureKind::kNotInteger, 0},
        {"-5", FieldFailureKind::kNotInteger, 0},
        {"-0", FieldFailureKind::kNotInteger, 0},
        {"abc", FieldFailureKind::kNotInteger, 0},
    };
    CheckWholeCases<std::uint16_t>(
        cases, [](const char* t, std::uint16_t& v) { return ReadUInt16Field(9, t, 20, 299, v); },
        "Please enter an integer between 20 and 299.");
}

TEST(ReadUInt32Field, EveryWholeNumberOutsideTheBoundsIsARangeFailure) {
    // Unlike the 16-bit readers, this one gives a range failure for a negative number or one past
    // 32 bits; only text that ParseWhole would not read is refused as no integer.
    const FieldCase cases[] = {
        {"100000", std::nullopt, 100000},
        {"1000000000", std::nullopt, 1000000000},
        {" 3500000 ", std::nullopt, 3500000},
        {"99999", FieldFailureKind::kRange, 0},
        {"1000000001", FieldFailureKind::kRange, 0},
        {"-1", FieldFailureKind::kRange, 0},
        {"4294967296", FieldFailureKind::kRange, 0},
        // Wrapped into 32 bits this would be 100000; it must not pass.
        {"-4294867296", FieldFailureKind::kRange, 0},
        {"99999999999999999999999", FieldFailureKind::kRange, 0},
        {"1e6", FieldFailureKind::kNotInteger, 0},
        {"", FieldFailureKind::kNotInteger, 0},
    };
    CheckWholeCases<std::uint32_t>(
        cases,
        [](const char* t, std::uint32_t& v) {
            return ReadUInt32Field(9, t, 100000, 1000000000, v);
        },
        "Please enter an integer between 100000 and 1000000000.");
}

// The deep picture's step counts go up to 10^13, far past 32 bits (doubles hold them exactly).
TEST(ReadUInt64Field, TakesNumbersPast32BitsAndRefusesEveryOtherOutOfBounds) {
    // -0 fails here for being below 1, not for its sign. 10000000000001 is one past the upper
    // bound, so the comparison has to be exact. 1e13 equals the bound but is written with an
    // exponent, which makes it no integer.
    const FieldCase cases[] = {
        {"1", std::nullopt, 1},
        {"10000000000000", std::nullopt, 1e13},
        {"4294967296", std::nullopt, 4294967296.0},
        {"0", FieldFailureKind::kRange, 0},
        {"-0", FieldFailureKind::kRange, 0},
        {"-1", FieldFailureKind::kRange, 0},
        {"10000000000001", FieldFailureKind::kRange, 0},
        {"99999999999999999999999", FieldFailureKind::kRange, 0},
        {"1e13", FieldFailureKind::kNotInteger, 0},
    };
    CheckWholeCases<std::uint64_t>(
        cases,
        [](const char* t, std::uint64_t& v) {
            return ReadUInt64Field(9, t, 1, 10'000'000'000'000, v);
        },
        "Please enter an integer between 1 and 10000000000000.");
}

}  // namespace
}  // namespace mosaikon
