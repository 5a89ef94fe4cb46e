// The options of mosaikon-render and how its command line is read into them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deep/deep_tone.h"

namespace mosaikon {

enum class OutputKind { Bmp, Pcx, Png };

struct RenderOutput {
    std::string path;
    OutputKind kind = OutputKind::Bmp;
};

// Values that a dialog of the program checks stay text here: the same checks, with the
// program's own messages, run when they are applied.
struct RenderOptions {
    std::optional<double> seed;
    std::optional<std::string> lambda, alpha, beta, gamma, omega, emm, size;
    std::optional<bool> offset;
    std::optional<std::string> iterations;
    bool useRandom = false;
    std::optional<std::string> session;
    std::optional<std::int64_t> steps;
    std::optional<std::string> period;
    std::optional<std::uint16_t> paletteSeed;
    std::vector<RenderOutput> outputs;
    std::optional<std::string> saveSession;
    bool info = false;
    bool progress = false;
    bool help = false;
    bool version = false;

    // The deep renderer's (--deep). With it, --iterations is the recorded steps in all.
    bool deep = false;
    std::optional<std::uint32_t> cells;
    std::optional<std::uint64_t> trajectories;
    std::optional<unsigned> threads;
    std::optional<Tone> tone;
    std::optional<double> toneGamma;
    std::optional<std::uint32_t> dpi;
    std::optional<std::string> counts;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> trajectoriesRange;
    std::vector<std::string> merge;

    bool SetsQuilt() const {
        return lambda || alpha || beta || gamma || omega || emm || size || offset;
    }
    // The first deep option given, for a message when --deep is not; empty when there is none.
    std::string FirstDeepOption() const;
};

struct ParsedOptions {
    RenderOptions options;
    std::string error;  // empty when the command line could be read
};

// Reads the arguments after the program's name. Options take their value as the next
// argument or after "=" (--seed=5); -o takes the next argument only.
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args);

// The text of --help.
std::string RenderUsage();

}  // namespace mosaikon
