// The deep renderer's run of mosaikon-render (--deep): grow or merge the counts, write the files.
#pragma once

#include "render/render_run.h"

namespace mosaikon {

// The quilt comes as for a run (options, --seed, --session); the counts from growing its
// trajectories or from --merge; then --info, --counts and the PNG pictures. Returns the exit
// status: 0, 1 (a file), 2 (a bad value) or kExitInterrupted (SIGINT or SIGTERM, with
// InstallInterruptHandlers: no file is left half written).
int RunDeepRender(const RenderOptions& options, RenderStreams streams);

// The tone's ramp and background from --colours and --background into `tone` (whose tone and
// gamma are set): a colour map file is read now. Returns 0, or the exit status of a file that
// cannot be read (1) or holds no colours (2), its message gone to `err`.
int ReadDeepToneColours(const RenderOptions& o, ToneSettings& tone, std::ostream& err);

}  // namespace mosaikon
