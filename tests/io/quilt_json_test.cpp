/*
 * Checks the JSON form of a Quilt in both directions: the exact text written, and what the reader
 * accepts or refuses. Values must survive the round trip bit for bit, and members are found by
 * name, so order and extra members do not matter. A missing or non-numeric member yields an empty
 * optional.
 */
#include "io/quilt_json.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using Json = nlohmann::json;
using Limits = std::numeric_limits<double>;

std::optional<Quilt> ReadText(const std::string& text) {
    return ReadQuiltJson(Json::parse(text));
}

TEST(QuiltJson, ReadsBackEveryMemberToItsBits) {
    // The hard cases for decimal text: sums that need 17 digits, negative zeros, subnormals and
    // the ends of the double range.
    const Quilt quilts[] = {
        {0.1, -0.2, 0.1 + 0.2, -0.04, 0.005, 2.0, kQuiltOffset},
        {-0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0},
        {Limits::max(), Limits::lowest(), Limits::denorm_min(), -Limits::denorm_min(),
         Limits::min(), -2.0, 0.0},
        {1.0 / 3.0, 1e-300, -1e300, 1e22, -123456789012345678.0, 0.0, 0.30000000000000004},
    };
    for (const Quilt& q : quilts) {
        const std::optional<Quilt> read = ReadText(QuiltJson(q));
        ASSERT_TRUE(read) << QuiltJson(q);
        EXPECT_TRUE(read->SameAs(q)) << QuiltJson(q);
    }
    // -0.0 == 0.0 holds, so only the sign bit can show that the minus sign survived.
    EXPECT_TRUE(std::signbit(ReadText(QuiltJson(quilts[1]))->emm));
}

TEST(QuiltJson, IsOneObjectOfShortestRealsInTheMapsOrder) {
    EXPECT_EQ(QuiltJson({0.1, -0.2, 0.1 + 0.2, -0.04, 0.005, 2.0, kQuiltOffset}),
              "{\"lambda\": 0.1, \"alpha\": -0.2, \"beta\": 0.30000000000000004, \"gamma\": "
              "-0.04, \"omega\": 0.005, \"emm\": 2, \"shift\": 0.5}");
    EXPECT_EQ(QuiltJson({-0.0, 0, 0, 0, 1e-5, -0.0, 0}),
              "{\"lambda\": -0, \"alpha\": 0, \"beta\": 0, \"gamma\": 0, \"omega\": 1e-05, "
              "\"emm\": -0, \"shift\": 0}");
}

TEST(QuiltJson, TakesAnyOrderAndOtherMembers) {
    const std::optional<Quilt> read = ReadText(
        R"({"shift": 0, "emm": 1, "omega": 5, "gamma": 4, "beta": 3, "alpha": 2, "lambda": 1,
            "name": "Qs000001", "offset": true})");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->SameAs({1, 2, 3, 4, 5, 1, 0}));
}

TEST(QuiltJson, RefusesAMemberMissingOrNotANumber) {
    const std::string good = QuiltJson({0.1, -0.2, 0.3, -0.04, 0.005, 2.0, kQuiltOffset});
    // The unchanged text must read, so that each refusal below is due to the one member altered.
    ASSERT_TRUE(ReadText(good));
    for (const QuiltMember& m : kQuiltMembers) {
        Json without = Json::parse(good);
        without.erase(m.name);
        EXPECT_FALSE(ReadQuiltJson(without)) << m.name;
        for (const Json& wrong : {Json("0.1"), Json(true), Json(nullptr), Json::array({0.1}),
                                  Json::object({{"value", 0.1}})}) {
            Json with = Json::parse(good);
            with[m.name] = wrong;
            EXPECT_FALSE(ReadQuiltJson(with)) << m.name << " " << wrong.dump();
        }
    }
    // Seven numbers in member order are still refused, since an array has no names to find them
    // by.
    EXPECT_FALSE(ReadQuiltJson(Json::array({0.1, -0.2, 0.3, -0.04, 0.005, 2.0, 0.5})));
    EXPECT_FALSE(ReadQuiltJson(Json(0.1)));
}

}  // namespace
}  // namespace mosaikon
