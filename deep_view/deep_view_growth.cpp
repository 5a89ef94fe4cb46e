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
    return a.tone.tone == b.tone.tone && a.tone.gamma == b.tone.gamma &&
           a.tone.ramp == b.tone.ramp && a.tone.background == b.tone.background &&
           std::memcmp(a.palette.entries, b.palette.entries, sizeof a.palette.entries) == 0;
}

DeepViewFrame ToneDeepView(std::shared_ptr<const DeepCounts> counts, const DeepViewOrder& order,
                           const DeepViewColours& colours) {
    DeepViewFrame frame;
    const DeepTone tone(*counts, colours.tone, colours.palette);
    frame.places = PixelPlaces(CellPlaces(*counts, tone, colours.tone), counts->cells(),
                               order.period, order.window);
    const std::vector<std::uint32_t> lookup = PlaceColours(tone);
    ColourPixels(frame.places, lookup, frame.pixels);
    frame.emptyColour = lookup[0];
    frame.exposure =
        counts->size() ? static_cast<double>(counts->Total()) / static_cast<double>(counts->size())
                       : 0.0;
    frame.counts = std::move(counts);
    frame.window = order.window;
    frame.coloursNumber = colours.number;
    return frame;
}

DeepViewFrame ToneDeepView(std::shared_ptr<const RegionCounts> counts, const DeepViewOrder& order,
                           const DeepViewColours& colours) {
    DeepViewFrame frame;
    const DeepTone tone = RegionTone(*counts, colours.tone, colours.palette);
    frame.places = RegionPixelPlaces(CellPlaces(*counts, tone, colours.tone), counts->grid());
    const std::vector<std::uint32_t> lookup = PlaceColours(tone);
    ColourPixels(frame.places, lookup, frame.pixels);
    frame.emptyColour = lookup[0];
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
    DeepViewFrame toned = frame.regionCounts ? ToneDeepView(frame.regionCounts, order, colours)
                                             : ToneDeepView(frame.counts, order, colours);
    toned.round = frame.round;
    toned.last = frame.last;
    return toned;
}

DeepRegion DeepViewRegion(const DeepViewOrder& order) {
    return DeepRegionOfTile(order.region.value_or(TileRegion{}),
                            static_cast<std::uint32_t>(std::max(order.window.width, 1)),
                            static_cast<std::uint32_t>(std::max(order.window.height, 1)));
}

std::uint32_t DeepViewGridCells(const DeepViewOrder& order) {
    return order.region ? DeepViewRegion(order).cells : DeepViewCells(order.window, order.period);
}

DeepViewGrowth::DeepViewGrowth(DeepViewOrder order)
    : m_order(std::move(order)),
      m_plan(PlanDeepView(m_order.quilt, DeepViewGridCells(m_order), m_order.threads,
                          m_order.mostSteps)),
      m_colours(m_order.colours) {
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

DeepViewColours DeepViewGrowth::Colours() {
    const std::lock_guard lock(m_mutex);
    return m_colours;
}

std::optional<DeepViewFrame> DeepViewGrowth::TakeFrame() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_frame, std::nullopt);
}

void DeepViewGrowth::Publish(DeepViewFrame frame) {
    const std::lock_guard lock(m_mutex);
    m_frame = std::move(frame);
}

template <typename Counts, typename Grow>
void DeepViewGrowth::GrowRounds(Counts& counts, Grow grow) {
    std::vector<std::uint32_t> shown;
    DeepControl control;
    control.threads = m_order.threads;
    control.cancel = m_worker.CancelFlag();
    control.progress = &m_steps;
    std::uint64_t first = 0;
    for (std::size_t round = 0; round < m_plan.ends.size(); ++round) {
        DeepJob job = m_plan.job;
        job.first = first;
        job.last = m_plan.ends[round];
        if (grow(job, counts, control) != DeepOutcome::Done) {
            break;
        }
        first = job.last;
        m_rounds.store(round + 1, std::memory_order_relaxed);
        DeepViewFrame frame =
            ToneDeepView(std::make_shared<const Counts>(counts), m_order, Colours());
        frame.round = round;
        frame.last = DeepViewDone(round, m_plan.ends.size(), ChangedPixels(shown, frame.pixels));
        shown = frame.pixels;
        const bool last = frame.last;
        Publish(std::move(frame));
        if (last) {
            break;
        }
    }
}

void DeepViewGrowth::Run() {
    try {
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
    m_ended.store(true, std::memory_order_release);
}

}  // namespace mosaikon
