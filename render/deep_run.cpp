#include "render/deep_run.h"

#include <chrono>
#include <ctime>
#include <new>
#include <optional>
#include <system_error>

#include "commands/deep_picture_task.h"
#include "deep/deep_grow.h"
#include "deep/deep_job.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_png.h"
#include "display/palette_builders.h"
#include "io/counts_file.h"
#include "io/io_status.h"
#include "io/png_session_chunk.h"
#include "records/crt_rand.h"
#include "records/random_source.h"
#include "render/deep_info.h"
#include "render/interrupt.h"
#include "render/progress_bar.h"

namespace mosaikon {

namespace {

constexpr const char* kProgram = "mosaikon-render";

// What the options make of one deep picture.
struct DeepPlan {
    DeepJob job;
    ToneSettings tone;
    std::uint32_t period = 1;
    std::uint32_t dpi = 0;
    unsigned threads = 0;
};

int Fail(std::ostream& err, int code, const std::string& message) {
    err << kProgram << ": " << message << '\n';
    return code;
}

int Interrupted(std::ostream& err) {
    return Fail(err, kExitInterrupted, "interrupted; no partial file was left behind");
}

// The plan's sizes and tone from the options (the quilt and seed come later).
void ReadPlan(const RenderOptions& o, DeepPlan& plan) {
    plan.job.cells = o.cells.value_or(kDefaultCells);
    plan.job.trajectories = o.trajectories.value_or(kDefaultTrajectories);
    plan.job.iterations = o.deepIterations.value_or(kDefaultDeepIterations);
    plan.period = o.deepPeriod.value_or(1);
    plan.job.first = o.trajectoriesRange ? o.trajectoriesRange->first : 0;
    plan.job.last = o.trajectoriesRange ? o.trajectoriesRange->second : plan.job.trajectories;
    plan.tone = ToneSettings{o.tone.value_or(Tone::Log), o.toneGamma.value_or(1.0)};
    plan.dpi = o.dpi.value_or(0);
    plan.threads = o.threads.value_or(0);
}

double ClockSeed() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return RandomSource::ClockSeed(local);
}

int Unreadable(std::ostream& err, const std::string& path, const CountsFileOutcome& outcome) {
    if (!outcome.refusal.empty()) {
        return Fail(err, 1, "cannot merge " + outcome.refusal);
    }
    return Fail(err, 1, "cannot read " + path + ": " + DescribeStatus(outcome.io));
}

// The state takes the quilt of a merge's files and starts a run of it, so that the pictures'
// session is that quilt's.
void TakeQuilt(QuiltState& s, const DeepQuilt& q) {
    ApplyDeepQuilt(s, q);
    ResetRun(s);
}

// The parts of a merge, checked as one whole job that becomes the plan's.
int ReadMergeParts(const RenderOptions& o, const QuiltState& s, DeepPlan& plan,
                   std::vector<CountsPart>& parts, std::ostream& err) {
    for (const std::string& path : o.merge) {
        CountsPart part{path, {}};
        const CountsFileOutcome read = ReadCountsSidecarFile(path, part.job);
        if (!read.ok()) {
            return Unreadable(err, SidecarPathOf(path), read);
        }
        parts.push_back(part);
    }
    if (std::string problem = CheckCountsParts(parts); !problem.empty()) {
        return Fail(err, 1, "cannot merge: " + problem);
    }
    if (o.session && !parts[0].job.quilt.SameAs(DeepQuiltOf(s))) {
        return Fail(
            err, 1,
            "cannot merge: " + parts[0].path + " was grown with another quilt than " + *o.session);
    }
    const DeepJob& first = parts[0].job;
    plan.job = first;
    plan.job.first = 0;
    plan.job.last = first.trajectories;
    return 0;
}

// The counts of the parts, added file by file.
int MergeCounts(const std::vector<CountsPart>& parts, DeepCounts& counts, std::ostream& err) {
    for (const CountsPart& part : parts) {
        const CountsFileOutcome added = AddCountsFile(part, counts, &InterruptFlag());
        if (added.cancelled) {
            return Interrupted(err);
        }
        if (!added.ok()) {
            return Unreadable(err, part.path, added);
        }
    }
    return 0;
}

std::string CellsText(std::uint32_t cells) {
    return std::to_string(cells) + " x " + std::to_string(cells) + " cells";
}

int NoMemory(std::ostream& err, std::uint32_t cells) {
    return Fail(err, 1,
                "not enough memory for " + CellsText(cells) + ": try fewer cells with --cells");
}

// What ran short while growing, with what to try: the threads' stacks, buffers and queues grow
// with their number, the counts with the cells.
int GrowthFailed(std::ostream& err, const DeepTaskOutcome& outcome, const DeepPlan& plan) {
    const unsigned count = DeepThreadsFor(plan.job, plan.threads);
    const std::string threads =
        count == 1 ? std::string("a thread") : std::to_string(count) + " threads";
    if (outcome.outOfThreads) {
        return Fail(err, 1,
                    "cannot start " + threads +
                        ": try fewer threads with --threads, or fewer cells with --cells to "
                        "leave memory for their stacks");
    }
    if (outcome.outOfMemory) {
        return Fail(err, 1,
                    "not enough memory to grow " + CellsText(plan.job.cells) + " on " + threads +
                        ": try fewer threads with --threads or fewer cells with --cells");
    }
    return Fail(err, 1, "cannot start the threads");
}

// How often the progress line is drawn and an interrupt passed on to the growing.
constexpr std::chrono::milliseconds kGrowthPoll{100};

// Grows the job on the task's threads while this thread shows the progress and turns SIGINT
// or SIGTERM into the task's cancel.
int GrowCounts(const DeepPlan& plan, DeepCounts& counts, bool showProgress,
               const RenderStreams& streams) {
    DeepPictureOrder order;
    order.job = plan.job;
    order.threads = plan.threads;
    // A thread that cannot be started, here or in the growing, comes as the task's outcome.
    std::optional<DeepPictureTask> task;
    task.emplace(std::move(order), std::move(counts));
    ProgressBar display(streams.err, showProgress, ProgressBar::Style::Count);
    for (;;) {
        if (InterruptRequested()) {
            task->Cancel();
        }
        if (task->WaitForEnd(kGrowthPoll)) {
            break;
        }
        display.Update(task->StepsDone(), task->StepsTotal());
    }
    display.Finish(task->StepsDone(), task->StepsTotal());
    const DeepTaskOutcome& outcome = task->Outcome();
    switch (outcome.result) {
        case DeepTaskResult::Cancelled:
            return Interrupted(streams.err);
        case DeepTaskResult::Failed:
            return GrowthFailed(streams.err, outcome, plan);
        case DeepTaskResult::Grown:
        case DeepTaskResult::Written:
            break;
    }
    counts = task->TakeCounts();
    return 0;
}

int WriteCounts(const std::string& path, const DeepCounts& counts, const DeepJob& job,
                std::ostream& err) {
    const CountsFileOutcome written = WriteCountsFiles(path, counts, job, &InterruptFlag());
    if (written.cancelled) {
        return Interrupted(err);
    }
    if (!written.ok()) {
        return Fail(err, 1, "cannot write " + path + ": " + DescribeStatus(written.io));
    }
    return 0;
}

int WritePictures(const RenderOptions& o, const DeepPlan& plan, const QuiltState& s,
                  const DeepCounts& counts, std::ostream& err) {
    if (o.outputs.empty()) {
        return 0;
    }
    const DeepTone tone(counts, plan.tone, s.m_palette);
    // Like every picture of a quilt, it carries the quilt's session: the program opens it as
    // that quilt, with its palette, on a fresh run.
    const DeepPngExtras extras{plan.dpi, {SessionChunk(s)}};
    int status = 0;
    for (const RenderOutput& output : o.outputs) {
        const DeepPngOutcome written =
            WriteDeepPngFile(output.path, counts, tone, plan.period, extras, &InterruptFlag());
        if (written.cancelled) {
            return Interrupted(err);
        }
        if (!written.ok()) {
            status =
                Fail(err, 1, "cannot write " + output.path + ": " + DescribeStatus(written.io));
        }
    }
    return status;
}

// The state, the plan and the memory of the counts; a failure's exit status otherwise.
struct DeepSetup {
    std::unique_ptr<QuiltState> state;
    DeepPlan plan;
    std::vector<CountsPart> parts;
    std::optional<DeepCounts> counts;
    int exitCode = 0;
};

DeepSetup SetUp(const RenderOptions& o, std::ostream& err) {
    DeepSetup setup;
    ReadPlan(o, setup.plan);
    RenderOptions seeded = o;
    seeded.seed = o.seed ? *o.seed : ClockSeed();
    PreparedQuilt prepared = PrepareQuilt(seeded, err);
    if (!prepared.state) {
        setup.exitCode = prepared.exitCode;
        return setup;
    }
    setup.state = std::move(prepared.state);
    DeepJob& job = setup.plan.job;
    if (!o.merge.empty()) {
        setup.exitCode = ReadMergeParts(o, *setup.state, setup.plan, setup.parts, err);
        if (setup.exitCode == 0 && !o.session) {
            TakeQuilt(*setup.state, job.quilt);
        }
    } else {
        job.quilt = DeepQuiltOf(*setup.state);
        job.seed = *seeded.seed;
        if (std::string why = CheckDeepJob(job); !why.empty()) {
            setup.exitCode = Fail(err, 2, why);
        }
    }
    if (setup.exitCode == 0 && !o.outputs.empty()) {
        if (std::string why = CheckDeepPicture(job.cells, setup.plan.period); !why.empty()) {
            setup.exitCode =
                Fail(err, 2, "--period " + std::to_string(setup.plan.period) + ": " + why);
        }
    }
    return setup;
}

}  // namespace

int RunDeepRender(const RenderOptions& o, RenderStreams streams) {
    DeepSetup setup = SetUp(o, streams.err);
    if (setup.exitCode != 0) {
        return setup.exitCode;
    }
    QuiltState& s = *setup.state;
    const DeepPlan& plan = setup.plan;
    if (o.paletteSeed) {
        crt::srand(*o.paletteSeed);
        RandomPalette(s.m_palette, 256);
    }
    try {
        setup.counts.emplace(plan.job.cells);
    } catch (const std::bad_alloc&) {
        return NoMemory(streams.err, plan.job.cells);
    }
    DeepCounts& counts = *setup.counts;
    const int grown = o.merge.empty()
                          ? GrowCounts(plan, counts, o.progress && streams.errIsTerminal, streams)
                          : MergeCounts(setup.parts, counts, streams.err);
    if (grown != 0) {
        return grown;
    }
    if (o.info) {
        streams.out << FormatDeepInfo(plan.job, counts) << std::flush;
    }
    if (o.counts) {
        if (const int written = WriteCounts(*o.counts, counts, plan.job, streams.err);
            written != 0) {
            return written;
        }
    }
    return WritePictures(o, plan, s, counts, streams.err);
}

}  // namespace mosaikon
