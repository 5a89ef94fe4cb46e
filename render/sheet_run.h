// mosaikon-render --sheet: grows an Explore sheet and writes its contact sheet and index.
#pragma once

#include "render/render_options.h"
#include "render/render_run.h"

namespace mosaikon {

// The sheet of --seed (the clock's seed without it) on --threads, then the picture of -o and
// the index of --sheet-index. The exit status as RunRender's.
int RunSheetRender(const RenderOptions& options, RenderStreams streams);

}  // namespace mosaikon
