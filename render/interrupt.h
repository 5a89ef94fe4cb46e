// SIGINT and SIGTERM as a request to stop: a flag that the renderer's loops and writes look at.
#pragma once

#include <atomic>

namespace mosaikon {

// SIGINT and SIGTERM set the flag (sigaction, async-signal-safe) instead of ending the process
// at once, so a save in progress can remove its temporary file. A signal that was ignored
// when the program started (a background job's SIGINT) stays ignored.
void InstallInterruptHandlers();

// Has SIGINT or SIGTERM arrived.
bool InterruptRequested();

// For loops and worker threads that poll it.
const std::atomic<bool>& InterruptFlag();

}  // namespace mosaikon
