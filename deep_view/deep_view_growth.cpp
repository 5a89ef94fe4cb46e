/*
 * Grows a view's counts in rounds on a worker thread and turns each finished round into a frame
 * for the window's thread. Run makes the counts, for the whole grid or for a region, and
 * GrowRounds takes them through the planned rounds: grow a range of trajectories, tone a copy
 * through ToneDeepView, compare with the round before, publish. The tone's points and median pass
 * from one round to the next, so that exposure changes smoothly. The colours and the waiting frame
 * are shared under one mutex, while progress and the end of the growing are atomics.
 */
#include "deep_view/deep_view_growth.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

#include "deep/deep_grow.h"
#include "deep/region_picture_rows.h"

namespace mosaikon {

bool SameColours(const DeepViewColours& a, const DeepViewColours& b) {
    // The range and the smoothing count too, since both can move a cell along the ramp.
    return a.tone.tone == b.tone.tone && a.tone.gamma == b.tone.gamma &&
           a.tone.range == b.tone.range && a.tone.ramp == b.tone.ramp &&
           a.tone.background == b.tone.background && a.tone.smooth == b.tone.smooth &&
           std::memcmp(a.palette.entries, b.palette.entries, sizeof a.palette.entries) == 0;
}

TonePoints SteadyPoints(const TonePoints& last, std::uint64_t lastMedian,
                        const TonePoints& measured, std::uint64_t median) {
    // A zero median gives no growth ratio and would divide by zero below, so the measured points
    // are taken as they are.
    if (lastMedian == 0) {
        return measured;
    }
    // With a point of 100 and a median going from 10 to 20, the scaled point is 200. Measured at
    // 241, it moves by 41 / 4 = 10, plus 1 for the remainder, to 211. Without that 1, a gap under
    // four would never close.
    const auto follow = [&](std::uint64_t point, std::uint64_t now) {
        // The product of two 64-bit counts can pass 64 bits, so it is formed in 128 and the
        // quotient is held at the largest 64-bit value.
        const unsigned __int128 grown = static_cast<unsigned __int128>(point) * median / lastMedian;
        const std::uint64_t scaled =
            grown > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(grown);
        // A quarter rounded away from the scaled point, so that the points reach the measured.
        return now >= scaled ? scaled + (now - scaled) / 4 + ((now - scaled) % 4 != 0)
                             : scaled - (scaled - now) / 4 - ((scaled - now) % 4 != 0);
    };
    return TonePoints{follow(last.black, measured.black), follow(last.white, measured.white)};
}

namespace {

// The tone of a round's counts, its points carried on from the round before where both are
// exposed from the counts' spread by the same range.
DeepTone RoundTone(const std::uint64_t* counts, std::uint64_t size, const DeepViewColours& colours,
                   const DeepViewFrame* before, DeepViewFrame& frame) {
    // Without measured points the tone is built from the counts alone, and the frame's points stay
    // empty, so the next round has nothing to carry on from.
    std::optional<TonePoints> points = DeepTone::MeasurePoints(counts, size, colours.tone);
    if (!points) {
        return DeepTone(counts, size, colours.tone, colours.palette);
    }
    // An empty range has no largest element to dereference.
    const std::uint64_t highest = size == 0 ? 0 : *std::max_element(counts, counts + size);
    // Half of the whole percentile asks for the middle one of the hit cells. It is stored with the
    // points because the next round scales them by the ratio of the two medians.
    frame.median =
        HitCountAtPercentile(counts, size, HitCellsOf(counts, size), highest, kWholePercentile / 2);
    if (before && before->points && before->pointsRange == colours.tone.range) {
        points = SteadyPoints(*before->points, before->median, *points, frame.median);
    }
    frame.points = points;
    frame.pointsRange = colours.tone.range;
    return DeepTone(counts, size, colours.tone, colours.palette, *points);
}

}  // namespace

DeepTone FrameTone(const DeepViewFrame& frame, const DeepViewColours& colours) {
    // A frame holds either a region's counts or the grid's. The region's pointer is tested first,
    // and one of the two must be set.
    const std::uint64_t* data =
        frame.regionCounts ? frame.regionCounts->data() : frame.counts->data();
    const std::uint64_t size =
        frame.regionCounts ? frame.regionCounts->size() : frame.counts->size();
    // Carried points generally differ from freshly measured ones, so measuring again here would
    // give another tone than the one the frame was shown in.
    if (frame.points && frame.pointsRange == colours.tone.range) {
        return DeepTone(data, size, colours.tone, colours.palette, *frame.points);
    }
    return DeepTone(data, size, colours.tone, colours.palette);
}

DeepViewFrame ToneDeepView(std::shared_ptr<const DeepCounts> counts, const DeepViewOrder& order,
                           const DeepViewColours& colours, const DeepViewFrame* before) {
    DeepViewFrame frame;
    // RoundTone also writes the points, their range and the median into the frame.
    const DeepTone tone = RoundTone(counts->data(), counts->size(), colours, before, frame);
    frame.places = PixelPlaces(CellPlaces(*counts, tone, colours.tone), counts->cells(),
                               order.period, order.window);
    // The table is made once per picture, which leaves one look-up per pixel. Place 0 is the empty
    // cell's.
    const std::vector<std::uint32_t> lookup = PlaceColours(tone);
    ColourPixels(frame.places, lookup, frame.pixels);
    frame.emptyColour = lookup[0];
    frame.exposure =
        counts->size() ? static_cast<double>(counts->Total()) / static_cast<double>(counts->size())
                       : 0.0;
    // Moved only now, as the places and the exposure above still read the counts through this
    // pointer.
    frame.counts = std::move(counts);
    frame.window = order.window;
    frame.coloursNumber = colours.number;
    return frame;
}

DeepViewFrame ToneDeepView(std::shared_ptr<const RegionCounts> counts, const DeepViewOrder& order,
                           const DeepViewColours& colours, const DeepViewFrame* before) {
    DeepViewFrame frame;
    const DeepTone tone = RoundTone(counts->data(), counts->size(), colours, before, frame);
    // A region's pixels map straight to its counters, with no mirroring or tiling, so the order's
    // period plays no part.
    frame.places = RegionPixelPlaces(CellPlaces(*counts, tone, colours.tone), counts->grid());
    const std::vector<std::uint32_t> lookup = PlaceColours(tone);
    ColourPixels(frame.places, lookup, frame.pixels);
    frame.emptyColour = lookup[0];
    // The 64-bit start value sets the type of the sum. A plain 0 would add up in int.
    const std::uint64_t total =
        std::accumulate(counts->data(), counts->data() + counts->size(), std::uint64_t{0});
    frame.exposure =
        counts->size() ? static_cast<double>(total) / static_cast<double>(counts->size()) : 0.0;
    frame.regionCounts = std::move(counts);
    frame.window = order.window;
    frame.coloursNumber = colours.number;
    return frame;
}

DeepViewFrame ToneDeepViewAgain(const DeepViewFrame& frame, const DeepViewOrder& order,
                                const DeepViewColours& colours) {
    // The colours change, not the counts: the frame keeps the exposure it was shown at.
    const DeepViewFrame* same = &frame;
    DeepViewFrame toned = frame.regionCounts
                              ? ToneDeepView(frame.regionCounts, order, colours, same)
                              : ToneDeepView(frame.counts, order, colours, same);
    // ToneDeepView leaves round and last at their defaults, so both are copied over from the
    // frame.
    toned.round = frame.round;
    toned.last = frame.last;
    return toned;
}

DeepRegion DeepViewRegion(const DeepViewOrder& order) {
    // Sizes are raised to 1 before the cast, since a negative int would become a huge unsigned
    // width.
    return DeepRegionOfTile(order.region.value_or(TileRegion{}),
                            static_cast<std::uint32_t>(std::max(order.window.width, 1)),
                            static_cast<std::uint32_t>(std::max(order.window.height, 1)));
}

std::uint32_t DeepViewGridCells(const DeepViewOrder& order) {
    return order.region ? DeepViewRegion(order).cells : DeepViewCells(order.window, order.period);
}

// Members are set up in the order they are declared, so the plan and the colours can read m_order,
// which already holds the moved order.
DeepViewGrowth::DeepViewGrowth(DeepViewOrder order)
    : m_order(std::move(order)),
      m_plan(PlanDeepView(m_order.quilt, DeepViewGridCells(m_order), m_order.threads,
                          m_order.mostSteps)),
      m_colours(m_order.colours) {
    // If no thread starts, Run will never set the flag. Setting it here keeps a caller that waits
    // for Ended from waiting forever.
    if (!m_worker.Start([this] { Run(); })) {
        m_ended.store(true, std::memory_order_release);
    }
}

// The worker stops the growing and waits for it as it goes, before anything it reads.
DeepViewGrowth::~DeepViewGrowth() = default;

void DeepViewGrowth::SetColours(const DeepViewColours& colours) {
    const std::lock_guard lock(m_mutex);
    m_colours = colours;
}

// Returns a copy, so that a round is toned without holding the lock and SetColours need not wait
// for it.
DeepViewColours DeepViewGrowth::Colours() {
    const std::lock_guard lock(m_mutex);
    return m_colours;
}

std::optional<DeepViewFrame> DeepViewGrowth::TakeFrame() {
    const std::lock_guard lock(m_mutex);
    // The exchange empties the slot, so a frame is handed out once.
    return std::exchange(m_frame, std::nullopt);
}

// A frame not yet taken is replaced, so a slow window skips rounds and does not queue them.
void DeepViewGrowth::Publish(DeepViewFrame frame) {
    const std::lock_guard lock(m_mutex);
    m_frame = std::move(frame);
}

template <typename Counts, typename Grow>
void DeepViewGrowth::GrowRounds(Counts& counts, Grow grow) {
    // The pixels of the round before. Empty at first, so in round 0 ChangedPixels counts the whole
    // picture as changed.
    std::vector<std::uint32_t> shown;
    std::optional<DeepViewFrame> before;  // the last round's, for its exposure
    DeepControl control;
    control.threads = m_order.threads;
    // The worker's own flag, through which stopping it reaches the growing threads.
    control.cancel = m_worker.CancelFlag();
    control.progress = &m_steps;
    std::uint64_t first = 0;
    for (std::size_t round = 0; round < m_plan.ends.size(); ++round) {
        DeepJob job = m_plan.job;
        job.first = first;
        job.last = m_plan.ends[round];
        // A round that does not finish is not toned or published, and the last complete picture
        // stands.
        if (grow(job, counts, control) != DeepOutcome::Done) {
            break;
        }
        first = job.last;
        m_rounds.store(round + 1, std::memory_order_relaxed);
        // The frame gets its own copy of the counts, because the next round goes on writing to the
        // original while the window's thread may be reading the frame.
        DeepViewFrame frame = ToneDeepView(std::make_shared<const Counts>(counts), m_order,
                                           Colours(), before ? &*before : nullptr);
        frame.round = round;
        frame.last = DeepViewDone(round, m_plan.ends.size(), ChangedPixels(shown, frame.pixels));
        // Copied before the frame is moved into Publish.
        shown = frame.pixels;
        // Only the three exposure values are kept. Holding the whole frame would keep its counts
        // and pixels in memory for another round.
        before = DeepViewFrame{};
        before->points = frame.points;
        before->pointsRange = frame.pointsRange;
        before->median = frame.median;
        const bool last = frame.last;
        Publish(std::move(frame));
        if (last) {
            break;
        }
    }
}

void DeepViewGrowth::Run() {
    try {
        // The counts are made here, inside the try and on the worker, so their allocation neither
        // holds up the constructor nor throws out of it.
        if (m_order.region) {
            RegionCounts counts(DeepViewRegion(m_order));
            GrowRounds(counts, [](const DeepJob& job, RegionCounts& c, const DeepControl& k) {
                return GrowDeepRegion(job, c, k);
            });
        } else {
            DeepCounts counts(m_plan.job.cells);
            GrowRounds(counts, [](const DeepJob& job, DeepCounts& c, const DeepControl& k) {
                return GrowDeep(job, c, k);
            });
        }
    } catch (const std::bad_alloc&) {
        // Without the memory for the counts or a picture the view keeps what it shows.
    }
    // Stored after the last Publish, with release to match the acquire in Ended. A thread that
    // first sees Ended true and then calls TakeFrame therefore does not miss the final frame.
    m_ended.store(true, std::memory_order_release);
}

}  // namespace mosaikon
