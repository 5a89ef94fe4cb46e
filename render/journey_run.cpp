/*
 * Renders an animation whose quilt changes from frame to frame, taken from a journey file,
 * keyframe sessions or an orbit. SetUp turns the options into one FramePlan and a base QuiltState
 * and checks them before any counts are grown. RenderJourney then works in two passes:
 * MeasureExposure grows sample frames to fix one tone for all, and WriteJourneyFrame grows each
 * frame of the range, or takes it over from the first pass, and sends it to the PNG files and
 * videos. FrameGrower does the growing in both passes. A nonzero int is an exit status that
 * callers pass up at once.
 */
#include "render/journey_run.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <sstream>

#include "commands/deep_picture_form.h"
#include "commands/deep_picture_task.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_png.h"
#include "display/palette_builders.h"
#include "engine/hit_grid.h"
#include "history/quilt_history_file.h"
#include "io/io_status.h"
#include "io/png_session_chunk.h"
#include "io/session_file_access.h"
#include "journey/frame_names.h"
#include "journey/journey_exposure.h"
#include "journey/journey_file.h"
#include "records/crt_rand.h"
#include "records/deep_job.h"
#include "records/random_source.h"
#include "render/deep_run.h"
#include "render/interrupt.h"
#include "render/progress_bar.h"
#include "render/video_set.h"

namespace mosaikon {

namespace {

constexpr const char* kProgram = "mosaikon-render";
// Follow wakes this often, so the progress moves about ten times a second and an interrupt waits
// about a tenth of a second at most before the task is told to cancel.
constexpr std::chrono::milliseconds kGrowthPoll{100};

int Fail(std::ostream& err, int code, const std::string& message) {
    err << kProgram << ": " << message << '\n';
    return code;
}

int Interrupted(std::ostream& err) {
    return Fail(err, kExitInterrupted, "interrupted; no partial file was left behind");
}

// What the options make of every frame: its job (the quilt changes), tone and files.
struct FramePlan {
    Journey journey;
    // Its quilt is the base's while the options are checked; Grow puts each sub-frame's own quilt
    // into a copy.
    DeepJob job;
    ToneSettings tone;
    std::uint32_t period = 1;
    std::uint32_t dpi = 0;
    unsigned threads = 0;
    // Sub-frames summed into one frame; 1 means no motion blur.
    std::uint32_t blur = 1;
    // The range is half open: first is written, last is not, so last - first frames are made.
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// The slash stays, so that a name can be appended directly: "a/b/trip" gives "a/b/", and "trip"
// gives an empty string, the current folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An absolute path stays as it is; a relative one is taken from the journey file's folder, not
// from where the program was started.
std::string FromFolder(const std::string& folder, const std::string& path) {
    return !path.empty() && path.front() == '/' ? path : folder + path;
}

int ReadText(const std::string& path, std::string& text, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Tests the input stream, which fails when the file cannot be opened. An empty file sets the
    // fail bit of `bytes` instead, so it passes here and gives an empty text.
    if (!in) {
        return Fail(err, 1, "cannot read " + path);
    }
    text = bytes.str();
    return 0;
}

// The quilt of a session or a picture that carries one, read into a state of its own with the
// memory a session fills.
int SessionQuilt(const std::string& path, Quilt& quilt, std::ostream& err) {
    QuiltState s(0.0);
    s.m_hImage.assign(kQuiltImageBytes, 0);
    AllocGrid(s, kGridCapacity);
    const SessionOutcome outcome = LoadSessionFile(s, path);
    if (!outcome.ok()) {
        // Two failures share this message: the file could not be read (the io status tells why),
        // or it was read but refused as a session.
        return Fail(err, 1,
                    "cannot read " + path + ": " +
                        (outcome.io.ok() ? "not a usable session: " + outcome.refusal
                                         : DescribeStatus(outcome.io)));
    }
    quilt = QuiltOf(s);
    return 0;
}

// Entries count from 0: a history of 3 entries accepts 0, 1 and 2. `quilt` is changed only on
// success.
int HistoryQuilt(const std::string& path, std::uint32_t entry, Quilt& quilt, std::ostream& err) {
    std::string text;
    if (const int read = ReadText(path, text, err); read != 0) {
        return read;
    }
    std::string why;
    const std::optional<std::vector<HistoryEntry>> entries = ReadHistory(text, why);
    if (!entries) {
        return Fail(err, 1, "cannot read " + path + ": not a quilt history: " + why);
    }
    if (entry >= entries->size()) {
        return Fail(err, 1,
                    path + " has " + std::to_string(entries->size()) + " entries, no entry " +
                        std::to_string(entry));
    }
    quilt = (*entries)[entry].quilt;
    return 0;
}

// Only the paths of sessions and histories are resolved against `folder`; a quilt written out in
// the journey itself needs no file and cannot fail.
int SourceQuilt(const KeyframeSource& source, const std::string& folder, Quilt& quilt,
                std::ostream& err) {
    switch (source.kind) {
        case KeyframeSource::Kind::Quilt:
            quilt = source.quilt;
            return 0;
        case KeyframeSource::Kind::Session:
            return SessionQuilt(FromFolder(folder, source.path), quilt, err);
        case KeyframeSource::Kind::History:
            return HistoryQuilt(FromFolder(folder, source.path), source.entry, quilt, err);
    }
    // Reached only by a kind that none of the cases names.
    return 2;
}

int JourneyOfFile(const RenderOptions& o, Journey& journey, std::ostream& err) {
    std::string text;
    if (const int read = ReadText(*o.animate, text, err); read != 0) {
        return read;
    }
    std::string why;
    const std::optional<JourneyFile> file = ReadJourneyFile(text, why);
    if (!file) {
        return Fail(err, 2, *o.animate + ": " + why);
    }
    for (const KeyframeEntry& entry : file->keyframes) {
        // The quilt starts empty and is filled by SourceQuilt below; time and easing come straight
        // from the file.
        Keyframe key{{}, entry.time, entry.easing};
        if (const int read = SourceQuilt(entry.source, FolderOf(*o.animate), key.quilt, err);
            read != 0) {
            return read;
        }
        journey.keyframes.push_back(key);
    }
    // The loop is not closed here by adding a keyframe: the file has to repeat the first quilt
    // itself, otherwise the picture would jump where the loop starts again.
    if (file->loop && !journey.keyframes.back().quilt.SameAs(journey.keyframes.front().quilt)) {
        return Fail(err, 2,
                    *o.animate +
                        ": a loop comes back to its start: its last keyframe must be "
                        "the first one's quilt again");
    }
    journey.loop = file->loop;
    // The command line wins over the file, and the file over the default: --fps 30 with a file
    // that says 25 gives 30. The frame rate is settled first because the derived number of frames
    // depends on it.
    journey.fps = o.fps.value_or(file->fps.value_or(kDefaultFps));
    journey.frames = o.frames.value_or(
        file->frames.value_or(FramesOfKeyframes(journey.keyframes, journey.fps, journey.loop)));
    return 0;
}

int JourneyOfKeyframes(const RenderOptions& o, Journey& journey, std::ostream& err) {
    // The keyframes are spread evenly over the stretches between them. Three keyframes make 2
    // stretches: without --seconds they fall at 0, 1 and 2 seconds, with --seconds 10 at 0, 5 and
    // 10. At least two keyframes are needed, since one would make the division below 0 / 0.
    const double stretches = static_cast<double>(o.keyframes.size() - 1);
    const double seconds = o.seconds.value_or(stretches);
    for (std::size_t k = 0; k < o.keyframes.size(); ++k) {
        Keyframe key{
            {}, seconds * (static_cast<double>(k) / stretches), o.easing.value_or(Easing::Smooth)};
        if (const int read = SessionQuilt(o.keyframes[k], key.quilt, err); read != 0) {
            return read;
        }
        journey.keyframes.push_back(key);
    }
    journey.fps = o.fps.value_or(kDefaultFps);
    journey.frames = o.frames.value_or(FramesOfKeyframes(journey.keyframes, journey.fps));
    return 0;
}

// The orbit goes around the base quilt. Each named member of the quilt gets a travel with its
// amplitude; a name that matches no member adds none.
void JourneyOfOrbit(const RenderOptions& o, const QuiltState& base, Journey& journey) {
    Orbit orbit{QuiltOf(base), {}};
    for (const auto& [name, amplitude] : o.orbit) {
        for (const QuiltMember& member : kQuiltMembers) {
            if (name == member.name) {
                orbit.travels.push_back(OrbitTravel{member.field, amplitude});
            }
        }
    }
    journey.orbit = orbit;
    journey.fps = o.fps.value_or(kDefaultFps);
    journey.frames =
        o.frames.value_or(FramesOfSeconds(o.seconds.value_or(kDefaultOrbitSeconds), journey.fps));
}

// Every quilt the frames and their sub-frames take must be one the deep renderer can grow (a
// spline may overshoot its keyframes).
int CheckJourneyQuilts(const FramePlan& plan, std::ostream& err) {
    // Runs before anything is grown, so a bad quilt late in the range is reported at once and not
    // after hours of frames. With 100 frames and a blur of 8 it checks 800 quilts.
    for (std::uint32_t frame = plan.first; frame < plan.last; ++frame) {
        for (std::uint32_t sub = 0; sub < plan.blur; ++sub) {
            const Quilt q = JourneyQuilt(plan.journey, frame, sub, plan.blur);
            if (std::string why = CheckDeepQuilt(q); !why.empty()) {
                return Fail(err, 2, "frame " + std::to_string(frame) + ": " + why);
            }
        }
    }
    return 0;
}

// --animate comes before --keyframes, and an orbit is what remains when neither is given. The
// range can be set only after the journey is made, because its default end is the journey's number
// of frames.
int MakeJourney(const RenderOptions& o, const QuiltState& base, FramePlan& plan,
                std::ostream& err) {
    int made = 0;
    if (o.animate) {
        made = JourneyOfFile(o, plan.journey, err);
    } else if (!o.keyframes.empty()) {
        made = JourneyOfKeyframes(o, plan.journey, err);
    } else {
        JourneyOfOrbit(o, base, plan.journey);
    }
    if (made != 0) {
        return made;
    }
    plan.blur = o.motionBlur.value_or(1);
    plan.first = o.frameRange ? o.frameRange->first : 0;
    plan.last = o.frameRange ? o.frameRange->second : plan.journey.frames;
    // Since last is exclusive, it may equal the number of frames: with 240 frames a range ending
    // at 240 is accepted and 241 is refused.
    if (plan.last > plan.journey.frames) {
        return Fail(err, 2,
                    "--frame-range: the journey has " + std::to_string(plan.journey.frames) +
                        " frames, 0 to " + std::to_string(plan.journey.frames - 1));
    }
    return CheckJourneyQuilts(plan, err);
}

// Fills in what needs no file and no quilt. It assigns the whole tone, so the colours have to be
// read into it afterwards.
void ReadSizes(const RenderOptions& o, FramePlan& plan) {
    plan.job.cells = o.cells.value_or(kDefaultCells);
    plan.job.trajectories = o.trajectories.value_or(kDefaultTrajectories);
    plan.job.iterations = o.deepIterations.value_or(kDefaultDeepIterations);
    // Every frame grows all of its trajectories, from 0 up to the full number.
    plan.job.first = 0;
    plan.job.last = plan.job.trajectories;
    plan.period = o.deepPeriod.value_or(1);
    plan.tone = ToneSettings{o.tone.value_or(Tone::Log), o.toneGamma.value_or(1.0)};
    plan.tone.range = o.range.value_or(kAutoRange);
    plan.dpi = o.dpi.value_or(0);
    plan.threads = o.threads.value_or(0);
}

// Grows the counts of frames, each the sum of its sub-frames, on the tasks' threads, while
// this thread shows the whole job's progress and passes an interrupt on.
class FrameGrower {
  public:
    FrameGrower(const FramePlan& plan, ProgressBar& display, std::ostream& err)
        : m_plan(plan),
          m_display(display),
          m_err(err),
          m_frameSteps(MapSteps(plan.job) * plan.blur) {}

    // Starts the count of steps anew for a stage. With 1000 steps a map, a blur of 4 and 5 frames,
    // the total is 20000.
    void BeginStage(const std::string& name, std::uint64_t frames) {
        m_done = 0;
        m_total = frames * m_frameSteps;
        m_display.BeginStage(name, "steps", m_total);
    }
    void EndStage() { m_display.Finish(m_done, m_total); }
    // A frame whose counts were grown before, counted as done.
    void Skip() { m_done += m_frameSteps; }

    // Adds every sub-frame of `frame` to `counts`. The counts move into each task and back out, so
    // one buffer serves them all and nothing is copied. After a failure they are not handed back,
    // and the caller must not use them.
    int Grow(std::uint32_t frame, DeepCounts& counts) {
        for (std::uint32_t sub = 0; sub < m_plan.blur; ++sub) {
            DeepPictureOrder order;
            // The copy keeps the plan's seed and sizes, so frames and sub-frames differ in their
            // quilt alone.
            order.job = m_plan.job;
            order.job.quilt = JourneyQuilt(m_plan.journey, frame, sub, m_plan.blur);
            order.threads = m_plan.threads;
            DeepPictureTask task(order, std::move(counts));
            if (const int followed = Follow(task); followed != 0) {
                return followed;
            }
            counts = task.TakeCounts();
            // Added only once the task has ended; until then Follow shows the task's own steps on
            // top of m_done, and counting them earlier would count them twice.
            m_done += MapSteps(m_plan.job);
        }
        return 0;
    }

  private:
    // Blocks until the task has ended, also after a cancel: the loop goes on waiting so that the
    // outcome below is final. Cancel may be called again at each poll, because the interrupt flag
    // stays set.
    int Follow(DeepPictureTask& task) {
        while (!task.WaitForEnd(kGrowthPoll)) {
            if (InterruptRequested()) {
                task.Cancel();
            }
            m_display.Update(m_done + task.StepsDone(), m_total);
        }
        const DeepTaskOutcome& outcome = task.Outcome();
        switch (outcome.result) {
            case DeepTaskResult::Cancelled:
                return Interrupted(m_err);
            case DeepTaskResult::Failed:
                // A task's failure arrives as a result and not as an exception, so it is reported
                // here, with advice that depends on whether threads or memory ran out.
                return Fail(m_err, 1,
                            outcome.outOfThreads
                                ? "cannot start the threads: try fewer with --threads"
                                : "not enough memory to grow a frame: try fewer "
                                  "threads with --threads or fewer cells with --cells");
            case DeepTaskResult::Grown:
            case DeepTaskResult::Written:
                break;
        }
        return 0;
    }

    // The plan, display and stream are borrowed and must outlive the grower.
    const FramePlan& m_plan;
    ProgressBar& m_display;
    std::ostream& m_err;
    const std::uint64_t m_frameSteps;
    // Steps of the finished or skipped sub-frames of this stage, out of m_total.
    std::uint64_t m_done = 0;
    std::uint64_t m_total = 0;
};

// The exposure frames' counts are kept for the frames the range writes up to this many cells
// (32 MB a frame); larger ones are grown again rather than held.
constexpr std::uint32_t kMostKeptCells = 2048;

// The exposure frames' counts, grown first; those the range writes are kept for it.
// What the journey's one tone is made from: the extremes of the exposure frames and, for a
// tone exposed at percentiles, the widest of their black and white points (the lowest black,
// the highest white), so that no chosen frame is burnt out or sunk.
struct JourneyToneBasis {
    CountExtremes extremes;
    std::optional<TonePoints> points;
};

// Grows each exposure frame, takes its extremes and tone points, and merges them into `basis`.
// Frames that the range will write go into `kept`, so the second pass need not grow them again.
int MeasureExposure(const FramePlan& plan, FrameGrower& grower, JourneyToneBasis& basis,
                    std::map<std::uint32_t, DeepCounts>& kept) {
    const std::vector<std::uint32_t> frames = ExposureFrames(plan.journey);
    grower.BeginStage("measuring the exposure on " + std::to_string(frames.size()) + " frames",
                      frames.size());
    std::vector<CountExtremes> measured;
    for (const std::uint32_t frame : frames) {
        DeepCounts counts(plan.job.cells);
        if (const int grown = grower.Grow(frame, counts); grown != 0) {
            return grown;
        }
        measured.push_back(CountExtremes{counts.Lowest(), counts.Highest()});
        if (const std::optional<TonePoints> points =
                DeepTone::MeasurePoints(counts.data(), counts.size(), plan.tone)) {
            // The first frame with points sets them and later ones can only widen them: black 10
            // and white 900 followed by black 4 and white 700 give 4 and 900.
            basis.points = basis.points ? TonePoints{std::min(basis.points->black, points->black),
                                                     std::max(basis.points->white, points->white)}
                                        : *points;
        }
        // An exposure frame may lie outside the range; its counts then serve the measurement only
        // and are dropped. The move comes last, after everything that reads the counts.
        if (frame >= plan.first && frame < plan.last && plan.job.cells <= kMostKeptCells) {
            kept.emplace(frame, std::move(counts));
        }
    }
    grower.EndStage();
    basis.extremes = JourneyExposure(measured);
    return 0;
}

// The one tone of every frame: with points, made on the journey's extremes alone, so that its
// shoulder too is the same for every frame.
DeepTone JourneyTone(const JourneyToneBasis& basis, const FramePlan& plan,
                     const PaletteTable& palette) {
    if (!basis.points) {
        return DeepTone(basis.extremes.lowest, basis.extremes.highest, plan.tone, palette);
    }
    // The two extremes stand in for a frame's counts, so the tone sees the journey's lowest and
    // highest and no single frame's.
    const std::uint64_t extremes[] = {basis.extremes.lowest, basis.extremes.highest};
    return DeepTone(extremes, 2, plan.tone, palette, *basis.points);
}

// A frame's counts brought inside the journey's exposure: above the highest as the highest (the
// top of the ramp either way), and for the program's tone below the lowest as the lowest.
void TakeIntoExposure(DeepCounts& counts, const CountExtremes& exposure, bool indexed) {
    std::uint64_t* cell = counts.data();
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        // Frames that were not measured can go beyond the exposure. With an exposure of 5 to 1000,
        // a count of 1200 becomes 1000; a count of 2 becomes 5 for an indexed tone and stays 2
        // otherwise.
        cell[k] = std::min(cell[k], exposure.highest);
        if (indexed) {
            cell[k] = std::max(cell[k], exposure.lowest);
        }
    }
}

// The frame's picture carries the session of its own quilt on a fresh run, as every picture of
// a quilt does. The run's start is drawn from the random source, which is put back after, so
// that each frame's session is the same whichever frames were written before it.
PngExtras FrameExtras(const FramePlan& plan, QuiltState& base, std::uint32_t frame) {
    const RandomSource kept = base.m_random;
    // This is the frame's own quilt, without sub-frames, even when motion blur is on. It is
    // applied before the run is reset and the session taken, and it stays in `base` until the next
    // frame replaces it.
    ApplyQuilt(base, JourneyQuilt(plan.journey, frame));
    ResetRun(base);
    PngExtras extras{plan.dpi, {SessionChunk(base)}};
    base.m_random = kept;
    return extras;
}

// Writes one PNG for each output that is not a video, all with the same session and dpi. The first
// failure ends it; pictures already written for this frame stay.
int WriteFrame(const RenderOptions& o, const FramePlan& plan, QuiltState& base,
               const DeepTone& tone, std::uint32_t frame, const DeepCounts& counts,
               std::ostream& err) {
    const PngExtras extras = FrameExtras(plan, base, frame);
    for (const RenderOutput& output : o.outputs) {
        if (output.kind == OutputKind::Video) {
            continue;
        }
        const std::string path = FrameName(output.path, frame);
        DeepPngRows rows(counts, tone, plan.period);
        const PngWriteOutcome written = WritePngRowsFile(path, rows, extras, &InterruptFlag());
        // Asked before ok(), so that an interrupt gives its own exit status and not that of a file
        // that cannot be written.
        if (written.cancelled) {
            return Interrupted(err);
        }
        if (!written.ok()) {
            return Fail(err, 1, "cannot write " + path + ": " + DescribeStatus(written.io));
        }
    }
    return 0;
}

// A frame as a video takes it: RGB, the palette's colours for the program's tone.
std::vector<std::uint8_t> FrameRgb(const DeepCounts& counts, const DeepTone& tone,
                                   std::uint32_t period) {
    DeepPngRows rows(counts, tone, period);
    const std::uint64_t width = rows.width();
    std::vector<std::uint8_t> rgb(width * rows.height() * 3);
    // Holds one row of palette indices for an indexed tone; other tones compose straight into
    // `rgb`, which takes 3 bytes a pixel.
    std::vector<std::uint8_t> row(width * tone.BytesPerPixel());
    const std::vector<Rgb> palette = rows.palette();
    for (std::uint64_t y = 0; y < rows.height(); ++y) {
        std::uint8_t* out = rgb.data() + y * width * 3;
        rows.ComposeRow(y, tone.indexed() ? row.data() : out);
        // The loop runs for an indexed tone only. At x = 2 an index of 7 writes the three bytes of
        // palette[7] to out[6], out[7] and out[8].
        for (std::uint64_t x = 0; tone.indexed() && x < width; ++x) {
            const Rgb& c = palette[row[x]];
            out[3 * x] = c.red;
            out[3 * x + 1] = c.green;
            out[3 * x + 2] = c.blue;
        }
    }
    return rgb;
}

// Asks before the long work whether the outputs can be written. For a series of pictures the name
// of the range's first frame stands for the rest.
int CheckFrameFiles(const RenderOptions& o, const FramePlan& plan, std::ostream& err) {
    for (const RenderOutput& output : o.outputs) {
        const bool video = output.kind == OutputKind::Video;
        if (video) {
            if (std::string why = WhyNoVideo(*VideoKindOfName(output.path)); !why.empty()) {
                return Fail(err, 2, "-o " + output.path + ": " + why);
            }
        }
        const std::string path = video ? output.path : FrameName(output.path, plan.first);
        if (const std::optional<FieldFailure> refused = CheckDeepPictureFile(path)) {
            return Fail(err, 1, "cannot write " + path + ": " + refused->message);
        }
    }
    return 0;
}

// The order matters: the sizes are needed by the job's checks, the base quilt by an orbit, and the
// tone's settings must be in place before its colours are read. `base` is set only once the quilt
// has been prepared.
int SetUp(const RenderOptions& o, std::unique_ptr<QuiltState>& base, FramePlan& plan,
          std::ostream& err) {
    ReadSizes(o, plan);
    RenderOptions seeded = o;
    // Without --seed the clock is read once and the value stored, so the prepared quilt and every
    // frame's job share one seed.
    seeded.seed = o.seed ? *o.seed : RandomSource::ClockSeedNow();
    PreparedQuilt prepared = PrepareQuilt(seeded, err);
    if (!prepared.state) {
        return prepared.exitCode;
    }
    base = std::move(prepared.state);
    plan.job.seed = *seeded.seed;
    plan.job.quilt = QuiltOf(*base);
    if (std::string why = CheckDeepJob(plan.job); !why.empty()) {
        return Fail(err, 2, why);
    }
    if (std::string why = CheckDeepPicture(plan.job.cells, plan.period); !why.empty()) {
        return Fail(err, 2, "--period " + std::to_string(plan.period) + ": " + why);
    }
    if (const int made = MakeJourney(o, *base, plan, err); made != 0) {
        return made;
    }
    if (const int colours = ReadDeepToneColours(o, plan.tone, err); colours != 0) {
        return colours;
    }
    return CheckFrameFiles(o, plan, err);
}

// What the frames are written with, once the exposure is known.
struct FrameWriting {
    const RenderOptions& o;
    const FramePlan& plan;
    // Not const: writing a frame puts that frame's quilt and a fresh run into it.
    QuiltState& base;
    const DeepTone& tone;
    const CountExtremes& exposure;
    VideoSet& videos;
};

// Frame `frame`'s counts (grown now, or kept from the exposure), its PNG files and its place
// in the videos.
int WriteJourneyFrame(const FrameWriting& w, std::uint32_t frame, FrameGrower& grower,
                      std::map<std::uint32_t, DeepCounts>& kept, std::ostream& err) {
    const auto found = kept.find(frame);
    DeepCounts counts =
        found != kept.end() ? std::move(found->second) : DeepCounts(w.plan.job.cells);
    // Kept counts are moved out and their entry erased, so the memory is freed once this frame is
    // done. Skip counts the steps of a frame that was not grown again, or the bar would never
    // reach its total.
    if (found != kept.end()) {
        kept.erase(found);
        grower.Skip();
    } else if (const int grown = grower.Grow(frame, counts); grown != 0) {
        return grown;
    }
    // Done once, before both kinds of output, so the PNG files and the videos show the same
    // pixels.
    TakeIntoExposure(counts, w.exposure, w.tone.indexed());
    if (const int written = WriteFrame(w.o, w.plan, w.base, w.tone, frame, counts, err);
        written != 0) {
        return written;
    }
    if (!w.videos.empty()) {
        // The temporary RGB buffer lives until Add has returned, so its pointer is good for that
        // call only.
        return w.videos.Add(FrameRgb(counts, w.tone, w.plan.period).data(), err);
    }
    return 0;
}

// The exposure, then every frame of the range and the videos.
int RenderJourney(const RenderOptions& o, const FramePlan& plan, QuiltState& base,
                  ProgressBar& display, std::ostream& err) {
    FrameGrower grower(plan, display, err);
    JourneyToneBasis basis;
    std::map<std::uint32_t, DeepCounts> kept;
    // Has to come first: the tone is built from the basis, and no frame can be coloured before all
    // exposure frames are measured.
    if (const int measured = MeasureExposure(plan, grower, basis, kept); measured != 0) {
        return measured;
    }
    const CountExtremes& exposure = basis.extremes;
    const DeepTone tone = JourneyTone(basis, plan, base.m_palette);
    // The picture is square, so one side serves as the videos' width and height.
    const auto side = static_cast<std::uint32_t>(DeepPictureSide(plan.job.cells, plan.period));
    VideoSet videos;
    if (const int opened = videos.Open(o.outputs, side, side, plan.journey.fps, err); opened != 0) {
        return opened;
    }
    grower.BeginStage(
        "frames " + std::to_string(plan.first) + " to " + std::to_string(plan.last - 1),
        plan.last - plan.first);
    const FrameWriting writing{o, plan, base, tone, exposure, videos};
    for (std::uint32_t frame = plan.first; frame < plan.last; ++frame) {
        if (const int written = WriteJourneyFrame(writing, frame, grower, kept, err);
            written != 0) {
            return written;
        }
        if (InterruptRequested()) {
            return Interrupted(err);
        }
    }
    // Reached only when every frame of the range was added; each earlier return leaves the videos
    // without Finish.
    if (const int finished = videos.Finish(err); finished != 0) {
        return finished;
    }
    grower.EndStage();
    return 0;
}

}  // namespace

int RunJourneyRender(const RenderOptions& o, RenderStreams given) {
    ProgressBar display(given.err, o.progress && given.errIsTerminal, ProgressBar::Style::Count, 2);
    ProgressMessages messages(given.err, display);
    std::ostream& err = messages;
    std::unique_ptr<QuiltState> base;
    FramePlan plan;
    if (const int set = SetUp(o, base, plan, err); set != 0) {
        return set;
    }
    // Placed after SetUp, which creates the state, and before RenderJourney, which builds the tone
    // from this palette; later it would no longer change the frames' colours.
    if (o.paletteSeed) {
        crt::srand(*o.paletteSeed);
        RandomPalette(base->m_palette, 256);
    }
    // Weighs the two stages by their frames: 5 exposure frames before 240 written ones give 5 to
    // 240. Frames kept from the first stage still count in the second.
    display.WeighStages({static_cast<double>(ExposureFrames(plan.journey).size()),
                         static_cast<double>(plan.last - plan.first)});
    try {
        // Catches allocations made on this thread, such as a frame's counts or its RGB pixels; a
        // task's own lack of memory comes back through Follow.
        return RenderJourney(o, plan, *base, display, err);
    } catch (const std::bad_alloc&) {
        return Fail(err, 1,
                    "not enough memory for " + std::to_string(plan.job.cells) + " x " +
                        std::to_string(plan.job.cells) + " cells: try fewer cells with --cells");
    }
}

}  // namespace mosaikon
