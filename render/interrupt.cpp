#include "render/interrupt.h"

#include <signal.h>

namespace mosaikon {

namespace {

std::atomic<bool> g_interrupted{false};
// A store into a lock-free atomic is all the handler does, which is safe in a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) {
    g_interrupted.store(true);
}

void Install(int signal) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on after the handler; the loops look at the flag, and a write that
    // waits for a pipe's reader wakes up to look (AbandonWritesOn).
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallInterruptHandlers() {
    Install(SIGINT);
    Install(SIGTERM);
}

bool InterruptRequested() {
    return g_interrupted.load();
}

const std::atomic<bool>& InterruptFlag() {
    return g_interrupted;
}

}  // namespace mosaikon
