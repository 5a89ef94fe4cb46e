// GrowDeep: grows a deep picture's trajectories on many threads into its counts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "deep/cell_exchange.h"
#include "deep/deep_kernel.h"
#include "deep/deep_region.h"
#include "deep/trajectory_starts.h"
#include "records/deep_counts.h"
#include "records/deep_job.h"

namespace mosaikon {

// The most threads GrowDeep runs: each pair of threads has a queue between them.
constexpr unsigned kDeepMaxThreads = 256;
// Steps a thread takes on a block of trajectories before it hands the block back for the next
// in turn: a few milliseconds of work.
constexpr std::uint64_t kDeepSliceSteps = 32768;

struct DeepControl {
    unsigned threads = 0;  // 0: one per usable CPU; at most kDeepMaxThreads
    // Polled every few thousand steps per thread: once it holds true the growing stops.
    const std::atomic<bool>* cancel = nullptr;
    // Map steps done, warm-up included (MapSteps(job) in all), added as the work goes on, so
    // another thread can poll it.
    std::atomic<std::uint64_t>* progress = nullptr;
    DeepKernel kernel = DeepKernel::Best;        // the build of the step (ResolveDeepKernel)
    std::uint64_t slice = 0;                     // steps per turn on a block; 0: kDeepSliceSteps
    ExchangeMode exchange = ExchangeMode::Auto;  // how the cells reach the counts
};

enum class DeepOutcome {
    Done,
    Cancelled,
    OutOfThreads,  // a thread could not be started: the system allows no more
    OutOfMemory,   // the buffers and queues of the threads could not be had
};

// Adds the counts of trajectories [job.first, job.last) to `counts`, which has job.cells
// cells. The trajectories go to the threads in blocks of a few, a slice of steps at a turn,
// and their cells into each thread's own grid of bytes or to the thread that owns the cell's
// band of the grid (CellExchange), so the counts are integer sums and do not depend on the
// threads, their number, their turns or the split into ranges. Memory beyond the counts: a
// byte per counter while it grows (one per counter and thread for a grid that fits a core's
// cache), and a few megabytes of buffers and queues. Nothing is thrown: when a thread cannot be
// started or memory cannot be had, every thread stops at its next look at the cancel flag and the
// outcome says what ran short. A job that did not end Done leaves `counts` partly grown.
DeepOutcome GrowDeep(const DeepJob& job, DeepCounts& counts, const DeepControl& control = {});

// GrowDeep for the cells of a region only: the trajectories are those of `job`, counted in
// the region's finer grid of the period (its cells per period, not job.cells) as GrowDeep
// counts a whole grid of that many cells, and each cell the region needs is added to its
// counter. The counts equal the region's cells of a whole grid grown so, for any threads.
DeepOutcome GrowDeepRegion(const DeepJob& job, RegionCounts& counts,
                           const DeepControl& control = {});

// GrowDeep hands trajectories to its threads in blocks of this many, side by side: a job whose
// trajectories are a whole number of blocks for each thread keeps every thread busy.
std::uint64_t DeepBlockTrajectories();

// The threads GrowDeep takes by default: one per CPU this process may use (UsableCpus).
unsigned DefaultDeepThreads();

// The threads GrowDeep starts for `job` when asked for `threads` (0: one per usable CPU): no more
// than it has blocks of trajectories to hand out.
unsigned DeepThreadsFor(const DeepJob& job, unsigned threads);

// Steps `count` points `steps` times with the deep renderer's lane kernel, for the tests
// that hold it against the engine's MapStep.
void StepDeepPoints(const Quilt& quilt, DeepPoint* points, std::size_t count, std::uint64_t steps,
                    DeepKernel kernel = DeepKernel::Best);

}  // namespace mosaikon
