#include "history/quilt_history_writer.h"

#include <algorithm>
#include <system_error>

#include "deep/fault_points.h"
#include "history/quilt_history_file.h"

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

void HistoryWriter::Write(QuiltHistory history, QuiltHistory base, std::uint64_t seen) {
    std::unique_lock lock(m_mutex);
    m_pending = Order{std::move(history), std::move(base), seen};
    // The thread starts with the first write: a program that records nothing has none.
    if (!m_thread.joinable()) {
        try {
            PassThreadStart();
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread can be had: this write is made here and now, the next tries again.
            WritePending(lock);
            return;
        }
    }
    lock.unlock();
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

HistoryWriter::WrittenList HistoryWriter::WrittenAfter(std::uint64_t seen) const {
    const std::lock_guard lock(m_mutex);
    WrittenList after;
    for (const std::shared_ptr<const Written>& w : m_written) {
        if (w->number > seen) {
            after.push_back(w);
        }
    }
    return after;
}

void HistoryWriter::TakeIn(const WrittenList& written, QuiltHistory& history, QuiltHistory& base,
                           std::uint64_t& seen) {
    for (const std::shared_ptr<const Written>& w : written) {
        if (w->number <= seen) {
            continue;
        }
        history = MergeHistories(w->ours, w->merged, history);
        base = w->merged;
        seen = w->number;
    }
}

void HistoryWriter::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending.has_value() || m_bStop; });
        // A stop still writes what was handed over: the program's last change is kept.
        if (!m_pending) {
            return;
        }
        WritePending(lock);
    }
}

void HistoryWriter::WritePending(std::unique_lock<std::mutex>& lock) {
    Order order = std::move(*m_pending);
    m_pending.reset();
    m_bWriting = true;
    // Orders come with what they have seen in the order they are handed over: no later one
    // needs the writes this one has seen.
    std::erase_if(m_written, [&order](const std::shared_ptr<const Written>& w) {
        return w->number <= order.seen;
    });
    const WrittenList unseen = m_written;
    lock.unlock();
    TakeIn(unseen, order.ours, order.base, order.seen);
    HistorySync sync = SyncHistory(m_path, order.base, order.ours);
    lock.lock();
    m_bWriting = false;
    m_last = sync.status;
    if (sync.status.ok()) {
        auto done = std::make_shared<Written>();
        done->ours = std::move(order.ours);
        done->merged = std::move(sync.merged);
        done->number = ++m_nWrites;
        m_written.push_back(std::move(done));
    }
    m_idle.notify_all();
}

}  // namespace mosaikon
