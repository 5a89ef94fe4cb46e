/*
 * Exercises the builders that fill a 256-entry colour table, both those that work by arithmetic
 * alone and those driven by the C runtime's rand. The rand-driven tests put the stream at a known
 * position, run a builder, then take one more value and compare it with DrawAfter, so a builder
 * that makes one draw too many or too few fails even if its colours are right. That extra value
 * has to be read straight after the builder, before other code touches the shared stream. Expected
 * colours are worked out here from the same draws, peeked in advance.
 */
#include "display/palette_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/quilt_state.h"
#include "support/palette_fixture.h"
#include "support/rand_fixture.h"

namespace mosaikon {
namespace {

using testing_support::ColourOf;
using testing_support::DrawAfter;
using testing_support::FindRandPosition;
using testing_support::MoveRandTo;
using testing_support::PeekDraws;
using testing_support::RandPosition;
using testing_support::SameTable;
using testing_support::UniformTable;

// A table whose entries all differ, so that any stray write shows.
PaletteTable DistinctTable() {
    PaletteTable t;
    for (int k = 0; k < 256; ++k) {
        // The narrowing casts wrap blue modulo 256 and flags cycle through 0, 1, 2. Entry 200
        // becomes red 200, green 55, blue 120 (1400 - 1280), flags 2.
        t.entries[k] =
            PaletteEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                         static_cast<std::uint8_t>(k * 7), static_cast<std::uint8_t>(k % 3)};
    }
    // A recognisable non-zero word, which a copy must carry over and an oversized ramp must leave
    // alone.
    t.reserved = 0xBEEF;
    return t;
}

// Returns int rather than a byte, so callers can subtract two channels and get a negative
// difference without a wrap. Index 0 is red, 1 is green and other values give blue.
int Channel(const PaletteTable& t, int k, int c) {
    const PaletteEntry& e = t.entries[k];
    return c == 0 ? e.red : c == 1 ? e.green : e.blue;
}

TEST(CopyPaletteTableTest, CopiesColoursAndReservedWordAndFlagsEveryEntry) {
    PaletteTable source = DistinctTable();
    source.entries[0].flags = 0;
    PaletteTable destination = UniformTable(Rgb{1, 2, 3});
    PaletteTable& result = CopyPaletteTable(destination, source);
    EXPECT_EQ(&result, &destination);
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(ColourOf(destination, k), ColourOf(source, k)) << k;
        // The source flags run 0, 1, 2, so a copy that carried them over would fail here; the
        // destination must hold PC_RESERVED whatever the source had.
        ASSERT_EQ(destination.entries[k].flags, PC_RESERVED) << k;
    }
    EXPECT_EQ(destination.reserved, 0xBEEF);
}

// The two colours are written into entries from and to before the call, so both indices are
// inclusive anchors and the builder reads its end colours from the table itself.
struct SegmentCase {
    Rgb first;
    Rgb last;
    int from;
    int to;
};

class FillSegmentTest : public ::testing::TestWithParam<SegmentCase> {};

// Entries between the anchors follow the straight line from one anchor to the other to
// within one step, move monotonically, and nothing else changes or draws.
TEST_P(FillSegmentTest, LeadsFromTheFirstAnchorToTheLastAndTouchesNothingElse) {
    const SegmentCase c = GetParam();
    PaletteTable t = DistinctTable();
    SetEntryColour(t.entries[c.from], c.first);
    SetEntryColour(t.entries[c.to], c.last);
    const PaletteTable before = t;
    const RandPosition at{99, 0};
    MoveRandTo(at);
    FillSegment(t, c.from, c.to);
    const int next = crt::rand();
    EXPECT_EQ(next, DrawAfter(at, 0)) << "FillSegment drew from rand";
    const int n = c.to - c.from;
    for (int k = 0; k < 256; ++k) {
        // Strictly inner entries may change colour but not flags. The anchors fall through to the
        // checks below, so they must keep their colour too.
        if (k > c.from && k < c.to) {
            ASSERT_EQ(t.entries[k].flags, before.entries[k].flags) << k;
            continue;
        }
        ASSERT_EQ(ColourOf(t, k), ColourOf(before, k)) << k;
        ASSERT_EQ(t.entries[k].flags, before.entries[k].flags) << k;
    }
    for (int ch = 0; ch < 3; ++ch) {
        const int a = Channel(t, c.from, ch);
        const int z = Channel(t, c.to, ch);
        // With n of 1 or 0 this loop has no turns, so the adjacent and single-entry cases never
        // reach the division by n.
        for (int k = 1; k < n; ++k) {
            const int v = Channel(t, c.from + k, ch);
            // For red going 1 to 4 over entries 50 to 52, the middle is 1 + 3 * 1 / 2 = 2.5, so 2
            // and 3 both pass and the check does not depend on how the builder rounds.
            const double line = a + (z - a) * static_cast<double>(k) / n;
            ASSERT_LE(std::abs(v - line), 1.0) << "channel " << ch << " entry " << c.from + k;
            const int previous = Channel(t, c.from + k - 1, ch);
            // The product is negative just when a step runs against the overall direction. A
            // repeated value gives 0 and passes, as does a channel whose anchors are equal, which
            // the line check above still holds near its constant.
            ASSERT_GE((v - previous) * (z - a), 0) << "not monotonic at " << c.from + k;
        }
    }
}

// The spans cover the whole table, a distance of 7 with an unchanging green channel, one inner
// entry (50 to 52), none (40 to 41) and a segment of a single entry (60 to 60).
INSTANTIATE_TEST_SUITE_P(Segments, FillSegmentTest,
                         ::testing::Values(SegmentCase{{10, 200, 0}, {250, 0, 255}, 0, 32},
                                           SegmentCase{{255, 255, 255}, {0, 0, 0}, 224, 255},
                                           SegmentCase{{17, 99, 3}, {40, 99, 200}, 100, 107},
                                           SegmentCase{{5, 6, 7}, {200, 100, 50}, 0, 255},
                                           SegmentCase{{1, 2, 3}, {4, 5, 6}, 50, 52},
                                           SegmentCase{{9, 9, 9}, {1, 1, 1}, 40, 41},
                                           SegmentCase{{9, 9, 9}, {9, 9, 9}, 60, 60}));

TEST(FillSegmentTest, IndicesOutsideTheTableOrReversedChangeNothing) {
    PaletteTable t = DistinctTable();
    const PaletteTable before = t;
    // A segment that is partly inside is refused whole, not clipped: entries 250 to 255 must stay
    // as they were.
    FillSegment(t, 250, 300);
    FillSegment(t, -5, 10);
    FillSegment(t, 20, 10);
    EXPECT_TRUE(SameTable(t, before));
}

// Together with the next test this fixes the threshold between 15 and 16. A refused pass must also
// leave the stream where it was, or whatever is built next from the same seed would change.
TEST(RampPassTest, CountsBelow16ChangeNothingAndDrawNothing) {
    for (int count : {-8, 0, 1, 8, 15}) {
        PaletteTable t = DistinctTable();
        const RandPosition at{5, 0};
        MoveRandTo(at);
        RampPass(t, count);
        const int next = crt::rand();
        EXPECT_EQ(next, DrawAfter(at, 0)) << count;
        EXPECT_TRUE(SameTable(t, DistinctTable())) << count;
    }
}

TEST(RampPassTest, Count16AlreadyRamps) {
    PaletteTable t = DistinctTable();
    const RandPosition at{5, 0};
    MoveRandTo(at);
    RampPass(t, 16);
    const int next = crt::rand();
    // Eight anchors take three draws each, the same 24 as with a count of 256.
    EXPECT_EQ(next, DrawAfter(at, 8 * 3));
    EXPECT_FALSE(SameTable(t, DistinctTable()));
}

// Each anchor steps from the one before: one wide channel by 30..79, the others by 0..29,
// all modulo 256; entry 0 keeps its colour and the pass makes 8 x 3 draws.
TEST(RampPassTest, Count256StepsEachAnchorFromThePrevious) {
    for (std::uint16_t seed : {1, 2, 1234, 65535}) {
        PaletteTable t = DistinctTable();
        const RandPosition at{seed, 0};
        MoveRandTo(at);
        RampPass(t, 256);
        const int next = crt::rand();
        EXPECT_EQ(next, DrawAfter(at, 24));
        EXPECT_EQ(ColourOf(t, 0), ColourOf(DistinctTable(), 0));
        for (int i = 0; i < 256; i += 32) {
            // The anchors are 32, 64 and so on to 224, then 255: the last one would be 256, so it
            // is capped to the final entry.
            const int j = std::min(i + 32, 255);
            int wide = 0;
            for (int ch = 0; ch < 3; ++ch) {
                // Adding 256 before the remainder undoes a wrap: from 250 to 34 gives 34 - 250 +
                // 256 = 40, the step that was added.
                const int step = (Channel(t, j, ch) - Channel(t, i, ch) + 256) % 256;
                ASSERT_LE(step, 79);
                // The two step ranges do not overlap, so 30 separates them and the sum counts the
                // wide channels.
                wide += step >= 30;
            }
            EXPECT_EQ(wide, 1) << "seed " << seed << " anchor " << j;
        }
    }
}

TEST(RampPassTest, AnchorOffsetsWrapPast255) {
    // a = r(50) + 30 = 40 on red (r(3) = 0), drawn in the order a, b, channel.
    const auto at = FindRandPosition(
        3, [](const std::vector<int>& d) { return d[0] % 50 == 10 && d[2] % 3 == 0; });
    ASSERT_TRUE(at.has_value());
    // Both narrow channels share this one offset of 0 to 29. Blue, at 10 + b, stays below 40,
    // while green at 250 + b wraps to 0 once b reaches 6; red becomes 250 + 40 - 256 = 34.
    const int b = PeekDraws(*at, 2)[1] % 30;
    PaletteTable t = UniformTable(Rgb{250, 250, 10});
    MoveRandTo(*at);
    RampPass(t, 256);
    EXPECT_EQ(ColourOf(t, 32), (Rgb{34, static_cast<std::uint8_t>((250 + b) % 256),
                                    static_cast<std::uint8_t>(10 + b)}));
}

TEST(RampPassTest, CountsAboveTheTableStayInsideIt) {
    for (int count : {300, 2048, 100000}) {
        PaletteTable t = DistinctTable();
        crt::srand(3);
        RampPass(t, count);
        EXPECT_EQ(t.reserved, 0xBEEF);
    }
}

std::vector<int> SortedAnchors(std::vector<int> positions) {
    std::sort(positions.begin(), positions.end());
    return positions;
}

// Nine draws give ten positions, because position 0 is fixed and uses no draw. Draw d[0] therefore
// lands in p[1], one place further on.
std::vector<int> DrawnPositions(const std::vector<int>& d) {
    std::vector<int> p{0};
    for (int v : d) {
        p.push_back(v % 256);
    }
    return p;
}

// Whether the drawn positions have equal neighbours at exactly the pair (k, k + 1), or at
// none when k is -1.
bool EqualNeighboursOnlyAt(const std::vector<int>& p, int k) {
    // Each pair's equality must match whether it is the wanted pair. For 0, 5, 5, 9 a k of 1
    // passes and any other k fails; since i is never -1, that value demands no equal pair at all.
    for (int i = 0; i + 1 < static_cast<int>(p.size()); ++i) {
        if ((p[i] == p[i + 1]) != (i == k)) {
            return false;
        }
    }
    return true;
}

struct AnchorCase {
    std::string name;
    // What the positions as drawn, p[0] = 0 and p[1..9] = rand % 256, must show.
    std::function<bool(const std::vector<int>&)> wanted;
    // The positions after the neighbour rule, before sorting.
    std::function<std::vector<int>(std::vector<int>)> expected;
};

std::vector<AnchorCase> AnchorCases() {
    return {
        {"EqualNeighboursMoveUpByOne",
         [](const std::vector<int>& p) {
             // The last two conditions keep the case to a single adjustment: p[2] + 1 must not
             // wrap, and it must not equal p[3], which would create a new equal pair.
             return EqualNeighboursOnlyAt(p, 1) && p[2] < 255 && p[3] != p[2] + 1;
         },
         [](std::vector<int> p) {
             p[2] += 1;
             return p;
         }},
        {"ZeroDrawnFirstBecomesOne",
         [](const std::vector<int>& p) { return EqualNeighboursOnlyAt(p, 0) && p[2] != 1; },
         [](std::vector<int> p) {
             p[1] = 1;
             return p;
         }},
        {"EqualNeighboursAt255WrapToZero",
         [](const std::vector<int>& p) {
             // Here p[5] goes from 255 to 256 and wraps to 0. A p[6] of 0 is ruled out because it
             // would then equal its new neighbour. After sorting, the wrapped 0 sits beside the
             // fixed one.
             return EqualNeighboursOnlyAt(p, 4) && p[4] == 255 && p[6] != 0;
         },
         [](std::vector<int> p) {
             p[5] = 0;
             return p;
         }},
        {"EqualPositionsApartInDrawOrderSurvive",
         [](const std::vector<int>& p) { return EqualNeighboursOnlyAt(p, -1) && p[1] == p[3]; },
         [](std::vector<int> p) { return p; }},
    };
}

TEST(PlaceAnchorsTest, NeighbourRuleThenSortAsDrawn) {
    for (const AnchorCase& c : AnchorCases()) {
        SCOPED_TRACE(c.name);
        const auto at = FindRandPosition(
            9, [&](const std::vector<int>& d) { return c.wanted(DrawnPositions(d)); }, 24);
        ASSERT_TRUE(at.has_value());
        const std::vector<int> drawn = DrawnPositions(PeekDraws(*at, 9));
        MoveRandTo(*at);
        const std::array<std::int16_t, 10> p = PlaceAnchors();
        const int next = crt::rand();
        EXPECT_EQ(next, DrawAfter(*at, 9));
        const std::vector<int> got(p.begin(), p.end());
        // The expected list is adjusted in draw order and sorted last, the order PlaceAnchors has
        // to follow.
        EXPECT_EQ(got, SortedAnchors(c.expected(drawn)));
    }
}

struct CycleCase {
    std::string name;
    std::function<void(PaletteTable&)> build;
    // Colour at anchor position k, from the three colour draws u1, u2, u3.
    std::function<Rgb(int u1, int u2, int u3, int k)> colourAt;
};

// The sum is made in int and then reduced, so 200 + 128 = 328 becomes 72.
Rgb Plus(Rgb c, int offset) {
    return Rgb{static_cast<std::uint8_t>((c.red + offset) % 256),
               static_cast<std::uint8_t>((c.green + offset) % 256),
               static_cast<std::uint8_t>((c.blue + offset) % 256)};
}

// The second draw is blue and the third is green: draws of 10, 20, 30 give red 10, green 30, blue
// 20.
Rgb Drawn(int u1, int u2, int u3) {
    return Rgb{static_cast<std::uint8_t>(u1), static_cast<std::uint8_t>(u3),
               static_cast<std::uint8_t>(u2)};
}

std::vector<CycleCase> CycleCases() {
    return {
        {"ComplementCycle", ComplementCycle,
         [](int u1, int u2, int u3, int k) {
             return k % 2 == 0 ? Drawn(u1, u2, u3) : Plus(Drawn(u1, u2, u3), 128);
         }},
        {"BlackCycle", BlackCycle,
         [](int u1, int u2, int u3, int k) {
             return k % 2 == 0 ? Drawn(u1, u2, u3) : Rgb{0, 0, 0};
         }},
        {"ShiftCycle", ShiftCycle,
         [](int u1, int u2, int u3, int k) {
             // The pattern repeats every three anchors, so 0, 3, 6 and 9 have the drawn colour and
             // the two after each multiple of three have the shifted one.
             return k % 3 == 0 ? Drawn(u1, u2, u3) : Plus(Drawn(u1, u2, u3), 82);
         }},
    };
}

// Seeds whose anchors stop well below 255, once with all anchors distinct and once with
// two equal ones, so the later anchor's colour is the one that stays.
std::vector<RandPosition> CyclePositions() {
    // Draws 0 to 2 are the colour, so the nine anchor positions are draws 3 to 11.
    auto highest = [](const std::vector<int>& d) {
        int top = 0;
        for (int k = 3; k < 12; ++k) {
            top = std::max(top, d[k] % 256);
        }
        return top;
    };
    auto distinct = [](const std::vector<int>& d) {
        // The set starts with the fixed position 0, so a size of 10 means that no drawn position
        // repeats another or is 0.
        std::set<int> s{0};
        for (int k = 3; k < 12; ++k) {
            s.insert(d[k] % 256);
        }
        return s.size() == 10;
    };
    std::vector<RandPosition> positions;
    for (bool wantDistinct : {true, false}) {
        const auto at = FindRandPosition(12, [&](const std::vector<int>& d) {
            return highest(d) < 240 && distinct(d) == wantDistinct && d[3] % 256 != 0;
        });
        // A failed search just shortens the list; the test that uses it notices by requiring two
        // positions.
        if (at) {
            positions.push_back(*at);
        }
    }
    return positions;
}

TEST(AnchorCycleTest, ColoursTheAnchorsByPositionAndLeavesEntriesAboveTheHighest) {
    const std::vector<RandPosition> positions = CyclePositions();
    ASSERT_EQ(positions.size(), 2u);
    for (const CycleCase& c : CycleCases()) {
        for (const RandPosition& at : positions) {
            SCOPED_TRACE(c.name + " seed " + std::to_string(at.seed));
            // The three colour draws, then the anchors from the nine draws after them.
            const std::vector<int> u = PeekDraws(at, 3);
            // There is no MoveRandTo here: this call depends on the peek leaving the stream just
            // after the third draw, so nothing may draw between the two lines.
            const std::array<std::int16_t, 10> p = PlaceAnchors();
            PaletteTable t = DistinctTable();
            MoveRandTo(at);
            c.build(t);
            const int next = crt::rand();
            EXPECT_EQ(next, DrawAfter(at, 12));
            std::vector<Rgb> expected(256);
            for (int k = 0; k < 10; ++k) {
                // Indexing by entry makes a later anchor on the same entry overwrite the earlier
                // one, so the expectation follows sorted anchor order.
                expected[p[k]] = c.colourAt(u[0] % 256, u[1] % 256, u[2] % 256, k);
            }
            for (int k = 0; k < 10; ++k) {
                EXPECT_EQ(ColourOf(t, p[k]), expected[p[k]]) << "anchor " << k;
            }
            const PaletteTable before = DistinctTable();
            for (int k = 0; k < 256; ++k) {
                ASSERT_EQ(t.entries[k].flags, before.entries[k].flags) << k;
                // The highest anchor is p[9] because the positions are sorted. Colours between
                // anchors are not compared here, though flags are compared throughout.
                if (k > p[9]) {
                    ASSERT_EQ(ColourOf(t, k), ColourOf(before, k)) << k;
                }
            }
        }
    }
}

TEST(RandomPaletteTest, TheFirstDrawPicksTheKind) {
    // Indexed by the first draw modulo 6, so a draw of 13 selects kind 1. Kinds 1 and 2 are the
    // same builder. In kind 0 the ramp pass uses 24 draws first, which shifts the ones
    // RandomRampPalette receives.
    const std::vector<std::function<void(PaletteTable&)>> kinds = {[](PaletteTable& t) {
                                                                       RampPass(t, 256);
                                                                       RandomRampPalette(t);
                                                                   },
                                                                   RandomRampPalette,
                                                                   RandomRampPalette,
                                                                   ComplementCycle,
                                                                   BlackCycle,
                                                                   ShiftCycle};
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        const auto at =
            FindRandPosition(1, [&](const std::vector<int>& d) { return d[0] % 6 == kind; });
        ASSERT_TRUE(at.has_value());
        PaletteTable got = DistinctTable();
        MoveRandTo(*at);
        RandomPalette(got, 256);
        const int nextGot = crt::rand();
        PaletteTable want = DistinctTable();
        MoveRandTo(*at);
        // Uses up the draw that RandomPalette spends on choosing the kind; without it the
        // reference build would run one draw behind.
        crt::rand();
        kinds[kind](want);
        const int nextWant = crt::rand();
        EXPECT_TRUE(SameTable(got, want));
        EXPECT_EQ(nextGot, nextWant);
    }
}

TEST(RandomRampPaletteTest, OnlyEntryZeroKeepsItsDrawnColourAndAllDrawsAdvance) {
    const RandPosition at{4321, 0};
    const std::vector<int> d = PeekDraws(at, 3);
    PaletteTable t = DistinctTable();
    MoveRandTo(at);
    RandomRampPalette(t);
    const int next = crt::rand();
    // Three draws for each of the 256 entries make 768, and 24 more belong to a ramp pass of eight
    // anchors.
    EXPECT_EQ(next, DrawAfter(at, 768 + 24));
    // Channels lie in 55 to 254 and are drawn as red, green, blue, unlike the cycles' order. A
    // draw of 1234 gives 34 + 55 = 89.
    EXPECT_EQ(ColourOf(t, 0), (Rgb{static_cast<std::uint8_t>(d[0] % 200 + 55),
                                   static_cast<std::uint8_t>(d[1] % 200 + 55),
                                   static_cast<std::uint8_t>(d[2] % 200 + 55)}));
    const PaletteTable before = DistinctTable();
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(t.entries[k].flags, before.entries[k].flags) << k;
    }
}

// Rigs the random source so that Draw gives c + c * c: every generator steps to c.
void RigDraw(RandomSource& r, double c) {
    // A zero multiplier discards the previous state, so each step yields the increment alone,
    // provided c is below the modulus. All ten generators are set, so it does not matter which
    // ones Draw uses.
    for (int k = 0; k < 10; ++k) {
        r.m_dMultiplier[k] = 0.0;
        r.m_dIncrement[k] = c;
        r.m_dModulus[k] = 1e12;
    }
}

TEST(RandomResetPaletteTest, SeedsRandWithTheDrawModulo20000) {
    crt::srand(1);
    QuiltState a{0.0};
    QuiltState b{0.0};
    QuiltState c{0.0};
    const PaletteTable start = DistinctTable();
    a.m_palette = b.m_palette = c.m_palette = start;
    RigDraw(a.m_random, 2.0);      // Draw gives 6
    RigDraw(b.m_random, 20002.0);  // Draw gives 400100006, also 6 modulo 20000
    RigDraw(c.m_random, 3.0);      // Draw gives 12
    // The stream is deliberately left in different states before the resets of a and b. They can
    // agree only if the reset seeds rand itself.
    crt::srand(555);
    RandomResetPalette(a);
    crt::srand(777);
    crt::rand();
    RandomResetPalette(b);
    RandomResetPalette(c);
    EXPECT_TRUE(SameTable(a.m_palette, b.m_palette));
    EXPECT_FALSE(SameTable(a.m_palette, c.m_palette));
    // The reference starts from the same table, since some builders leave entries unwritten and
    // those would otherwise differ.
    PaletteTable want = start;
    crt::srand(6);
    RandomPalette(want, 256);
    EXPECT_TRUE(SameTable(a.m_palette, want));
    // The reset changes the table alone: no display palette is created and no picture is
    // allocated.
    EXPECT_EQ(a.m_pPalette, nullptr);
    EXPECT_TRUE(a.m_hImage.empty());
}

}  // namespace
}  // namespace mosaikon
