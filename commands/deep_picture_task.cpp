#include "commands/deep_picture_task.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "commands/progress_text.h"
#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_png.h"
#include "deep/density_smoothing.h"
#include "deep/fault_points.h"
#include "deep/print_rows.h"
#include "deep/region_picture_rows.h"
#include "records/deep_counts.h"

namespace mosaikon {

namespace {

// The picture's rows and columns: the region's, or the whole picture's at its period.
std::uint64_t RowsOf(const DeepPictureOrder& order) {
    return order.region ? order.region->height / order.supersample
                        : DeepPictureSide(order.job.cells / order.supersample, order.period);
}

std::uint64_t ColumnsOf(const DeepPictureOrder& order) {
    return order.region ? order.region->width / order.supersample
                        : DeepPictureSide(order.job.cells / order.supersample, order.period);
}

// The shorter side of a picture whose longer side is `longer`, in the proportion `shorter`
// to `longest` of the tile's part.
std::uint32_t ShorterSide(std::uint32_t longer, double shorter, double longest) {
    // A part 3 wide and 2 high with a longer side of 1000 gives 1000 * 2 / 3 = 666.67, so 667.
    const double side = std::round(static_cast<double>(longer) * shorter / longest);
    // A very thin part could round to 0 pixels; the clamp keeps at least one row or column.
    return static_cast<std::uint32_t>(std::clamp(side, 1.0, static_cast<double>(longer)));
}

}  // namespace

// The grid is the one in which the part's longer side is `longer` pixels: the picture shows
// all of the part that way, and the other way the part to the nearest pixel. A grid fine
// enough for the shorter side's rounded pixels would show, along a very short side's one
// pixel, only a sliver of the longer side.
DeepRegion DeepRegionOfPicture(const TileRegion& tile, std::uint32_t longer) {
    const double wide = tile.right - tile.left;
    const double high = tile.bottom - tile.top;
    const double fineness = static_cast<double>(longer) / (2.0 * std::max(wide, high));
    return wide > high ? PlaceDeepRegion(tile, fineness, longer, ShorterSide(longer, high, wide))
                       : PlaceDeepRegion(tile, fineness, ShorterSide(longer, wide, high), longer);
}

// The totals are worked out from m_order, since the parameter has been moved from by then. This
// needs m_order to stay declared ahead of them.
DeepPictureTask::DeepPictureTask(DeepPictureOrder order, std::optional<DeepCounts> counts)
    : m_order(std::move(order)),
      m_stepsTotal(MapSteps(m_order.job)),
      m_recordedTotal(RecordedSteps(m_order.job)),
      m_rowsTotal(RowsOf(m_order)),
      m_columnsTotal(ColumnsOf(m_order)),
      m_counts(std::move(counts)) {
    Start();
}

DeepPictureTask::DeepPictureTask(DeepPictureOrder order, RegionCounts counts)
    : m_order(std::move(order)),
      m_stepsTotal(MapSteps(m_order.job)),
      m_recordedTotal(RecordedSteps(m_order.job)),
      m_rowsTotal(RowsOf(m_order)),
      m_columnsTotal(ColumnsOf(m_order)),
      m_regionCounts(std::move(counts)) {
    Start();
}

void DeepPictureTask::Start() {
    try {
        if (!m_worker.Start([this] { Run(); }, PassThreadStart)) {
            FinishShort(false);
        }
    } catch (const std::bad_alloc&) {
        FinishShort(true);
    }
}

std::uint64_t DeepPictureTask::RecordedDone() const {
    return ShareOfShown(StepsDone(), m_stepsTotal, m_recordedTotal);
}

std::vector<double> DeepPictureTask::StageWeights() const {
    std::vector<double> weights{static_cast<double>(m_stepsTotal)};
    if (!m_order.path.empty()) {
        // The factors become doubles before they are multiplied, so the product cannot wrap: 8192
        // x 8192 pixels weigh 67108864 steps.
        weights.push_back(static_cast<double>(m_rowsTotal) * static_cast<double>(m_columnsTotal) *
                          kDeepStepsPerPixel);
    }
    return weights;
}

// The worker asks the work to stop and waits for it as it goes, before anything it reads.
DeepPictureTask::~DeepPictureTask() = default;

void DeepPictureTask::Cancel() {
    m_worker.Cancel();
}

bool DeepPictureTask::WaitForEnd(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(m_endMutex);
    // The predicate covers spurious wakeups and work that ended before the call, which returns at
    // once.
    return m_endSeen.wait_for(lock, most, [this] { return Ended(); });
}

const DeepTaskOutcome& DeepPictureTask::Outcome() {
    m_worker.Join();
    return m_outcome;
}

DeepCounts DeepPictureTask::TakeCounts() {
    Outcome();
    // The optional must be filled: it is empty for an order of a region and after a first call.
    DeepCounts counts = std::move(*m_counts);
    m_counts.reset();
    return counts;
}

RegionCounts DeepPictureTask::TakeRegionCounts() {
    Outcome();
    RegionCounts counts = std::move(*m_regionCounts);
    m_regionCounts.reset();
    return counts;
}

void DeepPictureTask::FinishShort(bool memory) {
    DeepTaskOutcome outcome{DeepTaskResult::Failed, IoStatus::Failed(IoCause::Other)};
    (memory ? outcome.outOfMemory : outcome.outOfThreads) = true;
    Finish(outcome);
}

void DeepPictureTask::Finish(DeepTaskOutcome outcome) {
    // Stored ahead of the phase, whose release pairs with the acquire in Phase(): who sees Ended
    // may also read the outcome.
    m_outcome = outcome;
    // Under the lock, so that a waiter cannot look just before the end and then sleep through
    // its notice.
    const std::lock_guard<std::mutex> lock(m_endMutex);
    m_phase.store(DeepTaskPhase::Ended, std::memory_order_release);
    m_endSeen.notify_all();
}

// The counts grown into the region's or the whole grid's memory, made here when not given;
// false when the work ended without them.
bool DeepPictureTask::Grow() {
    const DeepControl control{
        .threads = m_order.threads, .cancel = m_worker.CancelFlag(), .progress = &m_steps};
    DeepOutcome grown = DeepOutcome::Done;
    if (m_order.region) {
        if (!m_regionCounts) {
            m_regionCounts.emplace(*m_order.region);
        }
        grown = GrowDeepRegion(m_order.job, *m_regionCounts, control);
    } else {
        if (!m_counts) {
            m_counts.emplace(m_order.job.cells);
        }
        grown = GrowDeep(m_order.job, *m_counts, control);
    }
    switch (grown) {
        case DeepOutcome::Done:
            return true;
        case DeepOutcome::Cancelled:
            Finish(DeepTaskResult::Cancelled);
            return false;
        case DeepOutcome::OutOfThreads:
            FinishShort(false);
            return false;
        case DeepOutcome::OutOfMemory:
            FinishShort(true);
            return false;
    }
    return false;
}

PngWriteOutcome DeepPictureTask::WritePrint() {
    const std::atomic<bool>* cancel = m_worker.CancelFlag();
    if (m_order.region) {
        const DeepTone tone = RegionTone(*m_regionCounts, m_order.tone, m_order.palette);
        const PrintTone print(tone, m_order.depth);
        const PrintCells cells(print, m_order.supersample);
        PrintRegionRows rows(*m_regionCounts, print, cells);
        return WritePngRowsFile(m_order.path, rows, m_order.extras, cancel, &m_rows);
    }
    const DeepTone tone(*m_counts, m_order.tone, m_order.palette);
    const PrintTone print(tone, m_order.depth);
    if (m_order.tone.smooth) {
        // The tone is the counts' own: the smoothing moves no dense cell's colour.
        const DensityGrid densities = SmoothCounts(*m_counts, *m_order.tone.smooth,
                                                   DeepThreadsFor(m_order.job, m_order.threads));
        const PrintCells cells(print, m_order.supersample, PrintCells::Holding::Densities);
        PrintPngRows rows(densities.Units(), print, cells, m_order.period);
        return WritePngRowsFile(m_order.path, rows, m_order.extras, cancel, &m_rows);
    }
    const PrintCells cells(print, m_order.supersample);
    PrintPngRows rows(*m_counts, print, cells, m_order.period);
    return WritePngRowsFile(m_order.path, rows, m_order.extras, cancel, &m_rows);
}

void DeepPictureTask::Run() {
    // Nothing may leave a thread's function: whatever goes wrong ends the work as a failure.
    try {
        if (!Grow()) {
            return;
        }
        if (m_order.path.empty()) {
            Finish(DeepTaskResult::Grown);
            return;
        }
        m_phase.store(DeepTaskPhase::Writing, std::memory_order_release);
        PngWriteOutcome written;
        if (m_order.depth != 8 || m_order.supersample != 1 ||
            (m_order.tone.smooth && !m_order.region)) {
            written = WritePrint();
        } else if (m_order.region) {
            const DeepTone tone = RegionTone(*m_regionCounts, m_order.tone, m_order.palette);
            RegionPngRows rows(*m_regionCounts, tone);
            written = WritePngRowsFile(m_order.path, rows, m_order.extras, m_worker.CancelFlag(),
                                       &m_rows);
        } else {
            const DeepTone tone(*m_counts, m_order.tone, m_order.palette);
            written = WriteDeepPngFile(m_order.path, *m_counts, tone, m_order.period,
                                       m_order.extras, m_worker.CancelFlag(), &m_rows);
        }
        if (written.ok()) {
            Finish(DeepTaskResult::Written);
        } else {
            Finish(written.cancelled ? DeepTaskResult::Cancelled : DeepTaskResult::Failed,
                   written.io);
        }
    } catch (const std::bad_alloc&) {
        FinishShort(true);
    } catch (const std::exception&) {
        Finish(DeepTaskResult::Failed, IoStatus::Failed(IoCause::Other));
    }
}

}  // namespace mosaikon
