/*
 * Turns the program's arguments into a RenderOptions, or throws a CommandLineRefusal. The
 * constructor defines the options once with CLI11, group by group, and their callbacks write into
 * m_options. Read clears what an earlier call left and parses: options read on sight fill their
 * fields during the parse, the Set Quilt form's fields after it. The rules between options come
 * next, then ReadByMeaning gives --iterations and --period the meaning that --deep decides, and
 * the last checks see the filled options. The first refusal ends the reading, so the order of
 * these steps decides which message the user gets.
 */
#include "render/render_command_line.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include <CLI/CLI.hpp>

#include "commands/quilt_form.h"
#include "commands/small_forms.h"
#include "deep/deep_grow.h"
#include "deep/deep_png.h"
#include "deep/density_smoothing.h"
#include "deep/print_tone.h"
#include "display/colour_maps.h"
#include "explore/explore_sheet.h"
#include "io/gif_loop_writer.h"
#include "records/deep_job.h"
#include "render/render_option_catalogue.h"
#include "render/render_option_values.h"

namespace mosaikon {

namespace {

// Reads the text into the value and returns an empty string, or returns why the text is refused.
// Callers use the value only when the string is empty.
template <typename T>
using Reader = std::function<std::string(const std::string&, T&)>;

// The narrowing cast comes after the range check, so low and high must themselves fit T:
// WholeIn<std::uint16_t>(0, 65535) refuses 65536 instead of storing 0. On refusal the value stays
// as it was.
template <typename T>
Reader<T> WholeIn(std::int64_t low, std::int64_t high) {
    return [low, high](const std::string& text, T& value) {
        std::int64_t n = 0;
        std::string why = ReadWholeIn(text, low, high, n);
        if (why.empty()) {
            value = static_cast<T>(n);
        }
        return why;
    };
}

// A field of the Set Quilt form, read by that form's own check with its bounds.
Reader<double> QuiltReal(int controlId, double low, double high) {
    return [=](const std::string& text, double& value) {
        return Why(ReadRealField(controlId, text, low, high, value));
    };
}

// Words a refusal as the option, its text and the reason, as "--cells 7: ...". Options read during
// the parse pass suggestHelp as true; the form's fields and those of ReadByMeaning pass false.
[[noreturn]] void Refuse(const std::string& name, const std::string& text, const std::string& why,
                         bool suggestHelp) {
    throw CommandLineRefusal{name + " " + text + ": " + why, suggestHelp};
}

// An option with one value, read into `field` as the option is parsed, so that refusals come
// in the order of the arguments.
template <typename T>
CLI::Option* AddValue(CLI::App& group, const std::string& name, const std::string& type,
                      const std::string& description, std::optional<T>& field, Reader<T> read) {
    // The callback holds a reference to the field and a copy of the name. The fields are members
    // of m_options, which must therefore stay at one address as long as the app is used.
    const auto store = [name, &field, read](const CLI::results_t& texts) {
        T value{};
        if (std::string why = read(texts.front(), value); !why.empty()) {
            Refuse(name, texts.front(), why, true);
        }
        field = value;
        return true;
    };
    // trigger_on_parse runs the callback where the option stands, and again for a repeated one, so
    // the last value given stays in the field.
    return group.add_option(name, store, description)->type_name(type)->trigger_on_parse();
}

// A field of the Set Quilt form, typed over as often as it is given: once the command line is
// parsed the last text is read by the form's check, the fields in the form's order (the order
// they are defined in), and the message is the form's own. Not read for --help or --version.
template <typename T>
CLI::Option* AddFormField(CLI::App& group, const std::string& name, const std::string& type,
                          const std::string& description, std::optional<T>& field, Reader<T> read,
                          const RenderOptions& o) {
    // The callback runs once the arguments are parsed. By then --help and --version, which trigger
    // on sight, have set their flags wherever they stand, so "--size x --help" still gets to the
    // help.
    const auto store = [name, &field, read, &o](const CLI::results_t& texts) {
        if (o.help || o.version) {
            return true;
        }
        T value{};
        if (std::string why = read(texts.front(), value); !why.empty()) {
            Refuse(name, texts.front(), why, false);
        }
        field = value;
        return true;
    };
    // TakeLast drops the earlier texts unread: in "--size x --size 200" only 200 reaches the
    // form's check.
    return group.add_option(name, store, description)
        ->type_name(type)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// A flag takes no value: "--info=1" is no option of this program.
CLI::Option* AddFlag(CLI::App& group, const std::string& names, const std::string& description,
                     bool& field) {
    // CLI11 takes a const second argument for the description and a non-const one for the variable
    // to fill.
    CLI::Option* flag = group.add_flag(names, std::as_const(description));
    const std::string name = flag->get_name();
    // A check does the work of a callback here: CLI11 hands it "true" for a flag given alone, and
    // the empty string returned accepts it. The field is set and not cleared, so Read has to reset
    // the options before a parse.
    const auto given = [name, &field](std::string& value) {
        if (value != "true") {
            throw CommandLineRefusal{"unknown option '" + name + "=" + value + "'"};
        }
        field = true;
        return std::string();
    };
    return flag->check(CLI::Validator(given, ""))->trigger_on_parse();
}

// These headings double as keys: the constructor finds the options that belong to --deep by
// comparing their groups with them.
constexpr const char* kDeepGroup = "Deep pictures, with --deep";
constexpr const char* kMachinesGroup =
    "Parts of one deep picture grown on many machines, with --deep";
constexpr const char* kJourneyGroup = "Journeys: quilts that move, with --deep";

std::string Whole(std::uint64_t n) {
    return std::to_string(n);
}

// " (LOW to HIGH)", each bound as the Set Quilt form shows it.
std::string Range(double low, double high) {
    // %g drops trailing zeros, so 0.5 and 20 give " (0.5 to 20)". The leading space lets the text
    // be joined straight to a description.
    char lowText[32], highText[32];
    std::snprintf(lowText, sizeof lowText, "%g", low);
    std::snprintf(highText, sizeof highText, "%g", high);
    return std::string(" (") + lowText + " to " + highText + ")";
}

// The built-in maps' names, seven to a line of the help.
std::string MapNames() {
    std::string names;
    std::size_t k = 0;
    for (const BuiltInColourMap& map : BuiltInColourMaps()) {
        // The comma goes before a name, so none trails the last one. The eighth name, at k = 7,
        // starts the second line.
        names += k == 0 ? "" : k % 7 == 0 ? ",\n" : ", ";
        names += map.name;
        ++k;
    }
    return names;
}

// Each option with the name of its value; the rules between options are told in their
// descriptions.
class HelpFormatter : public CLI::Formatter {
  public:
    // Type size 0 marks a flag, which has no value to name. CLI11's own version would add
    // defaults, needs and excludes here.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_type_size() == 0 ? std::string() : " " + option->get_type_name();
    }
};

// "Exit status: 0 on success, ...", in lines of at most 88 characters.
std::string ExitStatusText() {
    std::string words = "Exit status:";
    const std::vector<ExitStatus>& statuses = RenderExitStatuses();
    for (std::size_t k = 0; k < statuses.size(); ++k) {
        words += ' ' + std::to_string(statuses[k].code) + ' ' + statuses[k].meaning +
                 (k + 1 < statuses.size() ? "," : ".");
    }
    std::string text, line;
    std::size_t from = 0;
    while (from < words.size()) {
        std::size_t to = words.find(' ', from);
        // The last word has no space after it, so it runs to the end; from then becomes
        // words.size() + 1 and the loop stops.
        to = to == std::string::npos ? words.size() : to;
        const std::string word = words.substr(from, to - from);
        // The 1 is the space before the word: a line of 80 characters still takes a word of 7 (88
        // in all) and breaks before one of 8 (89). A word longer than 88 gets a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > 88) {
            text += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = to + 1;
    }
    // The last line has not been moved to text by the loop, so it is added here, without a
    // newline.
    return text + line;
}

}  // namespace

// Defines the options group by group. The order matters: the form's fields are checked in the
// order they are defined, and the collection of the deep options has to follow the last group, or
// later options would be left out of the rules.
RenderCommandLine::RenderCommandLine()
    : m_app(
          "Grows a quilt fractal without a window and writes its picture and session files.\n"
          "It starts as the program does (random source from the clock, the palette table, a\n"
          "first random quilt), then applies the options.",
          "mosaikon-render") {
    // Takes away CLI11's own help flag, which would claim -h and --help and leave the parse by an
    // exception. Here help is a plain flag that Read looks at.
    m_app.set_help_flag();
    m_app.formatter(std::make_shared<HelpFormatter>());
    // The width belongs to the formatter, so it is set after HelpFormatter has replaced the
    // default one.
    m_app.get_formatter()->column_width(30);
    AddFlag(m_app, "-h,--help", "print this help and stop", m_options.help);
    AddFlag(m_app, "--version", "print the program's version and stop", m_options.version);
    AddQuiltGroup();
    AddRunGroup();
    AddOutputGroup();
    AddDeepGroup();
    AddMachinesGroup();
    AddSheetGroup();
    AddJourneyGroup();
    // Collects the options of the three --deep groups, without --deep itself, for the rules
    // between options. An option under another heading, such as --fps, is not among them, so
    // moving an option to another group also changes its rules.
    for (CLI::Option* option : m_app.get_options({})) {
        if (option != m_deep &&
            (option->get_group() == kDeepGroup || option->get_group() == kMachinesGroup ||
             option->get_group() == kJourneyGroup)) {
            m_deepOptions.push_back(option);
        }
    }
    DeclareOptionRules(m_app, m_deepOptions, *m_deep);
    const std::string cells = Whole(kDeepMaxCells);
    m_app.footer(
        "Deep pictures (--deep) grow many trajectories of the quilt on every core, counted in a\n"
        "grid of up to " +
        cells + " x " + cells +
        " cells of 64 bits, written as PNG (RGB, RGBA on a\n"
        "transparent background, or the palette with --tone program). --merge of one counts "
        "file\n"
        "colours it anew without growing. With --progress the steps done, the rate and the "
        "time\n"
        "left are shown, then each file as it is written; --info adds the deep figures. The "
        "files\n"
        "are checked before the growing begins. Ctrl+C stops a deep picture within a second "
        "and\n"
        "leaves no partial file.\n\n" +
        ExitStatusText());
}

// Only the fields of the Set Quilt form wait until the parse is over; --seed, --session, --offset
// and --use-random are read on sight. A bad --offset is therefore refused before a bad --alpha,
// even when it stands after it.
void RenderCommandLine::AddQuiltGroup() {
    // The options after it are under its heading in the help.
    m_app.option_defaults()->group("Quilt, set as the Set Quilt dialog's OK sets it");
    // Only whole numbers are taken, though the seed is stored as a double.
    AddValue(m_app, "--seed", "N",
             "seed the random source with N instead of the clock (" +
                 std::to_string(-kRenderSeedLimit) + " to " + std::to_string(kRenderSeedLimit) +
                 ")",
             m_options.seed, WholeIn<double>(-kRenderSeedLimit, kRenderSeedLimit));
    // The text is kept as it stands; this callback does not open the file.
    AddValue(m_app, "--session", "FILE", "continue a saved session (.qlt, or a picture's)",
             m_options.session, Reader<std::string>([](const std::string& text, std::string& v) {
                 v = text;
                 return std::string();
             }));
    // One pair of bounds feeds both the help text and the check, so the two cannot differ.
    const auto real = [&](const char* name, const char* description, std::optional<double>& field,
                          int controlId, double low, double high) {
        AddFormField(m_app, name, "X", std::string(description) + Range(low, high), field,
                     QuiltReal(controlId, low, high), m_options);
    };
    real("--alpha", "the parameter alpha", m_options.alpha, kIdcAlpha, kAlphaMin, kAlphaMax);
    real("--beta", "the parameter beta", m_options.beta, kIdcBeta, kBetaMin, kBetaMax);
    real("--gamma", "the parameter gamma", m_options.gamma, kIdcGamma, kGammaMin, kGammaMax);
    real("--lambda", "the parameter lambda", m_options.lambda, kIdcLambda, kLambdaMin, kLambdaMax);
    real("--omega", "the parameter omega", m_options.omega, kIdcOmega, kOmegaMin, kOmegaMax);
    AddFormField(m_app, "--size", "N",
                 "the grid size" + Range(kSizeMin, kSizeMax) + "; not with --deep: it has --cells",
                 m_options.size,
                 Reader<std::uint16_t>([](const std::string& text, std::uint16_t& v) {
                     return Why(ReadUInt16Field(kIdcSize, text, kSizeMin, kSizeMax, v));
                 }),
                 m_options);
    AddFormField(m_app, "--emm", "N", "the parameter Emm" + Range(kEmmMin, kEmmMax), m_options.emm,
                 Reader<std::int16_t>([](const std::string& text, std::int16_t& v) {
                     return Why(ReadInt16Field(kIdcEmm, text, kEmmMin, kEmmMax, v));
                 }),
                 m_options);
    AddValue(m_app, "--offset", "0|1", "the offset [0.5, 0.5] off or on", m_options.offset,
             Reader<bool>(ReadOffset));
    AddFlag(m_app, "--use-random",
            "restart a collapsed run with a random quilt; without it the run\n"
            "stops there (the files are still written); a saved session gets\n"
            "Use Random Settings on with it, else keeps the quilt's own;\nnot with --deep",
            m_options.useRandom);
}

void RenderCommandLine::AddRunGroup() {
    m_app.option_defaults()->group("Run");
    // Kept as plain text for now, like --period below: whether it means a run's maximum or a deep
    // picture's steps depends on --deep, which may come later, as in "--iterations 5000 --deep".
    // ReadByMeaning reads both after the parse.
    m_app
        .add_option("--iterations", m_iterations,
                    "a run's maximum iteration count (" + Whole(kMaxIterationsMin) + " to " +
                        Whole(kMaxIterationsMax) +
                        ");\nwith --deep the recorded steps in all, "
                        "shared out among the\ntrajectories (1 to " +
                        Whole(kDeepMaxIterations) + "; default " + Whole(kDefaultDeepIterations) +
                        ")")
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // 0 is accepted and differs from leaving the option out, which leaves the field empty.
    AddValue(m_app, "--steps", "N",
             "step at most N times (default: until the run passes its maximum;\nnot with --deep)",
             m_options.steps, WholeIn<std::int64_t>(0, INT64_MAX));
    m_app
        .add_option("--period", m_period,
                    "the view period: the picture repeats the tile P times each way;\nwith --deep "
                    "a picture of 2 N P pixels a side, at most " +
                        Whole(kDeepMaxPictureSide))
        ->type_name("P")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The bounds are those of the 16-bit field, so the cast in WholeIn loses nothing.
    AddValue(m_app, "--palette-seed", "S",
             "after the run, seed rand with S and build a random palette", m_options.paletteSeed,
             WholeIn<std::uint16_t>(0, 65535));
}

// Pictures collect in a list, so -o has a callback of its own rather than AddValue, whose field
// holds one value.
void RenderCommandLine::AddOutputGroup() {
    m_app.option_defaults()->group("Output");
    const auto addOutput = [this](const CLI::results_t& texts) {
        const std::string& text = texts.front();
        // -o takes the next argument only: "-o=FILE" is no option of this program.
        if (!text.empty() && text.front() == '=') {
            throw CommandLineRefusal{"unknown option '-o" + text + "'"};
        }
        // A fresh picture for each -o. Refuse throws, so a refused one is not appended.
        RenderOutput picture;
        if (std::string why = ReadOutput(text, picture); !why.empty()) {
            Refuse("-o", text, why, true);
        }
        m_options.outputs.push_back(picture);
        return true;
    };
    m_app
        .add_option("-o", addOutput,
                    "write the picture; .bmp, .pcx or .png by the name (repeatable;\n.png only "
                    "with --deep); a journey's numbered frames (frames/%05d.png)\nor its video "
                    "(.mp4, .webm, .webp)")
        ->type_name("FILE")
        ->trigger_on_parse();
    AddValue(m_app, "--save-session", "FILE",
             "write the session after the run (not with --deep: it has --counts)",
             m_options.saveSession,
             Reader<std::string>([](const std::string& text, std::string& v) {
                 v = text;
                 return std::string();
             }));
    // Only the number of frames is checked here; LoopRefusal looks at the options as a whole near
    // the end of Read.
    AddValue(m_app, "--loop", "FRAMES",
             "write each -o FILE.gif as a colour loop: one full turn of the\n"
             "palette's entries 1 to 255 in FRAMES frames (" +
                 Whole(kMinLoopFrames) + " to " + Whole(kMaxLoopFrames) +
                 "), 50 ms a\nstep, played forever; not with --deep",
             m_options.loopFrames, WholeIn<int>(kMinLoopFrames, kMaxLoopFrames));
    AddFlag(m_app, "--info", "print the state after the run as key: value lines", m_options.info);
    AddFlag(m_app, "--progress", "show progress on standard error when it is a terminal",
            m_options.progress);
}

void RenderCommandLine::AddDeepGroup() {
    m_app.option_defaults()->group(kDeepGroup);
    // Kept in a member because the constructor leaves it out of m_deepOptions and hands it to
    // DeclareOptionRules by itself.
    m_deep = AddFlag(m_app, "--deep", "grow a deep picture instead of a run", m_options.deep);
    AddValue(m_app, "--cells", "N",
             "cells along each axis (" + Whole(kDeepMinCells) + " to " + Whole(kDeepMaxCells) +
                 "; default " + Whole(kDefaultCells) + ")",
             m_options.cells, WholeIn<std::uint32_t>(kDeepMinCells, kDeepMaxCells));
    // WholeIn takes its bounds as signed 64-bit numbers, hence the cast of the upper one; the
    // lower bound of 1 refuses 0 trajectories.
    AddValue(m_app, "--trajectories", "K",
             "trajectories (1 to " + Whole(kDeepMaxTrajectories) + "; default " +
                 Whole(kDefaultTrajectories) +
                 "); each starts at its own\npoint from the seed and takes a run's warm-up of "
                 "3000 steps",
             m_options.trajectories,
             WholeIn<std::uint64_t>(1, static_cast<std::int64_t>(kDeepMaxTrajectories)));
    AddValue(m_app, "--threads", "T",
             "threads (1 to " + Whole(kDeepMaxThreads) +
                 "; default: one per CPU this process may use);\nthe counts do not depend on them",
             m_options.threads, WholeIn<unsigned>(1, kDeepMaxThreads));
    AddValue(m_app, "--tone", "T",
             "counts to colours: log (default), linear, eq-hist (histogram\nequalisation over "
             "the hit cells), or program (the program's own\nrule, on its palette indices)",
             m_options.tone, Reader<Tone>(ReadTone));
    AddValue(m_app, "--tone-gamma", "G",
             "the log and linear tones raised to 1/G (0.1 to 10; default 1)", m_options.toneGamma,
             Reader<double>(ReadToneGamma));
    AddValue(m_app, "--range", "R",
             "the log and linear tones' black and white points: auto (default;\nfrom the hit "
             "cells' own spread, highlights shouldered), max\n(black at no count, white at the "
             "highest), or LO:HI, percentiles\nof the hit cells (as 0.5:99.5)",
             m_options.range, Reader<ToneRange>(ReadToneRange));
    // The names in the help come from the table of built-in maps itself, so a map added there
    // shows up here.
    AddValue(m_app, "--colours", "NAME",
             "the log and linear tones' colours: a map, one of\n" + MapNames() + "\n(default " +
                 kDefaultDeepColours +
                 "); quilt (the quilt's own palette, as the\nprogram's pictures); or a colour "
                 "map file (.ggr, or .map of\n256 \"r g b\" lines)",
             m_options.colours, Reader<DeepColours>(ReadColours));
    AddValue(m_app, "--background", "COLOUR",
             "the empty cells' colour: a name (black, white, gray, ...), #rrggbb,\nor "
             "transparent for an RGBA picture (default black; with\n--colours quilt the "
             "palette's entry 0)",
             m_options.background, Reader<Background>(ReadBackground));
    AddValue(m_app, "--dpi", "D", "the PNG's stored pixel density", m_options.dpi,
             WholeIn<std::uint32_t>(kDeepMinDpi, kDeepMaxDpi));
    AddValue(m_app, "--depth", "BITS",
             "bits a channel of the log and linear tones' PNG: 8 (default) or 16,\nthe ramp "
             "mixed at each count's exact place",
             m_options.depth, Reader<unsigned>([](const std::string& text, unsigned& v) {
                 // The texts are compared as they stand, so "08" is refused, and only the two
                 // constants below can reach the field.
                 if (text != "8" && text != "16") {
                     return std::string("a PNG's channels have 8 or 16 bits");
                 }
                 v = text == "8" ? kDeepDepth8 : kDeepDepth16;
                 return std::string();
             }));
    // Checks S alone. The limit on --cells times S needs both values, and --cells may come after
    // --supersample on the command line.
    AddValue(m_app, "--supersample", "S",
             "grow the counts in a grid S times finer each way (1 to " + Whole(kMaxSupersample) +
                 "; default 1)\nand average each pixel's S x S cells in linear light; "
                 "--cells times S\nis at most " +
                 Whole(kDeepMaxCells) + ", and --counts holds the finer grid",
             m_options.supersample, WholeIn<std::uint32_t>(1, kMaxSupersample));
    AddFlag(m_app, "--smooth",
            "spread each sparse cell's count over a disc that narrows as the\ncount grows, so "
            "that thin regions show as veils rather than dust;\nthe cells counted at least "
            "--smooth-keep times stay exactly as\nthey are",
            m_options.smooth);
    // The defaults printed here and for --smooth-keep are taken from a default SmoothingSettings,
    // so the help follows that struct.
    AddValue(m_app, "--smooth-radius", "R",
             "with --smooth: the disc's radius in cells for a cell counted once\n(" +
                 Whole(kMinSmoothRadius) + " to " + Whole(kMaxSmoothRadius) + "; default " +
                 Whole(SmoothingSettings{}.radius) + "), R / sqrt(count) for others",
             m_options.smoothRadius, WholeIn<std::uint32_t>(kMinSmoothRadius, kMaxSmoothRadius));
    AddValue(m_app, "--smooth-keep", "K",
             "with --smooth: cells counted at least K times are not spread\n(" +
                 Whole(kMinSmoothKeep) + " to " + Whole(kMaxSmoothKeep) + "; default " +
                 Whole(SmoothingSettings{}.keep) + ")",
             m_options.smoothKeep, WholeIn<std::uint64_t>(kMinSmoothKeep, kMaxSmoothKeep));
    AddValue(m_app, "--counts", "FILE.npy",
             "write the counts as a NumPy file, with FILE.npy.json beside it (once)",
             m_options.counts, Reader<std::string>([this](const std::string& text, std::string& v) {
                 // Notes each --counts before its name is checked, since the field itself keeps
                 // only the last one.
                 m_countsGiven.push_back(text);
                 return ReadCountsName(text, v);
             }));
    AddValue(m_app, "--region", "X0,Y0,X1,Y1",
             "only this part of the tile, in the tile's coordinates (0 to 1,\n0,0 its top "
             "left): its picture is 2 N pixels its longer side, grown\nin a finer grid of the "
             "period, so it is as sharp as a whole one (not\nwith --period, --counts or --merge)",
             m_options.region, Reader<TileRegion>(ReadRegion));
}

void RenderCommandLine::AddMachinesGroup() {
    m_app.option_defaults()->group(kMachinesGroup);
    // The upper end is held against the number of trajectories only in ReadByMeaning, as
    // --trajectories may still follow.
    AddValue(m_app, "--trajectories-range", "A:B",
             "grow only trajectories A to B - 1 (needs --seed)", m_options.trajectoriesRange,
             Reader<std::pair<std::uint64_t, std::uint64_t>>(ReadTrajectoriesRange));
    // The files run up to the next argument that begins with '-'.
    const auto addMerge = [this](const CLI::results_t& files) {
        // The test for empty comes first because front() must not be called on an empty string; an
        // empty name passes as a file here. A first word that begins with '-' means that the files
        // are missing altogether, as in "--merge --tona".
        if (files.front().empty() || files.front().front() != '-') {
            for (const std::string& file : files) {
                // CLI11 ends the list only at an option it knows, so a mistyped one lands among
                // the files: "--merge a.npy --tona" is refused as the unknown option '--tona'.
                if (!file.empty() && file.front() == '-') {
                    throw CommandLineRefusal{"unknown option '" + file + "'"};
                }
                m_options.merge.push_back(file);
            }
            return true;
        }
        throw CommandLineRefusal{"option '--merge' needs the counts files"};
    };
    // Takes one file or more, without an upper limit. With nothing after it CLI11 reports a
    // mismatch, which RefuseMissingValue words.
    m_app
        .add_option("--merge", addMerge,
                    "sum the counts files of ranges that together make one whole\njob, then "
                    "write its picture and counts; the quilt, the seed,\nthe cells, the "
                    "trajectories and the iterations come from the files")
        ->type_name("FILE.npy...")
        ->expected(1, -1)
        ->allow_extra_args()
        ->trigger_on_parse();
}

void RenderCommandLine::AddSheetGroup() {
    m_app.option_defaults()->group("Contact sheets of random quilts");
    // Both sides are read by one call into a pair of the callback's own, so a refusal of either
    // leaves the field unset.
    AddValue(m_app, "--sheet", "RxC",
             "grow R x C random quilts (4 to 8 each way) of the seeds from --seed\non, each as a "
             "small deep picture, those that show almost nothing\nreplaced by the next; -o "
             "writes them as one PNG, each name under its\nquilt (with --threads, not with the "
             "quilt and run options)",
             m_options.sheet,
             Reader<std::pair<std::uint32_t, std::uint32_t>>(
                 [](const std::string& text, std::pair<std::uint32_t, std::uint32_t>& v) {
                     return ReadExploreSides(text, v.first, v.second);
                 }));
    AddValue(m_app, "--sheet-index", "FILE.json",
             "write the sheet's quilts as JSON: parameters, name, measure and the\ncommand line "
             "that renders each big",
             m_options.sheetIndex, Reader<std::string>([](const std::string& text, std::string& v) {
                 v = text;
                 return std::string();
             }));
    AddFlag(m_app, "--vary",
            "fill the sheet with variations of the quilt that --session and the\nquilt options "
            "set (the seed's own quilt without them)",
            m_options.vary);
    AddValue(m_app, "--spread", "S",
             "how far the variations move each parameter, a share of half its\nrange (0.001 to 1; "
             "default 0.05)",
             m_options.spread, Reader<double>([](const std::string& text, double& v) {
                 double read = 0.0;
                 // With unlimited bounds the form's reader only has to tell whether the text is a
                 // number; the range is checked below and refused in this option's own words.
                 if (auto failure = ReadRealField(0, text, -HUGE_VAL, HUGE_VAL, read)) {
                     return Why(failure);
                 }
                 // Written as a negated test so that a NaN, which fails both comparisons, is
                 // refused as well.
                 if (!(read >= kExploreMinSpread && read <= kExploreMaxSpread)) {
                     // The bounds are spelled out here and in the description above, so a change
                     // of the two constants has to be carried over to both texts by hand.
                     return std::string("the spread is 0.001 to 1");
                 }
                 v = read;
                 return std::string();
             }));
}

void RenderCommandLine::AddJourneyGroup() {
    m_app.option_defaults()->group(kJourneyGroup);
    AddValue(m_app, "--animate", "FILE.json",
             "grow a journey: the keyframes of the file (each a quilt, a session\nor a history "
             "entry, and a time) joined by their easings; every\nframe a deep picture, written "
             "as -o frames/%05d.png",
             m_options.animate, Reader<std::string>(ReadJourneyName));
    // As with --merge, a mistyped option can arrive among the files; here it is called unknown
    // even in first place. A second --keyframes adds its files to those already listed.
    const auto addKeyframes = [this](const CLI::results_t& files) {
        for (const std::string& file : files) {
            if (!file.empty() && file.front() == '-') {
                throw CommandLineRefusal{"unknown option '" + file + "'"};
            }
            m_options.keyframes.push_back(file);
        }
        return true;
    };
    m_app
        .add_option("--keyframes", addKeyframes,
                    "a journey through the quilts of these pictures or sessions, evenly\nover "
                    "--seconds (default 1 a stretch)")
        ->type_name("FILE...")
        ->expected(1, -1)
        ->allow_extra_args()
        ->trigger_on_parse();
    const auto addOrbit = [this](const CLI::results_t& texts) {
        // ReadOrbit is handed m_options.orbit directly. Whatever a refused text may have left
        // there is not returned, since Refuse throws, and the next Read resets it.
        if (std::string why = ReadOrbit(texts.front(), m_options.orbit); !why.empty()) {
            Refuse("--orbit", texts.front(), why, true);
        }
        return true;
    };
    m_app
        .add_option(
            "--orbit", addOrbit,
            "a seamless loop about the quilt: each named real (lambda, alpha,\nbeta, gamma, "
            "omega) goes round by its amplitude A, and the\nframe after the last is the first "
            "(beta=0.002,gamma=0.001)")
        ->type_name("NAME=A,...")
        ->trigger_on_parse();
    AddValue(m_app, "--seconds", "S",
             std::string("the journey's length in seconds (--keyframes; an orbit's default 4)"),
             m_options.seconds, Reader<double>(ReadJourneySeconds));

    AddValue(m_app, "--frames", "N",
             "the journey's frames, in place of its length at --fps (1 to " +
                 Whole(kMaxJourneyFrames) + ")",
             m_options.frames, WholeIn<std::uint32_t>(1, kMaxJourneyFrames));
    AddValue(m_app, "--easing", "E",
             "how --keyframes' stretches go: linear, smooth (default) or spline\n(through every "
             "keyframe without stopping)",
             m_options.easing, Reader<Easing>(ReadEasing));
    AddValue(m_app, "--motion-blur", "S",
             "each frame's counts are the sum of S quilts across the frame's time\n(1 to " +
                 Whole(kMaxMotionBlur) + "; default 1)",
             m_options.motionBlur, WholeIn<std::uint32_t>(1, kMaxMotionBlur));
    // The reader sees only the text, so the ends are not held against the journey's number of
    // frames here.
    AddValue(m_app, "--frame-range", "A:B",
             "write only frames A to B - 1 (needs --seed): parts made anywhere\njoin into the "
             "frames of one run",
             m_options.frameRange, Reader<std::pair<std::uint32_t, std::uint32_t>>(ReadFrameRange));
    // --fps and --encode are for the frames of a journey made before, too: no --deep.
    m_app.option_defaults()->group("Videos: -o FILE.mp4 (H.264), .webm (VP9) or .webp (animated)");
    AddValue(m_app, "--fps", "F", "frames a second (1 to 240; default 24, or the file's)",
             m_options.fps, Reader<double>(ReadFps));
    AddValue(m_app, "--encode", "FOLDER",
             "join the PNG frames of FOLDER, in the order of their names, into\nthe videos -o "
             "names, at --fps",
             m_options.encode, Reader<std::string>([](const std::string& text, std::string& v) {
                 v = text;
                 return std::string();
             }));
}

// Called first in each handler of Read, so that an unknown option is told ahead of whatever else
// went wrong. remaining() holds what the parse matched to no option; only the first of these is
// named.
void RenderCommandLine::RefuseUnknownOption() const {
    if (const std::vector<std::string> unknown = m_app.remaining(); !unknown.empty()) {
        throw CommandLineRefusal{"unknown option '" + unknown.front() + "'"};
    }
}

// CLI11 names the option that ran out of arguments before a colon.
void RenderCommandLine::RefuseMissingValue(const CLI::ArgumentMismatch& mismatch) const {
    const std::string what = mismatch.what();
    // A message that starts "--cells:" gives --cells. Without a colon find returns npos, and the
    // whole text is looked up as a name.
    const std::string name = what.substr(0, what.find(':'));
    // No option of that name means that the message has another shape, so CLI11's words go out
    // unchanged.
    if (m_app.get_option_no_throw(name) == nullptr) {
        throw CommandLineRefusal{what};
    }
    throw CommandLineRefusal{name == "--merge" ? "option '--merge' needs the counts files"
                                               : "option '" + name + "' needs a value"};
}

// --iterations and --period, each read once with the meaning --deep gives it.
void RenderCommandLine::ReadByMeaning() {
    // The value's type is taken from the optional field, so one lambda serves the four fields,
    // each with its own check. The field is assigned only after the check has accepted the text.
    const auto read = [](const char* name, const std::string& text, auto& field, auto check) {
        typename std::remove_reference_t<decltype(field)>::value_type value{};
        if (std::string why = check(text, value); !why.empty()) {
            Refuse(name, text, why, false);
        }
        field = value;
    };
    // count() tells whether the option was given, not the text, so an empty text still goes to the
    // check instead of passing for an option left out.
    if (m_app.get_option("--iterations")->count() > 0) {
        // With --deep the number lands in deepIterations, without it in maxIterations; the other
        // field stays empty.
        m_options.deep
            ? read("--iterations", m_iterations, m_options.deepIterations, ReadDeepIterations)
            : read("--iterations", m_iterations, m_options.maxIterations, ReadRunIterations);
    }
    if (m_app.get_option("--period")->count() > 0) {
        m_options.deep ? read("--period", m_period, m_options.deepPeriod, ReadDeepPeriod)
                       : read("--period", m_period, m_options.viewPeriod, ReadRunPeriod);
    }
    // The range's end is exclusive, so it may equal the number of trajectories: with
    // --trajectories 100, 0:100 passes and 90:101 is refused. Without --trajectories the default
    // number is the limit.
    const std::uint64_t trajectories = m_options.trajectories.value_or(kDefaultTrajectories);
    if (m_options.trajectoriesRange && m_options.trajectoriesRange->second > trajectories) {
        throw CommandLineRefusal{"--trajectories-range: the range must lie within the " +
                                     Whole(trajectories) + " trajectories",
                                 false};
    }
}

// Parses, then checks in a fixed order, and throws the first refusal it comes to. The result is a
// reference to m_options, so the next call overwrites what an earlier one returned.
const RenderOptions& RenderCommandLine::Read(const std::vector<std::string>& args) {
    // A command line read before, accepted or refused, leaves nothing behind.
    m_app.clear();
    // Assigned in place, because the callbacks made in the constructor hold references to the
    // fields of this very object.
    m_options = RenderOptions{};
    m_iterations.clear();
    m_period.clear();
    m_countsGiven.clear();
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    std::optional<std::string> brokenRule;  // CLI11's words, should the rules below not tell it
    try {
        m_app.parse(reversed);
    } catch (const CommandLineRefusal&) {
        // A callback has thrown its own message, which goes out unchanged unless the parse also
        // met an unknown option.
        RefuseUnknownOption();
        throw;
    } catch (const CLI::ArgumentMismatch& mismatch) {
        // The handlers for particular CLI11 errors have to stand before the one for ParseError,
        // their base class, which would otherwise take them.
        RefuseUnknownOption();
        RefuseMissingValue(mismatch);
    } catch (const CLI::RequiresError& broken) {
        RefuseUnknownOption();
        // Not thrown yet: the rule checks below may tell the same breach in the program's own
        // words.
        brokenRule = broken.what();
    } catch (const CLI::ExcludesError& broken) {
        RefuseUnknownOption();
        brokenRule = broken.what();
    } catch (const CLI::ParseError& error) {
        RefuseUnknownOption();
        throw CommandLineRefusal{error.what()};
    }
    // Stands before the rules, so that a command line asking for the help or the version gets it
    // even when it breaks a rule between options.
    if (m_options.help || m_options.version) {
        return m_options;
    }
    // The option, sheet and journey rules are asked in turn and the first to answer gives the
    // message, so a command line that breaks several is refused by the earliest.
    if (std::optional<CommandLineRefusal> broken =
            BrokenOptionRule(m_app, m_deepOptions, m_options)) {
        throw *broken;
    }
    if (std::optional<CommandLineRefusal> broken = BrokenSheetRule(m_app, m_options)) {
        throw *broken;
    }
    if (std::optional<CommandLineRefusal> broken = BrokenJourneyRule(m_app, m_options)) {
        throw *broken;
    }
    if (brokenRule) {
        // None of the checks above had anything to say, so the breach that CLI11 met is refused in
        // its words; without this line it would pass.
        throw CommandLineRefusal{*brokenRule};
    }
    // Has to come before the last two checks, which would otherwise find the iteration and period
    // fields still empty.
    ReadByMeaning();
    if (std::optional<CommandLineRefusal> loop = LoopRefusal(m_options)) {
        throw *loop;
    }
    if (std::optional<CommandLineRefusal> ignored = IgnoredDeepRequest(m_options, m_countsGiven)) {
        throw *ignored;
    }
    return m_options;
}

// Needs no Read before it: the options, their descriptions and the footer are set in the
// constructor.
std::string RenderCommandLine::Help() const {
    return m_app.help();
}

}  // namespace mosaikon
