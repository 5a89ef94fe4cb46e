// CellExchange: the threads' recorded cells, each added to the grid by the one thread that owns its
// band.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "records/zeroed_pages.h"

namespace mosaikon {

// How the threads' cells reach the grid.
enum class ExchangeMode {
    Auto,          // private grids within the bounds below, else bands
    PrivateGrids,  // each thread adds to bytes of its own, carrying into the shared counters
    Bands,         // each thread adds the cells of its own band, sent to it by the others
};

// The largest grid whose threads each count into a private byte grid, and the most bytes the
// private grids of all threads may take. On a 15-core machine with 1 MiB of cache a core and
// 32 MiB shared, the private grids grew 1.5 times as fast as the bands at 1024 cells, 1.4 times
// at 2048 and 1.3 times at 2896, but only 1.03 times at 4096, where their 16 MiB a thread no
// longer stay in the caches (BM_DeepExchangeModes): past 2^23 counters, and where the threads'
// bytes together would pass 256 MiB, the bands keep their memory of a byte a cell.
constexpr std::uint64_t kPrivateGridMostCounters = std::uint64_t{1} << 23;
constexpr std::uint64_t kPrivateGridsMostBytes = std::uint64_t{1} << 28;

// With private grids, each thread adds its cells to a byte per counter of its own, carrying
// 256 into the shared counter (an atomic add) each time its byte wraps: nothing passes between
// the threads but those carries, once in 256 adds of a cell at the most. When every thread has
// finished, each adds every thread's bytes of its band to the counters.
//
// With bands, the grid's counters are split into one band per thread, contiguous and of nearly
// equal size. A thread sends each cell it records to the band's owner through a queue of its own
// for that band, and the owner adds the cells of every queue to its band with plain adds: a
// band stays in its owner's cache, no counter's line travels between cores, and the counts
// are integer sums, the same in any order. A thread whose queue to a band is full drains that
// band itself when nobody holds it (one lock per band), so a thread the system has paused
// holds up nobody for long; while the band's owner drains it, the sender waits for its lock
// asleep.
//
// The adds go to a byte per counter, carrying 256 into the counter each time the byte wraps,
// and each band's bytes join its counters when the growth finishes: the bytes take an eighth
// of the counters' memory, so far more of the grid's hot cells stay in the caches.
class CellExchange {
  public:
    // `counts` holds `counters` counters; cells at or past it are dropped. Takes all its memory
    // here (std::bad_alloc when it cannot), so that the threads take none.
    CellExchange(std::uint64_t* counts, std::uint64_t counters, unsigned threads,
                 ExchangeMode mode = ExchangeMode::Auto);
    ~CellExchange();
    CellExchange(const CellExchange&) = delete;
    CellExchange& operator=(const CellExchange&) = delete;

    // Sends `n` cells of thread `t`, then adds what has arrived for its own band. False when
    // `cancel` turned true while it waited for room.
    bool Add(unsigned t, const std::uint32_t* cells, std::size_t n,
             const std::atomic<bool>* cancel);
    // Sends what thread `t` still holds and adds what arrives for its band until every thread
    // has finished: then every cell is in the grid. False when cancelled on the way, which
    // is the one way out while a thread that never started or has failed holds the others up;
    // the counts then lack what they had in their low bytes.
    bool Finish(unsigned t, const std::atomic<bool>* cancel);

    // The bytes the low bytes, the queues and the threads' staging take, for the record of peak
    // memory.
    std::size_t BufferBytes() const;
    // Whether the threads count into private grids (Auto resolved).
    bool PrivateGrids() const { return m_private; }

  private:
    struct Queue;
    struct Band;
    struct Sender;

    Queue& QueueOf(unsigned from, unsigned band);
    bool Send(unsigned t, unsigned band, const std::atomic<bool>* cancel);
    void DrainLocked(unsigned band);
    void DrainOwn(unsigned t);
    bool WaitForRoom(unsigned band, const std::atomic<bool>* cancel);
    bool WaitForTheOthers(unsigned t, const std::atomic<bool>* cancel);
    void AddPrivate(unsigned t, const std::uint32_t* cells, std::size_t n);
    void FoldPrivate(unsigned band);

    std::uint64_t* m_counts;
    std::uint32_t m_counters;
    unsigned m_threads;
    bool m_private = false;
    std::size_t m_privateStride = 0;  // bytes from one thread's private grid to the next
    std::uint64_t m_bandFactor = 0;
    ZeroedPages m_lowPages;
    std::uint8_t* m_low = nullptr;  // one per counter (and thread, private), in m_lowPages
    std::unique_ptr<std::uint64_t[]> m_bandStart;  // the first counter of each band, and the end
    std::size_t m_capacity = 0;                    // entries per queue, a power of two
    std::size_t m_batch = 0;  // entries a sender stages per band before it sends them
    std::unique_ptr<Queue[]> m_queues;
    std::unique_ptr<Band[]> m_bands;
    std::unique_ptr<Sender[]> m_senders;
    std::atomic<unsigned> m_finished{0};
};

}  // namespace mosaikon
