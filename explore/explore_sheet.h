// ExploreSheet: a sheet of R x C quilts, each grown as a small deep picture on worker threads
// and judged, those that show almost nothing replaced by the next draw: the same sheet from the
// same seed, whatever the threads and their timing.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "deep/deep_tone.h"
#include "engine/convergence_trial.h"
#include "explore/explore_draw.h"
#include "records/deep_counts.h"
#include "records/palette_table.h"
#include "records/worker_thread.h"

namespace mosaikon {

inline constexpr std::uint32_t kExploreMinSide = 4;
inline constexpr std::uint32_t kExploreMaxSide = 8;

// Each thumbnail is a deep picture of kExploreCells cells (its mirrored tile 2 x 48 = 96
// pixels a side) grown from kExploreTrajectories trajectories recording kExploreIterations
// steps in all, a few milliseconds of one core.
inline constexpr std::uint32_t kExploreCells = 48;
inline constexpr std::uint32_t kExploreThumbSide = 2 * kExploreCells;
inline constexpr std::uint64_t kExploreTrajectories = 32;
inline constexpr std::uint64_t kExploreIterations = 1'000'000;
// A quilt is worth a look when its trajectories hit at least this share of the cells (a
// quilt that collapses onto a few points or a thin curve hits far fewer) and the program's
// own run of it passes its convergence check, and its thumbnail in the default exposure is
// not nearly black (ShowsEnough; both in explore/explore_check.h).
inline constexpr double kExploreMinHitShare = 0.05;
// How much lower than others the workers' threads are scheduled (a nice value).
inline constexpr int kExploreWorkerNice = 5;
// A sheet of n cells looks at no more than this many draws per cell.
inline constexpr std::uint32_t kExploreDrawsPerCell = 8;

// What a sheet is made from.
struct ExploreOrder {
    std::uint32_t rows = kExploreMinSide;
    std::uint32_t columns = kExploreMinSide;
    // Draw d is made with seed + d (d from 0 to DrawsOf(order) - 1).
    double seed = 1.0;
    std::optional<ExploreBase> base;  // none: random quilts
    unsigned threads = 0;             // 0: one per usable CPU
    // The grid the program runs a picked quilt in: a cell's quilt must pass the program's
    // convergence check in it.
    std::uint16_t gridSize = kDefaultGridSize;
    // The tone the thumbnails are shown in (the Deep Picture dialog's last); none: the
    // renderer's default map and exposure. Which quilts a sheet holds never depends on it:
    // each is judged in the default.
    std::optional<ToneSettings> tone;
};

// The draws a sheet may look at; the next sheet of "More" starts at seed + DrawsOf.
std::uint32_t ExploreDrawsOf(const ExploreOrder& order);
// Empty when the order's sides are within 4 to 8, else why not.
std::string CheckExploreOrder(const ExploreOrder& order);
// A sheet's sides written "RxC" (as 6x6): empty when read, else why not.
std::string ReadExploreSides(const std::string& text, std::uint32_t& rows, std::uint32_t& columns);

// One cell of the sheet: a quilt worth a look, or none when every draw was used up.
struct ExploreCell {
    bool found = false;
    ExploreQuilt quilt;
    std::uint32_t draw = 0;  // its draw number
    double hitShare = 0.0;   // hit cells / all cells of its thumbnail's grid
    std::uint64_t hitCells = 0;
    // kExploreThumbSide rows of kExploreThumbSide pixels, 3 bytes each (red, green, blue),
    // as the deep renderer's picture of it with its default colours, or in the order's tone.
    std::vector<std::uint8_t> rgb;
};

// Grows the cells' candidates on worker threads of its own. Cell k is the k-th draw, in draw
// order, whose thumbnail passes the measure; a cell is published once every draw before its
// own has been judged, so what a cell holds never depends on the timing.
class ExploreSheet {
  public:
    // Draws every candidate quilt on the caller's thread (the draws use the program's rand),
    // then starts the workers.
    explicit ExploreSheet(const ExploreOrder& order);
    // Cancels the work and waits for the workers.
    ~ExploreSheet();
    // Cancels the work without waiting: the workers end within a slice of their steps, and
    // once Stopped() holds the sheet goes without waiting for anything.
    void Stop() { m_launcher.Cancel(); }
    bool Stopped() const { return m_working.load(std::memory_order_acquire) == 0; }
    ExploreSheet(const ExploreSheet&) = delete;
    ExploreSheet& operator=(const ExploreSheet&) = delete;

    const ExploreOrder& Order() const { return m_order; }
    std::uint32_t Cells() const { return m_order.rows * m_order.columns; }
    // How many of the cells, from the first, are decided: any thread may poll it.
    std::uint32_t CellsReady() const { return m_ready.load(std::memory_order_acquire); }
    bool Done() const { return CellsReady() == Cells(); }
    // Cell k, once k < CellsReady().
    const ExploreCell& Cell(std::uint32_t k) const { return m_cells[k]; }
    // Waits until every cell is decided.
    void WaitDone();
    // The same for at most `most`; whether every cell is decided.
    bool WaitDoneFor(std::chrono::milliseconds most);

  private:
    struct Candidate;
    void Launch(unsigned threads);
    void Work(ConvergenceTrial& scratch);
    void Judge(std::uint32_t d, ConvergenceTrial& scratch);
    void Publish(std::uint32_t d);
    void Settle();

    const ExploreOrder m_order;
    std::vector<ExploreQuilt> m_draws;
    PaletteTable m_palette;  // made on the caller's thread: a table draws from rand
    // One state per worker for the convergence check, made there too.
    std::vector<ConvergenceTrial> m_scratch;
    std::vector<std::unique_ptr<Candidate>> m_candidates;
    std::vector<ExploreCell> m_cells;
    std::atomic<std::uint32_t> m_next{0};
    std::atomic<std::uint32_t> m_ready{0};
    std::atomic<unsigned> m_working{0};  // workers that have not yet ended
    std::mutex m_mutex;                  // guards the settling below and the wait for the end
    std::condition_variable m_doneSeen;
    std::uint32_t m_settled = 0;  // draws judged in order, from the first
    // Starts the workers and waits for them; its cancel flag stops them. Last: it starts once
    // everything above is in place.
    WorkerThread m_launcher;
};

// The thumbnail's RGB pixels of grown counts, as the deep renderer's default colours show them
// (a map: `palette` is only what the tone is made with).
std::vector<std::uint8_t> ExploreThumbnail(const DeepCounts& counts, const PaletteTable& palette);
// The same in `tone`, RGB whatever its background (the program's rule through the palette).
std::vector<std::uint8_t> ExploreThumbnail(const DeepCounts& counts, const PaletteTable& palette,
                                           const ToneSettings& tone);

}  // namespace mosaikon
