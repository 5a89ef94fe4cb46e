// A journey's run of mosaikon-render (--deep with --animate, --keyframes or --orbit): every
// frame a deep picture of the journey's quilt, written as numbered PNG frames.
#pragma once

#include "render/render_run.h"

namespace mosaikon {

// The quilts come from the journey file, the keyframe files or the orbit about the quilt the
// options set; the trajectories' starts from --seed (or the clock), the same for every frame.
// The exposure frames are grown first, then each frame of --frame-range (all without it) is
// grown and written. Returns the exit status: 0, 1 (a file), 2 (a bad value) or
// kExitInterrupted (the frames written so far stay; no frame is left half written).
int RunJourneyRender(const RenderOptions& options, RenderStreams streams);

}  // namespace mosaikon
