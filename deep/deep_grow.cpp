#include "deep/deep_grow.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "deep/lane_block.h"

namespace mosaikon {

namespace {

using deep_detail::CellSink;
using deep_detail::kBlockLanes;
using deep_detail::kBlockQuads;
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
// threads stay busy until the last slices, however the blocks divide among the threads.
class BlockQueue {
  public:
    BlockQueue(const DeepJob& job, std::size_t mostAtOnce)
        : m_job(job), m_starts(job.seed), m_mostAtOnce(mostAtOnce) {}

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
        if (m_paused.empty()) {
            return false;
        }
        b = m_paused.front();
        m_paused.pop_front();
        return true;
    }

    void PutBack(const LaneBlock& b) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_paused.push_back(b);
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
    std::size_t m_underWay = 0;  // blocks started and not finished
    std::deque<LaneBlock> m_paused;
};

[[gnu::always_inline]] inline bool RunBlocks(const LaneQuilt& q, BlockQueue& queue,
                                             const CellSink& sink, std::uint64_t slice) {
    LaneBlock b;
    while (queue.Take(b)) {
        switch (deep_detail::RunBlockFor(q, b, sink, slice)) {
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
    return sink.exchange->Finish(sink.thread, sink.cancel);
}

bool RunBlocksBaseline(const LaneQuilt& q, BlockQueue& queue, const CellSink& sink,
                       std::uint64_t slice) {
    return RunBlocks(q, queue, sink, slice);
}

// The same source with 256-bit vectors; AVX2 brings no fused multiply-add, so every result
// keeps its bits.
[[gnu::target("avx2")]] bool RunBlocksAvx2(const LaneQuilt& q, BlockQueue& queue,
                                           const CellSink& sink, std::uint64_t slice) {
    return RunBlocks(q, queue, sink, slice);
}

using BlocksRunner = bool (*)(const LaneQuilt&, BlockQueue&, const CellSink&, std::uint64_t);

BlocksRunner RunnerFor(DeepKernel kernel) {
    return kernel == DeepKernel::Best && HaveAvx2() ? RunBlocksAvx2 : RunBlocksBaseline;
}

}  // namespace

unsigned DefaultDeepThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, kDeepMaxThreads);
}

DeepOutcome GrowDeep(const DeepJob& job, DeepCounts& counts, const DeepControl& control) {
    const std::uint64_t blocks = (job.last - job.first + kBlockLanes - 1) / kBlockLanes;
    const unsigned wanted =
        std::min(control.threads > 0 ? control.threads : DefaultDeepThreads(), kDeepMaxThreads);
    const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(wanted, blocks));
    BlockQueue queue(job, std::size_t{kBlocksUnderWayPerThread} * std::max(threads, 1u));
    if (!queue.SkipToFirst(control.cancel)) {
        return DeepOutcome::Cancelled;
    }
    const std::uint64_t slice = control.slice > 0 ? control.slice : kDeepSliceSteps;
    const LaneQuilt quilt(job.quilt);
    const BlocksRunner run = RunnerFor(control.kernel);
    std::vector<std::vector<std::uint32_t>> buffers(
        threads, std::vector<std::uint32_t>(deep_detail::kChunkCells));
    CellExchange exchange(counts.data(), counts.size(), threads);
    CellSink sink;
    sink.exchange = &exchange;
    sink.counters = static_cast<std::uint32_t>(counts.size());
    sink.cells = static_cast<std::int32_t>(counts.cells());
    sink.scale = static_cast<double>(counts.cells());
    sink.cancel = control.cancel;
    sink.progress = control.progress;
    std::atomic<bool> stopped{false};
    const auto work = [&](unsigned t) {
        CellSink own = sink;
        own.thread = t;
        own.buffer = buffers[t].data();
        if (!run(quilt, queue, own, slice)) {
            stopped.store(true);
        }
    };
    if (threads <= 1) {
        work(0);
    } else {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(work, t);
        }
    }
    return stopped.load() ? DeepOutcome::Cancelled : DeepOutcome::Done;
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

}  // namespace

void StepDeepPoints(const DeepQuilt& quilt, DeepPoint* points, std::size_t count,
                    std::uint64_t steps, DeepKernel kernel) {
    const LaneQuilt q(quilt);
    if (kernel == DeepKernel::Best && HaveAvx2()) {
        StepPointsAvx2(q, points, count, steps);
    } else {
        StepPointsBaseline(q, points, count, steps);
    }
}

}  // namespace mosaikon
