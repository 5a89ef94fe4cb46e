// DeepPictureTask: grows a deep picture and writes it as PNG on a thread of its own, which owns
// everything it reads, with counters and a cancel flag that another thread uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "deep/deep_job.h"
#include "deep/deep_png.h"
#include "deep/deep_tone.h"
#include "io/io_status.h"
#include "records/palette_table.h"

namespace mosaikon {

// Everything a deep picture is made from, copied out of the program's state when it starts.
struct DeepPictureOrder {
    DeepJob job;
    ToneSettings tone;
    PaletteTable palette;
    std::uint32_t period = 1;
    DeepPngExtras extras;  // the density, and the chunks such as the quilt's session
    std::string path;
    unsigned threads = 0;  // 0: one per core
};

enum class DeepTaskPhase { Growing, Writing, Ended };

enum class DeepTaskResult {
    Written,
    Cancelled,  // nothing was written, and an existing file was left as it was
    Failed,     // the memory, a thread or the file failed: see `io` and `outOfMemory`
};

struct DeepTaskOutcome {
    DeepTaskResult result = DeepTaskResult::Failed;
    IoStatus io;
    bool outOfMemory = false;
};

class DeepPictureTask {
  public:
    // Starts the work at once; throws std::system_error when no thread can be had.
    explicit DeepPictureTask(DeepPictureOrder order);
    // Cancels the work and waits for it: within a second, and no file is left.
    ~DeepPictureTask();
    DeepPictureTask(const DeepPictureTask&) = delete;
    DeepPictureTask& operator=(const DeepPictureTask&) = delete;

    // Asks the work to stop; it ends as soon as its threads next look, with no file written.
    void Cancel();
    bool CancelRequested() const { return m_cancel.load(std::memory_order_relaxed); }

    DeepTaskPhase Phase() const { return m_phase.load(std::memory_order_acquire); }
    bool Ended() const { return Phase() == DeepTaskPhase::Ended; }

    // The map steps grown so far, of StepsTotal(), warm-up included.
    std::uint64_t StepsDone() const { return m_steps.load(std::memory_order_relaxed); }
    std::uint64_t StepsTotal() const { return m_stepsTotal; }
    // The picture's rows written so far, of Rows().
    std::uint64_t RowsDone() const { return m_rows.load(std::memory_order_relaxed); }
    std::uint64_t Rows() const { return m_rowsTotal; }

    // What came of the work: only once it has ended.
    const DeepTaskOutcome& Outcome();

  private:
    void Run();
    void Finish(DeepTaskResult result, IoStatus io = {}, bool outOfMemory = false);

    const DeepPictureOrder m_order;
    const std::uint64_t m_stepsTotal;
    const std::uint64_t m_rowsTotal;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::uint64_t> m_steps{0};
    std::atomic<std::uint64_t> m_rows{0};
    std::atomic<DeepTaskPhase> m_phase{DeepTaskPhase::Growing};
    DeepTaskOutcome m_outcome;  // written by the work before it ends, read after
    std::thread m_thread;       // last: it starts once everything above is in place
};

}  // namespace mosaikon
