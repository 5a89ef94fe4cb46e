/*
 * Feeds literal texts to ParseJson and checks the tree it returns, or that it returns nothing and
 * leaves a reason in the string handed to it. A number is judged only when it is asked for, so the
 * same item can give a value through Real and none through Unsigned.
 */
#include "deep/json_value.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(Json, ReadsObjectsArraysNumbersStringsAndWords) {
    std::string why;
    const auto v = ParseJson(
        " {\"a\": [1, -2.5e3, 0], \"b\": {\"c\": \"x\\u00e9\\ud83d\\ude00\\n\"}, \"t\": true,"
        " \"f\": false, \"n\": null, \"big\": 18446744073709551615}\n",
        why);
    ASSERT_TRUE(v) << why;
    ASSERT_EQ(v->Member("a")->items.size(), 3u);
    EXPECT_EQ(v->Member("a")->items[0].Unsigned(), 1u);
    EXPECT_EQ(v->Member("a")->items[1].Real(), -2500.0);
    // -2.5e3 is a good number, -2500, but a negative one has no unsigned reading, so the answer is
    // empty rather than wrapped.
    EXPECT_EQ(v->Member("a")->items[1].Unsigned(), std::nullopt);
    EXPECT_EQ(v->Member("b")->Member("c")->text, "x\xc3\xa9\xf0\x9f\x98\x80\n");
    EXPECT_TRUE(v->Member("t")->boolean);
    EXPECT_EQ(v->Member("f")->kind, JsonValue::Kind::Bool);
    EXPECT_EQ(v->Member("n")->kind, JsonValue::Kind::Null);
    // 2^64 - 1 has no double of its own and would round to 2^64, so an exact answer cannot come by
    // way of Real.
    EXPECT_EQ(v->Member("big")->Unsigned(), UINT64_MAX);
    EXPECT_EQ(v->Member("absent"), nullptr);
}

TEST(Json, NumbersReadBackToTheirOwnBits) {
    std::string why;
    const auto v = ParseJson("[0.1, 5e-324, 1.7976931348623157e308, -0]", why);
    ASSERT_TRUE(v) << why;
    EXPECT_EQ(v->items[0].Real(), 0.1);
    // The smallest subnormal and, next, the largest finite double: the two ends of the range.
    EXPECT_EQ(v->items[1].Real(), 5e-324);
    EXPECT_EQ(v->items[2].Real(), 1.7976931348623157e308);
    EXPECT_EQ(v->items[3].Unsigned(), std::nullopt);
}

class BadJsonTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BadJsonTest, IsRefusedWithAReason) {
    std::string why;
    EXPECT_FALSE(ParseJson(GetParam(), why)) << GetParam();
    EXPECT_FALSE(why.empty()) << GetParam();
}

// The twenty nested arrays are well formed and are refused for their depth alone.
INSTANTIATE_TEST_SUITE_P(Texts, BadJsonTest,
                         ::testing::Values("", " ", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}",
                                           "{1: 2}", "[1 2]", "01", "1.", ".5", "1e", "-", "+1",
                                           "\"abc", "\"a\\x\"", "\"\\u12\"", "\"\\ud800\"",
                                           "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"tab\there\"",
                                           "tru", "nul", "{} {}", "[1]x", "{\"a\": 1, \"a\": 2}",
                                           "\x00", std::string(20, '[') + std::string(20, ']'),
                                           std::string(100000, '[')));

TEST(Json, RefusesObjectsWithMoreMembersThanItTakes) {
    std::string text = "{";
    // Runs one past the limit. The keys are all different, so the rule against duplicates cannot
    // refuse the text first.
    for (std::size_t k = 0; k <= kJsonMaxMembers; ++k) {
        text += (k > 0 ? ",\"" : "\"") + std::to_string(k) + "\":0";
    }
    text += "}";
    std::string why;
    EXPECT_FALSE(ParseJson(text, why));
    EXPECT_EQ(why, "an object holds too many members");
}

}  // namespace
}  // namespace mosaikon
