#include "deep/cell_exchange.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <thread>

#include "deep/fault_points.h"

namespace mosaikon {

namespace {

// The queues of all threads take at most about this many entries together.
constexpr std::size_t kQueueEntriesInAll = std::size_t{1} << 22;
constexpr std::size_t kMinCapacity = 64;
constexpr std::size_t kMaxCapacity = 8192;
constexpr std::size_t kMaxBatch = 2048;
// How many cells ahead of its add a counter's line is fetched: the adds land all over a grid
// far larger than the caches, and each would otherwise wait for its line in turn. With the
// 512-bit step a cell comes every few nanoseconds, so the fetch must start well ahead: at 8192
// cells on one thread, 64 ran 1.2 to 1.9 times as fast as 16 on a busy machine.
constexpr std::size_t kPrefetchAhead = 64;
// A count's low byte wraps after this many adds.
constexpr std::uint64_t kLowWrap = 256;
// How long a thread that waits for the others at the end sleeps between two looks.
constexpr std::chrono::microseconds kEndWaitPause{100};

// Carries a wrapped byte into its counter, which only one thread adds to.
struct PlainCarry {
    std::uint64_t* counts;
    void operator()(std::uint32_t cell) const { counts[cell] += kLowWrap; }
};

// Carries a wrapped byte of a private grid into the shared counter, which every thread adds to.
struct SharedCarry {
    std::uint64_t* counts;
    void operator()(std::uint32_t cell) const {
        std::atomic_ref<std::uint64_t>(counts[cell]).fetch_add(kLowWrap, std::memory_order_relaxed);
    }
};

// Adds one to the counter of each of `n` cells, fetching the counters a few cells ahead.
// `cellAt(k)` gives the k-th cell, `keep(cell)` whether it lies in the grid. The adds go to the
// cells' low bytes, and a byte that wraps carries 256 into the cell's count.
template <class CellAt, class Keep, class Carry>
[[gnu::always_inline]] inline void AddCells(const Carry& carry, std::uint8_t* low, std::size_t n,
                                            const CellAt& cellAt, const Keep& keep) {
    const auto add = [&](std::uint32_t cell) {
        if (keep(cell) && ++low[cell] == 0) [[unlikely]] {
            carry(cell);
        }
    };
    std::size_t k = 0;
    for (; k + kPrefetchAhead < n; ++k) {
        __builtin_prefetch(low + cellAt(k + kPrefetchAhead), 1);
        add(cellAt(k));
    }
    for (; k < n; ++k) {
        add(cellAt(k));
    }
}

// Adds the low bytes of counters [first, last) into their counts.
void FoldLow(std::uint64_t* counts, const std::uint8_t* low, std::uint64_t first,
             std::uint64_t last) {
    for (std::uint64_t c = first; c < last; ++c) {
        counts[c] += low[c];
    }
}

}  // namespace

// One sender's queue to one band: the sender alone moves `tail`; whoever holds the band's lock
// moves `head`.
struct CellExchange::Queue {
    alignas(64) std::atomic<std::uint64_t> tail{0};
    alignas(64) std::atomic<std::uint64_t> head{0};
    std::unique_ptr<std::uint32_t[]> entries;
};

struct CellExchange::Band {
    alignas(64) std::mutex lock;
};

// A thread's cells for each band, not yet sent.
struct CellExchange::Sender {
    std::unique_ptr<std::uint32_t[]> staged;
    std::unique_ptr<std::size_t[]> count;
};

CellExchange::CellExchange(std::uint64_t* counts, std::uint64_t counters, unsigned threads,
                           ExchangeMode mode)
    : m_counts(counts), m_counters(static_cast<std::uint32_t>(counters)), m_threads(threads) {
    m_private =
        threads > 1 && (mode == ExchangeMode::PrivateGrids ||
                        (mode == ExchangeMode::Auto && counters <= kPrivateGridMostCounters &&
                         counters * threads <= kPrivateGridsMostBytes));
    // Band of a counter: floor(counter * threads / counters), within one of the exact quotient,
    // and always below `threads` for a counter below `counters`.
    m_bandFactor = counters > 0 ? (std::uint64_t{threads} << 32) / counters : 0;
    const std::size_t pairs = m_private ? 0 : std::size_t{threads} * threads;
    m_capacity = std::clamp(std::bit_floor(std::max<std::size_t>(
                                1, kQueueEntriesInAll / std::max<std::size_t>(pairs, 1))),
                            kMinCapacity, kMaxCapacity);
    m_batch = std::min(kMaxBatch, m_capacity / 2);
    constexpr FaultPoint kAt = FaultPoint::SharedMemory;
    m_queues = NewArrayAt<Queue>(kAt, pairs);
    for (std::size_t q = 0; q < pairs; ++q) {
        m_queues[q].entries = NewArrayAt<std::uint32_t>(kAt, m_capacity);
    }
    PassAllocation(kAt);
    // Private grids start on lines of their own, so that no two threads write one line.
    m_privateStride = (static_cast<std::size_t>(counters) + 63) / 64 * 64;
    m_lowPages =
        ZeroedPages(m_private ? m_privateStride * threads : static_cast<std::size_t>(counters));
    m_low = static_cast<std::uint8_t*>(m_lowPages.data());
    m_bandStart = NewArrayAt<std::uint64_t>(kAt, std::size_t{threads} + 1);
    for (unsigned b = 0; b <= threads; ++b) {
        // The first counter of band b: the band of a counter only grows with the counter.
        std::uint64_t lo = 0, hi = counters;
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (((mid * m_bandFactor) >> 32) < b) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        m_bandStart[b] = lo;
    }
    m_bands = NewArrayAt<Band>(kAt, threads);
    m_senders = NewArrayAt<Sender>(kAt, threads);
    for (unsigned t = 0; t < threads && !m_private; ++t) {
        m_senders[t].staged = NewArrayAt<std::uint32_t>(kAt, std::size_t{threads} * m_batch);
        m_senders[t].count = NewArrayAt<std::size_t>(kAt, threads);
    }
}

CellExchange::~CellExchange() = default;

std::size_t CellExchange::BufferBytes() const {
    const std::size_t pairs = m_private ? 0 : std::size_t{m_threads} * m_threads;
    return m_lowPages.bytes() + pairs * (m_capacity * sizeof(std::uint32_t) + sizeof(Queue)) +
           pairs * m_batch * sizeof(std::uint32_t);
}

CellExchange::Queue& CellExchange::QueueOf(unsigned from, unsigned band) {
    return m_queues[std::size_t{from} * m_threads + band];
}

void CellExchange::DrainLocked(unsigned band) {
    // Locals, not members, in the loops: a store into the counts could otherwise alias them,
    // and the compiler would read them again at every cell.
    std::uint64_t* const counts = m_counts;
    std::uint8_t* const low = m_low;
    const std::size_t mask = m_capacity - 1;
    for (unsigned from = 0; from < m_threads; ++from) {
        Queue& q = QueueOf(from, band);
        const std::uint64_t head = q.head.load(std::memory_order_relaxed);
        const std::uint64_t tail = q.tail.load(std::memory_order_acquire);
        const std::uint32_t* const entries = q.entries.get();
        AddCells(
            PlainCarry{counts}, low, static_cast<std::size_t>(tail - head),
            [&](std::size_t k) { return entries[(head + k) & mask]; },
            [](std::uint32_t) { return true; });
        q.head.store(tail, std::memory_order_release);
    }
}

void CellExchange::DrainOwn(unsigned t) {
    const std::lock_guard<std::mutex> lock(m_bands[t].lock);
    DrainLocked(t);
}

// Whoever holds the band's lock is draining it, the full queue among the others: the wait for
// the lock is the wait for room, asleep in the system rather than spinning. Once it is had, the
// queue is drained here, should its owner be held up.
bool CellExchange::WaitForRoom(unsigned band, const std::atomic<bool>* cancel) {
    {
        const std::lock_guard<std::mutex> lock(m_bands[band].lock);
        DrainLocked(band);
    }
    return cancel == nullptr || !cancel->load(std::memory_order_relaxed);
}

// Until every thread has finished, draining its own band meanwhile; false when cancelled.
bool CellExchange::WaitForTheOthers(unsigned t, const std::atomic<bool>* cancel) {
    while (m_finished.load(std::memory_order_acquire) < m_threads) {
        if (!m_private) {
            DrainOwn(t);
        }
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return false;
        }
        std::this_thread::sleep_for(kEndWaitPause);
    }
    return true;
}

void CellExchange::AddPrivate(unsigned t, const std::uint32_t* cells, std::size_t n) {
    const std::uint32_t counters = m_counters;
    AddCells(
        SharedCarry{m_counts}, m_low + std::size_t{t} * m_privateStride, n,
        [&](std::size_t k) { return cells[k]; },
        [&](std::uint32_t cell) { return cell < counters; });
}

// Every thread's bytes of the band into its counters, once no thread adds any more.
void CellExchange::FoldPrivate(unsigned band) {
    std::uint64_t* const counts = m_counts;
    const std::uint8_t* const low = m_low;
    const std::size_t stride = m_privateStride;
    for (std::uint64_t c = m_bandStart[band]; c < m_bandStart[band + 1]; ++c) {
        std::uint64_t sum = 0;
        for (unsigned t = 0; t < m_threads; ++t) {
            sum += low[std::size_t{t} * stride + c];
        }
        counts[c] += sum;
    }
}

bool CellExchange::Send(unsigned t, unsigned band, const std::atomic<bool>* cancel) {
    Sender& s = m_senders[t];
    const std::size_t n = s.count[band];
    Queue& q = QueueOf(t, band);
    const std::uint64_t tail = q.tail.load(std::memory_order_relaxed);
    while (tail + n - q.head.load(std::memory_order_acquire) > m_capacity) {
        if (!WaitForRoom(band, cancel)) {
            return false;
        }
    }
    const std::uint32_t* const staged = s.staged.get() + std::size_t{band} * m_batch;
    std::uint32_t* const entries = q.entries.get();
    const std::size_t mask = m_capacity - 1;
    for (std::size_t k = 0; k < n; ++k) {
        entries[(tail + k) & mask] = staged[k];
    }
    q.tail.store(tail + n, std::memory_order_release);
    s.count[band] = 0;
    return true;
}

bool CellExchange::Add(unsigned t, const std::uint32_t* cells, std::size_t n,
                       const std::atomic<bool>* cancel) {
    // Locals, not members, in the loops (see DrainLocked).
    const std::uint32_t counters = m_counters;
    if (m_threads == 1) {
        AddCells(
            PlainCarry{m_counts}, m_low, n, [&](std::size_t k) { return cells[k]; },
            [&](std::uint32_t cell) { return cell < counters; });
        return true;
    }
    if (m_private) {
        AddPrivate(t, cells, n);
        return true;
    }
    Sender& s = m_senders[t];
    std::uint32_t* const staged = s.staged.get();
    std::size_t* const count = s.count.get();
    const std::uint64_t factor = m_bandFactor;
    const std::size_t batch = m_batch;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t cell = cells[k];
        if (cell >= counters) {
            continue;
        }
        const unsigned band = static_cast<unsigned>((cell * factor) >> 32);
        staged[std::size_t{band} * batch + count[band]] = cell;
        if (++count[band] == batch && !Send(t, band, cancel)) {
            return false;
        }
    }
    DrainOwn(t);
    return true;
}

bool CellExchange::Finish(unsigned t, const std::atomic<bool>* cancel) {
    if (m_threads == 1) {
        FoldLow(m_counts, m_low, 0, m_counters);
        return true;
    }
    if (m_private) {
        m_finished.fetch_add(1, std::memory_order_release);
        if (!WaitForTheOthers(t, cancel)) {
            return false;
        }
        // Every carry is in, and every byte final: the band's counters are this thread's alone.
        FoldPrivate(t);
        return true;
    }
    for (unsigned band = 0; band < m_threads; ++band) {
        if (m_senders[t].count[band] > 0 && !Send(t, band, cancel)) {
            return false;
        }
    }
    m_finished.fetch_add(1, std::memory_order_release);
    if (!WaitForTheOthers(t, cancel)) {
        return false;
    }
    // Every thread has sent all it had: once its band is drained, nobody adds to it any more.
    DrainOwn(t);
    FoldLow(m_counts, m_low, m_bandStart[t], m_bandStart[t + 1]);
    return true;
}

}  // namespace mosaikon
