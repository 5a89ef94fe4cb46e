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

constexpr ExchangeMode kModes[] = {ExchangeMode::Auto, ExchangeMode::PrivateGrids,
                                   ExchangeMode::Bands};

const char* NameOf(ExchangeMode mode) {
    return mode == ExchangeMode::Auto ? "auto" : mode == ExchangeMode::Bands ? "bands" : "private";
}

TEST(CellExchange, EveryCellLandsOnceWhateverTheThreads) {
    for (const ExchangeMode mode : kModes) {
        for (const std::uint64_t counters : {400u, 1u << 20}) {
            for (const unsigned threads : {1u, 2u, 7u, 64u}) {
                const std::size_t n = 100'000;
                std::vector<std::uint64_t> counts(counters, 0);
                CellExchange exchange(counts.data(), counters, threads, mode);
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
                    << counters << " counters, " << threads << " threads, " << NameOf(mode);
            }
        }
    }
}

// A grid up to kPrivateGridMostCounters takes private grids while they fit their bytes,
// a larger one bands; one thread needs neither. (The counters are never touched here.)
TEST(CellExchange, PrivateGridsUpToTheirSizeAndBandsPastIt) {
    std::vector<std::uint64_t> counts(1);
    const auto privateFor = [&](std::uint64_t counters, unsigned threads, ExchangeMode mode) {
        return CellExchange(counts.data(), counters, threads, mode).PrivateGrids();
    };
    const std::uint64_t most = kPrivateGridMostCounters;
    const unsigned fitting = static_cast<unsigned>(kPrivateGridsMostBytes / most);
    EXPECT_TRUE(privateFor(most, fitting, ExchangeMode::Auto));
    EXPECT_FALSE(privateFor(most, fitting + 1, ExchangeMode::Auto));
    EXPECT_FALSE(privateFor(most + 1, 2, ExchangeMode::Auto));
    EXPECT_TRUE(privateFor(400, 64, ExchangeMode::Auto));
    EXPECT_TRUE(privateFor(most + 1, 2, ExchangeMode::PrivateGrids));
    EXPECT_FALSE(privateFor(400, 4, ExchangeMode::Bands));
    EXPECT_FALSE(privateFor(400, 1, ExchangeMode::Auto));
}

// Every thread hits one cell thousands of times, so that their private bytes wrap and carry
// into the same counter at the same time, beside what the grid held.
TEST(CellExchange, CarriesOfManyThreadsIntoOneCounterAllLand) {
    const std::uint64_t counters = 5000;
    const unsigned threads = 8;
    std::vector<std::uint64_t> counts(counters, 3);
    std::vector<std::uint64_t> expected(counters, 3);
    std::vector<std::uint32_t> cells;
    for (int k = 0; k < 100'003; ++k) {
        cells.push_back(17);
        cells.push_back(static_cast<std::uint32_t>(k % counters));
    }
    for (const std::uint32_t c : cells) {
        expected[c] += threads;
    }
    CellExchange exchange(counts.data(), counters, threads, ExchangeMode::PrivateGrids);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            SendAll(exchange, t, cells);
            EXPECT_TRUE(exchange.Finish(t, nullptr));
        });
    }
    for (std::thread& th : pool) {
        th.join();
    }
    EXPECT_EQ(counts, expected);
}

// The adds go through a byte per counter: a counter hit far more than 255 times carries every
// wrap of its byte, and the growth adds to what the grid held before, as a later range does.
TEST(CellExchange, AddsToWhatTheGridHeldPastManyWrapsOfALowByte) {
    const std::uint64_t counters = 1000;
    for (const ExchangeMode mode : kModes) {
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
            CellExchange exchange(counts.data(), counters, threads, mode);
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
            EXPECT_EQ(counts, expected) << threads << " threads, " << NameOf(mode);
        }
    }
}

// Thread 0 starts only once the others have sent all their cells, so their queues to its
// band fill up: they must drain its band themselves, or they would wait for it for ever.
TEST(CellExchange, OthersDrainTheBandOfAThreadThatIsHeldUp) {
    const std::uint64_t counters = 400;
    const unsigned threads = 4;
    const std::size_t n = 200'000;
    std::vector<std::uint64_t> counts(counters, 0);
    CellExchange exchange(counts.data(), counters, threads, ExchangeMode::Bands);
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
    for (const ExchangeMode mode : kModes) {
        std::vector<std::uint64_t> counts(400, 0);
        CellExchange exchange(counts.data(), counts.size(), 3, mode);
        const std::atomic<bool> cancel{true};
        // Threads 1 and 2 never come: thread 0's wait for them ends with the cancel.
        EXPECT_FALSE(exchange.Finish(0, &cancel)) << NameOf(mode);
        EXPECT_LT(exchange.BufferBytes(), std::size_t{1} << 20);
    }
}

}  // namespace
}  // namespace mosaikon
