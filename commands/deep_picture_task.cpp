#include "commands/deep_picture_task.h"

#include <exception>
#include <new>
#include <system_error>

#include "commands/progress_text.h"
#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_png.h"
#include "deep/fault_points.h"
#include "records/deep_counts.h"

namespace mosaikon {

DeepPictureTask::DeepPictureTask(DeepPictureOrder order, std::optional<DeepCounts> counts)
    : m_order(std::move(order)),
      m_stepsTotal(MapSteps(m_order.job)),
      m_recordedTotal(RecordedSteps(m_order.job)),
      m_rowsTotal(DeepPictureSide(m_order.job.cells, m_order.period)),
      m_counts(std::move(counts)) {
    try {
        PassThreadStart();
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        FinishShort(false);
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
        const double side = static_cast<double>(m_rowsTotal);
        weights.push_back(side * side * kDeepStepsPerPixel);
    }
    return weights;
}

DeepPictureTask::~DeepPictureTask() {
    Cancel();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void DeepPictureTask::Cancel() {
    m_cancel.store(true, std::memory_order_relaxed);
}

bool DeepPictureTask::WaitForEnd(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(m_endMutex);
    return m_endSeen.wait_for(lock, most, [this] { return Ended(); });
}

const DeepTaskOutcome& DeepPictureTask::Outcome() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_outcome;
}

DeepCounts DeepPictureTask::TakeCounts() {
    Outcome();
    DeepCounts counts = std::move(*m_counts);
    m_counts.reset();
    return counts;
}

void DeepPictureTask::FinishShort(bool memory) {
    DeepTaskOutcome outcome{DeepTaskResult::Failed, IoStatus::Failed(IoCause::Other)};
    (memory ? outcome.outOfMemory : outcome.outOfThreads) = true;
    Finish(outcome);
}

void DeepPictureTask::Finish(DeepTaskOutcome outcome) {
    m_outcome = outcome;
    // Under the lock, so that a waiter cannot look just before the end and then sleep through
    // its notice.
    const std::lock_guard<std::mutex> lock(m_endMutex);
    m_phase.store(DeepTaskPhase::Ended, std::memory_order_release);
    m_endSeen.notify_all();
}

void DeepPictureTask::Run() {
    // Nothing may leave a thread's function: whatever goes wrong ends the work as a failure.
    try {
        if (!m_counts) {
            m_counts.emplace(m_order.job.cells);
        }
        const DeepControl control{
            .threads = m_order.threads, .cancel = &m_cancel, .progress = &m_steps};
        switch (GrowDeep(m_order.job, *m_counts, control)) {
            case DeepOutcome::Done:
                break;
            case DeepOutcome::Cancelled:
                Finish(DeepTaskResult::Cancelled);
                return;
            case DeepOutcome::OutOfThreads:
                FinishShort(false);
                return;
            case DeepOutcome::OutOfMemory:
                FinishShort(true);
                return;
        }
        if (m_order.path.empty()) {
            Finish(DeepTaskResult::Grown);
            return;
        }
        m_phase.store(DeepTaskPhase::Writing, std::memory_order_release);
        const DeepTone tone(*m_counts, m_order.tone, m_order.palette);
        const DeepPngOutcome written = WriteDeepPngFile(
            m_order.path, *m_counts, tone, m_order.period, m_order.extras, &m_cancel, &m_rows);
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
