/*
 * Grows a deep picture's counts round by round on a worker thread and turns the counts after each
 * round into a coloured frame. The owner and the worker share the colours and a single frame slot,
 * both under the mutex, while cancelling and ending are signalled by flags outside it. A frame
 * that is not taken before the next one is published is replaced, so the owner gets the newest
 * picture and the worker never waits for it.
 */
#include "commands/deep_view_growth.h"

#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "deep/deep_grow.h"

namespace mosaikon {

// The colours' number is not compared: two sets with different numbers but the same tone and
// palette count as the same.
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
    ColourPixels(frame.places, PlaceColours(tone), frame.pixels);
    // Moved last, because the tone, the places and the cell count above are all read through this
    // pointer.
    frame.counts = std::move(counts);
    frame.window = order.window;
    frame.coloursNumber = colours.number;
    return frame;
}

DeepViewGrowth::DeepViewGrowth(DeepViewOrder order)
    : m_order(std::move(order)),
      m_plan(PlanDeepView(m_order.quilt, DeepViewCells(m_order.window, m_order.period),
                          m_order.threads)),
      m_colours(m_order.colours) {
    // A thread that cannot be started does not fail the constructor: the growth counts as ended at
    // once, without a frame.
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_ended.store(true, std::memory_order_release);
    }
}

DeepViewGrowth::~DeepViewGrowth() {
    // Set before the join, which would otherwise wait for all the remaining rounds.
    m_cancel.store(true, std::memory_order_relaxed);
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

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
    // The exchange empties the slot, so a frame is handed out once; a plain move would leave the
    // optional engaged with a moved-from frame.
    return std::exchange(m_frame, std::nullopt);
}

void DeepViewGrowth::Publish(DeepViewFrame frame) {
    const std::lock_guard lock(m_mutex);
    m_frame = std::move(frame);
}

void DeepViewGrowth::Run() {
    try {
        DeepCounts counts(m_plan.job.cells);
        std::vector<std::uint32_t> shown;
        DeepControl control;
        control.threads = m_order.threads;
        control.cancel = &m_cancel;
        control.progress = &m_steps;
        std::uint64_t first = 0;
        for (std::size_t round = 0; round < m_plan.ends.size(); ++round) {
            DeepJob job = m_plan.job;
            // Each round goes on where the one before it stopped: with ends of 100 and 400, the
            // first job runs from 0 to 100 and the second from 100 to 400, on the same counts.
            job.first = first;
            job.last = m_plan.ends[round];
            // A round that was cancelled or failed is not shown; the frame published before it
            // stays.
            if (GrowDeep(job, counts, control) != DeepOutcome::Done) {
                break;
            }
            first = job.last;
            m_rounds.store(round + 1, std::memory_order_relaxed);
            // The frame gets its own copy of the counts, since the next round changes them while
            // the owner may be reading the frame. The colours are fetched anew, so SetColours
            // takes effect from the next frame toned.
            DeepViewFrame frame =
                ToneDeepView(std::make_shared<const DeepCounts>(counts), m_order, Colours());
            frame.round = round;
            frame.last =
                DeepViewDone(round, m_plan.ends.size(), ChangedPixels(shown, frame.pixels));
            // The pixels and the last mark are copied out before Publish takes the frame away.
            shown = frame.pixels;
            const bool last = frame.last;
            Publish(std::move(frame));
            if (last) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Without the memory for the counts or a picture the view keeps what it shows.
    }
    // Reached after a full run, an early break and a lack of memory alike, and after the last
    // Publish, so whoever sees the flag set can still take the final frame.
    m_ended.store(true, std::memory_order_release);
}

}  // namespace mosaikon
