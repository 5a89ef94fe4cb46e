#include "render/render_run.h"

#include <memory>

#include "commands/quilt_form.h"
#include "commands/small_forms.h"
#include "deep/build_version.h"
#include "deep/deep_kernel.h"
#include "display/palette_builders.h"
#include "engine/hit_grid.h"
#include "engine/step_quilt.h"
#include "io/gif_loop_writer.h"
#include "io/image_export.h"
#include "io/image_format.h"
#include "io/png_writer.h"
#include "io/session_file_access.h"
#include "params/random_new_quilt.h"
#include "params/random_restart_port.h"
#include "records/crt_rand.h"
#include "render/deep_run.h"
#include "render/encode_run.h"
#include "render/interrupt.h"
#include "render/journey_run.h"
#include "render/output_clash.h"
#include "render/progress_bar.h"
#include "render/render_info.h"
#include "render/sheet_run.h"

namespace mosaikon {

namespace {

constexpr const char* kProgram = "mosaikon-render";
constexpr const char* kConvergedWarning =
    "This Quilt converged to too few points. Restart it with a new Setup.";

// Without Use Random a collapsed run is reported and growing stops; nobody is asked anything.
class RenderRestartPort : public RandomRestartPort {
  public:
    explicit RenderRestartPort(std::ostream& err) : m_err(err) {}
    void ShowConvergedWarning() override {
        m_converged = true;
        m_err << kConvergedWarning << '\n';
    }
    bool converged() const { return m_converged; }

  private:
    std::ostream& m_err;
    bool m_converged = false;
};

// What start-up does: rand as at program start, the state (random source and palette
// table), the picture and grid memory, and a first random quilt.
std::unique_ptr<QuiltState> StartState(const RenderOptions& o) {
    crt::srand(1);
    auto s = o.seed ? std::make_unique<QuiltState>(*o.seed) : std::make_unique<QuiltState>();
    s->m_hImage.assign(kQuiltImageBytes, 0);
    AllocGrid(*s, kGridCapacity);
    RandomNewQuilt(*s);
    return s;
}

int LoadSession(QuiltState& s, const std::string& path, std::ostream& err) {
    const SessionOutcome outcome = LoadSessionFile(s, path);
    if (outcome.ok()) {
        return 0;
    }
    err << kProgram << ": cannot read " << path << ": "
        << (outcome.io.ok() ? "not a usable session: " + outcome.refusal
                            : DescribeStatus(outcome.io))
        << '\n';
    return 1;
}

const char* OptionOfControl(int id) {
    switch (id) {
        case kIdcAlpha:
            return "--alpha";
        case kIdcBeta:
            return "--beta";
        case kIdcGamma:
            return "--gamma";
        case kIdcLambda:
            return "--lambda";
        case kIdcOmega:
            return "--omega";
        case kIdcSize:
            return "--size";
        default:
            return "--emm";
    }
}

const std::string& TextOfControl(const QuiltFormText& t, int id) {
    switch (id) {
        case kIdcAlpha:
            return t.alpha;
        case kIdcBeta:
            return t.beta;
        case kIdcGamma:
            return t.gamma;
        case kIdcLambda:
            return t.lambda;
        case kIdcOmega:
            return t.omega;
        case kIdcSize:
            return t.size;
        default:
            return t.emm;
    }
}

// The Set Quilt dialog opened on the current quilt, the given fields typed over, and OK. The
// given values passed their fields' checks; the others are read as the form shows them, and
// their failure is reported as the dialog would (a session may hold any value).
int SetQuilt(QuiltState& s, const RenderOptions& o, std::ostream& err) {
    QuiltFormText text = FormatQuiltForm(LoadQuiltForm(s));
    const std::pair<const std::optional<double>*, std::string*> reals[] = {
        {&o.lambda, &text.lambda}, {&o.alpha, &text.alpha}, {&o.beta, &text.beta},
        {&o.gamma, &text.gamma},   {&o.omega, &text.omega},
    };
    for (const auto& [option, field] : reals) {
        if (*option) {
            *field = FormatReal(**option);
        }
    }
    if (o.emm) {
        text.emm = FormatWhole(*o.emm);
    }
    if (o.size) {
        text.size = FormatWhole(*o.size);
    }
    if (o.offset) {
        text.bOffset = *o.offset;
    }
    text.bUseRandom = false;
    QuiltFormValues values;
    if (const std::optional<FieldFailure> failure = ReadQuiltForm(text, values)) {
        err << kProgram << ": " << OptionOfControl(failure->nControlId) << ' '
            << TextOfControl(text, failure->nControlId) << ": " << failure->message << '\n';
        return 2;
    }
    // The given values exactly as they were read, not as the form writes them back.
    const std::pair<const std::optional<double>*, double*> exact[] = {
        {&o.lambda, &values.m_lambda}, {&o.alpha, &values.m_alpha}, {&o.beta, &values.m_beta},
        {&o.gamma, &values.m_gamma},   {&o.omega, &values.m_omega},
    };
    for (const auto& [option, field] : exact) {
        if (*option) {
            *field = **option;
        }
    }
    ApplyQuiltForm(values, s);
    return 0;
}

// The maximum as the Iteration Status dialog's OK applies it, the period as its dialog does.
void SetLimits(QuiltState& s, const RenderOptions& o) {
    if (o.maxIterations) {
        s.m_lMaxIterations = static_cast<std::int32_t>(*o.maxIterations);
    }
    if (o.viewPeriod) {
        ApplyViewPeriod(*o.viewPeriod, s);
    }
}

// Steps in batches that end where a convergence check falls, so a collapsed run stops right
// at its check. Returns the map steps made: a call that only finds the run finished is none.
std::int64_t Grow(QuiltState& s, const RenderOptions& o, const RenderStreams& streams) {
    RenderRestartPort port(streams.err);
    ProgressBar bar(streams.err, o.progress && streams.errIsTerminal);
    const std::int64_t budget = o.steps.value_or(INT64_MAX);
    std::int64_t done = 0;
    const auto total = [&] {
        const std::int64_t toMaximum =
            std::int64_t{s.m_lMaxIterations} + 1 - std::int64_t{s.m_lIteration};
        return std::min(budget, done + std::max<std::int64_t>(toMaximum, 0));
    };
    while (done < budget) {
        std::int64_t phase = s.m_lIteration % CHECK_PERIOD;
        phase = phase < 0 ? phase + CHECK_PERIOD : phase;
        const std::int64_t batch = std::min(CHECK_PERIOD - phase, budget - done);
        const std::int32_t before = s.m_lIteration;
        const bool finished = RunSteps(s, port, batch);
        // A run that ends inside the batch made only the steps its counter shows; a run that
        // goes on made all of them (a restart at the batch's last step resets the counter).
        done += finished ? std::int64_t{s.m_lIteration} - before : batch;
        bar.Update(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total()));
        if (finished || port.converged() || InterruptRequested()) {
            break;
        }
    }
    // Neither can be negative: the budget is at least 0 and each batch adds its steps.
    bar.Finish(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total()));
    return done;
}

const ImageFormat& FormatOf(OutputKind kind) {
    static const BmpFormat bmp;
    static const PcxFormat pcx;
    static const PngFormat png;
    return kind == OutputKind::Bmp   ? static_cast<const ImageFormat&>(bmp)
           : kind == OutputKind::Pcx ? static_cast<const ImageFormat&>(pcx)
                                     : png;
}

// Once interrupted, no further file is begun, and the one going out gives up (its failure is
// the interruption's, reported once by the caller).
int WriteFiles(QuiltState& s, const RenderOptions& o, std::ostream& err) {
    int status = 0;
    if (!o.outputs.empty()) {
        NormalizeGrid(s);  // as every image save does
    }
    const GifLoopFormat loop(o.loopFrames.value_or(kMaxLoopFrames));
    for (const RenderOutput& output : o.outputs) {
        if (InterruptRequested()) {
            return status;
        }
        const ImageFormat& format =
            output.kind == OutputKind::GifLoop ? loop : FormatOf(output.kind);
        const ImageSaveOutcome saved = ExportImage(s, format, output.path);
        if (saved.status != ImageSaveStatus::Saved && !InterruptRequested()) {
            err << kProgram << ": cannot write " << output.path << ": "
                << (saved.message.empty() ? DescribeStatus(saved.io) : saved.message) << '\n';
            status = 1;
        }
    }
    if (o.saveSession && !InterruptRequested()) {
        const SessionOutcome stored = SaveSessionFile(s, *o.saveSession);
        if (!stored.ok() && !InterruptRequested()) {
            err << kProgram << ": cannot write " << *o.saveSession << ": "
                << DescribeStatus(stored.io) << '\n';
            status = 1;
        }
    }
    return status;
}

RenderResult Interrupted(RenderResult result, std::ostream& err) {
    err << kProgram << ": interrupted\n";
    result.exitCode = kExitInterrupted;
    return result;
}

}  // namespace

PreparedQuilt PrepareQuilt(const RenderOptions& o, std::ostream& err) {
    PreparedQuilt prepared{StartState(o), 0};
    QuiltState& s = *prepared.state;
    if ((o.session && (prepared.exitCode = LoadSession(s, *o.session, err)) != 0) ||
        (o.SetsQuilt() && (prepared.exitCode = SetQuilt(s, o, err)) != 0)) {
        prepared.state.reset();
    }
    return prepared;
}

RenderResult RunRender(const RenderOptions& o, RenderStreams streams) {
    RenderResult result;
    const std::unique_ptr<QuiltState> state = StartState(o);
    QuiltState& s = *state;
    if (o.session && (result.exitCode = LoadSession(s, *o.session, streams.err)) != 0) {
        return result;
    }
    // The quilt's own Use Random Settings (the session's, when one was loaded). The option
    // alone decides how this run restarts, but only --use-random changes what is saved.
    const std::int16_t ownUseRandom = s.m_bUseRandom;
    if (o.SetsQuilt() && (result.exitCode = SetQuilt(s, o, streams.err)) != 0) {
        return result;
    }
    s.m_bUseRandom = o.useRandom ? 1 : 0;
    SetLimits(s, o);
    result.steps = Grow(s, o, streams);
    if (InterruptRequested()) {
        return Interrupted(result, streams.err);
    }
    s.m_bUseRandom = o.useRandom ? 1 : ownUseRandom;
    if (o.paletteSeed) {
        crt::srand(*o.paletteSeed);
        RandomPalette(s.m_palette, 256);
    }
    if (o.info) {
        // The run steps on this thread; a PNG's bands are compressed on one per CPU.
        const CpuBudget cpus = UsableCpus();
        streams.out << FormatRenderInfo(s) << FormatThreadsInfo(cpus.cpus, 0, cpus) << std::flush;
    }
    result.exitCode = WriteFiles(s, o, streams.err);
    if (InterruptRequested()) {
        return Interrupted(result, streams.err);
    }
    return result;
}

int RenderMain(const std::vector<std::string>& args, RenderStreams streams) {
    const ParsedOptions parsed = ParseRenderOptions(args);
    if (!parsed.error.empty()) {
        streams.err << kProgram << ": " << parsed.error << '\n';
        if (parsed.suggestHelp) {
            streams.err << "Try '" << kProgram << " --help'.\n";
        }
        return 2;
    }
    if (parsed.options.help) {
        streams.out << RenderUsage();
        return 0;
    }
    if (parsed.options.version) {
        streams.out << VersionText(kProgram, MOSAIKON_VERSION);
        return 0;
    }
    // A kernel asked for by name that cannot run would otherwise be passed over unsaid.
    if (const DeepKernelRequest kernel = DeepKernelFromEnvironment(); !kernel.problem.empty()) {
        streams.err << kProgram << ": " << kernel.problem << '\n';
        return 2;
    }
    // Before anything grows: a second write of one file would destroy the first, and a write
    // of a file the run reads would destroy what it was made from.
    if (const std::string clash = OutputClash(parsed.options); !clash.empty()) {
        streams.err << kProgram << ": " << clash << '\n';
        return 2;
    }
    if (parsed.options.encode) {
        return RunEncodeRender(parsed.options, streams);
    }
    if (parsed.options.deep && parsed.options.Journeys()) {
        return RunJourneyRender(parsed.options, streams);
    }
    if (parsed.options.deep) {
        return RunDeepRender(parsed.options, streams);
    }
    if (parsed.options.sheet) {
        return RunSheetRender(parsed.options, streams);
    }
    return RunRender(parsed.options, streams).exitCode;
}

}  // namespace mosaikon
