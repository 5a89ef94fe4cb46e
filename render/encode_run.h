// mosaikon-render --encode: a folder of PNG frames joined into videos.
#pragma once

#include "render/render_run.h"

namespace mosaikon {

// The folder's .png files, in the order of their names, each decoded to RGB (a palette's
// colours looked up, an alpha channel left out) and added to every video -o names, at --fps
// (24 by default). Returns 0, 1 (a file cannot be read or written, or the frames differ in
// size), 2 (a bad value) or kExitInterrupted (no video is left behind).
int RunEncodeRender(const RenderOptions& options, RenderStreams streams);

}  // namespace mosaikon
