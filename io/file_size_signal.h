// IgnoreFileSizeSignal: a write beyond the file-size limit fails as a write, with its message.
#pragma once

namespace mosaikon {

// Above the limit of `ulimit -f` the system would kill the process with SIGXFSZ in the middle
// of a save: no message, a temporary file or a cut picture left behind. Ignored, the write
// fails with EFBIG and the save fails as any failed write does. Programs call it first thing.
void IgnoreFileSizeSignal();

}  // namespace mosaikon
