// DeepViewGrowth: grows the deep view's counts round by round on threads of its own, and after
// each round composes the window's picture there, for the window's thread to take.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "deep/deep_region.h"
#include "deep/deep_tone.h"
#include "deep_view/deep_view_picture.h"
#include "deep_view/deep_view_plan.h"
#include "records/palette_table.h"
#include "records/worker_thread.h"

namespace mosaikon {

// The colours a picture is toned in, numbered so that a picture toned before the last change
// can be told apart.
struct DeepViewColours {
    ToneSettings tone;
    PaletteTable palette;
    std::uint64_t number = 0;
};
// Whether two give every count the same colour: the same tone, gamma, ramp, background and
// palette (the numbers aside).
bool SameColours(const DeepViewColours& a, const DeepViewColours& b);

// What the view shows: the quilt at a period, filling a window; or, with a region, that part
// of one tile scaled to fill the window, only its cells counted.
struct DeepViewOrder {
    Quilt quilt;
    std::uint32_t period = 1;
    DeviceSize window;
    unsigned threads = 1;
    DeepViewColours colours;
    std::optional<TileRegion> region;
    std::uint64_t mostSteps = kDeepViewMostSteps;  // the most recorded steps it grows
};

// The grid the order is grown in: one cell per device pixel, of the region's finer grid or of
// the whole one at the period.
std::uint32_t DeepViewGridCells(const DeepViewOrder& order);
// The region's grid for the window (the order has a region).
DeepRegion DeepViewRegion(const DeepViewOrder& order);

// One round's picture: the counts it was toned from (kept for new colours; a region's in
// regionCounts), every pixel's place on the ramp and its colour, rows top to bottom.
struct DeepViewFrame {
    std::shared_ptr<const DeepCounts> counts;
    std::shared_ptr<const RegionCounts> regionCounts;
    std::vector<RampPlace> places;
    std::vector<std::uint32_t> pixels;
    DeviceSize window;
    std::size_t round = 0;  // 0 first
    std::uint64_t coloursNumber = 0;
    // The counts' mean per cell (per counter of a region): how well the picture is exposed,
    // one cell being one device pixel.
    double exposure = 0.0;
    // The black and white points its tone used (a range from the counts' spread), and the
    // hit cells' median count they were measured at: the next round moves on from them.
    std::optional<TonePoints> points;
    ToneRange pointsRange;
    std::uint64_t median = 0;
    // What an empty cell shows, 0xAARRGGBB.
    std::uint32_t emptyColour = 0;
    bool last = false;  // the growing has ended with it
};

// The black and white points a round shows: those of the round before (`last`, whose hit
// cells' median count was `lastMedian`) grown as the median has grown to `median`, then moved
// a quarter of the way to the ones `measured` now. Counts that grow in proportion keep their
// colours, and the percentiles are followed without the picture dimming and brightening from
// round to round as its few hottest cells jump ahead (the median is the veil's, which most
// cells share).
TonePoints SteadyPoints(const TonePoints& last, std::uint64_t lastMedian,
                        const TonePoints& measured, std::uint64_t median);

// The whole picture toned in `colours` from the counts: the grid's places, then the pixels'.
// With the frame of the round before, its exposure is carried on (SteadyPoints).
DeepViewFrame ToneDeepView(std::shared_ptr<const DeepCounts> counts, const DeepViewOrder& order,
                           const DeepViewColours& colours, const DeepViewFrame* before = nullptr);
// The region's picture toned so: its counters' places, then the pixels'.
DeepViewFrame ToneDeepView(std::shared_ptr<const RegionCounts> counts, const DeepViewOrder& order,
                           const DeepViewColours& colours, const DeepViewFrame* before = nullptr);
// The tone of a frame's counts in `colours`, at the frame's own points when its range is the
// colours' one.
DeepTone FrameTone(const DeepViewFrame& frame, const DeepViewColours& colours);
// A frame toned again in other colours from its own counts, its round kept.
DeepViewFrame ToneDeepViewAgain(const DeepViewFrame& frame, const DeepViewOrder& order,
                                const DeepViewColours& colours);

class DeepViewGrowth {
  public:
    // Starts at once; the counts are made on the growth's own thread.
    explicit DeepViewGrowth(DeepViewOrder order);
    // Stops the growing at its threads' next look and waits for them.
    ~DeepViewGrowth();
    DeepViewGrowth(const DeepViewGrowth&) = delete;
    DeepViewGrowth& operator=(const DeepViewGrowth&) = delete;

    const DeepViewOrder& Order() const { return m_order; }
    const DeepViewPlan& Plan() const { return m_plan; }
    // The next rounds are toned in these colours.
    void SetColours(const DeepViewColours& colours);

    // The newest picture not yet taken, if any.
    std::optional<DeepViewFrame> TakeFrame();
    // Whether the growing has ended (its last frame may still wait to be taken).
    bool Ended() const { return m_ended.load(std::memory_order_acquire); }
    std::size_t RoundsDone() const { return m_rounds.load(std::memory_order_relaxed); }
    // The map steps grown so far, warm-ups included.
    std::uint64_t StepsDone() const { return m_steps.load(std::memory_order_relaxed); }

  private:
    void Run();
    template <typename Counts, typename Grow>
    void GrowRounds(Counts& counts, Grow grow);
    DeepViewColours Colours();
    void Publish(DeepViewFrame frame);

    DeepViewOrder m_order;
    DeepViewPlan m_plan;
    std::atomic<bool> m_ended{false};
    std::atomic<std::size_t> m_rounds{0};
    std::atomic<std::uint64_t> m_steps{0};
    std::mutex m_mutex;
    DeepViewColours m_colours;             // under m_mutex
    std::optional<DeepViewFrame> m_frame;  // under m_mutex
    WorkerThread m_worker;                 // last: it starts once everything above is in place
};

}  // namespace mosaikon
