/*
 * Carries out the palette commands on a table, putting their questions to a port. The Run
 * functions let a command change the state's palette and then call UpdateDisplayPalette, even if
 * every question was cancelled. The two cycling commands read their entries back from the table
 * after asking, so a cancelled choice falls back on the colour already there.
 */
#include "display/palette_commands.h"

#include "display/palette_builders.h"
#include "display/update_display_palette.h"
#include "engine/quilt_state.h"

namespace mosaikon {

namespace {

constexpr int kEntries = 256;

}  // namespace

void ChooseEntryColor(PaletteTable& table, int index, PaletteCommandPort& port) {
    if (index < 0 || index >= kEntries) {
        return;
    }
    // The dialog's initial value is the index itself read as a colour; 0 asks for none.
    std::optional<Rgb> initial;
    if (index != 0) {
        initial = Rgb{static_cast<std::uint8_t>(index), 0, 0};
    }
    if (const std::optional<Rgb> chosen = port.ChooseColor(initial)) {
        SetEntryColour(table.entries[index], *chosen);
    }
}

void SelectPaletteColors(PaletteTable& table, PaletteCommandPort& port) {
    std::uint16_t number = 0;
    while (const std::optional<std::uint16_t> entered = port.AskColorNumber(number)) {
        // Kept even when out of range, so the next question shows the same number again.
        number = *entered;
        if (number >= 1 && number <= kEntries) {
            ChooseEntryColor(table, number - 1, port);
        }
    }
}

void BlackToChoice(PaletteTable& table, PaletteCommandPort& port) {
    ChooseEntryColor(table, 0, port);
    const Rgb p = EntryColour(table.entries[0]);
    BuildAnchorCycle(table, AlternatingColours(p, Rgb{0, 0, 0}));
}

void DualChoice(PaletteTable& table, PaletteCommandPort& port) {
    ChooseEntryColor(table, 0, port);
    const Rgb p = EntryColour(table.entries[0]);
    ChooseEntryColor(table, 1, port);
    // Both colours are copies, so they survive the cycle below overwriting entry 1.
    const Rgb q = EntryColour(table.entries[1]);
    BuildAnchorCycle(table, AlternatingColours(p, q));
}

void RunSelectPaletteColors(QuiltState& s, PaletteCommandPort& port) {
    SelectPaletteColors(s.m_palette, port);
    UpdateDisplayPalette(s);
}

void RunBlackToChoice(QuiltState& s, PaletteCommandPort& port) {
    BlackToChoice(s.m_palette, port);
    UpdateDisplayPalette(s);
}

void RunDualChoice(QuiltState& s, PaletteCommandPort& port) {
    DualChoice(s.m_palette, port);
    UpdateDisplayPalette(s);
}

}  // namespace mosaikon
