// DeepPictureTask: grows a deep picture's counts on threads of its own, which own everything
// they read, and writes them as PNG when a file is named, with counters, a cancel flag and an
// outcome for the thread that follows it: the program's window and the renderer's line alike.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "deep/deep_png.h"
#include "deep/deep_region.h"
#include "deep/deep_tone.h"
#include "io/io_status.h"
#include "records/deep_counts.h"
#include "records/deep_job.h"
#include "records/palette_table.h"
#include "records/worker_thread.h"

namespace mosaikon {

// Everything a deep picture is made from, copied out of the quilt's state when it starts.
struct DeepPictureOrder {
    DeepJob job;
    ToneSettings tone;
    PaletteTable palette;
    std::uint32_t period = 1;
    // A part of the tile only, grown in its finer grid (its cells, not the job's): its
    // picture is the region's width x height pixels, at no period.
    std::optional<DeepRegion> region;
    // The file's bits a channel, and how many times finer each way than the picture's grid the
    // job's (and the region's) grid is: each pixel the mean of that many cells a side.
    unsigned depth = 8;
    std::uint32_t supersample = 1;
    PngExtras extras;      // the density, and the chunks such as the quilt's session
    std::string path;      // empty: no picture, the counts are grown for TakeCounts
    unsigned threads = 0;  // 0: one per usable CPU
};

enum class DeepTaskPhase { Growing, Writing, Ended };

// The region of a picture of `tile` whose longer side is `longer` pixels, the other side in
// the part's proportion, to the nearest and at least 1: a square part gives `longer` x
// `longer`. Its grid is the one in which the part's longer side is `longer` pixels, so the
// picture shows the whole part; the whole tile at 2 N pixels is the grid of N cells.
DeepRegion DeepRegionOfPicture(const TileRegion& tile, std::uint32_t longer);

// What writing one pixel of a deep picture costs, in map steps grown on the same threads:
// measured as about 1.1 and taken as 1 (2 * 10^9 steps grown in 13.7 s, then 8192 x 8192 pixels
// written in 0.50 s, both on 4 threads). It weighs the writing in the whole job's progress before
// the writing has a rate of its own.
inline constexpr double kDeepStepsPerPixel = 1.0;

enum class DeepTaskResult {
    Written,
    Grown,      // the counts of an order without a file, for TakeCounts
    Cancelled,  // nothing was written, and an existing file was left as it was
    Failed,     // the memory, a thread or the file failed: see `io`, `outOfMemory`, `outOfThreads`
};

struct DeepTaskOutcome {
    DeepTaskResult result = DeepTaskResult::Failed;
    IoStatus io;
    bool outOfMemory = false;   // for the counts or the threads' buffers and queues
    bool outOfThreads = false;  // the task's own thread or a grower could not be started
};

class DeepPictureTask {
  public:
    // Starts the work at once. When its thread cannot be started the work has ended already,
    // failed with `outOfThreads`: every shortage comes as the outcome, never as a throw.
    // Without `counts` (zeroed, of the job's cells) the work makes them on its own thread, so
    // that whoever starts it never waits for the memory.
    explicit DeepPictureTask(DeepPictureOrder order,
                             std::optional<DeepCounts> counts = std::nullopt);
    // The same for an order of a region, with its zeroed counts.
    DeepPictureTask(DeepPictureOrder order, RegionCounts counts);
    // Cancels the work and waits for it: within a second, and no file is left.
    ~DeepPictureTask();
    DeepPictureTask(const DeepPictureTask&) = delete;
    DeepPictureTask& operator=(const DeepPictureTask&) = delete;

    // Asks the work to stop; it ends as soon as its threads next look, with no file written.
    void Cancel();
    bool CancelRequested() const { return m_worker.CancelRequested(); }

    DeepTaskPhase Phase() const { return m_phase.load(std::memory_order_acquire); }
    bool Ended() const { return Phase() == DeepTaskPhase::Ended; }
    // Waits until the work has ended or `most` has passed; whether it has ended.
    bool WaitForEnd(std::chrono::milliseconds most);

    // The map steps grown so far, of StepsTotal(), warm-up included.
    std::uint64_t StepsDone() const { return m_steps.load(std::memory_order_relaxed); }
    std::uint64_t StepsTotal() const { return m_stepsTotal; }
    // The same progress told in the recorded steps the order asked for, the warm-ups left out
    // of the numbers (they take their share of the time): what a user is shown.
    std::uint64_t RecordedDone() const;
    std::uint64_t RecordedTotal() const { return m_recordedTotal; }
    // The picture's rows written so far, of Rows().
    std::uint64_t RowsDone() const { return m_rows.load(std::memory_order_relaxed); }
    std::uint64_t Rows() const { return m_rowsTotal; }
    // The weights of the growing and, when a file is named, the writing, in map steps: one bar
    // for the whole job.
    std::vector<double> StageWeights() const;

    // What came of the work: only once it has ended.
    const DeepTaskOutcome& Outcome();
    // The grown counts, handed over once: only when the outcome is Grown.
    DeepCounts TakeCounts();
    // The same for an order of a region.
    RegionCounts TakeRegionCounts();

  private:
    void Start();
    void Run();
    bool Grow();
    void Finish(DeepTaskOutcome outcome);
    void Finish(DeepTaskResult result, IoStatus io = {}) { Finish(DeepTaskOutcome{result, io}); }
    void FinishShort(bool memory);
    // The file at 16 bits or supersampled.
    PngWriteOutcome WritePrint();

    const DeepPictureOrder m_order;
    const std::uint64_t m_stepsTotal;
    const std::uint64_t m_recordedTotal;
    const std::uint64_t m_rowsTotal;
    const std::uint64_t m_columnsTotal;
    std::atomic<std::uint64_t> m_steps{0};
    std::atomic<std::uint64_t> m_rows{0};
    std::atomic<DeepTaskPhase> m_phase{DeepTaskPhase::Growing};
    DeepTaskOutcome m_outcome;  // written by the work before it ends, read after
    std::optional<DeepCounts> m_counts;
    std::optional<RegionCounts> m_regionCounts;
    std::mutex m_endMutex;
    std::condition_variable m_endSeen;
    WorkerThread m_worker;  // last: it starts once everything above is in place
};

}  // namespace mosaikon
