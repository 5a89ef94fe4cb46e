// The palette commands: Select Palette Colors, Black to Choice and Dual Choice, asking
// their questions through a port that the program answers with its dialogs.
#pragma once

#include <cstdint>
#include <optional>

#include "display/rgb.h"
#include "records/palette_table.h"

namespace mosaikon {

struct QuiltState;

// The two dialogs the palette commands need. The program answers with the colour dialog and
// the "Select Color To Set" dialog; tests answer with scripts.
class PaletteCommandPort {
  public:
    virtual ~PaletteCommandPort() = default;

    // Opens the colour dialog. `initial` is the colour it starts from, or nothing when it
    // should start from its own default. The chosen colour on OK, nothing on Cancel.
    virtual std::optional<Rgb> ChooseColor(std::optional<Rgb> initial) = 0;

    // Opens "Select Color To Set" showing `shown` (0 the first time, afterwards the number
    // last entered). The number entered when the user leaves with "Change Color"; nothing
    // for "Done With Colors" or closing the dialog. The core ignores numbers outside 1..256.
    virtual std::optional<std::uint16_t> AskColorNumber(std::uint16_t shown) = 0;
};

// Asks for a new colour of entry `index` (0..255), starting from (index, 0, 0), or from the
// dialog's default for entry 0. Only a confirmed colour changes the entry, flags never.
void ChooseEntryColor(PaletteTable& table, int index, PaletteCommandPort& port);

// Asks for colour numbers (1..256 for entries 0..255) until "Done With Colors".
void SelectPaletteColors(PaletteTable& table, PaletteCommandPort& port);
// Entry 0's colour, asked first, cycled with black over ten random anchors.
void BlackToChoice(PaletteTable& table, PaletteCommandPort& port);
// Entries 0 and 1's colours, asked first, cycled with each other over ten random anchors.
void DualChoice(PaletteTable& table, PaletteCommandPort& port);

// The commands as the program runs them: the change to s.m_palette, then the display
// palette brought up to date, so all colours chosen appear together at the end.
void RunSelectPaletteColors(QuiltState& s, PaletteCommandPort& port);
void RunBlackToChoice(QuiltState& s, PaletteCommandPort& port);
void RunDualChoice(QuiltState& s, PaletteCommandPort& port);

}  // namespace mosaikon
