/*
 * Carries a deep picture from the dialog's values to a running task. DeepPictureOrderOf gathers
 * job, tone, palette, region and file settings into one order; DeepPictureOrderRefusal checks it,
 * and Start hands it to a DeepPictureTask if nothing is wrong. The preview orders take the same
 * form but have no file path. The command object keeps the last values, from which Proposal fills
 * the next dialog.
 */
#include "commands/deep_picture_command.h"

#include <exception>
#include <filesystem>

#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "deep/print_rows.h"
#include "io/image_export.h"
#include "io/png_session_chunk.h"

namespace mosaikon {

DeepPictureOrder DeepPictureOrderOf(const QuiltState& s, const DeepPictureValues& v) {
    DeepPictureOrder order;
    order.job = DeepPictureJob(QuiltOf(s), v);
    order.tone = DeepPictureTone(v);
    order.palette = s.m_palette;
    order.period = v.region ? 1 : v.period;
    if (v.region) {
        // The region is worked out from the picture's own cells and then scaled, while
        // `order.job.cells` already includes the supersampling. Starting from the job's cells
        // would count the factor twice.
        order.region = SupersampledRegion(DeepPictureRegion(*v.region, v.cells), v.supersample);
    }
    order.depth = v.depth;
    order.supersample = v.supersample;
    // The picture carries the quilt as it stands now: the stepping stays paused until the end.
    order.extras = PngExtras{v.dpi, {SessionChunk(s)}};
    order.path = v.file;
    order.threads = DefaultDeepThreads();
    return order;
}

DeepPictureOrder DeepPreviewOrderOf(const Quilt& quilt, const PaletteTable& palette) {
    DeepPictureValues values;
    values.cells = kDeepPreviewCells;
    values.iterations = kDeepPreviewIterations;
    DeepJob job = DeepPictureJob(quilt, values);
    job.trajectories = kDeepPreviewTrajectories;
    // DeepPictureJob set `last` to the full picture's trajectory count, so it must follow the
    // smaller one.
    job.last = job.trajectories;
    return DeepPictureOrder{.job = job,
                            .tone = DeepPictureTone(values),
                            .palette = palette,
                            .period = 1,
                            .region = {},
                            .depth = 8,
                            .supersample = 1,
                            .extras = {},
                            .path = {},
                            .threads = DefaultDeepThreads()};
}

DeepPictureOrder DeepRegionPreviewOrder(DeepPictureOrder whole, const TileRegion& tile) {
    // `whole` is a by-value copy, so the caller's order keeps its own region and period; the job's
    // cells stay as they were.
    whole.region = DeepPictureRegion(tile, whole.job.cells);
    whole.period = 1;
    return whole;
}

std::string DeepPictureOrderRefusal(const DeepPictureOrder& order) {
    std::string refusal = CheckDeepJob(order.job);
    if (refusal.empty()) {
        // DeepPictureJob multiplied the cells by the supersampling and the division undoes it:
        // 1024 cells at 2 samples are 2048 in the job and are checked as 1024. A region is checked
        // at its supersampled size instead.
        refusal = order.region
                      ? CheckDeepRegion(*order.region)
                      : CheckDeepPicture(order.job.cells / order.supersample, order.period);
    }
    return refusal.empty() ? refusal : "The deep picture cannot be made: " + refusal + ".";
}

std::string DeepPictureCommand::QuiltRefusal(const Quilt& quilt) const {
    return DeepQuiltRefusal(quilt);
}

DeepPictureValues DeepPictureCommand::Proposal(const std::string& quiltName,
                                               const std::string& home) const {
    namespace fs = std::filesystem;
    DeepPictureValues values = m_values;
    // A region is the view's as it is when the dialog opens, never the last picture's.
    values.region.reset();
    // With a last file "/art/Old.png" and a quilt named "Star" the proposal is "/art/Star.png";
    // the old file name is not reused.
    const fs::path folder =
        values.file.empty() ? fs::path(home) : fs::path(values.file).parent_path();
    values.file = (folder / ((quiltName.empty() ? "Deep Picture" : quiltName) + ".png")).string();
    return values;
}

DeepPictureStart DeepPictureCommand::Start(const QuiltState& s, const DeepPictureValues& values) {
    // Kept before the check, so values that are refused also come back in the next proposal.
    m_values = values;
    DeepPictureStart start;
    DeepPictureOrder order = DeepPictureOrderOf(s, values);
    start.message = DeepPictureOrderRefusal(order);
    if (!start.message.empty()) {
        start.status = DeepPictureStatus::Refused;
        return start;
    }
    try {
        start.task = std::make_unique<DeepPictureTask>(std::move(order));
        start.status = DeepPictureStatus::Started;
    } catch (const std::exception&) {
        // The message stays empty and the task null; only the status tells this case from the
        // others.
        start.status = DeepPictureStatus::Failed;
    }
    return start;
}

bool DeepPictureCommand::EndFailed(const DeepTaskOutcome& outcome) {
    return outcome.result == DeepTaskResult::Failed;
}

std::string DeepPictureCommand::EndMessage(const DeepTaskOutcome& outcome) {
    // Lack of threads is tested first, so it is the one told if both flags are set.
    if (outcome.outOfThreads) {
        return "The deep picture could not be grown: the system would not start the threads it "
               "needs.\nClose some programs, or try fewer Cells, and then try again.";
    }
    if (outcome.outOfMemory) {
        return "The deep picture could not be grown: there is not enough memory for its cells.\n"
               "Try fewer Cells, or close some programs and then try again.";
    }
    return kCommandFailed;
}

}  // namespace mosaikon
