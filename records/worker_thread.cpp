/*
 * Runs a piece of work on one thread and joins it at the end.
 */
#include "records/worker_thread.h"

#include <system_error>
#include <utility>

namespace mosaikon {

WorkerThread::~WorkerThread() {
    // Cancel comes first: Join could otherwise wait on work not yet asked to stop.
    Cancel();
    Join();
}

bool WorkerThread::Start(std::function<void()> work, BeforeStart before) {
    try {
        if (before != nullptr) {
            before();
        }
        m_thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerThread::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace mosaikon
