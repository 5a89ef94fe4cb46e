#include "commands/deep_picture_task.h"

#include <exception>
#include <new>
#include <system_error>

#include "deep/deep_counts.h"
#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_png.h"

namespace mosaikon {

DeepPictureTask::DeepPictureTask(DeepPictureOrder order)
    : m_order(std::move(order)),
      m_stepsTotal(MapSteps(m_order.job)),
      m_rowsTotal(DeepPictureSide(m_order.job.cells, m_order.period)),
      m_thread([this] { Run(); }) {}

DeepPictureTask::~DeepPictureTask() {
    Cancel();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void DeepPictureTask::Cancel() {
    m_cancel.store(true, std::memory_order_relaxed);
}

const DeepTaskOutcome& DeepPictureTask::Outcome() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_outcome;
}

void DeepPictureTask::Finish(DeepTaskResult result, IoStatus io, bool outOfMemory) {
    m_outcome = DeepTaskOutcome{result, io, outOfMemory};
    m_phase.store(DeepTaskPhase::Ended, std::memory_order_release);
}

void DeepPictureTask::Run() {
    // Nothing may leave a thread's function: whatever goes wrong ends the work as a failure.
    try {
        DeepCounts counts(m_order.job.cells);
        const DeepControl control{
            .threads = m_order.threads, .cancel = &m_cancel, .progress = &m_steps};
        if (GrowDeep(m_order.job, counts, control) == DeepOutcome::Cancelled) {
            Finish(DeepTaskResult::Cancelled);
            return;
        }
        m_phase.store(DeepTaskPhase::Writing, std::memory_order_release);
        const DeepTone tone(counts, m_order.tone, m_order.palette);
        const DeepPngOutcome written = WriteDeepPngFile(m_order.path, counts, tone, m_order.period,
                                                        m_order.extras, &m_cancel, &m_rows);
        if (written.ok()) {
            Finish(DeepTaskResult::Written);
        } else {
            Finish(written.cancelled ? DeepTaskResult::Cancelled : DeepTaskResult::Failed,
                   written.io);
        }
    } catch (const std::bad_alloc&) {
        Finish(DeepTaskResult::Failed, IoStatus::Failed(IoCause::Other), true);
    } catch (const std::exception&) {
        Finish(DeepTaskResult::Failed, IoStatus::Failed(IoCause::Other));
    }
}

}  // namespace mosaikon
