// Save Colour Loop: the program's picture as a colour loop, without a window.
#pragma once

#include <optional>
#include <string>

#include "engine/quilt_state.h"
#include "io/gif_loop_writer.h"

namespace mosaikon {

// The program saves one frame per palette step: the loop is as smooth as cycling on screen.
inline constexpr int kProgramLoopFrames = kMaxLoopFrames;

// Told when there is no picture to turn yet (nothing was composed since start-up).
inline constexpr const char* kNoPictureForLoop =
    "There is no picture yet. Choose Rebuild and View Quilt, then save its colour loop.";

// The stored picture as the view shows it, top row first, in its colours before any turn (the
// display palette's, or the block's own table while there is none). Nothing when the block holds
// no picture. The rows are read from `s` while the picture is used.
std::optional<IndexedPicture> StoredLoopPicture(const QuiltState& s);

// The outcome of a save: written, no picture to save, or the file's failure.
struct ColourLoopOutcome {
    bool noPicture = false;
    IoStatus io;
    bool ok() const { return !noPicture && io.ok(); }
};

// Writes the stored picture's loop of kProgramLoopFrames frames to `path` (replaced only when
// complete). The state is not changed: the palette table, the display palette and the picture
// stay as they were.
ColourLoopOutcome SaveColourLoop(const QuiltState& s, const std::string& path);

}  // namespace mosaikon
