#include "render/render_options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>

#include "params/dialog_text.h"

namespace mosaikon {

namespace {

using Setter = std::function<std::string(RenderOptions&, const std::string&)>;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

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

Setter Text(std::optional<std::string> RenderOptions::*field) {
    return [field](RenderOptions& o, const std::string& v) {
        o.*field = v;
        return std::string();
    };
}

std::string SetSeed(RenderOptions& o, const std::string& v) {
    std::string error;
    if (auto n = ReadWhole(v, -(std::int64_t{1} << 53), std::int64_t{1} << 53, error)) {
        o.seed = static_cast<double>(*n);
    }
    return error;
}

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

std::string SetOffset(RenderOptions& o, const std::string& v) {
    if (v != "0" && v != "1") {
        return "Please enter 0 or 1.";
    }
    o.offset = v == "1";
    return {};
}

std::string AddOutput(RenderOptions& o, const std::string& v) {
    const std::optional<OutputKind> kind = KindOf(v);
    if (!kind) {
        return "the file name must end in .bmp, .pcx or .png";
    }
    o.outputs.push_back({v, *kind});
    return {};
}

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
    };
    return options;
}

const std::map<std::string, bool RenderOptions::*>& FlagOptions() {
    static const std::map<std::string, bool RenderOptions::*> flags = {
        {"--use-random", &RenderOptions::useRandom},
        {"--info", &RenderOptions::info},
        {"--progress", &RenderOptions::progress},
        {"--help", &RenderOptions::help},
        {"-h", &RenderOptions::help},
        {"--version", &RenderOptions::version},
    };
    return flags;
}

}  // namespace

ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string name = args[k];
        std::optional<std::string> value;
        if (const std::size_t eq = name.find('=');
            name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        }
        if (auto flag = FlagOptions().find(name); flag != FlagOptions().end() && !value) {
            parsed.options.*(flag->second) = true;
            continue;
        }
        const auto option = ValueOptions().find(name);
        if (option == ValueOptions().end()) {
            parsed.error = "unknown option '" + args[k] + "'";
            return parsed;
        }
        if (!value) {
            if (k + 1 == args.size()) {
                parsed.error = "option '" + name + "' needs a value";
                return parsed;
            }
            value = args[++k];
        }
        if (std::string why = option->second(parsed.options, *value); !why.empty()) {
            parsed.error = name + " " + *value + ": " + why;
            return parsed;
        }
    }
    return parsed;
}

std::string RenderUsage() {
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

Exit status: 0 on success, 1 when a file cannot be read or written, 2 for a bad option,
130 when stopped by SIGINT or SIGTERM (no further file is begun; a session or PNG being
saved keeps the file it would have replaced).
)";
}

}  // namespace mosaikon
