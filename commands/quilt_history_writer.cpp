/*
 * Merges histories with their file on one worker thread, which the first write starts and the
 * destructor joins. Write leaves a single pending order and wakes the worker; Run takes it, works
 * on the disk with the mutex released, then stores the outcome and wakes Flush. The mutex guards
 * the order, the flags and the results.
 */
#include "commands/quilt_history_writer.h"

#include "commands/quilt_history_file.h"

namespace mosaikon {

HistoryWriter::HistoryWriter(std::string path) : m_path(std::move(path)) {}

HistoryWriter::~HistoryWriter() {
    {
        // Set under the mutex so that the worker cannot miss the wake between testing its
        // condition and going to sleep.
        const std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void HistoryWriter::Write(QuiltHistory history, QuiltHistory base) {
    {
        const std::lock_guard lock(m_mutex);
        m_pending = Order{std::move(history), std::move(base)};
        // The thread starts with the first write: a program that records nothing has none.
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { Run(); });
        }
    }
    m_wake.notify_all();
}

void HistoryWriter::Flush() {
    std::unique_lock lock(m_mutex);
    // Both are tested: the pending order is gone as soon as the worker takes it, while the file is
    // still being written.
    m_idle.wait(lock, [this] { return !m_pending && !m_bWriting; });
}

IoStatus HistoryWriter::LastStatus() const {
    const std::lock_guard lock(m_mutex);
    return m_last;
}

std::optional<HistoryWriter::Written> HistoryWriter::TakeWritten() {
    const std::lock_guard lock(m_mutex);
    std::optional<Written> written = std::move(m_written);
    // A moved-from optional still holds a value, so without the reset the next call would return
    // an empty shell.
    m_written.reset();
    return written;
}

void HistoryWriter::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending.has_value() || m_bStop; });
        // A stop still writes what was handed over: the program's last change is kept.
        if (!m_pending) {
            return;
        }
        Order order = std::move(*m_pending);
        m_pending.reset();
        m_bWriting = true;
        // The order is a local copy by now, so a newer Write can queue its own without waiting for
        // the disk.
        lock.unlock();
        HistorySync sync = SyncHistory(m_path, order.base, order.ours);
        lock.lock();
        m_bWriting = false;
        m_last = sync.status;
        if (sync.status.ok()) {
            m_written = Written{std::move(order.ours), std::move(sync.merged)};
        }
        m_idle.notify_all();
    }
}

}  // namespace mosaikon
