#include "deep/fault_points.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <system_error>

namespace mosaikon {

namespace {

constexpr std::int64_t kDisarmed = -1;
constexpr int kPoints = 3;

// Passes left before the failure at each point; kDisarmed when none is armed.
std::atomic<std::int64_t> g_passesLeft[kPoints] = {kDisarmed, kDisarmed, kDisarmed};

std::atomic<std::int64_t>& PassesLeft(FaultPoint point) {
    return g_passesLeft[static_cast<int>(point)];
}

// Counts one pass; true for the pass that is to fail. Passes from several threads each count
// once, so exactly one of them fails.
bool FailureDue(FaultPoint point) {
    std::atomic<std::int64_t>& left = PassesLeft(point);
    std::int64_t now = left.load(std::memory_order_relaxed);
    while (now != kDisarmed) {
        if (left.compare_exchange_weak(now, now - 1, std::memory_order_relaxed)) {
            return now == 0;
        }
    }
    return false;
}

}  // namespace

void ArmFault(FaultPoint point, unsigned k) {
    PassesLeft(point).store(k, std::memory_order_relaxed);
}

void DisarmFault(FaultPoint point) {
    PassesLeft(point).store(kDisarmed, std::memory_order_relaxed);
}

bool FaultArmed(FaultPoint point) {
    return PassesLeft(point).load(std::memory_order_relaxed) != kDisarmed;
}

void PassThreadStart() {
    if (FailureDue(FaultPoint::ThreadStart)) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread start failed on purpose");
    }
}

void PassAllocation(FaultPoint point) {
    if (FailureDue(point)) {
        throw std::bad_alloc();
    }
}

}  // namespace mosaikon
