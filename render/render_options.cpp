/*
 * Reads the command line into RenderOptions and holds the --help text. ParseRenderOptions walks
 * the arguments once and looks each name up among the flags, then as --merge, then among the
 * options that take a value, whose text goes to that option's Setter. A Setter returns an empty
 * string once it has stored the value, or else the reason for refusing it, and the first reason
 * ends the parse. Fields set through Text keep the raw text and are not checked here.
 */
#include "render/render_options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>

#include "deep/deep_grow.h"
#include "deep/deep_job.h"
#include "deep/deep_png.h"
#include "params/dialog_text.h"

namespace mosaikon {

namespace {

using Setter = std::function<std::string(RenderOptions&, const std::string&)>;

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only the text from the last dot counts, in any case: "a.b.PNG" is a Png. A name without a dot,
// or with its last dot in a directory as in "out.d/pic", matches nothing and gives nullopt.
std::optional<OutputKind> KindOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : Lower(path.substr(dot));
    if (extension == ".bmp") {
        return OutputKind::Bmp;
    }
    if (extension == ".pcx") {
        return OutputKind::Pcx;
    }
    if (extension == ".png") {
        return OutputKind::Png;
    }
    return std::nullopt;
}

// A whole number from `low` to `high`, in the program's words when it is not.
std::optional<std::int64_t> ReadWhole(const std::string& text, std::int64_t low, std::int64_t high,
                                      std::string& error) {
    // Both bounds are inclusive. `error` is written only on failure, so a setter can return its
    // own string unconditionally and have it mean success when still empty.
    const std::optional<WholeText> whole = ParseWhole(text);
    if (!whole) {
        error = kMsgNotInteger;
        return std::nullopt;
    }
    if (whole->value < low || whole->value > high) {
        error = WholeRangeMessage(low, high);
        return std::nullopt;
    }
    return whole->value;
}

// Makes a setter that accepts everything, the empty string included. It captures a pointer to
// member rather than an address, so the one stored closure works on whichever RenderOptions it is
// handed; a repeated option replaces the earlier text.
Setter Text(std::optional<std::string> RenderOptions::*field) {
    return [field](RenderOptions& o, const std::string& v) {
        o.*field = v;
        return std::string();
    };
}

// The range is -9007199254740992 to 9007199254740992 (2 to the 53rd). Each whole number within it
// has an exact double, so the cast cannot turn two different seeds into one.
std::string SetSeed(RenderOptions& o, const std::string& v) {
    std::string error;
    if (auto n = ReadWhole(v, -(std::int64_t{1} << 53), std::int64_t{1} << 53, error)) {
        o.seed = static_cast<double>(*n);
    }
    return error;
}

// Zero is accepted and differs from leaving the option out: Grow then has a budget of 0 and makes
// no step, while an absent value means no limit of its own.
std::string SetSteps(RenderOptions& o, const std::string& v) {
    std::string error;
    if (auto n = ReadWhole(v, 0, INT64_MAX, error)) {
        o.steps = *n;
    }
    return error;
}

std::string SetPaletteSeed(RenderOptions& o, const std::string& v) {
    std::string error;
    if (auto n = ReadWhole(v, 0, 65535, error)) {
        o.paletteSeed = static_cast<std::uint16_t>(*n);
    }
    return error;
}

// The text is compared, not parsed, so "01" or "+1" is refused although it names the same number.
std::string SetOffset(RenderOptions& o, const std::string& v) {
    if (v != "0" && v != "1") {
        return "Please enter 0 or 1.";
    }
    o.offset = v == "1";
    return {};
}

// The deep renderer's values, checked as they are read.
template <typename T, std::optional<T> RenderOptions::*kField, std::int64_t kLow,
          std::int64_t kHigh>
std::string SetWhole(RenderOptions& o, const std::string& v) {
    // kLow and kHigh must fit in T, since the cast does not check again. The field is a template
    // argument, which makes each instantiation a plain function that fits in the option table
    // without a capture.
    std::string error;
    if (auto n = ReadWhole(v, kLow, kHigh, error)) {
        o.*kField = static_cast<T>(*n);
    }
    return error;
}

std::string SetTone(RenderOptions& o, const std::string& v) {
    // The field is assigned before the test, so an unknown name also clears a tone set by an
    // earlier --tone.
    o.tone = ToneNamed(v);
    return o.tone ? std::string() : "the tone is log, linear or program";
}

std::string SetToneGamma(RenderOptions& o, const std::string& v) {
    const std::optional<double> g = ParseReal(v);
    if (!g) {
        return kMsgNotNumber;
    }
    // Written as a negated "inside the range" so that a NaN, for which both comparisons are false,
    // is refused too.
    if (!(*g >= kMinToneGamma && *g <= kMaxToneGamma)) {
        return RealRangeMessage(kMinToneGamma, kMaxToneGamma);
    }
    o.toneGamma = *g;
    return {};
}

std::string SetCounts(RenderOptions& o, const std::string& v) {
    // The length is tested first: for a shorter name size() - 4 would wrap round and substr would
    // throw. Case is ignored in the test, but the name is stored as typed.
    if (v.size() < 4 || Lower(v.substr(v.size() - 4)) != ".npy") {
        return "the counts file's name must end in .npy";
    }
    o.counts = v;
    return {};
}

// Reads A:B as a half-open range: "0:512" stores {0, 512}, meaning trajectories 0 to 511. "5:5" is
// refused as empty.
std::string SetTrajectoriesRange(RenderOptions& o, const std::string& v) {
    const std::size_t colon = v.find(':');
    std::string error;
    const auto first = colon == std::string::npos
                           ? std::nullopt
                           : ReadWhole(v.substr(0, colon), 0, kDeepMaxTrajectories, error);
    // B is read only when A could be. The text ReadWhole leaves in `error` is dropped, because the
    // message below covers a missing colon, a bad number and a wrong order alike.
    const auto last =
        first ? ReadWhole(v.substr(colon + 1), 1, kDeepMaxTrajectories, error) : std::nullopt;
    if (!first || !last || *first >= *last) {
        return "the range is A:B, two whole numbers with A below B";
    }
    o.trajectoriesRange.emplace(*first, *last);
    return {};
}

// Appends, so a repeated -o adds a picture instead of replacing one, and WriteFiles takes them in
// this order. Settling the kind here makes a bad ending fail before the run starts.
std::string AddOutput(RenderOptions& o, const std::string& v) {
    const std::optional<OutputKind> kind = KindOf(v);
    if (!kind) {
        return "the file name must end in .bmp, .pcx or .png";
    }
    o.outputs.push_back({v, *kind});
    return {};
}

// Built on the first call and shared afterwards. Setter is a std::function because the table mixes
// plain functions with the capturing closures from Text. A new option also needs its line in
// RenderUsage, and a deep one its entry in FirstDeepOption.
const std::map<std::string, Setter>& ValueOptions() {
    static const std::map<std::string, Setter> options = {
        {"--seed", SetSeed},
        {"--lambda", Text(&RenderOptions::lambda)},
        {"--alpha", Text(&RenderOptions::alpha)},
        {"--beta", Text(&RenderOptions::beta)},
        {"--gamma", Text(&RenderOptions::gamma)},
        {"--omega", Text(&RenderOptions::omega)},
        {"--emm", Text(&RenderOptions::emm)},
        {"--offset", SetOffset},
        {"--size", Text(&RenderOptions::size)},
        {"--iterations", Text(&RenderOptions::iterations)},
        {"--session", Text(&RenderOptions::session)},
        {"--steps", SetSteps},
        {"--period", Text(&RenderOptions::period)},
        {"--palette-seed", SetPaletteSeed},
        {"-o", AddOutput},
        {"--save-session", Text(&RenderOptions::saveSession)},
        {"--cells", SetWhole<std::uint32_t, &RenderOptions::cells, kDeepMinCells, kDeepMaxCells>},
        {"--trajectories", SetWhole<std::uint64_t, &RenderOptions::trajectories, 1,
                                    static_cast<std::int64_t>(kDeepMaxTrajectories)>},
        {"--threads", SetWhole<unsigned, &RenderOptions::threads, 1, kDeepMaxThreads>},
        {"--tone", SetTone},
        {"--tone-gamma", SetToneGamma},
        {"--dpi", SetWhole<std::uint32_t, &RenderOptions::dpi, kDeepMinDpi, kDeepMaxDpi>},
        {"--counts", SetCounts},
        {"--trajectories-range", SetTrajectoriesRange},
    };
    return options;
}

// A flag can only be switched on, so repeating one is harmless. Both spellings of help point at
// the same field.
const std::map<std::string, bool RenderOptions::*>& FlagOptions() {
    static const std::map<std::string, bool RenderOptions::*> flags = {
        {"--use-random", &RenderOptions::useRandom},
        {"--info", &RenderOptions::info},
        {"--progress", &RenderOptions::progress},
        {"--help", &RenderOptions::help},
        {"-h", &RenderOptions::help},
        {"--version", &RenderOptions::version},
        {"--deep", &RenderOptions::deep},
    };
    return flags;
}

// --merge takes every argument after it up to the next option.
std::size_t TakeMergeFiles(const std::vector<std::string>& args, std::size_t k, RenderOptions& o) {
    // Returns the index of the last argument taken, which the caller's ++k then steps past. With
    // "--merge a.npy b.npy --info" and k = 0 it takes two files and returns 2, so --info is read
    // next.
    while (k + 1 < args.size() && args[k + 1].rfind('-', 0) != 0) {
        o.merge.push_back(args[++k]);
    }
    return k;
}

}  // namespace

std::string RenderOptions::FirstDeepOption() const {
    // The order of this table decides which name is returned, not the order on the command line:
    // "--dpi 300 --cells 64" gives "--cells".
    const std::pair<bool, const char*> given[] = {
        {cells.has_value(), "--cells"},
        {trajectories.has_value(), "--trajectories"},
        {threads.has_value(), "--threads"},
        {tone.has_value(), "--tone"},
        {toneGamma.has_value(), "--tone-gamma"},
        {dpi.has_value(), "--dpi"},
        {counts.has_value(), "--counts"},
        {trajectoriesRange.has_value(), "--trajectories-range"},
        {!merge.empty(), "--merge"},
    };
    for (const auto& [is, name] : given) {
        if (is) {
            return name;
        }
    }
    return {};
}

// On failure the options read so far stay in the result, so the caller must test `error` before
// using them, as RenderMain does. --help does not end the parse, and a bad option after it is
// still an error.
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string name = args[k];
        std::optional<std::string> value;
        // Splits at the first "=", so "--counts=a=b.npy" has the value "a=b.npy", and "--lambda="
        // has an empty value, which is not a missing one. The value is copied out before the name
        // is cut short.
        if (const std::size_t eq = name.find('=');
            name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        }
        // A flag written with a value, such as "--info=1", is passed over here and ends up as an
        // unknown option, since the value table does not hold it.
        if (auto flag = FlagOptions().find(name); flag != FlagOptions().end() && !value) {
            parsed.options.*(flag->second) = true;
            continue;
        }
        if (name == "--merge" && !value) {
            // Files from an earlier --merge are kept, so the count before the call shows whether
            // this one brought any.
            const std::size_t before = parsed.options.merge.size();
            k = TakeMergeFiles(args, k, parsed.options);
            if (parsed.options.merge.size() == before) {
                parsed.error = "option '--merge' needs the counts files";
                return parsed;
            }
            continue;
        }
        const auto option = ValueOptions().find(name);
        if (option == ValueOptions().end()) {
            // Quotes the whole argument, "=" part included, because `name` may have been
            // shortened.
            parsed.error = "unknown option '" + args[k] + "'";
            return parsed;
        }
        if (!value) {
            if (k + 1 == args.size()) {
                parsed.error = "option '" + name + "' needs a value";
                return parsed;
            }
            // The next argument is taken whatever it looks like, so "--lambda -0.5" works, and
            // "--session --info" reads "--info" as the file name.
            value = args[++k];
        }
        // The reason is put after the option and its value, as in "--offset 2: Please enter 0 or
        // 1."
        if (std::string why = option->second(parsed.options, *value); !why.empty()) {
            parsed.error = name + " " + *value + ": " + why;
            return parsed;
        }
    }
    return parsed;
}

std::string RenderUsage() {
    // The raw string is printed exactly as it stands, so it starts right after the parenthesis to
    // avoid a blank first line. The ranges and defaults in it are plain text and must be changed
    // by hand along with the constants the setters use.
    return R"(Usage: mosaikon-render [OPTION]...
Grows a quilt fractal without a window and writes its picture and session files.

It starts as the program does (random source from the clock, the palette table, a first
random quilt), then applies the options:
  --seed N            seed the random source with N instead of the clock
  --lambda X, --alpha X, --beta X, --gamma X, --omega X, --emm N, --size N,
  --offset 0|1        set the quilt as the Set Quilt dialog's OK does, with its checks
  --use-random        restart a collapsed run with a random quilt; without it the run
                      stops there (the files are still written); a saved session gets
                      Use Random Settings on with it, else keeps the quilt's own
  --iterations N      the maximum iteration count (100000 to 1000000000)
  --session FILE      continue a saved session (.qlt)
  --steps N           step at most N times (default: until the run passes its maximum)
  --period P          the view period: the picture repeats the tile P times each way
  --palette-seed S    after the run, seed rand with S and build a random palette
  -o FILE             write the picture; .bmp, .pcx or .png by the name (repeatable)
  --save-session FILE write the session after the run
  --info              print the state after the run as key: value lines
  --progress          show progress on standard error when it is a terminal
  --help, --version

Deep pictures (--deep): many trajectories of the quilt on every core, counted in a grid of
up to 8192 x 8192 cells of 64 bits, written as PNG (RGB, or the palette with --tone program):
  --deep              grow a deep picture instead of a run
  --cells N           cells along each axis (20 to 8192; default 1024)
  --trajectories K    trajectories (1 to 16777216; default 1024); each starts at its own
                      point from the seed and takes a run's warm-up of 3000 steps
  --iterations S      recorded steps in all, shared out among the trajectories
                      (1 to 10000000000000; default 1000000000)
  --threads T         threads (1 to 256; default: one per core); the counts do not depend
                      on them
  --tone T            counts to colours: log (default), linear, or program (the
                      program's own rule, on its palette indices)
  --tone-gamma G      the log and linear tones raised to 1/G (0.1 to 10; default 1)
  --period P          the picture repeats the tile P times each way (2 N P pixels a side,
                      at most 65535)
  --dpi D             the PNG's stored pixel density
  --counts FILE.npy   write the counts as a NumPy file, with FILE.npy.json beside it
  --trajectories-range A:B  grow only trajectories A to B - 1 (needs --seed)
  --merge FILE.npy... sum the counts files of ranges that together make one whole job,
                      then write its picture and counts
  With --progress the steps done, the rate and the time left are shown; --info adds the
  deep figures. Ctrl+C stops a deep picture within a second and leaves no partial file.

Exit status: 0 on success, 1 when a file cannot be read or written, 2 for a bad option,
130 when stopped by SIGINT or SIGTERM (no further file is begun; a session or PNG being
saved keeps the file it would have replaced).
)";
}

}  // namespace mosaikon
