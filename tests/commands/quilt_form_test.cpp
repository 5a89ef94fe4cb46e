/*
 * Checks the path between a quilt's state and the text of its settings dialog, in both directions.
 * LoadQuiltForm turns a QuiltState into values and FormatQuiltForm turns those into text;
 * ReadQuiltForm parses and checks text back into values, and SubmitQuiltForm applies them to the
 * state, resets the run and names the quilt. The fixture's tests start from the same state in
 * mid-run and edit the text it shows, so an expected failure comes from the edit alone. Tests that
 * predict random results copy the state's source first, because submitting draws from it.
 */
#include "commands/quilt_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "engine/hit_grid.h"
#include "params/random_new_quilt.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

// What OK may change, and whether the random source moved.
struct Observed {
    double alpha, beta, gamma, lambda, omega, emm, shiftX, shiftY, x, y;
    int gridSize, imageReady, useRandom, iteration, quiltNumber, cell;
    std::string name;
    long double nextUnit;
    bool operator==(const Observed&) const = default;
};

Observed Observe(const QuiltState& s) {
    // Drawing moves a source on, so the draw is made on a copy; equal nextUnit values then speak
    // for a source that has not moved.
    RandomSource probe = s.m_random;
    return Observed{s.m_dAlpha,      s.m_dBeta,       s.m_dGamma,       s.m_dLambda,
                    s.m_dOmega,      s.m_dEmm,        s.m_dShiftX,      s.m_dShiftY,
                    s.m_dX,          s.m_dY,          s.m_nGridSize,    s.m_bImageReady,
                    s.m_bUseRandom,  s.m_lIteration,  s.m_lQuiltNumber, GetCell(s, 3, 4),
                    s.m_szQuiltName, probe.DrawUnit()};
}

// The quilt of seed 0 in mid-run: some iterations, a picture, a counted cell.
class QuiltFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        crt::srand(1);
        AllocGrid(s, kGridCapacity);
        RandomNewQuilt(s);
        s.m_lIteration = 12345;
        s.m_bImageReady = 1;
        // The same cell that Observe reads, so a reset that clears the grid shows up as a 9
        // turning into 0.
        SetCell(s, 3, 4, 9);
    }

    // Reads the state at the time of the call, so a test that changes s first gets text for the
    // changed quilt.
    QuiltFormText Shown() const { return FormatQuiltForm(LoadQuiltForm(s)); }

    QuiltState s{0.0};
};

TEST_F(QuiltFormTest, OpensWithTheCurrentQuiltAsText) {
    const QuiltFormText t = Shown();
    // Formed in extended precision, two of them differ from their short decimals in the 15th digit.
    EXPECT_EQ(t.alpha, "7.24080000000001e-002");
    EXPECT_EQ(t.beta, "-0.46368");
    EXPECT_EQ(t.gamma, "-2.9431445e-002");
    EXPECT_EQ(t.lambda, "-0.15952");
    EXPECT_EQ(t.omega, "7.92520000000001e-003");
    EXPECT_EQ(t.size, "100");
    EXPECT_EQ(t.emm, "0");
    EXPECT_TRUE(t.bOffset);
    EXPECT_FALSE(t.bUseRandom);
}

TEST_F(QuiltFormTest, LoadsOffsetFromShiftXAndTruncatesEmm) {
    struct Case {
        double shiftX, shiftY;
        int offset;
    };
    // 0.5 with 0.0 loads as set, while 0.0 with 0.5 loads as clear, so shiftY has no say; -0.0
    // counts as zero.
    for (const Case c : {Case{0.5, 0.5, 1}, Case{0.0, 0.0, 0}, Case{0.5, 0.0, 1}, Case{0.0, 0.5, 0},
                         Case{-0.0, 0.5, 0}}) {
        s.m_dShiftX = c.shiftX;
        s.m_dShiftY = c.shiftY;
        EXPECT_EQ(LoadQuiltForm(s).m_offset, c.offset) << c.shiftX << " " << c.shiftY;
    }
    struct EmmCase {
        double emm;
        int loaded;
    };
    // The conversion cuts toward zero, so -1.9 becomes -1 and not -2. Values beyond a 16-bit
    // integer stop at its ends, and NaN becomes 0; a plain cast of either would be undefined in
    // C++.
    const EmmCase emms[] = {{2.0, 2},
                            {1.9, 1},
                            {-1.9, -1},
                            {-2.0, -2},
                            {1e9, 32767},
                            {-1e9, -32768},
                            {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : emms) {
        s.m_dEmm = c.emm;
        EXPECT_EQ(LoadQuiltForm(s).m_emm, c.loaded) << c.emm;
    }
    s.m_bUseRandom = 1;
    s.m_nGridSize = 299;
    EXPECT_EQ(LoadQuiltForm(s).m_useRandom, 1);
    EXPECT_EQ(LoadQuiltForm(s).m_size, 299);
}

struct FailureCase {
    std::function<void(QuiltFormText&)> edit;
    int nControlId;
    FieldFailureKind kind;
    std::string message;
};

TEST_F(QuiltFormTest, EachFieldRefusesWithItsControlAndMessage) {
    using K = FieldFailureKind;
    const std::string num = "Please enter a number between ";
    const std::string in = "Please enter an integer between ";
    // Two stages can refuse a field: the parse, then the range. For size, 19 and 300 parse and
    // fail the range, while 70000 and -5 already fail as integers. For Emm, 3 fails the range, but
    // 40000, past the largest signed 16-bit value of 32767, fails as an integer.
    const FailureCase cases[] = {
        {[](auto& t) { t.alpha = "0.5"; }, kIdcAlpha, K::kRange, num + "-0.4 and 0.4."},
        {[](auto& t) { t.alpha = "x"; }, kIdcAlpha, K::kNotNumber, kMsgNotNumber},
        {[](auto& t) { t.beta = "0.3"; }, kIdcBeta, K::kRange, num + "-0.6 and 0.2."},
        {[](auto& t) { t.beta = "-0.6.1"; }, kIdcBeta, K::kNotNumber, kMsgNotNumber},
        {[](auto& t) { t.gamma = "0.1112"; }, kIdcGamma, K::kRange, num + "-5.e-002 and 0.1111."},
        {[](auto& t) { t.gamma = "-0.051"; }, kIdcGamma, K::kRange, num + "-5.e-002 and 0.1111."},
        {[](auto& t) { t.lambda = "-0.21"; }, kIdcLambda, K::kRange, num + "-0.2 and 0.2."},
        {[](auto& t) { t.lambda = ""; }, kIdcLambda, K::kNotNumber, kMsgNotNumber},
        {[](auto& t) { t.omega = "0.02"; }, kIdcOmega, K::kRange, num + "-1.e-002 and 1.e-002."},
        {[](auto& t) { t.omega = "nan"; }, kIdcOmega, K::kNotNumber, kMsgNotNumber},
        {[](auto& t) { t.size = "19"; }, kIdcSize, K::kRange, in + "20 and 299."},
        {[](auto& t) { t.size = "300"; }, kIdcSize, K::kRange, in + "20 and 299."},
        {[](auto& t) { t.size = "70000"; }, kIdcSize, K::kNotInteger, kMsgNotInteger},
        {[](auto& t) { t.size = "-5"; }, kIdcSize, K::kNotInteger, kMsgNotInteger},
        {[](auto& t) { t.emm = "3"; }, kIdcEmm, K::kRange, in + "-2 and 2."},
        {[](auto& t) { t.emm = "1.5"; }, kIdcEmm, K::kNotInteger, kMsgNotInteger},
        {[](auto& t) { t.emm = "40000"; }, kIdcEmm, K::kNotInteger, kMsgNotInteger},
    };
    for (const auto& c : cases) {
        QuiltFormText t = Shown();
        c.edit(t);
        QuiltFormValues v;
        // 42 lies far outside alpha's range and matches no text in the table, so a write to the
        // values before the refusal would show.
        v.m_alpha = 42.0;
        const auto f = ReadQuiltForm(t, v);
        ASSERT_TRUE(f.has_value()) << c.message;
        EXPECT_EQ(f->nControlId, c.nControlId) << c.message;
        EXPECT_EQ(f->kind, c.kind) << c.message;
        EXPECT_EQ(f->message, c.message);
        EXPECT_EQ(v.m_alpha, 42.0) << "a refused form leaves the values as they were";
    }
}

TEST_F(QuiltFormTest, TheFirstFailingFieldInExchangeOrderIsReported) {
    QuiltFormText t = Shown();
    t.alpha = t.beta = t.gamma = t.lambda = t.omega = t.size = t.emm = "bad";
    const QuiltFormText good = Shown();
    // Correcting the reported field each time walks the exchange order.
    const std::pair<int, std::string QuiltFormText::*> order[] = {
        {kIdcAlpha, &QuiltFormText::alpha}, {kIdcBeta, &QuiltFormText::beta},
        {kIdcGamma, &QuiltFormText::gamma}, {kIdcLambda, &QuiltFormText::lambda},
        {kIdcOmega, &QuiltFormText::omega}, {kIdcSize, &QuiltFormText::size},
        {kIdcEmm, &QuiltFormText::emm},
    };
    for (const auto& [id, field] : order) {
        QuiltFormValues v;
        const auto f = ReadQuiltForm(t, v);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->nControlId, id);
        // The repaired field now passes, so the next round must stop at the next entry of the
        // table.
        t.*field = good.*field;
    }
    QuiltFormValues v;
    EXPECT_FALSE(ReadQuiltForm(t, v).has_value());
}

TEST_F(QuiltFormTest, RefusedOkLeavesTheStateAsItWas) {
    const Observed before = Observe(s);
    QuiltFormText t = Shown();
    t.alpha = "0.1";
    t.bUseRandom = true;
    // Emm is the last field checked, so alpha and the rest have already passed when -3 is refused;
    // the unchanged state shows that nothing is applied piecemeal.
    t.emm = "-3";
    const auto f = SubmitQuiltForm(t, s);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->nControlId, kIdcEmm);
    EXPECT_EQ(Observe(s), before);
}

TEST_F(QuiltFormTest, UseRandomStillValidatesTheTypedValuesFirst) {
    const Observed before = Observe(s);
    QuiltFormText t = Shown();
    t.bUseRandom = true;
    t.gamma = "0.2";  // random values would replace it, yet it blocks OK
    const auto f = SubmitQuiltForm(t, s);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->nControlId, kIdcGamma);
    EXPECT_TRUE(f->IsRange());
    EXPECT_EQ(Observe(s), before);
}

TEST_F(QuiltFormTest, OkWithoutChangeResetsRenamesAndRoundsToFifteenDigits) {
    // More digits than the text carries: the dialog shows fifteen significant ones, so OK stores
    // 0.123456789012346 even though nothing was typed.
    s.m_dAlpha = 0.1234567890123456789;
    s.m_dOmega = -0.00123456789012345678;
    // Replays on a copy what OK will draw, in this order: two units for x and y, then one for the
    // number in the name. Swapping the draws would predict the wrong values.
    RandomSource next = s.m_random;
    const double x = static_cast<double>(next.DrawUnit());
    const double y = static_cast<double>(next.DrawUnit());
    const auto number = static_cast<std::int32_t>(999999.0 * static_cast<double>(next.DrawUnit()));

    ASSERT_FALSE(SubmitQuiltForm(Shown(), s).has_value());

    EXPECT_EQ(s.m_dAlpha, 0.123456789012346);
    EXPECT_EQ(s.m_dOmega, -0.00123456789012346);
    EXPECT_EQ(s.m_dBeta, -0.46368);
    EXPECT_EQ(s.m_dLambda, -0.15952);
    EXPECT_EQ(s.m_dEmm, 0.0);
    EXPECT_EQ(s.m_dShiftX, 0.5);
    EXPECT_EQ(s.m_dShiftY, 0.5);
    EXPECT_EQ(s.m_lIteration, 0);
    EXPECT_EQ(GetCell(s, 3, 4), 0);
    EXPECT_EQ(s.m_bImageReady, 0);
    EXPECT_EQ(s.m_dX, x);
    EXPECT_EQ(s.m_dY, y);
    EXPECT_EQ(s.m_lQuiltNumber, number);
    // Adding 1000000 and dropping the leading 1 pads the number to six digits: 42 gives 1000042,
    // then 000042, and the name Qs000042.
    EXPECT_EQ(s.m_szQuiltName, "Qs" + std::to_string(1000000 + number).substr(1));
    EXPECT_NE(s.m_lQuiltNumber, 121828);
}

TEST_F(QuiltFormTest, TypedValuesAreAppliedWithTheNewGridSize) {
    QuiltFormText t = Shown();
    // The surrounding blanks are accepted, and each number typed here sits exactly on a bound of
    // its field, so the bounds belong to the ranges.
    t.alpha = " 0.4 ";
    t.beta = "-0.6";
    t.gamma = "0.1111";
    t.lambda = "2.e-001";
    t.omega = "-1.e-002";
    t.bOffset = false;
    t.size = "20";
    t.emm = "-2";
    ASSERT_FALSE(SubmitQuiltForm(t, s).has_value());
    EXPECT_EQ(s.m_dAlpha, 0.4);
    EXPECT_EQ(s.m_dBeta, -0.6);
    EXPECT_EQ(s.m_dGamma, 0.1111);
    EXPECT_EQ(s.m_dLambda, 0.2);
    EXPECT_EQ(s.m_dOmega, -0.01);
    EXPECT_EQ(s.m_dEmm, -2.0);
    EXPECT_EQ(s.m_dShiftX, 0.0);
    EXPECT_EQ(s.m_dShiftY, 0.0);
    EXPECT_EQ(s.m_nGridSize, 20);
    EXPECT_EQ(s.m_nRunSize, 20);
    // A fifth of the cells: 20 * 20 / 5 = 80. Size 50 gives 50 * 50 / 5 = 500 in the next test.
    EXPECT_EQ(s.m_lMinHitCells, 80);
    EXPECT_EQ(s.m_bUseRandom, 0);
}

TEST_F(QuiltFormTest, UseRandomDrawsTheQuiltThenResetsAndNamesAgain) {
    // Unit draws: 1-5 parameters, 6-7 discarded, 8-9 first reset, 10 first name,
    // 11-12 the second reset, 13 the name that stays.
    RandomSource r = s.m_random;
    // One slot more than needed, so that u[k] is the k-th draw as counted above; u[0] stays unset.
    long double u[14];
    for (int k = 1; k <= 13; ++k) {
        u[k] = r.DrawUnit();
    }
    QuiltFormText t = Shown();
    t.bUseRandom = true;
    t.size = "50";
    ASSERT_FALSE(SubmitQuiltForm(t, s).has_value());
    // Repeats the product in extended precision with constants cast from double, because 0.4L is a
    // slightly different number where long double is wider, and the exact comparison could fail. A
    // draw of 0.75 gives 0.75 * 0.4 - 0.2 = 0.1.
    EXPECT_EQ(s.m_dLambda, static_cast<double>(u[1] * (long double)0.4 - (long double)0.2));
    EXPECT_EQ(s.m_dAlpha, static_cast<double>(u[2] * (long double)0.8 - (long double)0.4));
    EXPECT_EQ(s.m_dOmega, static_cast<double>(u[5] * (long double)0.02 - (long double)0.01));
    EXPECT_EQ(s.m_dX, static_cast<double>(u[11]));
    EXPECT_EQ(s.m_dY, static_cast<double>(u[12]));
    EXPECT_EQ(s.m_lQuiltNumber, static_cast<std::int32_t>(999999.0 * static_cast<double>(u[13])));
    EXPECT_EQ(s.m_bUseRandom, 1);
    EXPECT_EQ(s.m_nRunSize, 50);
    EXPECT_EQ(s.m_lMinHitCells, 500);
    EXPECT_EQ(s.m_bImageReady, 0);
}

TEST_F(QuiltFormTest, ClearedUseRandomClearsTheFlagAndDrawsNoQuilt) {
    for (const std::int16_t flag : {0, 1}) {
        s.m_bUseRandom = flag;
        QuiltFormText t = Shown();
        t.bUseRandom = false;
        t.beta = "0.1";
        ASSERT_FALSE(SubmitQuiltForm(t, s).has_value());
        EXPECT_EQ(s.m_bUseRandom, 0);
        EXPECT_EQ(s.m_dBeta, 0.1);
        EXPECT_FALSE(FormatQuiltForm(LoadQuiltForm(s)).bUseRandom);
    }
}

TEST(QuiltFormRoundTrip, RandomQuiltsPassTheirChecksAfterTheirText) {
    crt::srand(1);
    for (const double seed : {0.0, 1.0, 4711.0, 123456.0}) {
        QuiltState s(seed);
        for (int k = 0; k < 1500; ++k) {
            RandomNewQuilt(s);
            QuiltFormValues v;
            const auto f = ReadQuiltForm(FormatQuiltForm(LoadQuiltForm(s)), v);
            ASSERT_FALSE(f.has_value()) << f->message;
            // Text keeps fifteen significant digits. Alpha stays within 0.4 in size, so rounding
            // moves it by at most 5e-16, which the tolerance of 1e-15 covers.
            EXPECT_NEAR(v.m_alpha, s.m_dAlpha, 1e-15);
            EXPECT_EQ(v.m_emm, s.m_dEmm);
        }
    }
}

TEST(QuiltFormRoundTrip, TheExtremeRandomValuesPassTheirChecks) {
    // RandomNewQuilt's values for unit draws of 0 and 1, formed as it forms them.
    const auto spread = [](long double u, double scale, double offset) {
        return static_cast<double>(u * static_cast<long double>(scale) -
                                   static_cast<long double>(offset));
    };
    for (const long double u : {0.0L, 1.0L}) {
        QuiltFormValues v;
        v.m_lambda = spread(u, 0.4, 0.2);
        v.m_alpha = spread(u, 0.8, 0.4);
        // For u = 1, 0.8 - 0.6 in binary comes out near 0.20000000000000007, a little above the
        // bound of 0.2. The fifteen digits of the text bring it back to 0.2, so the check passes
        // only after the trip through text.
        v.m_beta = spread(u, 0.8, 0.6);
        v.m_gamma = spread(u, 0.161, 0.05);
        v.m_omega = spread(u, 0.02, 0.01);
        v.m_size = 100;
        v.m_emm = u == 0.0L ? -2 : 2;
        QuiltFormValues back;
        const auto f = ReadQuiltForm(FormatQuiltForm(v), back);
        EXPECT_FALSE(f.has_value()) << (f ? f->message : "");
    }
}

}  // namespace
}  // namespace mosaikon

namespace mosaikon {
namespace {

// Set Quilt's values and the quilt they make are one pair: every value the dialog can hold
// comes back, and a quilt only Emm's truncation and the offset's flag can change.
TEST(QuiltFormQuilt, ValuesAndTheirQuiltMapBothWays) {
    QuiltFormValues v;
    v.m_alpha = -0.4;
    v.m_beta = 0.2;
    v.m_gamma = 0.1111;
    v.m_lambda = -0.0;
    // Needs seventeen digits to write; it must come back exactly, because this mapping passes
    // doubles along without going through text.
    v.m_omega = 0.0099999999999999985;
    v.m_size = 299;
    for (const int offset : {0, 1}) {
        for (std::int16_t emm = kEmmMin; emm <= kEmmMax; ++emm) {
            v.m_offset = offset;
            v.m_emm = emm;
            const Quilt q = QuiltOfForm(v);
            EXPECT_EQ(q.emm, emm);
            EXPECT_EQ(q.shift, offset == 1 ? kQuiltOffset : 0.0);
            const QuiltFormValues back = FormOfQuilt(q, v.m_size);
            EXPECT_TRUE(std::signbit(back.m_lambda));
            EXPECT_EQ(back.m_alpha, v.m_alpha);
            EXPECT_EQ(back.m_omega, v.m_omega);
            EXPECT_EQ(back.m_offset, offset);
            EXPECT_EQ(back.m_emm, emm);
            EXPECT_EQ(back.m_size, 299);
            EXPECT_EQ(back.m_useRandom, 0);
        }
    }
    const struct {
        double emm;
        std::int16_t shown;
    } emms[] = {{2.9, 2}, {-2.9, -2}, {1e9, 32767}, {-1e9, -32768}, {std::nan(""), 0}};
    for (const auto& e : emms) {
        EXPECT_EQ(FormOfQuilt(Quilt{0, 0, 0, 0, 0, e.emm, 0.25}).m_emm, e.shown) << e.emm;
    }
    // A shift of 0.25 counts as set although the dialog itself gives kQuiltOffset, so turning such
    // a quilt into a form and back changes its shift.
    EXPECT_EQ(FormOfQuilt(Quilt{0, 0, 0, 0, 0, 0, 0.25}).m_offset, 1);
    EXPECT_EQ(FormOfQuilt(Quilt{0, 0, 0, 0, 0, 0, -0.0}).m_offset, 0);
}

// The table of the reals' bounds is the one OK checks, and names each member as the quilt does.
TEST(QuiltRealBounds, AreTheBoundsOkChecksUnderTheQuiltsNames) {
    const QuiltFormValues middle = FormOfQuilt(Quilt{0, 0, -0.2, 0, 0, 1, 0}, 100);
    // The starting values must pass as a whole, or a refusal below could not be put down to the
    // one field moved to its edge.
    ASSERT_TRUE(QuiltValuesAccepted(middle));
    for (const QuiltRealBounds& b : kQuiltRealBounds) {
        const auto named = std::find_if(std::begin(kQuiltMembers), std::end(kQuiltMembers),
                                        [&](const QuiltMember& m) { return m.field == b.field; });
        ASSERT_NE(named, std::end(kQuiltMembers));
        EXPECT_STREQ(named->name, b.name);
        for (const double edge : {b.low, b.high}) {
            Quilt q = QuiltOfForm(middle);
            q.*b.field = edge;
            EXPECT_TRUE(QuiltValuesAccepted(FormOfQuilt(q, 100))) << b.name << ' ' << edge;
            // One representable step outward: down from the low bound, up from the high one. For a
            // high bound of 0.4 the next double is about 0.40000000000000008, and even that is
            // refused, so the check has no tolerance.
            q.*b.field = std::nextafter(edge, edge == b.low ? -1.0 : 1.0);
            EXPECT_FALSE(QuiltValuesAccepted(FormOfQuilt(q, 100))) << b.name << ' ' << edge;
        }
    }
}

}  // namespace
}  // namespace mosaikon
