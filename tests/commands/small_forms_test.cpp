/*
 * Checks three small forms as text in and values out, without any window: the status form, the
 * view period and the color number. State is loaded and formatted to text, the text is read back
 * into plain values, and a separate apply step stores them. A read returns nothing on success, or
 * a failure with the control's id and a message, and then leaves the values as they were. The
 * cases therefore preset the values with numbers that would reveal a stray write.
 */
#include "commands/small_forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mosaikon {
namespace {

// Both bounds of these ranges are inclusive: 100000 is accepted and 99999 refused.
const std::string kMaxRange = "Please enter an integer between 100000 and 1000000000.";
const std::string kCountRange = "Please enter an integer between 0 and 1000000000.";
const std::string kColorRange = "Please enter an integer between 1 and 256.";

TEST(StatusForm, OpensWithCounterAndMaximum) {
    QuiltState s(1.0);
    s.m_lIteration = 123456;
    s.m_lMaxIterations = 3500000;
    const StatusFormText t = FormatStatusForm(LoadStatusForm(s));
    EXPECT_EQ(t.count, "123456");
    EXPECT_EQ(t.maxIterations, "3500000");
}

TEST(StatusForm, ChecksMaximumThenCounter) {
    struct Case {
        const char* max;
        const char* count;
        std::optional<int> failingId;  // none: the form reads maxRead
        std::string message;
        std::uint32_t maxRead;
    };
    // The text -4294867296 is 100000 minus 2 to the power 32, so a read that wrapped to 32 bits
    // would take it for the valid 100000. The last case has two bad fields and reports the
    // maximum, which is checked first. Blanks around a number are allowed, an exponent is not.
    const Case cases[] = {
        {"100000", "0", std::nullopt, "", 100000},
        {"1000000000", "1000000000", std::nullopt, "", 1000000000},
        {" 2000000 ", "17", std::nullopt, "", 2000000},
        {"99999", "0", kIdcMaxIterations, kMaxRange, 0},
        {"1000000001", "0", kIdcMaxIterations, kMaxRange, 0},
        {"-1", "0", kIdcMaxIterations, kMaxRange, 0},
        {"-4294867296", "0", kIdcMaxIterations, kMaxRange, 0},
        {"1e6", "0", kIdcMaxIterations, kMsgNotInteger, 0},
        {"", "0", kIdcMaxIterations, kMsgNotInteger, 0},
        {"500000", "1000000001", kIdcIterationCount, kCountRange, 0},
        {"500000", "-5", kIdcIterationCount, kCountRange, 0},
        {"500000", "many", kIdcIterationCount, kMsgNotInteger, 0},
        {"99999", "many", kIdcMaxIterations, kMaxRange, 0},
    };
    for (const auto& c : cases) {
        // Seven lies below the smallest maximum allowed, so it can't be mistaken for a value that
        // was read.
        StatusFormValues v{7, 7};
        const auto f = ReadStatusForm(StatusFormText{c.max, c.count}, v);
        if (!c.failingId) {
            EXPECT_FALSE(f.has_value()) << c.max << " " << c.count;
            EXPECT_EQ(v.m_maxIterations, c.maxRead);
            continue;
        }
        ASSERT_TRUE(f.has_value()) << c.max << " " << c.count;
        EXPECT_EQ(f->nControlId, *c.failingId) << c.max << " " << c.count;
        EXPECT_EQ(f->message, c.message);
        // The two kinds of failure exclude each other: a number outside the limits is a range
        // failure, text that isn't a whole number is not.
        EXPECT_EQ(f->IsRange(), c.message != kMsgNotInteger);
        EXPECT_EQ(v.m_maxIterations, 7u) << "a refused form leaves the values";
    }
}

TEST(StatusForm, ACounterPastTheLimitBlocksOkWhateverTheMaximum) {
    QuiltState s(1.0);
    s.m_lIteration = 1000000001;
    s.m_lMaxIterations = 1000000000;
    StatusFormText t = FormatStatusForm(LoadStatusForm(s));
    // A valid maximum lets the check go on to the counter, whose text still comes from the state
    // and is one past its limit.
    t.maxIterations = "2000000";
    StatusFormValues v;
    const auto f = ReadStatusForm(t, v);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->nControlId, kIdcIterationCount);
    EXPECT_EQ(f->message, kCountRange);
}

TEST(StatusForm, OkWritesOnlyTheMaximum) {
    QuiltState s(1.0);
    s.m_lIteration = 4000000;
    s.m_lMaxIterations = 3500000;
    // The counter's text differs from the stored 4000000, so applying it by mistake would show
    // below.
    const StatusFormText t{"1000000000", "5"};
    StatusFormValues v;
    ASSERT_FALSE(ReadStatusForm(t, v).has_value());
    ApplyStatusForm(v, s);
    EXPECT_EQ(s.m_lMaxIterations, 1000000000);
    EXPECT_EQ(s.m_lIteration, 4000000);
}

TEST(ViewPeriodForm, AcceptsEverySixteenBitWholeNumber) {
    struct Case {
        const char* text;
        bool accepted;
        std::int16_t stored;
    };
    // The text is read as unsigned 16 bits and stored as signed: 32768 becomes 32768 - 65536 =
    // -32768, and 65535 becomes -1. From 65536 on it no longer fits and gets the message for a
    // non-integer, not one about a range. A minus sign is refused even in front of zero.
    const Case cases[] = {
        {"1", true, 1},          {"0", true, 0},      {" 32767 ", true, 32767},
        {"32768", true, -32768}, {"65535", true, -1}, {"65536", false, 0},
        {"-1", false, 0},        {"-0", false, 0},    {"2.5", false, 0},
        {"", false, 0},          {"two", false, 0},   {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        QuiltState s(1.0);
        s.m_nViewPeriod = 3;
        std::uint16_t period = 9;
        const auto f = ReadViewPeriod(c.text, period);
        if (!c.accepted) {
            ASSERT_TRUE(f.has_value()) << c.text;
            EXPECT_EQ(f->nControlId, kIdcViewPeriod);
            EXPECT_EQ(f->message, kMsgNotInteger);
            EXPECT_FALSE(f->IsRange());
            EXPECT_EQ(period, 9) << c.text;
            continue;
        }
        ASSERT_FALSE(f.has_value()) << c.text;
        ApplyViewPeriod(period, s);
        EXPECT_EQ(s.m_nViewPeriod, c.stored) << c.text;
    }
}

TEST(ViewPeriodForm, ANegativeStoredPeriodOpensAsItsUnsignedValueAndReadsBack) {
    QuiltState s(1.0);
    s.m_nViewPeriod = -1;
    // Stored -1 shows as -1 + 65536 = 65535, which the form accepts again, so pressing OK without
    // an edit keeps the period.
    const std::string text = FormatViewPeriod(LoadViewPeriod(s));
    EXPECT_EQ(text, "65535");
    std::uint16_t period = 0;
    ASSERT_FALSE(ReadViewPeriod(text, period).has_value());
    ApplyViewPeriod(period, s);
    EXPECT_EQ(s.m_nViewPeriod, -1);
}

TEST(ColorNumberForm, AcceptsOneTo256Only) {
    struct Case {
        const char* text;
        std::optional<std::string> message;  // none: accepted
        std::uint16_t number;
    };
    // Refusals come in two steps: 257 to 65535 fit 16 bits and get the range message, while 65536
    // and negative numbers fail as non-integers before the range is looked at.
    const Case cases[] = {
        {"1", std::nullopt, 1},       {"256", std::nullopt, 256}, {" 5 ", std::nullopt, 5},
        {"0", kColorRange, 0},        {"257", kColorRange, 0},    {"65535", kColorRange, 0},
        {"65536", kMsgNotInteger, 0}, {"-1", kMsgNotInteger, 0},  {"1.", kMsgNotInteger, 0},
        {"", kMsgNotInteger, 0},
    };
    for (const auto& c : cases) {
        std::uint16_t number = 42;
        const auto f = ReadColorNumber(c.text, number);
        if (!c.message) {
            EXPECT_FALSE(f.has_value()) << c.text;
            EXPECT_EQ(number, c.number);
            continue;
        }
        ASSERT_TRUE(f.has_value()) << c.text;
        EXPECT_EQ(f->nControlId, kIdcColorNumber);
        EXPECT_EQ(f->message, *c.message) << c.text;
        EXPECT_EQ(number, 42);
    }
}

TEST(ColorNumberForm, TheInitialZeroIsShownAndRefused) {
    const std::string text = FormatColorNumber(0);
    EXPECT_EQ(text, "0");
    std::uint16_t number = 0;
    // Zero is a whole number, so it passes the first step and fails on the range.
    const auto f = ReadColorNumber(text, number);
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(f->IsRange());
    EXPECT_EQ(f->message, kColorRange);
}

}  // namespace
}  // namespace mosaikon
