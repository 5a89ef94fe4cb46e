/*
 * Checks that a quilt survives the trip through its text form and that quilts compare exactly.
 * QuiltText writes a quilt, ReadQuiltText gives it back or an empty optional, and SameAs judges
 * the result, so the round trip leans on the comparison tested last. The quilts in kQuilts serve
 * as input throughout, and their order matters because tests pick them by index.
 */
#include "records/quilt.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using Limits = std::numeric_limits<double>;

// Quilts whose every member must come back with its own bits, extremes of a double included.
const Quilt kQuilts[] = {
    {0.1, -0.2, 0.03, -0.04, 0.005, 2.0, kQuiltOffset},
    {-0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0},
    {Limits::max(), Limits::lowest(), Limits::denorm_min(), -Limits::denorm_min(), Limits::min(),
     -2.0, 0.0},
    {1.0 / 3.0, std::nextafter(0.2, 1.0), -0.19999999999999998, 1e-300, -1e300, 0.0,
     0.30000000000000004},
};

TEST(QuiltText, ReadsBackEveryMemberToItsBits) {
    for (const Quilt& q : kQuilts) {
        const std::optional<Quilt> read = ReadQuiltText(QuiltText(q));
        // Stops the test before the lines below dereference an empty optional.
        ASSERT_TRUE(read) << QuiltText(q);
        EXPECT_TRUE(read->SameAs(q)) << QuiltText(q);
        EXPECT_EQ(std::signbit(read->emm), std::signbit(q.emm));
    }
}

TEST(QuiltText, IsOneLinePerMemberInTheMapsOrder) {
    // Seventeen significant digits are enough to tell any two doubles apart, hence 0.1 as
    // 0.10000000000000001; 2 and 0.5 are exact and carry no trailing zeros.
    EXPECT_EQ(QuiltText(kQuilts[0]),
              "lambda: 0.10000000000000001\nalpha: -0.20000000000000001\nbeta: "
              "0.029999999999999999\ngamma: -0.040000000000000001\nomega: "
              "0.0050000000000000001\nemm: 2\nshift: 0.5\n");
    EXPECT_EQ(QuiltText(kQuilts[1]).substr(0, 11), "lambda: -0\n");
}

TEST(QuiltText, RefusesAnyOtherText) {
    const std::string good = QuiltText(kQuilts[0]);
    const std::string bad[] = {
        "",
        good.substr(0, good.size() - 1),                                          // no last newline
        good + "x: 1\n",                                                          // a line too many
        good.substr(good.find('\n') + 1),                                         // lambda missing
        "alpha: 1\nlambda: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n",   // order
        "lambda:  1\nalpha: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n",  // space
        "lambda: 1 \nalpha: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n",  // trailing
        "lambda: +1\nalpha: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n",  // sign
        "lambda: \nalpha: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n",    // empty
        "lambda: 1e400\nalpha: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n",  // range
        "lambda: 0x1p3\nalpha: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n",  // hex
        "lambda=1\nalpha: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n",
    };
    for (const std::string& text : bad) {
        EXPECT_FALSE(ReadQuiltText(text)) << text;
    }
    // The handwritten lines without a fault are accepted, so the refusals above come from the one
    // change in each. It also shows that fewer than seventeen digits may be read.
    EXPECT_TRUE(
        ReadQuiltText("lambda: 1\nalpha: 1\nbeta: 1\ngamma: 1\nomega: 1\nemm: 1\nshift: 1\n"));
}

TEST(QuiltSameAs, TellsEveryMemberAndTheSignOfZero) {
    const Quilt base = kQuilts[0];
    EXPECT_TRUE(base.SameAs(base));
    for (const QuiltMember& m : kQuiltMembers) {
        Quilt other = base;
        // One representable step upwards, the smallest change a member can have; 1e9 lies above
        // every member of base, so each one does move.
        other.*m.field = std::nextafter(base.*m.field, 1e9);
        EXPECT_FALSE(base.SameAs(other)) << m.name;
    }
    Quilt zero;
    Quilt negative;
    negative.emm = -0.0;
    // Plain == holds 0.0 and -0.0 equal, so it could not tell a sign apart.
    EXPECT_FALSE(zero.SameAs(negative));
    EXPECT_TRUE(kQuilts[0].HasOffset());
    // Its shift is -0.0, which counts as no offset.
    EXPECT_FALSE(kQuilts[1].HasOffset());
}

}  // namespace
}  // namespace mosaikon
