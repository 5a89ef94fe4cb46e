// FaultPoints: the thread starts and allocations of the deep growth that a test can make fail.
#pragma once

#include <cstddef>
#include <memory>

namespace mosaikon {

// Where the growth takes what the system may run short of. Armed only by tests: a shortage of
// threads or memory cannot be had on demand otherwise, and each must end the work cleanly.
enum class FaultPoint {
    ThreadStart,   // every thread started for the growth, the deep picture task's and the
                   // history writer's own included
    SharedMemory,  // what the threads share, taken before they start: the exchange's queues
    ThreadMemory,  // what each grower thread takes for itself once it runs
};

// Makes the `k`-th pass through `point` from now on (0: the next) fail, once: a thread start
// with std::system_error (resource_unavailable_try_again), an allocation with std::bad_alloc.
void ArmFault(FaultPoint point, unsigned k);
void DisarmFault(FaultPoint point);
// Whether an armed failure at `point` has not come yet.
bool FaultArmed(FaultPoint point);

// Called just before a thread is started: throws when the armed failure is due.
void PassThreadStart();
// Called just before an allocation at `point`: throws std::bad_alloc when its failure is due.
void PassAllocation(FaultPoint point);

// `n` value-initialised elements, taken at `point`.
template <class T>
std::unique_ptr<T[]> NewArrayAt(FaultPoint point, std::size_t n) {
    PassAllocation(point);
    return std::make_unique<T[]>(n);
}

// Arms a failure for a test's scope, and disarms what did not come when the scope ends.
class ScopedFault {
  public:
    ScopedFault(FaultPoint point, unsigned k) : m_point(point) { ArmFault(point, k); }
    ~ScopedFault() { DisarmFault(m_point); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
    // Whether the failure came.
    bool Came() const { return !FaultArmed(m_point); }

  private:
    FaultPoint m_point;
};

}  // namespace mosaikon
