// HistoryWriter: writes the history's file on a thread of its own, so no window waits on a disk.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "commands/quilt_history.h"
#include "io/io_status.h"

namespace mosaikon {

class HistoryWriter {
  public:
    // What one write handed over came to: the history handed over, and what the file holds
    // since (theirs and ours merged, SyncHistory).
    struct Written {
        QuiltHistory ours;
        QuiltHistory merged;
    };

    explicit HistoryWriter(std::string path);
    // Finishes the write handed over last.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Hands over the whole history, as made from `base` (what this program last knew the
    // file to hold), to be merged with the file and written (SyncHistory). A copy that waits
    // while an earlier one is written is replaced: only the newest needs to reach the disk.
    // With no base, whatever the file holds that `history` lacks is kept.
    void Write(QuiltHistory history, QuiltHistory base = QuiltHistory());
    // Returns once everything handed over is written.
    void Flush();
    // The outcome of the last write that ended.
    IoStatus LastStatus() const;
    // The last write that succeeded, once: nothing when none has since it was last taken.
    std::optional<Written> TakeWritten();

  private:
    struct Order {
        QuiltHistory ours;
        QuiltHistory base;
    };
    void Run();

    const std::string m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Order> m_pending;
    std::optional<Written> m_written;
    bool m_bWriting = false;
    bool m_bStop = false;
    IoStatus m_last;
    std::thread m_thread;
};

}  // namespace mosaikon
