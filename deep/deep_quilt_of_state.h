// A deep picture's quilt taken from the program's state, and put back into one.
#pragma once

#include "records/deep_job.h"

namespace mosaikon {

struct QuiltState;

DeepQuilt DeepQuiltOf(const QuiltState& s);
// The other way: the state's map becomes the quilt's, the shift on both coordinates. Nothing
// else of the state changes; a run of it wants ResetRun after.
void ApplyDeepQuilt(QuiltState& s, const DeepQuilt& q);

}  // namespace mosaikon
