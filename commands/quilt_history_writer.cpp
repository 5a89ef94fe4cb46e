#include "commands/quilt_history_writer.h"

#include "commands/quilt_history_file.h"

namespace mosaikon {

HistoryWriter::HistoryWriter(std::string path) : m_path(std::move(path)) {}

HistoryWriter::~HistoryWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void HistoryWriter::Write(QuiltHistory history) {
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(history);
        // The thread starts with the first write: a program that records nothing has none.
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { Run(); });
        }
    }
    m_wake.notify_all();
}

void HistoryWriter::Flush() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_bWriting; });
}

IoStatus HistoryWriter::LastStatus() const {
    const std::lock_guard lock(m_mutex);
    return m_last;
}

void HistoryWriter::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending.has_value() || m_bStop; });
        // A stop still writes what was handed over: the program's last change is kept.
        if (!m_pending) {
            return;
        }
        QuiltHistory history = std::move(*m_pending);
        m_pending.reset();
        m_bWriting = true;
        lock.unlock();
        const IoStatus status = SaveHistory(m_path, history);
        lock.lock();
        m_bWriting = false;
        m_last = status;
        m_idle.notify_all();
    }
}

}  // namespace mosaikon
