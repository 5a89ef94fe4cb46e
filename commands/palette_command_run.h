// The palette commands as the program runs them: the questions, the palette changed, the
// screen recoloured.
#pragma once

#include "display/palette_commands.h"

namespace mosaikon {

class NoticePort;
struct QuiltState;

enum class PaletteCommand { SelectColors, BlackToChoice, DualChoice };

// Asks through `port`, changes s.m_palette and the display palette, then repaints the view:
// a palette change needs no rebuild, the stored picture is shown through the new colours.
void RunPaletteCommand(PaletteCommand command, QuiltState& s, PaletteCommandPort& port,
                       NoticePort& notices);

}  // namespace mosaikon
