/*
 * Finds combinations of options the renderer refuses and words the message for each.
 * DeclareOptionRules hands the relations to CLI11 before parsing; the other public functions run
 * on the parsed result and return the first broken rule, or nullopt when none is. They read both
 * the CLI::App, for whether an option was given at all, and RenderOptions, for its value. The
 * table in DeepRules serves both sides, so a relation and its message stay together. Within each
 * function the order of the checks decides which message a user sees when several rules are
 * broken.
 */
#include "render/render_option_rules.h"

#include "commands/deep_colours.h"
#include "deep/print_tone.h"
#include "journey/frame_names.h"
#include "records/deep_job.h"

namespace mosaikon {

namespace {

enum class Relation { Excludes, Needs };

// A rule between one option and others, told in one message.
struct PairRule {
    // Must be the name of a declared option, as must all of `others`: CLI11's get_option throws on
    // a name it does not know.
    const char* option;
    Relation relation;
    // One of them given is enough to break an Excludes rule; a Needs rule breaks when one of them
    // is missing.
    std::vector<const char*> others;
    const char* message;
};

// Before the merge rules the pictures' format is checked: a rule on the value of -o.
constexpr std::size_t kOutputRuleBefore = 4;

// The rows are in order of precedence, as BrokenOptionRule reports the first broken one. An option
// may have several rows, as --region has, when each reason needs its own message. The table is
// built on the first call and lives to the program's end, so the returned reference stays valid.
const std::vector<PairRule>& DeepRules() {
    static const std::vector<PairRule> rules = {
        {"--steps",
         Relation::Excludes,
         {"--deep"},
         "--steps: a deep picture records --iterations steps in all"},
        {"--use-random",
         Relation::Excludes,
         {"--deep"},
         "--use-random: a deep picture never restarts its quilt"},
        {"--save-session",
         Relation::Excludes,
         {"--deep"},
         "--save-session: a session cannot hold a deep picture's counts; write them with "
         "--counts"},
        {"--size",
         Relation::Excludes,
         {"--deep"},
         "--size: a deep picture's grid is set with --cells"},
        {"--merge",
         Relation::Excludes,
         {"--cells", "--trajectories", "--iterations", "--trajectories-range", "--lambda",
          "--alpha", "--beta", "--gamma", "--omega", "--emm", "--size", "--offset"},
         "--merge takes the quilt, the seed, the cells, the trajectories and the iterations "
         "from its files"},
        {"--trajectories-range",
         Relation::Needs,
         {"--seed"},
         "--trajectories-range needs --seed, so that every range starts its trajectories from "
         "the same points"},
        {"--loop",
         Relation::Excludes,
         {"--deep"},
         "--loop: a colour loop turns the palette of the program's picture; a deep picture is "
         "written as PNG"},
        {"--region",
         Relation::Excludes,
         {"--period"},
         "--region: a region is a part of one tile; its picture takes no --period"},
        {"--smooth-radius",
         Relation::Needs,
         {"--smooth"},
         "--smooth-radius: the radius of --smooth's discs; give --smooth too"},
        {"--smooth-keep",
         Relation::Needs,
         {"--smooth"},
         "--smooth-keep: the count from which --smooth keeps cells as they are; give --smooth "
         "too"},
        {"--smooth",
         Relation::Excludes,
         {"--region"},
         "--smooth: a region's cells have no neighbours past its edges to spread into; smooth "
         "the whole tile"},
        {"--region",
         Relation::Excludes,
         {"--counts", "--merge"},
         "--region: a region's counts are not a whole grid's; they are neither written with "
         "--counts nor merged with --merge"},
    };
    return rules;
}

// Counts what was parsed, so an option left at its default is not given.
bool Given(const CLI::App& app, const char* name) {
    return app.get_option(name)->count() > 0;
}

bool Broken(const CLI::App& app, const PairRule& rule) {
    if (!Given(app, rule.option)) {
        return false;
    }
    for (const char* other : rule.others) {
        // One comparison serves both relations. For Excludes the right side is true, so an option
        // that is given breaks the rule; for Needs it is false, so one that is absent does.
        // "--trajectories-range" without "--seed" gives false == false, and the rule is broken.
        if (Given(app, other) == (rule.relation == Relation::Excludes)) {
            return true;
        }
    }
    return false;
}

std::optional<CommandLineRefusal> NonPngOutput(const RenderOptions& o) {
    for (const RenderOutput& output : o.outputs) {
        // A video passes only when the options describe a journey; a GIF does not pass at all with
        // --deep.
        if (output.kind != OutputKind::Png && !(output.kind == OutputKind::Video && o.Journeys())) {
            return CommandLineRefusal{
                "-o " + output.path + ": deep pictures are written as PNG only", false};
        }
    }
    return std::nullopt;
}

// --depth and --supersample: for the tones whose colours can be mixed, and a finer grid the
// renderer can grow. A merge's cells are its files', checked when they are read.
std::optional<CommandLineRefusal> PrintRefusal(const RenderOptions& o) {
    const std::uint32_t supersample = o.supersample.value_or(1);
    // An empty string means the combination is accepted. Options not given are judged by the
    // values put in here: the log tone, 8 bits and no supersampling.
    if (std::string why =
            CheckPrintTone(o.tone.value_or(Tone::Log), o.depth.value_or(kDeepDepth8), supersample);
        !why.empty()) {
        return CommandLineRefusal{why, false};
    }
    // An unset tone compares unequal to ProgramRule, so --smooth without --tone passes.
    if (o.smooth && o.tone == Tone::ProgramRule) {
        return CommandLineRefusal{
            "--smooth: the program's tone writes palette indices, which cannot be mixed between "
            "counts; use the log or linear tone",
            false};
    }
    // Held in 64 bits so that the product below cannot wrap at 32: 4096 cells with --supersample 4
    // are 16384 a side. A grid of exactly kDeepMaxCells is still allowed.
    const std::uint64_t cells = o.cells.value_or(kDefaultCells);
    if (o.merge.empty() && cells * supersample > kDeepMaxCells) {
        return CommandLineRefusal{
            "--supersample " + std::to_string(supersample) + ": the counts would grow in " +
                std::to_string(cells * supersample) + " cells a side, and a grid has at most " +
                std::to_string(kDeepMaxCells) + ": try fewer --cells",
            false};
    }
    return std::nullopt;
}

}  // namespace

// Must run when all the options in the table have been added to the app, since they are looked up
// by name. CLI11 makes an exclusion hold both ways but a need only one way: --smooth-radius needs
// --smooth, while --smooth stands alone.
void DeclareOptionRules(CLI::App& app, const std::vector<CLI::Option*>& deepOptions,
                        CLI::Option& deep) {
    for (CLI::Option* option : deepOptions) {
        // A contact sheet takes --threads too: BrokenOptionRule tells when it needs --deep.
        if (option->get_name() != "--threads") {
            option->needs(&deep);
        }
    }
    for (const PairRule& rule : DeepRules()) {
        CLI::Option* option = app.get_option(rule.option);
        for (const char* other : rule.others) {
            if (rule.relation == Relation::Excludes) {
                option->excludes(app.get_option(other));
            } else {
                option->needs(app.get_option(other));
            }
        }
    }
}

std::optional<CommandLineRefusal> BrokenOptionRule(const CLI::App& app,
                                                   const std::vector<CLI::Option*>& deepOptions,
                                                   const RenderOptions& o) {
    // Without --deep only the options that need it are looked at, and the table is left out.
    // --threads passes when there is a sheet, the same exception DeclareOptionRules makes.
    if (!o.deep) {
        for (const CLI::Option* option : deepOptions) {
            if (option->count() > 0 && !(o.sheet && option->get_name() == "--threads")) {
                return CommandLineRefusal{"option '" + option->get_name() + "' needs --deep"};
            }
        }
        return std::nullopt;
    }
    // From here --deep is given, so a row that excludes --deep is broken as soon as its own option
    // is there.
    const std::vector<PairRule>& rules = DeepRules();
    for (std::size_t k = 0; k < rules.size(); ++k) {
        // The output check sits inside the loop to keep its place in the order: with both a wrong
        // -o and a wrong --merge, the -o is reported.
        if (k == kOutputRuleBefore) {
            if (auto refusal = NonPngOutput(o)) {
                return refusal;
            }
        }
        if (Broken(app, rules[k])) {
            return CommandLineRefusal{rules[k].message, false};
        }
    }
    return std::nullopt;
}

std::optional<CommandLineRefusal> LoopRefusal(const RenderOptions& o) {
    bool loopFile = false;
    for (const RenderOutput& output : o.outputs) {
        // Refused at the first GIF, before the outputs after it are seen. "-o a.png -o b.gif
        // --loop 24" passes, as one GIF among the outputs is enough for the loop.
        if (output.kind == OutputKind::GifLoop && !o.loopFrames) {
            return CommandLineRefusal{
                "-o " + output.path + ": a GIF file holds a colour loop: give --loop FRAMES",
                false};
        }
        loopFile = loopFile || output.kind == OutputKind::GifLoop;
    }
    // With --deep this stays silent, because DeepRules has a message of its own for --loop there.
    if (o.loopFrames && !loopFile && !o.deep) {
        return CommandLineRefusal{"--loop needs -o FILE.gif, the file the loop is written to",
                                  false};
    }
    return std::nullopt;
}

std::optional<CommandLineRefusal> BrokenSheetRule(const CLI::App& app, const RenderOptions& o) {
    if (!o.sheet) {
        // Without --sheet the function ends here, so none of the rules below touch an ordinary
        // picture.
        for (const char* name : {"--sheet-index", "--vary"}) {
            if (Given(app, name)) {
                return CommandLineRefusal{std::string(name) + " needs --sheet", false};
            }
        }
        return std::nullopt;
    }
    if (o.spread && !o.vary) {
        return CommandLineRefusal{"--spread needs --vary", false};
    }
    // Refused only without --vary: with it these options set the quilt that the sheet varies.
    static const char* const kQuiltOptions[] = {"--session", "--alpha",  "--beta",
                                                "--gamma",   "--lambda", "--omega",
                                                "--size",    "--emm",    "--offset"};
    // Refused with a sheet whether or not --vary is given. --deep is among them although the
    // sheet's pictures are grown as deep ones.
    static const char* const kNotWithSheet[] = {"--deep",         "--use-random", "--steps",
                                                "--iterations",   "--period",     "--palette-seed",
                                                "--save-session", "--info",       "--progress"};
    for (const char* name : kQuiltOptions) {
        if (!o.vary && Given(app, name)) {
            return CommandLineRefusal{std::string(name) +
                                          ": a sheet draws its own quilts; with --vary it varies "
                                          "the quilt this sets",
                                      false};
        }
    }
    for (const char* name : kNotWithSheet) {
        if (Given(app, name)) {
            return CommandLineRefusal{std::string(name) +
                                          ": not with --sheet, which draws its own quilts and "
                                          "grows each as a small deep picture",
                                      false};
        }
    }
    for (const RenderOutput& output : o.outputs) {
        if (output.kind != OutputKind::Png) {
            return CommandLineRefusal{
                "-o " + output.path + ": a contact sheet is written as PNG only", false};
        }
    }
    // Checked last, so that a wrong option is named before a missing file. The index alone is
    // enough of a result.
    if (o.outputs.empty() && !o.sheetIndex) {
        return CommandLineRefusal{
            "--sheet needs -o FILE.png or --sheet-index FILE.json: without one the sheet would "
            "be grown, then neither written nor shown",
            false};
    }
    return std::nullopt;
}

// Refuses requests that a deep picture would otherwise drop without a word. `countsGiven` holds
// the values of --counts in the order given, which o.counts alone could not show.
std::optional<CommandLineRefusal> IgnoredDeepRequest(const RenderOptions& o,
                                                     const std::vector<std::string>& countsGiven) {
    if (!o.deep) {
        return std::nullopt;
    }
    // For "--counts a.npy --counts b.npy" the message names b.npy as the one too many and a.npy as
    // the one given before.
    if (countsGiven.size() > 1) {
        return CommandLineRefusal{"--counts " + countsGiven[1] +
                                      ": a deep picture writes one counts file, and --counts " +
                                      countsGiven[0] + " was given before",
                                  false};
    }
    if (o.tone == Tone::ProgramRule && o.toneGamma) {
        return CommandLineRefusal{
            "--tone-gamma: the program tone takes no gamma (it is for the log and linear tones)",
            false};
    }
    // The tone is read with *o.tone only after it compared equal to a tone, so it holds a value.
    // EqHist is refused a range here, but it is not refused a gamma above.
    if ((o.tone == Tone::ProgramRule || o.tone == Tone::EqHist) && o.range) {
        return CommandLineRefusal{"--range: the " + std::string(NameOfTone(*o.tone)) +
                                      " tone takes no range (it is for the log and linear tones)",
                                  false};
    }
    // The quilt's own colours are the one kind that goes with the program tone.
    if (o.tone == Tone::ProgramRule && o.colours && o.colours->kind != DeepColours::Kind::Quilt) {
        return CommandLineRefusal{
            "--colours " + o.colours->name + ": " + ProgramToneColoursReason(), false};
    }
    if (o.tone == Tone::ProgramRule && o.background) {
        return CommandLineRefusal{"--background: " + ProgramToneBackgroundReason(), false};
    }
    if (auto refusal = PrintRefusal(o)) {
        return refusal;
    }
    // --info counts as a result too, so a deep picture may be grown with no file written.
    if (o.outputs.empty() && !o.counts && !o.info) {
        return CommandLineRefusal{
            "--deep needs -o FILE.png, --counts FILE.npy or --info: without one the picture "
            "would be grown, then neither written nor shown",
            false};
    }
    return std::nullopt;
}

namespace {

std::optional<CommandLineRefusal> Refused(std::string message) {
    return CommandLineRefusal{std::move(message), false};
}

// --encode joins frames that are made already: a journey, --deep and the quilt's options have
// nothing to do there, and every -o is a video.
std::optional<CommandLineRefusal> BrokenEncodeRule(const CLI::App& app, const RenderOptions& o,
                                                   int makers) {
    if (makers > 0 || o.deep) {
        // With both --deep and a journey the message names --deep.
        return Refused(std::string(o.deep ? "--deep" : "a journey") +
                       ": not with --encode, which joins frames made before (a journey writes "
                       "its video itself)");
    }
    for (const char* name :
         {"--seed", "--session", "--alpha", "--beta", "--gamma", "--lambda", "--omega", "--size",
          "--emm", "--offset", "--use-random", "--steps", "--iterations", "--period",
          "--palette-seed", "--save-session", "--loop", "--info", "--sheet"}) {
        if (Given(app, name)) {
            return Refused(std::string(name) +
                           ": not with --encode, which joins frames made before");
        }
    }
    if (o.outputs.empty()) {
        return Refused("--encode needs -o with a video's name: clip.mp4, clip.webm or clip.webp");
    }
    for (const RenderOutput& output : o.outputs) {
        if (output.kind != OutputKind::Video) {
            return Refused("-o " + output.path + ": --encode writes videos: .mp4, .webm or .webp");
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<CommandLineRefusal> BrokenJourneyRule(const CLI::App& app, const RenderOptions& o) {
    // How many of the three ways to make a journey are given, from 0 to 3. Past the checks below
    // it is exactly 1, and the later rules rely on that.
    const int makers =
        (o.animate ? 1 : 0) + (o.keyframes.empty() ? 0 : 1) + (o.orbit.empty() ? 0 : 1);
    // Has to come before the branch for no journey, which would refuse the video that --encode
    // writes and the --fps it may take.
    if (o.encode) {
        return BrokenEncodeRule(app, o, makers);
    }
    if (makers == 0) {
        // Apart from the options in the list below because its message differs: --fps goes with
        // --encode as well.
        if (Given(app, "--fps")) {
            return Refused("--fps needs a journey (--animate, --keyframes or --orbit) or --encode");
        }
        for (const RenderOutput& output : o.outputs) {
            if (output.kind == OutputKind::Video) {
                return Refused("-o " + output.path +
                               ": a video holds a journey's frames: give --deep with --animate, "
                               "--keyframes or --orbit, or --encode with a folder of frames");
            }
        }
        for (const char* name :
             {"--seconds", "--frames", "--easing", "--motion-blur", "--frame-range"}) {
            if (Given(app, name)) {
                return Refused(std::string(name) +
                               " needs a journey: --animate, --keyframes or --orbit");
            }
        }
        // No journey and nothing that asks for one: an ordinary picture, which the rules below do
        // not concern.
        return std::nullopt;
    }
    if (makers > 1) {
        return Refused("--animate, --keyframes and --orbit each make a journey: give one of them");
    }
    // An empty list means --keyframes was not given, so one file is the only length to refuse.
    if (o.keyframes.size() == 1) {
        return Refused(
            "--keyframes needs two files or more: a journey goes from one quilt to another");
    }
    // Comes before the rule on --animate, so --animate with both lengths is told about the pair
    // first.
    if (o.frames && o.seconds) {
        return Refused("--frames and --seconds both give the journey's length: give one of them");
    }
    if (o.animate && o.seconds) {
        return Refused(
            "--seconds: the journey file's keyframes have their own times; give --fps or --frames");
    }
    // An orbit is left out, as these options set the quilt it goes round.
    if (o.animate || !o.keyframes.empty()) {
        for (const char* name : {"--session", "--alpha", "--beta", "--gamma", "--lambda", "--omega",
                                 "--emm", "--offset"}) {
            if (Given(app, name)) {
                return Refused(std::string(name) +
                               ": a journey's quilts come from its keyframes (an orbit goes "
                               "about the quilt this sets)");
            }
        }
    }
    if (o.easing && o.keyframes.empty()) {
        // With one maker that is neither --keyframes nor --animate, the journey can only be an
        // orbit.
        return Refused(o.animate ? "--easing: the journey file gives each keyframe its easing"
                                 : "--easing: an orbit goes round at an even pace");
    }
    for (const char* name : {"--counts", "--merge", "--region", "--trajectories-range", "--info"}) {
        if (Given(app, name)) {
            return Refused(std::string(name) +
                           ": not with a journey, which writes its frames as -o names them");
        }
    }
    if (o.outputs.empty()) {
        return Refused(
            "a journey needs -o with a frame number in the name, such as -o frames/%05d.png");
    }
    bool video = false;
    for (const RenderOutput& output : o.outputs) {
        // Gathered over all the outputs, so one video among numbered PNG files is enough for the
        // video rules below. A video's own name needs no %05d.
        video = video || output.kind == OutputKind::Video;
        if (output.kind != OutputKind::Video && !IsFramePattern(output.path)) {
            return Refused("-o " + output.path +
                           ": a journey's frames are numbered: give the number's place as %05d, "
                           "such as frames/%05d.png");
        }
    }
    // "-o frames/%05d.png -o clip.mp4" with --frame-range is refused for the second output, as the
    // video would hold only a part of the journey.
    if (video && o.frameRange) {
        return Refused(
            "--frame-range writes a part of the frames as PNG: join the parts into a "
            "video with --encode");
    }
    if (video && o.background && o.background->kind == Background::Kind::Transparent) {
        return Refused("--background transparent: a video's frames have no transparency");
    }
    // Parts grown in separate runs must start from the same points for their frames to fit
    // together, and only a given seed ensures that.
    if (o.frameRange && !o.seed) {
        return Refused(
            "--frame-range needs --seed, so that every part grows its frames from the same points");
    }
    return std::nullopt;
}

}  // namespace mosaikon
