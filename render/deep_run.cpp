#include "render/deep_run.h"

#include <chrono>
#include <new>
#include <optional>
#include <sstream>

#include "commands/deep_colours.h"
#include "commands/deep_picture_form.h"
#include "commands/deep_picture_task.h"
#include "commands/progress_text.h"
#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_png.h"
#include "deep/deep_region.h"
#include "deep/density_smoothing.h"
#include "deep/print_rows.h"
#include "deep/print_tone.h"
#include "deep/region_picture_rows.h"
#include "display/palette_builders.h"
#include "engine/quilt_state.h"
#include "io/counts_file.h"
#include "io/file_replacement.h"
#include "io/io_status.h"
#include "io/png_session_chunk.h"
#include "params/shortest_real.h"
#include "records/crt_rand.h"
#include "records/deep_job.h"
#include "records/random_source.h"
#include "render/deep_info.h"
#include "render/interrupt.h"
#include "render/progress_bar.h"
#include "render/render_info.h"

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
    // --region's part of the tile, 2 N pixels its longer side, in the grid `supersample` times
    // finer than the picture's.
    std::optional<DeepRegion> region;
    unsigned depth = kDeepDepth8;
    // The job's grid (and a region's) is this many times finer each way than the picture's.
    std::uint32_t supersample = 1;

    // The cells of the picture's grid: the job's, or a merge's files', over the supersampling.
    std::uint32_t PictureCells() const { return job.cells / supersample; }
    // Whether the picture is the one the tone's own rows make.
    bool Plain() const { return depth == kDeepDepth8 && supersample == 1 && !tone.smooth; }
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
    plan.depth = o.depth.value_or(kDeepDepth8);
    plan.supersample = o.supersample.value_or(1);
    plan.job.cells = o.cells.value_or(kDefaultCells) * plan.supersample;
    plan.job.trajectories = o.trajectories.value_or(kDefaultTrajectories);
    plan.job.iterations = o.deepIterations.value_or(kDefaultDeepIterations);
    plan.period = o.deepPeriod.value_or(1);
    plan.job.first = o.trajectoriesRange ? o.trajectoriesRange->first : 0;
    plan.job.last = o.trajectoriesRange ? o.trajectoriesRange->second : plan.job.trajectories;
    plan.tone = ToneSettings{o.tone.value_or(Tone::Log), o.toneGamma.value_or(1.0)};
    plan.tone.range = o.range.value_or(kAutoRange);
    if (o.smooth) {
        SmoothingSettings smooth;
        smooth.radius = o.smoothRadius.value_or(smooth.radius);
        smooth.keep = o.smoothKeep.value_or(smooth.keep);
        plan.tone.smooth = smooth;
    }
    plan.dpi = o.dpi.value_or(0);
    plan.threads = o.threads.value_or(0);
    if (o.region) {
        plan.region = SupersampledRegion(DeepRegionOfPicture(*o.region, 2 * plan.PictureCells()),
                                         plan.supersample);
    }
}

int Unreadable(std::ostream& err, const std::string& path, const CountsFileOutcome& outcome) {
    if (!outcome.refusal.empty()) {
        return Fail(err, 1, "cannot merge " + outcome.refusal);
    }
    return Fail(err, 1, "cannot read " + path + ": " + DescribeStatus(outcome.io));
}

// The state takes the quilt of a merge's files and starts a run of it, so that the pictures'
// session is that quilt's.
void TakeQuilt(QuiltState& s, const Quilt& q) {
    ApplyQuilt(s, q);
    ResetRun(s);
}

// The parts of a merge, checked as one whole job that becomes the plan's. A --seed given
// beside them must be theirs.
int ReadMergeParts(const RenderOptions& o, DeepPlan& plan, std::vector<CountsPart>& parts,
                   std::ostream& err) {
    for (const std::string& path : o.merge) {
        CountsPart part;
        const CountsFileOutcome read = ReadCountsPart(path, part);
        if (!read.ok()) {
            return Unreadable(err, SidecarPathOf(path), read);
        }
        parts.push_back(part);
    }
    if (std::string problem = CheckCountsParts(parts); !problem.empty()) {
        return Fail(err, 1, "cannot merge: " + problem);
    }
    const DeepJob& first = parts[0].job;
    if (o.seed && *o.seed != first.seed) {
        return Fail(err, 2,
                    "--seed " + ShortestReal(*o.seed) + ": " + parts[0].path +
                        " was grown with --seed " + ShortestReal(first.seed));
    }
    plan.job = first;
    plan.job.first = 0;
    plan.job.last = first.trajectories;
    if (first.cells % plan.supersample != 0) {
        return Fail(err, 2,
                    "--supersample " + std::to_string(plan.supersample) + ": the files' grid of " +
                        std::to_string(first.cells) + " cells is no whole number of " +
                        std::to_string(plan.supersample) + " x " +
                        std::to_string(plan.supersample) + " cells");
    }
    return 0;
}

// The quilt of a merge's files in a state made as the runs that grew them made theirs: from
// their seed (`seeded` holds it) and, when the quilt is not that seed's own, with their quilt
// given as the Set Quilt dialog takes it. The pictures then carry the session, name and
// start point included, that a single run of the whole job gives them.
int TakeMergeQuilt(const RenderOptions& seeded, const CountsPart& first,
                   std::unique_ptr<QuiltState>& state, std::ostream& err) {
    const Quilt& q = first.job.quilt;
    if (q.SameAs(QuiltOf(*state))) {
        return 0;
    }
    if (seeded.session) {
        return Fail(err, 1,
                    "cannot merge: " + first.path + " was grown with another quilt than " +
                        *seeded.session);
    }
    RenderOptions given = seeded;
    given.TypeQuilt(q);
    std::ostringstream unused;  // a quilt the dialog cannot take is taken as it is
    PreparedQuilt replayed = PrepareQuilt(given, unused);
    if (replayed.state && q.SameAs(QuiltOf(*replayed.state))) {
        state = std::move(replayed.state);
    } else {
        TakeQuilt(*state, q);
    }
    return 0;
}

// The counts of the parts, added file by file.
int MergeCounts(const std::vector<CountsPart>& parts, DeepCounts& counts, ProgressBar& display,
                std::ostream& err) {
    display.BeginStage("merging", "files", parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const CountsPart& part = parts[k];
        display.Update(k, parts.size());
        const CountsFileOutcome added = AddCountsFile(part, counts, &InterruptFlag());
        if (added.cancelled) {
            return Interrupted(err);
        }
        if (!added.ok()) {
            return Unreadable(err, part.path, added);
        }
    }
    display.Finish(parts.size(), parts.size());
    return 0;
}

std::string CellsText(std::uint32_t cells) {
    return std::to_string(cells) + " x " + std::to_string(cells) + " cells";
}

int NoMemory(std::ostream& err, std::uint32_t cells) {
    return Fail(err, 1,
                "not enough memory for " + CellsText(cells) + ": try fewer cells with --cells");
}

// --info's threads line: those the growth starts, or for a merge, which grows nothing, those
// that compress the picture's bands.
std::string ThreadsInfo(const DeepPlan& plan, bool merge) {
    const CpuBudget cpus = UsableCpus();
    return merge ? FormatThreadsInfo(cpus.cpus, 0, cpus)
                 : FormatThreadsInfo(DeepThreadsFor(plan.job, plan.threads), plan.threads, cpus);
}

// What ran short while growing, with what to try: the threads' stacks, buffers and queues grow
// with their number, the counts with the cells. A thread the system will not start is one past
// its limit on a user's processes and threads (or, rarely, one whose stack found no address
// space), which fewer threads keep under.
int GrowthFailed(std::ostream& err, const DeepTaskOutcome& outcome, const DeepPlan& plan) {
    const unsigned count = DeepThreadsFor(plan.job, plan.threads);
    const std::string threads =
        count == 1 ? std::string("a thread") : std::to_string(count) + " threads";
    if (outcome.outOfThreads) {
        const std::string why =
            ": the system allows this process no more (see its limit on a user's processes and "
            "threads, ulimit -u): ";
        return Fail(err, 1,
                    "cannot start " + threads + why +
                        (count > 1 ? "try fewer threads with --threads"
                                   : "end some programs or raise the limit, and try again"));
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

// Follows the task's growing while this thread shows the progress and turns SIGINT or SIGTERM
// into the task's cancel. The progress counts the recorded steps that were asked for; the
// warm-ups take their share of the time.
int FollowGrowth(DeepPictureTask& task, const DeepPlan& plan, ProgressBar& display,
                 std::ostream& err) {
    const std::uint64_t recorded = task.RecordedTotal();
    display.BeginStage("growing", "steps", recorded);
    for (;;) {
        if (InterruptRequested()) {
            task.Cancel();
        }
        if (task.WaitForEnd(kGrowthPoll)) {
            break;
        }
        display.Update(task.RecordedDone(), recorded);
    }
    display.Finish(task.RecordedDone(), recorded);
    const DeepTaskOutcome& outcome = task.Outcome();
    switch (outcome.result) {
        case DeepTaskResult::Cancelled:
            return Interrupted(err);
        case DeepTaskResult::Failed:
            return GrowthFailed(err, outcome, plan);
        case DeepTaskResult::Grown:
        case DeepTaskResult::Written:
            break;
    }
    return 0;
}

DeepPictureOrder GrowthOrder(const DeepPlan& plan) {
    DeepPictureOrder order;
    order.job = plan.job;
    order.region = plan.region;
    order.threads = plan.threads;
    return order;
}

// Grows the job on the task's threads. A thread that cannot be started, here or in the
// growing, comes as the task's outcome.
int GrowCounts(const DeepPlan& plan, DeepCounts& counts, ProgressBar& display,
               const RenderStreams& streams) {
    DeepPictureTask task(GrowthOrder(plan), std::move(counts));
    const int followed = FollowGrowth(task, plan, display, streams.err);
    if (followed == 0) {
        counts = task.TakeCounts();
    }
    return followed;
}

int WriteCounts(const std::string& path, const DeepCounts& counts, const DeepJob& job,
                std::ostream& err) {
    const CountsFileOutcome written = WriteCountsFiles(path, counts, job, &InterruptFlag());
    if (written.cancelled) {
        return Interrupted(err);
    }
    if (!written.ok()) {
        return Fail(err, 1,
                    "cannot write " + (written.path.empty() ? path : written.path) + ": " +
                        DescribeStatus(written.io));
    }
    return 0;
}

// The picture's rows, each counted on the progress line as the writer asks for it.
class ShownRows : public PngRowSource {
  public:
    ShownRows(PngRowSource& rows, ProgressBar& display) : m_rows(rows), m_display(display) {}

    std::uint64_t side() const override { return m_rows.side(); }
    std::uint64_t width() const override { return m_rows.width(); }
    std::uint64_t height() const override { return m_rows.height(); }
    PngColour colour() const override { return m_rows.colour(); }
    std::vector<Rgb> palette() const override { return m_rows.palette(); }
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override {
        m_display.Update(y, height());
        m_rows.ComposeRow(y, out);
    }
    std::unique_ptr<PngRowComposer> NewComposer() const override { return m_rows.NewComposer(); }
    void RowsEncoded(std::uint64_t rows) override { m_display.Update(rows, height()); }

  private:
    PngRowSource& m_rows;
    ProgressBar& m_display;
};

// What the pictures are made with besides their counts: the quilt's palette, and the chunks
// that go with them. Like every picture of a quilt, each carries the quilt's session: the
// program opens it as that quilt, with its palette, on a fresh run.
struct PictureMaking {
    const PaletteTable& palette;
    PngExtras extras;
};

// Writes each of the outputs from a fresh row source of `makeRows()`; the first interrupt or
// the last failure is the status.
template <class MakeRows>
int WriteEachPicture(const RenderOptions& o, const PictureMaking& making, ProgressBar& display,
                     std::ostream& err, const MakeRows& makeRows) {
    const PngExtras& extras = making.extras;
    int status = 0;
    for (const RenderOutput& output : o.outputs) {
        auto rows = makeRows();
        ShownRows shown(rows, display);
        display.BeginStage("writing " + output.path, "rows", rows.height());
        const PngWriteOutcome written =
            WritePngRowsFile(output.path, shown, extras, &InterruptFlag());
        if (written.cancelled) {
            return Interrupted(err);
        }
        if (!written.ok()) {
            status =
                Fail(err, 1, "cannot write " + output.path + ": " + DescribeStatus(written.io));
        } else {
            display.Finish(rows.height(), rows.height());
        }
    }
    return status;
}

int WritePictures(const RenderOptions& o, const DeepPlan& plan, const PictureMaking& making,
                  const DeepCounts& counts, ProgressBar& display, std::ostream& err) {
    if (o.outputs.empty()) {
        return 0;
    }
    const DeepTone tone(counts, plan.tone, making.palette);
    if (plan.Plain()) {
        return WriteEachPicture(o, making, display, err,
                                [&] { return DeepPngRows(counts, tone, plan.period); });
    }
    const PrintTone print(tone, plan.depth);
    if (plan.tone.smooth) {
        // The tone is the counts' own: the smoothing moves no dense cell's colour.
        std::optional<DensityGrid> smoothed;
        try {
            smoothed.emplace(
                SmoothCounts(counts, *plan.tone.smooth, DeepThreadsFor(plan.job, plan.threads)));
        } catch (const std::bad_alloc&) {
            return Fail(err, 1,
                        "not enough memory to smooth the counts: --smooth needs as much again "
                        "as the counts take");
        }
        const DensityGrid& densities = *smoothed;
        const PrintCells cells(print, plan.supersample, PrintCells::Holding::Densities);
        return WriteEachPicture(o, making, display, err, [&] {
            return PrintPngRows(densities.Units(), print, cells, plan.period);
        });
    }
    const PrintCells cells(print, plan.supersample);
    return WriteEachPicture(o, making, display, err,
                            [&] { return PrintPngRows(counts, print, cells, plan.period); });
}

// Why a file the job writes at its end cannot be written now; empty when it can. Asked before
// any growing, as the Deep Picture dialog asks it of its file, so that hours of growing are
// not lost to a missing folder.
std::string WhyUnwritable(const std::string& path) {
    const std::optional<FieldFailure> refused = CheckDeepPictureFile(path);
    return refused ? refused->message : std::string();
}

// The counts, their sidecar and the pictures, each refused as its write would refuse it.
int CheckOutputPaths(const RenderOptions& o, std::ostream& err) {
    std::vector<std::string> paths;
    if (o.counts) {
        paths = {*o.counts, SidecarPathOf(*o.counts)};
    }
    for (const RenderOutput& output : o.outputs) {
        paths.push_back(output.path);
    }
    for (const std::string& path : paths) {
        if (const std::string why = WhyUnwritable(path); !why.empty()) {
            return Fail(err, 1, "cannot write " + path + ": " + why);
        }
    }
    return 0;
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
    seeded.seed = o.seed ? *o.seed : RandomSource::ClockSeedNow();
    if (!o.merge.empty()) {
        // The quilt starts from the files' seed, as it started for them.
        if ((setup.exitCode = ReadMergeParts(o, setup.plan, setup.parts, err)) != 0) {
            return setup;
        }
        seeded.seed = setup.plan.job.seed;
    }
    PreparedQuilt prepared = PrepareQuilt(seeded, err);
    if (!prepared.state) {
        setup.exitCode = prepared.exitCode;
        return setup;
    }
    setup.state = std::move(prepared.state);
    DeepJob& job = setup.plan.job;
    if (!o.merge.empty()) {
        setup.exitCode = TakeMergeQuilt(seeded, setup.parts[0], setup.state, err);
    } else {
        job.quilt = QuiltOf(*setup.state);
        job.seed = *seeded.seed;
        if (std::string why = CheckDeepJob(job); !why.empty()) {
            setup.exitCode = Fail(err, 2, why);
        }
    }
    if (setup.exitCode == 0 && !o.outputs.empty()) {
        if (std::string why = CheckDeepPicture(setup.plan.PictureCells(), setup.plan.period);
            !why.empty()) {
            setup.exitCode =
                Fail(err, 2, "--period " + std::to_string(setup.plan.period) + ": " + why);
        }
    }
    if (setup.exitCode == 0 && setup.plan.region) {
        if (std::string why = CheckDeepRegion(*setup.plan.region); !why.empty()) {
            setup.exitCode = Fail(err, 2, "--region: " + why + "; try fewer cells with --cells");
        }
    }
    if (setup.exitCode == 0) {
        setup.exitCode = ReadDeepToneColours(o, setup.plan.tone, err);
    }
    if (setup.exitCode == 0) {
        setup.exitCode = CheckOutputPaths(o, err);
    }
    return setup;
}

// --region's growth in the region's own memory, on the task's threads.
int GrowRegionCounts(const DeepPlan& plan, RegionCounts& counts, ProgressBar& display,
                     std::ostream& err) {
    DeepPictureTask task(GrowthOrder(plan), std::move(counts));
    const int followed = FollowGrowth(task, plan, display, err);
    if (followed == 0) {
        counts = task.TakeRegionCounts();
    }
    return followed;
}

int WriteRegionPictures(const RenderOptions& o, const DeepPlan& plan, const PictureMaking& making,
                        const RegionCounts& counts, ProgressBar& display, std::ostream& err) {
    const DeepTone tone = RegionTone(counts, plan.tone, making.palette);
    if (plan.Plain()) {
        return WriteEachPicture(o, making, display, err,
                                [&] { return RegionPngRows(counts, tone); });
    }
    const PrintTone print(tone, plan.depth);
    const PrintCells cells(print, plan.supersample);
    return WriteEachPicture(o, making, display, err,
                            [&] { return PrintRegionRows(counts, print, cells); });
}

// A region's counts and pictures: its cells only, in their own memory.
int RenderRegion(const RenderOptions& o, const DeepPlan& plan, const PictureMaking& making,
                 ProgressBar& display, const RenderStreams& streams) {
    std::optional<RegionCounts> counts;
    try {
        counts.emplace(*plan.region);
    } catch (const std::bad_alloc&) {
        return Fail(streams.err, 1,
                    "not enough memory for the region's cells: try fewer cells with --cells");
    }
    if (const int grown = GrowRegionCounts(plan, *counts, display, streams.err); grown != 0) {
        return grown;
    }
    if (o.info) {
        display.EndLine();
        streams.out << FormatDeepInfo(plan.job, counts->Highest(), counts->NonZero())
                    << FormatCountsMemoryInfo(plan.supersample,
                                              counts->size() * sizeof(std::uint64_t))
                    << ThreadsInfo(plan, false) << std::flush;
    }
    return WriteRegionPictures(o, plan, making, *counts, display, streams.err);
}

// The stages the progress line shows: the growing or the merge, then each file written.
int StagesOf(const RenderOptions& o) {
    return 1 + (o.counts ? 1 : 0) + static_cast<int>(o.outputs.size());
}

// The same stages weighed in map steps, for the whole job's share and time left: a counts
// cell read or written as a step (a 1024-cell file is read in about 10 ms, as fast as the
// threads grow), a pixel as kDeepStepsPerPixel.
std::vector<double> StageWeights(const RenderOptions& o, const DeepSetup& setup) {
    const DeepJob& job = setup.plan.job;
    const double cells = static_cast<double>(job.cells) * static_cast<double>(job.cells);
    std::vector<double> weights{o.merge.empty() ? static_cast<double>(MapSteps(job))
                                                : cells * static_cast<double>(setup.parts.size())};
    if (o.counts) {
        weights.push_back(cells);
    }
    const double side =
        static_cast<double>(DeepPictureSide(setup.plan.PictureCells(), setup.plan.period));
    const std::optional<DeepRegion>& region = setup.plan.region;
    // A supersampled pixel's cells are toned one by one.
    const double pixels = region ? static_cast<double>(region->width) * region->height
                                 : side * side * setup.plan.supersample * setup.plan.supersample;
    for (std::size_t k = 0; k < o.outputs.size(); ++k) {
        weights.push_back(pixels * kDeepStepsPerPixel);
    }
    return weights;
}

}  // namespace

// The tone's ramp and background from --colours and --background: a map on black unless told
// otherwise, and for --colours quilt the quilt's palette with its entry 0 on the empty cells,
// as the program's pictures have them. A file is read now, before anything grows.
int ReadDeepToneColours(const RenderOptions& o, ToneSettings& tone, std::ostream& err) {
    const DeepColours colours =
        o.colours.value_or(DeepColours{DeepColours::Kind::Map, kDefaultDeepColours});
    std::optional<ToneRamp> fileColours;
    if (tone.tone != Tone::ProgramRule && colours.kind == DeepColours::Kind::File) {
        const DeepColoursFile file = ReadDeepColoursFile(colours.name);
        if (!file.colours) {
            return file.unreadable ? Fail(err, 1, file.why) : Fail(err, 2, "--colours " + file.why);
        }
        fileColours = file.colours;
    }
    // The colours are the ramp and the background; the exposure and the smoothing stay.
    const ToneRange range = tone.range;
    const std::optional<SmoothingSettings> smooth = tone.smooth;
    tone = DeepToneIn(tone.tone, tone.gamma, colours, fileColours, o.background);
    tone.range = range;
    tone.smooth = smooth;
    return 0;
}

int RunDeepRender(const RenderOptions& o, RenderStreams given) {
    ProgressBar display(given.err, o.progress && given.errIsTerminal, ProgressBar::Style::Count,
                        StagesOf(o));
    ProgressMessages messages(given.err, display);
    const RenderStreams streams{given.out, messages, given.errIsTerminal};
    DeepSetup setup = SetUp(o, streams.err);
    if (setup.exitCode != 0) {
        return setup.exitCode;
    }
    display.WeighStages(StageWeights(o, setup));
    QuiltState& s = *setup.state;
    const DeepPlan& plan = setup.plan;
    if (o.paletteSeed) {
        crt::srand(*o.paletteSeed);
        RandomPalette(s.m_palette, 256);
    }
    const PictureMaking making{s.m_palette, {plan.dpi, {SessionChunk(s)}}};
    if (plan.region) {
        return RenderRegion(o, plan, making, display, streams);
    }
    try {
        setup.counts.emplace(plan.job.cells);
    } catch (const std::bad_alloc&) {
        return NoMemory(streams.err, plan.job.cells);
    }
    DeepCounts& counts = *setup.counts;
    const int grown = o.merge.empty() ? GrowCounts(plan, counts, display, streams)
                                      : MergeCounts(setup.parts, counts, display, streams.err);
    if (grown != 0) {
        return grown;
    }
    if (o.info) {
        // On a line of its own, when the progress shares the terminal.
        display.EndLine();
        streams.out << FormatDeepInfo(plan.job, counts)
                    << FormatCountsMemoryInfo(plan.supersample,
                                              counts.size() * sizeof(std::uint64_t))
                    << (plan.tone.smooth
                            ? FormatSmoothingInfo(*plan.tone.smooth,
                                                  counts.size() * sizeof(std::uint64_t))
                            : std::string())
                    << ThreadsInfo(plan, !o.merge.empty()) << std::flush;
    }
    if (o.counts) {
        display.BeginStage("writing " + *o.counts);
        if (const int written = WriteCounts(*o.counts, counts, plan.job, streams.err);
            written != 0) {
            return written;
        }
        display.Finish(0, 0);
    }
    return WritePictures(o, plan, making, counts, display, streams.err);
}

}  // namespace mosaikon
