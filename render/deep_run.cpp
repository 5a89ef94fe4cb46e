#include "render/deep_run.h"

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "deep/counts_file.h"
#include "deep/deep_grow.h"
#include "deep/deep_job.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_png.h"
#include "display/palette_builders.h"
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

// Grows the job on worker threads while this thread shows the progress.
int GrowCounts(const DeepPlan& plan, DeepCounts& counts, bool showProgress,
               const RenderStreams& streams) {
    std::atomic<std::uint64_t> progress{0};
    DeepOutcome outcome = DeepOutcome::Done;
    bool finished = false;
    bool failed = false;
    std::mutex mutex;
    std::condition_variable cv;
    std::thread grower([&] {
        try {
            outcome = GrowDeep(
                plan.job, counts,
                {.threads = plan.threads, .cancel = &InterruptFlag(), .progress = &progress});
        } catch (const std::system_error&) {
            failed = true;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        cv.notify_all();
    });
    ProgressBar display(streams.err, showProgress, ProgressBar::Style::Count);
    const std::uint64_t total = MapSteps(plan.job);
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished; })) {
            display.Update(progress.load(), total);
        }
    }
    grower.join();
    display.Finish(progress.load(), total);
    if (failed) {
        return Fail(streams.err, 1, "cannot start the threads");
    }
    return outcome == DeepOutcome::Cancelled ? Interrupted(streams.err) : 0;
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
        return Fail(streams.err, 1,
                    "not enough memory for " + std::to_string(plan.job.cells) + " x " +
                        std::to_string(plan.job.cells) + " cells");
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
