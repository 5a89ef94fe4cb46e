#include "io/write_abandon.h"

namespace mosaikon {

namespace {

// One process-wide flag, as the signals that set it are process-wide. Written once at start.
std::atomic<const std::atomic<bool>*> g_abandonFlag{nullptr};

}  // namespace

void AbandonWritesOn(const std::atomic<bool>* flag) {
    g_abandonFlag.store(flag);
}

bool WritesAbandoned() {
    const std::atomic<bool>* flag = g_abandonFlag.load();
    return flag != nullptr && flag->load();
}

bool WritesMayBeAbandoned() {
    return g_abandonFlag.load() != nullptr;
}

}  // namespace mosaikon
