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
    explicit HistoryWriter(std::string path);
    // Finishes the write handed over last.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Hands over the whole history to be written (SaveHistory). A copy that waits while an
    // earlier one is written is replaced: only the newest needs to reach the disk.
    void Write(QuiltHistory history);
    // Returns once everything handed over is written.
    void Flush();
    // The outcome of the last write that ended.
    IoStatus LastStatus() const;

  private:
    void Run();

    const std::string m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<QuiltHistory> m_pending;
    bool m_bWriting = false;
    bool m_bStop = false;
    IoStatus m_last;
    std::thread m_thread;
};

}  // namespace mosaikon
