// WorkerThread: one thread of an owner's work, with the flag that asks it to stop. It is asked
// to stop and waited for when it goes, so whatever the work reads outlives it.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace mosaikon {

class WorkerThread {
  public:
    // Called just before the thread is started; a std::system_error it throws counts as a
    // thread the system would not start (a test's planted shortage).
    using BeforeStart = void (*)();

    WorkerThread() = default;
    // Asks the work to stop and waits for it.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts `work` on a thread of its own, at most once: false, with nothing run, when the
    // system will not start a thread. A shortage of memory for the thread's start comes as
    // std::bad_alloc, as it does from std::thread.
    bool Start(std::function<void()> work, BeforeStart before = nullptr);
    // Whether a thread was started and has not been joined.
    bool Joinable() const { return m_thread.joinable(); }
    // Waits for the work, if a thread was started (from the owner's thread, not the work's).
    void Join();

    // Asks the work to stop: any thread may ask, before or after the start.
    void Cancel() { m_cancel.store(true); }
    bool CancelRequested() const { return m_cancel.load(std::memory_order_relaxed); }
    // The flag the work looks at, for the code it hands the work to.
    const std::atomic<bool>* CancelFlag() const { return &m_cancel; }

  private:
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

}  // namespace mosaikon
