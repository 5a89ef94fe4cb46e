/*
 * Runs one read on a worker thread and passes the result through a block that both threads co-own.
 * Run stores the result and sets done under the lock; the owner polls with WaitFor or Done, then
 * calls Take once, because the result is moved out.
 */
#include "commands/session_read_task.h"

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

namespace mosaikon {

SessionReadTask::SessionReadTask(Reader read) : m_shared(std::make_shared<Shared>()) {
    m_shared->read = std::move(read);
    try {
        // Captures the shared pointer rather than this, so a detached read still has its block
        // after the task is gone.
        m_thread = std::thread([shared = m_shared] { Run(shared); });
    } catch (const std::system_error&) {
        Run(m_shared);
    }
}

SessionReadTask::~SessionReadTask() {
    if (!m_thread.joinable()) {
        return;
    }
    if (Done()) {
        m_thread.join();
    } else {
        m_thread.detach();
    }
}

void SessionReadTask::Run(const std::shared_ptr<Shared>& shared) {
    SessionRead result;
    try {
        // Read without the lock held, or Done and WaitFor would block until the read ends.
        result = shared->read();
    } catch (const std::exception&) {
        // Memory or a thread of the reader's own: no cause the messages tell apart.
        result.failure.io = IoStatus::Failed(IoCause::Other, ENOMEM);
    }
    const std::lock_guard<std::mutex> hold(shared->lock);
    shared->result = std::move(result);
    shared->done = true;
    shared->ended.notify_all();
}

bool SessionReadTask::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_shared->lock);
    return m_shared->ended.wait_for(hold, limit, [this] { return m_shared->done; });
}

bool SessionReadTask::Done() const {
    const std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->done;
}

SessionRead SessionReadTask::Take() {
    const std::lock_guard<std::mutex> hold(m_shared->lock);
    return std::move(m_shared->result);
}

}  // namespace mosaikon
