/*
 * Tests that a deep job and its counts' identity survive being formatted as sidecar text and
 * parsed back, and that altered or malformed text is refused with a reason. Many cases start from
 * the text FormatCountsSidecar makes of Part() and kIdentity, then replace a piece found by its
 * exact spelling or add a member through WithMember. The expected strings therefore hang on the
 * numbers in those two, and must change with them. ParseCountsSidecar gives the job alone,
 * ReadCountsSidecar the job with its optional identity.
 */
#include "io/counts_sidecar.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

// The identity of some counts, with a sum and a checksum that need all their digits.
constexpr CountsIdentity kIdentity{4'500'000'000'050, 0xFEDCBA98u};

// The range takes 250 but not 750, so it holds 500 trajectories. 9,000,000,000,300 iterations over
// 1000 trajectories are 9,000,000,000 each with 300 left over. The recorded 4,500,000,000,050 fits
// the first 300 trajectories taking one step more: 500 * 9,000,000,000, plus 50 for trajectories
// 250 to 299.
DeepJob Part() {
    DeepJob job = testing::SmallJob(testing::SeedZeroQuilt(), 1024, 1000, 9'000'000'000'300,
                                    -9007199254740992.0);
    job.quilt.gamma = 0.1 + 0.2;  // a double whose shortest text has 17 digits
    job.first = 250;
    job.last = 750;
    return job;
}

TEST(CountsSidecar, ReadsBackTheJobBitForBit) {
    const DeepJob job = Part();
    const std::string text = FormatCountsSidecar(job, kIdentity);
    EXPECT_NE(text.find("\"range\": [250, 750]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"recorded\": 4500000000050"), std::string::npos) << text;
    std::string why;
    const std::optional<DeepJob> read = ParseCountsSidecar(text, why);
    ASSERT_TRUE(read) << why;
    EXPECT_TRUE(read->quilt.SameAs(job.quilt));
    EXPECT_EQ(read->seed, job.seed);
    EXPECT_EQ(read->cells, job.cells);
    EXPECT_EQ(read->trajectories, job.trajectories);
    EXPECT_EQ(read->iterations, job.iterations);
    EXPECT_EQ(read->first, 250u);
    EXPECT_EQ(read->last, 750u);
}

// A sidecar as the renderer wrote it before its quilt had a JSON form of its own: reading it and
// writing its job again gives the same bytes.
TEST(CountsSidecar, WritesTheBytesItAlwaysWrote) {
    // Compared byte for byte below, so the spacing, the member order, the digits of each real and
    // the final newline all count.
    const std::string written = R"({
  "format": "mosaikon deep counts",
  "version": 2,
  "quilt": {"lambda": 0.19988800000000012, "alpha": -0.27154959999999995, "beta": -0.5128303999999999, "gamma": -0.018579722999999992, "omega": 0.0011108000000000031, "emm": 0, "shift": 0.5},
  "seed": 1,
  "cells": 20,
  "trajectories": 8,
  "iterations": 4000,
  "range": [0, 8],
  "recorded": 4000,
  "sum": 4000,
  "crc32": 109703106,
  "dtype": "<u8"
}
)";
    std::string why;
    const std::optional<CountsSidecar> read = ReadCountsSidecar(written, why);
    ASSERT_TRUE(read && read->identity) << why;
    EXPECT_EQ(FormatCountsSidecar(read->job, *read->identity), written);
}

struct Edit {
    const char* from;
    const char* to;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case with it; without it
// the struct would be printed as raw bytes.
void PrintTo(const Edit& e, std::ostream* os) {
    *os << e.from << " -> " << e.to;
}

class BadSidecarTest : public ::testing::TestWithParam<Edit> {};

TEST_P(BadSidecarTest, IsRefusedWithAReason) {
    std::string text = FormatCountsSidecar(Part(), kIdentity);
    // Only the first match is edited. A `from` that is no longer in the text stops the test here,
    // before replace() would throw on npos.
    const std::size_t at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos) << GetParam().from;
    text.replace(at, std::string(GetParam().from).size(), GetParam().to);
    std::string why;
    EXPECT_FALSE(ParseCountsSidecar(text, why)) << text;
    EXPECT_FALSE(why.empty());
}

// Some edits aim at one limit. 4294968320 is 2^32 + 1024, which cut to 32 bits would pass as the
// right 1024 cells; a crc32 of 4294967296 is one past 32 bits. A sum of 4.5e12 is below the
// recorded steps, so only its notation is at fault, while 4500000000051 is one above them. The
// lambda edit moves the old number to a key "l", which keeps the JSON well formed. "}\n" first
// matches at the closing brace, as the quilt's brace is followed by a comma.
INSTANTIATE_TEST_SUITE_P(
    Edits, BadSidecarTest,
    ::testing::Values(
        Edit{"mosaikon deep counts", "other"}, Edit{"\"version\": 2", "\"version\": 3"},
        Edit{"\"recorded\": 4500000000050", "\"recorded\": 4500000000051"},
        Edit{"[250, 750]", "[750, 250]"}, Edit{"[250, 750]", "[250, 1001]"},
        Edit{"[250, 750]", "[250]"}, Edit{"[250, 750]", "[250, -1]"},
        Edit{"\"cells\": 1024", "\"cells\": 19"}, Edit{"\"cells\": 1024", "\"cells\": 4294968320"},
        Edit{"\"cells\": 1024", "\"cells\": 1024.5"},
        Edit{"\"trajectories\": 1000", "\"trajectories\": 0"},
        Edit{"\"iterations\": 9000000000300", "\"iterations\": 10000000000001"},
        Edit{"\"lambda\": ", "\"lambda\": \"x\", \"l\": "}, Edit{"\"emm\": 0", "\"emm\": 1e999"},
        Edit{"\"emm\": 0", "\"emm\": 2000"}, Edit{"\"seed\"", "\"sead\""}, Edit{"}\n", "} x"},
        Edit{"\"sum\"", "\"sun\""}, Edit{"\"sum\": 4500000000050", "\"sum\": -1"},
        Edit{"\"sum\": 4500000000050", "\"sum\": 4.5e12"},
        Edit{"\"sum\": 4500000000050", "\"sum\": 4500000000051"}, Edit{"\"crc32\"", "\"crc\""},
        Edit{"\"crc32\": 4275878552", "\"crc32\": 4294967296"}));

// The sidecar carries its counts' identity, which reads back as written; a sidecar of version
// 1 has none and is read without.
TEST(CountsSidecar, ReadsBackTheCountsIdentityAndTakesOneOfVersionOneWithout) {
    std::string text = FormatCountsSidecar(Part(), kIdentity);
    EXPECT_NE(text.find("\"sum\": 4500000000050,\n  \"crc32\": 4275878552,"), std::string::npos)
        << text;
    std::string why;
    const std::optional<CountsSidecar> read = ReadCountsSidecar(text, why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->identity, kIdentity);
    // Fewer counts than recorded steps: steps onto a coordinate of exactly 1 count nowhere.
    for (const char* sum : {"\"sum\": 0,", "\"sum\": 4499999999999,"}) {
        std::string fewer = text;
        // 21 is the length of the searched text with its comma: 7 characters up to the number, 13
        // digits and the comma. The substr(7) below skips the same 7, and stoull stops at the
        // comma.
        fewer.replace(fewer.find("\"sum\": 4500000000050,"), 21, sum);
        const std::optional<CountsSidecar> taken = ReadCountsSidecar(fewer, why);
        ASSERT_TRUE(taken) << sum << why;
        EXPECT_EQ(taken->identity->sum, std::stoull(std::string(sum).substr(7))) << sum;
    }
    // The sum and crc32 members stay in the text, so it is the version number, not their absence,
    // that leaves the identity empty.
    text.replace(text.find("\"version\": 2"), 12, "\"version\": 1");
    const std::optional<CountsSidecar> older = ReadCountsSidecar(text, why);
    ASSERT_TRUE(older) << why;
    EXPECT_FALSE(older->identity);
    EXPECT_EQ(older->job.first, 250u);
}

TEST(CountsSidecar, RefusesATextTooLongToBeOne) {
    std::string text = FormatCountsSidecar(Part(), kIdentity);
    // Spaces after the opening brace are valid JSON, so nothing but the length can be the reason
    // for refusal.
    text.insert(1, std::string(kCountsSidecarMaxBytes, ' '));
    std::string why;
    EXPECT_FALSE(ParseCountsSidecar(text, why));
}

// The text of a good sidecar with `member` (a key and its value) added as its first member:
// refused only when the member's JSON is.
std::string WithMember(const std::string& member) {
    std::string text = FormatCountsSidecar(Part(), kIdentity);
    // Position 2 is just past the opening brace and its newline.
    text.insert(2, "  " + member + ",\n");
    return text;
}

std::string Nested(std::size_t arrays) {
    return "\"x\": " + std::string(arrays, '[') + std::string(arrays, ']');
}

TEST(CountsSidecar, TakesAnyJsonInMembersItDoesNotRead) {
    for (const std::string& member :
         {std::string("\"a\": [1, -2.5e3, 0, {\"b\": {\"c\": \"x\\u00e9\\ud83d\\ude00\\n\"}}]"),
          std::string("\"t\": true, \"f\": false, \"n\": null, \"big\": 18446744073709551615"),
          std::string("\"e\": {}, \"s\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\""), Nested(15)}) {
        std::string why;
        EXPECT_TRUE(ParseCountsSidecar(WithMember(member), why)) << member << ": " << why;
    }
}

// Every double is written in its shortest form and read back to its own bits, the sign of
// zero included; a whole number in a real's place is the double nearest it.
TEST(CountsSidecar, RealsReadBackToTheirOwnBits) {
    for (const double seed : {0.1, 5e-324, 1.7976931348623157e308, -0.0, 0.0, -2500.0,
                              18446744073709551615.0, -9223372036854775808.0}) {
        DeepJob job = Part();
        job.seed = seed;
        // -0.0 == 0.0 holds, so both zeros are copied to emm with their sign; every other seed
        // leaves it 0.0.
        job.quilt.emm = seed == -0.0 ? seed : 0.0;
        std::string why;
        const std::optional<DeepJob> read =
            ParseCountsSidecar(FormatCountsSidecar(job, kIdentity), why);
        ASSERT_TRUE(read) << seed << ": " << why;
        // EXPECT_EQ on the values takes -0.0 and 0.0 as equal, so the sign needs a check of its
        // own.
        EXPECT_EQ(std::signbit(read->seed), std::signbit(seed)) << seed;
        EXPECT_TRUE(read->quilt.SameAs(job.quilt)) << seed;
        EXPECT_EQ(read->seed, seed);
    }
    std::string text = FormatCountsSidecar(Part(), kIdentity);
    // The length replaced is that of the key with Part()'s seed, -2^53, which is written in plain
    // digits; another seed there would leave stray digits or cut into the next member.
    text.replace(text.find("\"seed\": "), std::string("\"seed\": -9007199254740992").size(),
                 "\"seed\": -2.5e3");
    std::string why;
    ASSERT_TRUE(ParseCountsSidecar(text, why)) << why;
    EXPECT_EQ(ParseCountsSidecar(text, why)->seed, -2500.0);
}

class BadJsonTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BadJsonTest, IsRefusedWithAReason) {
    const std::string text = WithMember(GetParam());
    std::string why;
    EXPECT_FALSE(ParseCountsSidecar(text, why)) << text;
    EXPECT_FALSE(why.empty()) << text;
}

// Each string goes into a good sidecar, so it alone causes the refusal. The NUL case passes its
// length, 6, because a string built from the bare literal would end before the NUL. "cells" is
// well formed but repeats a key the sidecar already has.
INSTANTIATE_TEST_SUITE_P(
    Members, BadJsonTest,
    ::testing::Values("\"x\": [1,]", "\"x\": {\"a\":1,}", "\"x\": {\"a\" 1}", "\"x\": {1: 2}",
                      "\"x\": [1 2]", "\"x\": 01", "\"x\": 1.", "\"x\": .5", "\"x\": 1e",
                      "\"x\": -", "\"x\": +1", "\"x\": \"abc", "\"x\": \"a\\x\"",
                      "\"x\": \"\\u12\"", "\"x\": \"\\ud800\"", "\"x\": \"\\udc00\"",
                      "\"x\": \"\\ud800\\u0041\"", "\"x\": \"tab\there\"", "\"x\": tru",
                      "\"x\": nul", "\"x\": {\"a\": 1, \"a\": 2}", std::string("\"x\": \0", 6),
                      "\"x\": 1e999", "\"x\": 1, \"x\": 1", "\"cells\": 1024", "x: 1", "\"x\"",
                      Nested(20), Nested(30000), "\"x\": " + std::string(60000, '[')));

class BadTextTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BadTextTest, IsRefusedWithAReason) {
    std::string why;
    EXPECT_FALSE(ParseCountsSidecar(GetParam(), why)) << GetParam();
    EXPECT_FALSE(why.empty()) << GetParam();
}

// These are whole texts rather than added members: empty or cut short, not an object, or a good
// sidecar with something after it or a byte order mark before it.
INSTANTIATE_TEST_SUITE_P(Texts, BadTextTest,
                         ::testing::Values("", " ", "{", "{} {}", "[1]x", "\"x\"", "[]", "null",
                                           FormatCountsSidecar(Part(), kIdentity) + "{}",
                                           FormatCountsSidecar(Part(), kIdentity) + "x",
                                           "\xEF\xBB\xBF" +
                                               FormatCountsSidecar(Part(), kIdentity)));

// A key twice, in the sidecar itself or in its quilt, is refused even when both say the same,
// which a reader keeping either one would take.
TEST(CountsSidecar, RefusesAKeyGivenTwice) {
    std::string text = FormatCountsSidecar(Part(), kIdentity);
    text.replace(text.find("\"lambda\": "), 10, "\"lambda\": 1, \"lambda\": ");
    std::string why;
    EXPECT_FALSE(ParseCountsSidecar(text, why));
    EXPECT_EQ(why, "an object holds a key twice");
    EXPECT_FALSE(ParseCountsSidecar(WithMember("\"cells\": 1024"), why));
    EXPECT_EQ(why, "an object holds a key twice");
}

TEST(CountsSidecar, RefusesNestingPastItsDepth) {
    std::string why;
    // The member's value is at depth 1, so 16 arrays reach depth 16 and 17 pass it.
    EXPECT_TRUE(ParseCountsSidecar(WithMember(Nested(16)), why)) << why;
    EXPECT_FALSE(ParseCountsSidecar(WithMember(Nested(17)), why));
    EXPECT_EQ(why, "it nests too deep");
    // A number counts as a level too: inside 16 arrays it sits at depth 17, though 16 empty arrays
    // pass.
    EXPECT_FALSE(ParseCountsSidecar(
        WithMember("\"x\": " + std::string(16, '[') + "1" + std::string(16, ']')), why));
    EXPECT_EQ(why, "it nests too deep");
    // A text of exactly the maximum length is not refused for its length, and the depth is
    // reported rather than the missing closing brackets.
    EXPECT_FALSE(ParseCountsSidecar(std::string(kCountsSidecarMaxBytes, '['), why));
    EXPECT_EQ(why, "it nests too deep");
}

TEST(CountsSidecar, RefusesObjectsWithMoreMembersThanItTakes) {
    // The keys are "0", "1" and so on, distinct from each other and from the sidecar's own, so no
    // repeated key can cause the refusal.
    const auto withExtra = [](std::size_t extra) {
        std::string members;
        for (std::size_t k = 0; k < extra; ++k) {
            members += (k > 0 ? ", \"" : "\"") + std::to_string(k) + "\": 0";
        }
        return WithMember(members);
    };
    // The sidecar holds 12 members of its own.
    std::string why;
    // 12 of its own plus the maximum less 12 is exactly the maximum, which is taken; one more is
    // refused. The quilt counts as one member, whatever it holds.
    EXPECT_TRUE(ParseCountsSidecar(withExtra(kCountsSidecarMaxMembers - 12), why)) << why;
    EXPECT_FALSE(ParseCountsSidecar(withExtra(kCountsSidecarMaxMembers - 11), why));
    EXPECT_EQ(why, "an object holds too many members");
}

}  // namespace
}  // namespace mosaikon
