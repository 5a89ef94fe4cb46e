// HistoryWriter: writes the history's file on a thread of its own, so no window waits on a disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/quilt_history.h"
#include "io/io_status.h"

namespace mosaikon {

class HistoryWriter {
  public:
    // One write that succeeded: the history it wrote from (what was handed over, with what
    // earlier writes found taken in), what the file held after it (SyncHistory's merge), and
    // its number, counted from 1.
    struct Written {
        QuiltHistory ours;
        QuiltHistory merged;
        std::uint64_t number = 0;
    };
    using WrittenList = std::vector<std::shared_ptr<const Written>>;

    explicit HistoryWriter(std::string path);
    // Finishes the write handed over last.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Hands over the whole history to be merged with the file and written (SyncHistory): made
    // from `base`, what this program last knew the file to hold, with the writes up to number
    // `seen` taken in (TakeIn). Writes that ended after `seen` are taken in here first, so
    // that what they brought from other programs is not taken for entries this one dropped.
    // A copy that waits while an earlier one is written is replaced: only the newest needs to
    // reach the disk. With no base, whatever the file holds that `history` lacks is kept.
    // Where no thread can be started, the write is made on the caller's thread.
    void Write(QuiltHistory history, QuiltHistory base = QuiltHistory(), std::uint64_t seen = 0);
    // Returns once everything handed over is written.
    void Flush();
    // The outcome of the last write that ended.
    IoStatus LastStatus() const;
    // The writes that succeeded after number `seen`, oldest first.
    WrittenList WrittenAfter(std::uint64_t seen) const;

    // `history`, made from the file as write `seen` left it (or as `base` was, for 0), with the
    // writes `written` (those after `seen`, oldest first) taken in one by one: what they
    // brought from other programs comes in, what they dropped goes. `base` becomes what the
    // last of them left in the file, and `seen` its number.
    static void TakeIn(const WrittenList& written, QuiltHistory& history, QuiltHistory& base,
                       std::uint64_t& seen);

  private:
    struct Order {
        QuiltHistory ours;
        QuiltHistory base;
        std::uint64_t seen = 0;
    };
    void Run();
    // Writes the pending order, with `lock` held on entry and on return (it is let go while
    // the file is written).
    void WritePending(std::unique_lock<std::mutex>& lock);

    const std::string m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Order> m_pending;
    // The writes no order handed over since has taken in yet.
    WrittenList m_written;
    std::uint64_t m_nWrites = 0;
    bool m_bWriting = false;
    bool m_bStop = false;
    IoStatus m_last;
    std::thread m_thread;
};

}  // namespace mosaikon
