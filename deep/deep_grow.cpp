#include "deep/deep_grow.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "deep/fault_points.h"
#include "deep/lane_block.h"
#include "deep/lane_block_avx512.h"
#include "records/usable_cpus.h"

namespace mosaikon {

namespace {

using deep_detail::CellSink;
using deep_detail::kBlockLanes;
using deep_detail::LaneBlock;
using deep_detail::LaneQuilt;

constexpr std::uint64_t kTrajectoriesBetweenCancelLooks = 65536;
// Blocks under way at once, per thread: enough to share out evenly, few enough to stay small.
constexpr unsigned kBlocksUnderWayPerThread = 16;

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// Hands out the job's trajectories in blocks, with their starts, and takes back the blocks a
// thread paused. The threads take turns on the blocks a slice at a time, new blocks first while
// fewer than `mostAtOnce` are under way: the blocks move on at about the same pace, so the
// threads stay busy until the last slices, however the blocks divide among the threads. The
// paused blocks wait in a ring of `mostAtOnce` places, taken here: a thread takes no memory.
class BlockQueue {
  public:
    BlockQueue(const DeepJob& job, std::size_t mostAtOnce, unsigned threads)
        : m_job(job),
          m_starts(job.seed),
          m_mostAtOnce(mostAtOnce),
          m_threads(threads),
          m_paused(NewArrayAt<LaneBlock>(FaultPoint::SharedMemory, mostAtOnce)) {}

    // Moves the starts to the job's first trajectory; false when cancelled on the way.
    bool SkipToFirst(const std::atomic<bool>* cancel) {
        while (m_starts.next() < m_job.first) {
            const std::uint64_t n =
                std::min(m_job.first - m_starts.next(), kTrajectoriesBetweenCancelLooks);
            m_starts.Skip(n);
            if (Cancelled(cancel)) {
                return false;
            }
        }
        return true;
    }

    // The next block to go on with; false when every block is finished or in a thread's hands.
    bool Take(LaneBlock& b) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_underWay < m_mostAtOnce && m_starts.next() < m_job.last) {
            StartBlock(b);
            ++m_underWay;
            return true;
        }
        if (m_pausedCount == 0) {
            return false;
        }
        b = m_paused[m_pausedFirst];
        m_pausedFirst = (m_pausedFirst + 1) % m_mostAtOnce;
        --m_pausedCount;
        return true;
    }

    // Take for a thread that holds a block already: only while more blocks wait than there
    // are threads, so that no thread goes without while another holds two.
    bool TakeSecond(LaneBlock& b) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const std::uint64_t unstarted =
                (m_job.last - m_starts.next() + kBlockLanes - 1) / kBlockLanes;
            const std::uint64_t waiting =
                m_pausedCount + std::min<std::uint64_t>(unstarted, m_mostAtOnce - m_underWay);
            if (waiting <= m_threads) {
                return false;
            }
        }
        return Take(b);
    }

    // Never more paused blocks than under way, so the ring has room.
    void PutBack(const LaneBlock& b) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_paused[(m_pausedFirst + m_pausedCount) % m_mostAtOnce] = b;
        ++m_pausedCount;
    }

    void Finished() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        --m_underWay;
    }

  private:
    void StartBlock(LaneBlock& b) {
        b = LaneBlock{};
        std::uint64_t shares[kBlockLanes] = {};
        b.common = UINT64_MAX;
        for (int lane = 0; lane < kBlockLanes && m_starts.next() < m_job.last; ++lane) {
            shares[lane] = RecordedShare(m_job, m_starts.next());
            const DeepPoint start = m_starts.Next();
            b.x[lane / 4][lane % 4] = start.x;
            b.y[lane / 4][lane % 4] = start.y;
            b.live[lane / 4][lane % 4] = -1;
            b.common = std::min(b.common, shares[lane]);
            ++b.liveLanes;
        }
        for (int lane = 0; lane < b.liveLanes; ++lane) {
            if (shares[lane] > b.common) {
                b.extra[lane / 4][lane % 4] = -1;
                ++b.extraLanes;
            }
        }
    }

    const DeepJob& m_job;
    std::mutex m_mutex;
    TrajectoryStarts m_starts;
    const std::size_t m_mostAtOnce;
    const unsigned m_threads;
    std::size_t m_underWay = 0;  // blocks started and not finished
    const std::unique_ptr<LaneBlock[]> m_paused;
    std::size_t m_pausedFirst = 0;
    std::size_t m_pausedCount = 0;
};

template <bool kRegion>
[[gnu::always_inline]] inline bool RunBlocks(const LaneQuilt& q, BlockQueue& queue,
                                             const CellSink& sink, std::uint64_t slice) {
    LaneBlock b;
    while (queue.Take(b)) {
        switch (deep_detail::RunBlockFor<kRegion>(q, b, sink, slice)) {
            case deep_detail::BlockRun::Cancelled:
                return false;
            case deep_detail::BlockRun::Paused:
                queue.PutBack(b);
                break;
            case deep_detail::BlockRun::Finished:
                queue.Finished();
                break;
        }
    }
    return sink.exchange->Finish(sink.thread, sink.halt);
}

bool RunBlocksBaseline(const LaneQuilt& q, BlockQueue& queue, const CellSink& sink,
                       std::uint64_t slice) {
    return RunBlocks<false>(q, queue, sink, slice);
}

// The same source with 256-bit vectors; AVX2 brings no fused multiply-add, so every result
// keeps its bits.
[[gnu::target("avx2")]] bool RunBlocksAvx2(const LaneQuilt& q, BlockQueue& queue,
                                           const CellSink& sink, std::uint64_t slice) {
    return RunBlocks<false>(q, queue, sink, slice);
}

// A region's growth: the same steps, each cell numbered by the region (CellSink::region).
bool RunRegionBlocksBaseline(const LaneQuilt& q, BlockQueue& queue, const CellSink& sink,
                             std::uint64_t slice) {
    return RunBlocks<true>(q, queue, sink, slice);
}

[[gnu::target("avx2")]] bool RunRegionBlocksAvx2(const LaneQuilt& q, BlockQueue& queue,
                                                 const CellSink& sink, std::uint64_t slice) {
    return RunBlocks<true>(q, queue, sink, slice);
}

// The 512-bit path holds two blocks at once and steps them side by side, each for its own
// turn of `slice` steps: a block whose turn or phase ends leaves the pair, and the next block
// in turn joins the other. A second block is taken only while there are blocks enough for
// every thread; with fewer, a block goes alone.
template <bool kRegion>
[[MOSAIKON_AVX512, gnu::always_inline]] inline bool RunBlocksInPairs(const LaneQuilt& q,
                                                                     BlockQueue& queue,
                                                                     const CellSink& sink,
                                                                     std::uint64_t slice) {
    LaneBlock held[2];
    bool have[2] = {false, false};
    std::uint64_t budgets[2] = {0, 0};
    for (;;) {
        for (int k = 0; k < 2; ++k) {
            if (!have[k] && (have[1 - k] ? queue.TakeSecond(held[k]) : queue.Take(held[k]))) {
                have[k] = true;
                budgets[k] = slice;
            }
        }
        LaneBlock* blocks[2];
        std::uint64_t* budgetOf[2];
        int count = 0;
        for (int k = 0; k < 2; ++k) {
            if (have[k]) {
                blocks[count] = &held[k];
                budgetOf[count++] = &budgets[k];
            }
        }
        if (count == 0) {
            break;
        }
        std::uint64_t left[2] = {*budgetOf[0], count == 2 ? *budgetOf[1] : 0};
        if (!deep_detail::RunBlocksAside<kRegion>(q, blocks, count, left, sink)) {
            return false;
        }
        for (int k = 0, used = 0; k < 2; ++k) {
            if (!have[k]) {
                continue;
            }
            budgets[k] = left[used++];
            if (held[k].done >= deep_detail::BlockEnd(held[k])) {
                queue.Finished();
                have[k] = false;
            } else if (budgets[k] == 0) {
                queue.PutBack(held[k]);
                have[k] = false;
            }
        }
    }
    return sink.exchange->Finish(sink.thread, sink.halt);
}

[[MOSAIKON_AVX512]] bool RunBlocksAvx512(const LaneQuilt& q, BlockQueue& queue,
                                         const CellSink& sink, std::uint64_t slice) {
    return RunBlocksInPairs<false>(q, queue, sink, slice);
}

[[MOSAIKON_AVX512]] bool RunRegionBlocksAvx512(const LaneQuilt& q, BlockQueue& queue,
                                               const CellSink& sink, std::uint64_t slice) {
    return RunBlocksInPairs<true>(q, queue, sink, slice);
}

using BlocksRunner = bool (*)(const LaneQuilt&, BlockQueue&, const CellSink&, std::uint64_t);

BlocksRunner RunnerFor(DeepKernel kernel, bool region) {
    switch (ResolveDeepKernel(kernel)) {
        case DeepKernel::Avx512:
            return region ? RunRegionBlocksAvx512 : RunBlocksAvx512;
        case DeepKernel::Avx2:
            return region ? RunRegionBlocksAvx2 : RunBlocksAvx2;
        default:
            return region ? RunRegionBlocksBaseline : RunBlocksBaseline;
    }
}

}  // namespace

std::uint64_t DeepBlockTrajectories() {
    return kBlockLanes;
}

unsigned DefaultDeepThreads() {
    return std::clamp(UsableCpuCount(), 1u, kDeepMaxThreads);
}

unsigned DeepThreadsFor(const DeepJob& job, unsigned threads) {
    const std::uint64_t blocks =
        job.last > job.first ? (job.last - job.first + kBlockLanes - 1) / kBlockLanes : 0;
    const unsigned wanted = std::min(threads > 0 ? threads : DefaultDeepThreads(), kDeepMaxThreads);
    return static_cast<unsigned>(std::min<std::uint64_t>(wanted, blocks));
}

namespace {

// What the threads of one growth share besides the work: how it ended, told by the first that
// stopped for want of something.
class GrowthEnd {
  public:
    std::atomic<bool> halt{false};

    void Failed(DeepOutcome why) {
        DeepOutcome none = DeepOutcome::Done;
        m_failure.compare_exchange_strong(none, why);
        halt.store(true);
    }
    void Stopped() { m_stopped.store(true); }
    // Once every thread has been joined.
    DeepOutcome Outcome() const {
        const DeepOutcome failure = m_failure.load();
        if (failure != DeepOutcome::Done) {
            return failure;
        }
        return m_stopped.load() ? DeepOutcome::Cancelled : DeepOutcome::Done;
    }

  private:
    std::atomic<DeepOutcome> m_failure{DeepOutcome::Done};
    std::atomic<bool> m_stopped{false};
};

// One grower thread's work, from its own buffer to its last cell in the grid. Nothing leaves
// it: a shortage stops every thread and becomes the outcome.
void GrowOnThread(const LaneQuilt& quilt, BlockQueue& queue, CellSink sink, unsigned t,
                  BlocksRunner run, std::uint64_t slice, GrowthEnd& end) noexcept {
    try {
        const auto buffer =
            NewArrayAt<std::uint32_t>(FaultPoint::ThreadMemory, deep_detail::kChunkCells);
        sink.thread = t;
        sink.buffer = buffer.get();
        if (!run(quilt, queue, sink, slice)) {
            end.Stopped();
        }
    } catch (const std::bad_alloc&) {
        end.Failed(DeepOutcome::OutOfMemory);
    } catch (...) {
        // Only the locks' system errors are left: the system ran short of what threads need.
        end.Failed(DeepOutcome::OutOfThreads);
    }
}

// Starts `threads` threads on `work` and waits for them. A thread that cannot be started stops
// those that have: each waits for every other at its end, and one that never came would hold
// them there for ever.
template <class Work>
void RunOnThreads(unsigned threads, const Work& work, GrowthEnd& end) {
    std::vector<std::jthread> pool;
    try {
        pool.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            PassThreadStart();
            pool.emplace_back(work, t);
        }
    } catch (const std::bad_alloc&) {
        end.Failed(DeepOutcome::OutOfMemory);
    } catch (const std::system_error&) {
        end.Failed(DeepOutcome::OutOfThreads);
    }
}

// The counters a growth adds to: a whole grid's, or a region's with its numbering.
struct GrowthCounters {
    std::uint64_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint32_t cells = 0;  // per period, of the grid the cells are counted in
    const deep_detail::RegionLanes* region = nullptr;
};

DeepOutcome Grow(const DeepJob& job, const GrowthCounters& counts, const DeepControl& control,
                 unsigned threads) {
    BlockQueue queue(job, std::size_t{kBlocksUnderWayPerThread} * threads, threads);
    if (!queue.SkipToFirst(control.cancel)) {
        return DeepOutcome::Cancelled;
    }
    const std::uint64_t slice = control.slice > 0 ? control.slice : kDeepSliceSteps;
    const LaneQuilt quilt(job.quilt);
    const BlocksRunner run = RunnerFor(control.kernel, counts.region != nullptr);
    CellExchange exchange(counts.data, counts.size, threads, control.exchange);
    GrowthEnd end;
    CellSink sink;
    sink.exchange = &exchange;
    sink.counters = static_cast<std::uint32_t>(counts.size);
    sink.cells = static_cast<std::int32_t>(counts.cells);
    sink.scale = static_cast<double>(counts.cells);
    sink.cancel = control.cancel;
    sink.halt = &end.halt;
    sink.progress = control.progress;
    sink.region = counts.region;
    const auto work = [&](unsigned t) { GrowOnThread(quilt, queue, sink, t, run, slice, end); };
    if (threads == 1) {
        work(0);
    } else {
        RunOnThreads(threads, work, end);
    }
    return end.Outcome();
}

}  // namespace

namespace {

DeepOutcome GrowInto(const DeepJob& job, const GrowthCounters& counts, const DeepControl& control) {
    const unsigned threads = DeepThreadsFor(job, control.threads);
    if (threads == 0) {
        return DeepOutcome::Done;
    }
    try {
        return Grow(job, counts, control, threads);
    } catch (const std::bad_alloc&) {
        // Only what the threads share is taken before they start, and nothing once they have.
        return DeepOutcome::OutOfMemory;
    }
}

}  // namespace

DeepOutcome GrowDeep(const DeepJob& job, DeepCounts& counts, const DeepControl& control) {
    return GrowInto(job, GrowthCounters{counts.data(), counts.size(), counts.cells()}, control);
}

DeepOutcome GrowDeepRegion(const DeepJob& job, RegionCounts& counts, const DeepControl& control) {
    const deep_detail::RegionLanes lanes(counts.grid());
    return GrowInto(
        job, GrowthCounters{counts.data(), counts.size(), counts.grid().cells(), &lanes}, control);
}

namespace {

[[gnu::always_inline]] inline void StepPoints(const LaneQuilt& q, DeepPoint* points,
                                              std::size_t count, std::uint64_t steps) {
    for (std::size_t k = 0; k < count; k += 4) {
        deep_detail::Quad x{}, y{};
        for (std::size_t l = 0; l < 4 && k + l < count; ++l) {
            x[l] = points[k + l].x;
            y[l] = points[k + l].y;
        }
        for (std::uint64_t s = 0; s < steps; ++s) {
            deep_detail::StepLanes(q, x, y);
        }
        for (std::size_t l = 0; l < 4 && k + l < count; ++l) {
            points[k + l] = DeepPoint{x[l], y[l]};
        }
    }
}

void StepPointsBaseline(const LaneQuilt& q, DeepPoint* p, std::size_t n, std::uint64_t steps) {
    StepPoints(q, p, n, steps);
}

[[gnu::target("avx2")]] void StepPointsAvx2(const LaneQuilt& q, DeepPoint* p, std::size_t n,
                                            std::uint64_t steps) {
    StepPoints(q, p, n, steps);
}

// Eight points to a vector.
[[MOSAIKON_AVX512]] void StepPointsAvx512(const LaneQuilt& q, DeepPoint* points, std::size_t count,
                                          std::uint64_t steps) {
    for (std::size_t k = 0; k < count; k += 8) {
        alignas(64) double xs[8] = {}, ys[8] = {};
        for (std::size_t l = 0; l < 8 && k + l < count; ++l) {
            xs[l] = points[k + l].x;
            ys[l] = points[k + l].y;
        }
        __m512d x = _mm512_load_pd(xs), y = _mm512_load_pd(ys);
        for (std::uint64_t s = 0; s < steps; ++s) {
            deep_detail::StepLanes512(q, x, y);
        }
        _mm512_store_pd(xs, x);
        _mm512_store_pd(ys, y);
        for (std::size_t l = 0; l < 8 && k + l < count; ++l) {
            points[k + l] = DeepPoint{xs[l], ys[l]};
        }
    }
}

}  // namespace

void StepDeepPoints(const Quilt& quilt, DeepPoint* points, std::size_t count, std::uint64_t steps,
                    DeepKernel kernel) {
    const LaneQuilt q(quilt);
    switch (ResolveDeepKernel(kernel)) {
        case DeepKernel::Avx512:
            StepPointsAvx512(q, points, count, steps);
            break;
        case DeepKernel::Avx2:
            StepPointsAvx2(q, points, count, steps);
            break;
        default:
            StepPointsBaseline(q, points, count, steps);
            break;
    }
}

}  // namespace mosaikon
