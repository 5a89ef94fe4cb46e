/*
 * Passes the state and the port to the function that carries out the chosen palette command, then
 * repaints the view once, whichever command it was.
 */
#include "commands/palette_command_run.h"

#include "commands/notice_port.h"

namespace mosaikon {

void RunPaletteCommand(PaletteCommand command, QuiltState& s, PaletteCommandPort& port,
                       NoticePort& notices) {
    switch (command) {
        case PaletteCommand::SelectColors:
            RunSelectPaletteColors(s, port);
            break;
        case PaletteCommand::BlackToChoice:
            RunBlackToChoice(s, port);
            break;
        case PaletteCommand::DualChoice:
            RunDualChoice(s, port);
            break;
    }
    notices.RepaintView();
}

}  // namespace mosaikon
