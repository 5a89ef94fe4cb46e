/*
 * Runs the palette commands that ask the user for colours, with a scripted port standing in for
 * the dialogs. The plain functions work on a table, while the Run variants take a QuiltState and
 * also bring its display palette up to date. Tests script the answers, run a command, then compare
 * the table and what each dialog was shown. Hooks that fire while a dialog is open reveal the
 * order of asking, drawing anchors from rand and updating the display.
 */
#include "display/palette_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

#include "display/palette_builders.h"
#include "engine/quilt_state.h"
#include "support/palette_fixture.h"
#include "support/rand_fixture.h"

namespace mosaikon {
namespace {

using testing_support::ColourOf;
using testing_support::DrawAfter;
using testing_support::MoveRandTo;
using testing_support::RandPosition;
using testing_support::SameTable;
using testing_support::UniformTable;

// Answers the dialogs from scripts and records what each was shown.
class ScriptedPort : public PaletteCommandPort {
  public:
    // Records the proposal, runs the hook, then answers, so a hook sees the state as it is while
    // the dialog is open. A scripted nullopt is a cancel; an exhausted script fails the test and
    // then also answers as a cancel, so the command can still finish.
    std::optional<Rgb> ChooseColor(std::optional<Rgb> initial) override {
        initials.push_back(initial);
        if (onChooseColor) {
            onChooseColor();
        }
        EXPECT_FALSE(colours.empty()) << "an unexpected colour dialog";
        if (colours.empty()) {
            return std::nullopt;
        }
        const std::optional<Rgb> answer = colours.front();
        colours.pop_front();
        return answer;
    }

    std::optional<std::uint16_t> AskColorNumber(std::uint16_t shown) override {
        shownNumbers.push_back(shown);
        if (onAskColorNumber) {
            onAskColorNumber();
        }
        // Unlike the colour dialog, running out here is normal: the empty answer is how a script
        // closes the number dialog and ends the selection loop.
        if (numbers.empty()) {
            return std::nullopt;
        }
        const std::optional<std::uint16_t> answer = numbers.front();
        numbers.pop_front();
        return answer;
    }

    std::deque<std::optional<Rgb>> colours;
    std::deque<std::optional<std::uint16_t>> numbers;
    std::vector<std::optional<Rgb>> initials;
    std::vector<std::uint16_t> shownNumbers;
    std::function<void()> onChooseColor;
    std::function<void()> onAskColorNumber;
};

constexpr Rgb kGrey{100, 100, 100};

TEST(ChooseEntryColorTest, OkSetsTheColourCancelKeepsItFlagsNeverChange) {
    PaletteTable t = UniformTable(kGrey);
    ScriptedPort port;
    port.colours = {Rgb{1, 2, 3}, std::nullopt};
    ChooseEntryColor(t, 7, port);
    ChooseEntryColor(t, 8, port);
    EXPECT_EQ(ColourOf(t, 7), (Rgb{1, 2, 3}));
    EXPECT_EQ(ColourOf(t, 8), kGrey);
    EXPECT_EQ(t.entries[7].flags, UniformTable(kGrey).entries[7].flags);
}

TEST(ChooseEntryColorTest, StartsFromTheIndexAsRedAndFromNothingForEntryZero) {
    PaletteTable t = UniformTable(kGrey);
    ScriptedPort port;
    port.colours = {std::nullopt, std::nullopt, std::nullopt};
    ChooseEntryColor(t, 0, port);
    ChooseEntryColor(t, 4, port);
    ChooseEntryColor(t, 255, port);
    // The proposal is built from the index and not from the grey the entry holds: index 4 proposes
    // (4, 0, 0).
    const std::vector<std::optional<Rgb>> want = {std::nullopt, Rgb{4, 0, 0}, Rgb{255, 0, 0}};
    EXPECT_EQ(port.initials, want);
}

TEST(ChooseEntryColorTest, AnIndexOutsideTheTableAsksNothing) {
    PaletteTable t = UniformTable(kGrey);
    ScriptedPort port;
    for (int index : {-1, 256, 65535}) {
        ChooseEntryColor(t, index, port);
    }
    EXPECT_TRUE(port.initials.empty());
    EXPECT_TRUE(SameTable(t, UniformTable(kGrey)));
}

// Number N picks entry N - 1; numbers the table has no entry for are passed over and the
// dialog comes back showing the number last entered.
TEST(SelectPaletteColorsTest, NumbersCountFromOneAndOutOfRangeOnesAreIgnored) {
    PaletteTable t = UniformTable(kGrey);
    ScriptedPort port;
    // Numbers 1, 256 and 5 reach entries 0, 255 and 4, while 0, 257 and 65535 open no colour
    // dialog. Three colours are therefore exactly enough, and a fourth request would fail the
    // test.
    port.numbers = {1, 0, 256, 257, 65535, 5};
    port.colours = {Rgb{10, 0, 0}, Rgb{20, 0, 0}, Rgb{30, 0, 0}};
    SelectPaletteColors(t, port);
    EXPECT_EQ(ColourOf(t, 0), (Rgb{10, 0, 0}));
    EXPECT_EQ(ColourOf(t, 255), (Rgb{20, 0, 0}));
    EXPECT_EQ(ColourOf(t, 4), (Rgb{30, 0, 0}));
    PaletteTable want = UniformTable(kGrey);
    SetEntryColour(want.entries[0], Rgb{10, 0, 0});
    SetEntryColour(want.entries[255], Rgb{20, 0, 0});
    SetEntryColour(want.entries[4], Rgb{30, 0, 0});
    EXPECT_TRUE(SameTable(t, want));
    // Six answers give seven showings: it begins at 0, then repeats the previous answer, ignored
    // ones included, and the last showing is the one that gets dismissed.
    const std::vector<std::uint16_t> shown = {0, 1, 0, 256, 257, 65535, 5};
    EXPECT_EQ(port.shownNumbers, shown);
    const std::vector<std::optional<Rgb>> initials = {std::nullopt, Rgb{255, 0, 0}, Rgb{4, 0, 0}};
    EXPECT_EQ(port.initials, initials);
}

TEST(SelectPaletteColorsTest, ColoursReachTheDisplayTogetherAfterDoneWithColors) {
    QuiltState s{0.0};
    ASSERT_EQ(s.m_pPalette, nullptr);
    ScriptedPort port;
    port.numbers = {3, 4};
    port.colours = {Rgb{1, 1, 1}, Rgb{2, 2, 2}};
    int dialogsWithoutLookup = 0;
    port.onAskColorNumber = [&] { dialogsWithoutLookup += s.m_pPalette == nullptr; };
    RunSelectPaletteColors(s, port);
    // Two numbers plus the closing request make three dialogs. All must find the pointer still
    // null, so the display palette is made after the loop and not per colour.
    EXPECT_EQ(dialogsWithoutLookup, 3);
    ASSERT_NE(s.m_pPalette, nullptr);
    // Number 3 is entry 2. The top byte is 0xFF and the other three hold the colour; equal
    // channels keep the check independent of their order.
    EXPECT_EQ(s.m_pPalette->colours[2], 0xFF010101u);
    EXPECT_EQ(s.m_pPalette->colours[3], 0xFF020202u);
}

// The dialog reseeds rand, so the anchors come from that seed only if they are drawn after it.
constexpr std::uint16_t kSeedAfterDialogs = 4242;

// Reseeds the shared stream, so a test that checks the next draw must read it before calling this.
std::array<std::int16_t, 10> AnchorsAfterDialogs() {
    crt::srand(kSeedAfterDialogs);
    return PlaceAnchors();
}

// Expects a table that began as uniform kGrey, with p sorted. Where anchors share an entry the
// later one's colour counts, and entries past p[9] must still be grey.
void ExpectCycle(const PaletteTable& t, const std::array<std::int16_t, 10>& p, Rgb even, Rgb odd) {
    std::array<Rgb, 256> atAnchor{};
    for (int k = 0; k < 10; ++k) {
        atAnchor[p[k]] = k % 2 == 0 ? even : odd;
    }
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(ColourOf(t, p[k]), atAnchor[p[k]]) << "anchor " << k << " at " << p[k];
    }
    for (int k = p[9] + 1; k < 256; ++k) {
        ASSERT_EQ(ColourOf(t, k), kGrey) << k;
    }
}

TEST(BlackToChoiceTest, CyclesTheChosenColourWithBlackAfterAskingForIt) {
    PaletteTable t = UniformTable(kGrey);
    ScriptedPort port;
    port.colours = {Rgb{200, 10, 60}};
    port.onChooseColor = [] { crt::srand(kSeedAfterDialogs); };
    // A different seed beforehand makes the order visible: anchors drawn before the dialog would
    // come from seed 1 and not match.
    crt::srand(1);
    BlackToChoice(t, port);
    const int next = crt::rand();
    // Nine draws, all for anchors; the colour comes from the dialog, so the three colour draws of
    // BlackCycle are absent.
    EXPECT_EQ(next, DrawAfter(RandPosition{kSeedAfterDialogs, 0}, 9));
    const std::vector<std::optional<Rgb>> initials = {std::nullopt};
    EXPECT_EQ(port.initials, initials);
    ExpectCycle(t, AnchorsAfterDialogs(), Rgb{200, 10, 60}, Rgb{0, 0, 0});
}

TEST(BlackToChoiceTest, CancelBuildsTheCycleFromEntryZerosColour) {
    PaletteTable t = UniformTable(kGrey);
    // The chosen colour passes through entry 0, so after a cancel the cycle picks up whatever that
    // entry already held.
    SetEntryColour(t.entries[0], Rgb{9, 8, 7});
    ScriptedPort port;
    port.colours = {std::nullopt};
    crt::srand(kSeedAfterDialogs);
    BlackToChoice(t, port);
    ExpectCycle(t, AnchorsAfterDialogs(), Rgb{9, 8, 7}, Rgb{0, 0, 0});
}

TEST(DualChoiceTest, AsksBothColoursFirstThenCyclesThem) {
    PaletteTable t = UniformTable(kGrey);
    ScriptedPort port;
    port.colours = {Rgb{250, 0, 0}, Rgb{0, 0, 250}};
    port.onChooseColor = [] { crt::srand(kSeedAfterDialogs); };
    DualChoice(t, port);
    // The dialogs edit entries 0 and 1, as the proposals show. Entry 0 then colours the even
    // anchors and entry 1 the odd ones.
    const std::vector<std::optional<Rgb>> initials = {std::nullopt, Rgb{1, 0, 0}};
    EXPECT_EQ(port.initials, initials);
    ExpectCycle(t, AnchorsAfterDialogs(), Rgb{250, 0, 0}, Rgb{0, 0, 250});
}

TEST(DualChoiceTest, CancelledDialogsCycleTheEntriesExistingColours) {
    PaletteTable t = UniformTable(kGrey);
    SetEntryColour(t.entries[0], Rgb{1, 2, 3});
    SetEntryColour(t.entries[1], Rgb{4, 5, 6});
    ScriptedPort port;
    port.colours = {std::nullopt, std::nullopt};
    crt::srand(kSeedAfterDialogs);
    DualChoice(t, port);
    ExpectCycle(t, AnchorsAfterDialogs(), Rgb{1, 2, 3}, Rgb{4, 5, 6});
}

TEST(PaletteCommandTest, EachCommandUpdatesTheDisplayPaletteButNotThePicture) {
    const std::vector<std::function<void(QuiltState&, PaletteCommandPort&)>> commands = {
        RunBlackToChoice, RunDualChoice, RunSelectPaletteColors};
    for (std::size_t c = 0; c < commands.size(); ++c) {
        SCOPED_TRACE(c);
        QuiltState s{0.0};
        // Fills the picture with one byte value, so a command that repainted any of it with
        // another value would lower the count checked at the end.
        s.m_hImage.assign(kQuiltImageBytes, 0x77);
        ScriptedPort port;
        // One script serves all three commands: DualChoice takes both colours, the others take one
        // and leave the second unused. The number matters just to RunSelectPaletteColors, where 1
        // leads to entry 0.
        port.colours = {Rgb{3, 3, 3}, Rgb{3, 3, 3}};
        port.numbers = {1};
        commands[c](s, port);
        ASSERT_NE(s.m_pPalette, nullptr);
        EXPECT_EQ(s.m_pPalette->colours[0], 0xFF030303u);
        EXPECT_EQ(static_cast<std::size_t>(std::count(s.m_hImage.begin(), s.m_hImage.end(), 0x77)),
                  kQuiltImageBytes);
    }
}

}  // namespace
}  // namespace mosaikon
