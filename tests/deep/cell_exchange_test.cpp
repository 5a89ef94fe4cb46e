#include "deep/cell_exchange.h"

#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// The cells thread t records: a fixed pseudo-random walk over the grid and a little past it.
std::vector<std::uint32_t> CellsOf(unsigned t, std::uint64_t counters, std::size_t n) {
    std::vector<std::uint32_t> cells(n);
    std::uint64_t state = 0x9E3779B97F4A7C15ull * (t + 1);
    for (std::uint32_t& c : cells) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        c = static_cast<std::uint32_t>((state >> 33) % (counters + counters / 50 + 1));
    }
    return cells;
}

std::vector<std::uint64_t> Expected(unsigned threads, std::uint64_t counters, std::size_t n) {
    std::vector<std::uint64_t> counts(counters, 0);
    for (unsigned t = 0; t < threads; ++t) {
        for (const std::uint32_t c : CellsOf(t, counters, n)) {
            if (c < counters) {
                ++counts[c];
            }
        }
    }
    return counts;
}

// Sends thread t's cells in slices of the renderer's size, then finishes.
void SendAll(CellExchange& exchange, unsigned t, const std::vector<std::uint32_t>& cells) {
    for (std::size_t k = 0; k < cells.size(); k += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, cells.size() - k);
        ASSERT_TRUE(exchange.Add(t, cells.data() + k, n, nullptr));
    }
}

TEST(CellExchange, EveryCellLandsOnceWhateverTheThreads) {
    for (const std::uint64_t counters : {400u, 1u << 20}) {
        for (const unsigned threads : {1u, 2u, 7u, 64u}) {
            const std::size_t n = 100'000;
            std::vector<std::uint64_t> counts(counters, 0);
            CellExchange exchange(counts.data(), counters, threads);
            std::vector<std::thread> pool;
            for (unsigned t = 0; t < threads; ++t) {
                pool.emplace_back([&, t] {
                    SendAll(exchange, t, CellsOf(t, counters, n));
                    EXPECT_TRUE(exchange.Finish(t, nullptr));
                });
            }
            for (std::thread& th : pool) {
                th.join();
            }
            EXPECT_TRUE(counts == Expected(threads, counters, n))
                << counters << " counters, " << threads << " threads";
        }
    }
}

// The adds go through a byte per counter: a counter hit far more than 255 times carries every
// wrap of its byte, and the growth adds to what the grid held before, as a later range does.
TEST(CellExchange, AddsToWhatTheGridHeldPastManyWrapsOfALowByte) {
    const std::uint64_t counters = 1000;
    for (const unsigned threads : {1u, 3u, 7u}) {
        std::vector<std::uint64_t> counts(counters);
        std::vector<std::uint64_t> expected(counters);
        for (std::uint64_t c = 0; c < counters; ++c) {
            counts[c] = expected[c] = c * 1'000'003;
        }
        // Thread t hits cell 7 * t + 1 70000 times, and every cell once.
        std::vector<std::vector<std::uint32_t>> cells(threads);
        for (unsigned t = 0; t < threads; ++t) {
            cells[t].assign(70'000, 7 * t + 1);
            expected[7 * t + 1] += 70'000;
            for (std::uint32_t c = 0; c < counters; ++c) {
                cells[t].push_back(c);
                ++expected[c];
            }
        }
        CellExchange exchange(counts.data(), counters, threads);
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                SendAll(exchange, t, cells[t]);
                EXPECT_TRUE(exchange.Finish(t, nullptr));
            });
        }
        for (std::thread& th : pool) {
            th.join();
        }
        EXPECT_EQ(counts, expected) << threads << " threads";
    }
}

// Thread 0 starts only once the others have sent all their cells, so their queues to its
// band fill up: they must drain its band themselves, or they would wait for it for ever.
TEST(CellExchange, OthersDrainTheBandOfAThreadThatIsHeldUp) {
    const std::uint64_t counters = 400;
    const unsigned threads = 4;
    const std::size_t n = 200'000;
    std::vector<std::uint64_t> counts(counters, 0);
    CellExchange exchange(counts.data(), counters, threads);
    std::latch othersSent(threads - 1);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            if (t == 0) {
                othersSent.wait();
            }
            SendAll(exchange, t, CellsOf(t, counters, n));
            if (t != 0) {
                othersSent.count_down();
            }
            EXPECT_TRUE(exchange.Finish(t, nullptr));
        });
    }
    for (std::thread& th : pool) {
        th.join();
    }
    EXPECT_TRUE(counts == Expected(threads, counters, n));
}

TEST(CellExchange, ACancelEndsTheWaitForTheOthers) {
    std::vector<std::uint64_t> counts(400, 0);
    CellExchange exchange(counts.data(), counts.size(), 3);
    const std::atomic<bool> cancel{true};
    // Threads 1 and 2 never come: thread 0's wait for them ends with the cancel.
    EXPECT_FALSE(exchange.Finish(0, &cancel));
    EXPECT_LT(exchange.BufferBytes(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace mosaikon
