// AbandonWritesOn: a flag that makes every file write of the process give up, for a program
// that stops when it is asked to (the renderer on SIGINT or SIGTERM).
#pragma once

#include <atomic>

namespace mosaikon {

// From now on every FileSink and every ReplaceFile of this process looks at `flag`: once it is
// set, a write fails (cause Other, error EINTR) instead of going on or waiting for a slow
// reader, and ReplaceFile removes its temporary and leaves the old file as it was. A write
// that waits for a pipe's reader wakes up at least every kAbandonCheckMs to look. nullptr
// lets writes run to their end again.
void AbandonWritesOn(const std::atomic<bool>* flag);

// A flag was given and is set.
bool WritesAbandoned();

// A flag was given: a write that waits must not wait without end.
bool WritesMayBeAbandoned();

inline constexpr int kAbandonCheckMs = 100;

}  // namespace mosaikon
