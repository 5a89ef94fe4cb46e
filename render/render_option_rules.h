// The rules between mosaikon-render's options: declared to CLI11, and told in the program's words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/App.hpp>

#include "render/render_options.h"

namespace mosaikon {

// Why a command line is refused, and whether the message goes on to point at --help.
struct CommandLineRefusal {
    std::string message;
    bool suggestHelp = true;
};

// Declares each rule as CLI11 needs/excludes between the options of `app`: `deepOptions` need
// `deep`; the options a deep picture has no use for exclude it.
void DeclareOptionRules(CLI::App& app, const std::vector<CLI::Option*>& deepOptions,
                        CLI::Option& deep);

// The first rule the parsed command line breaks, in the order they are told: an option of the
// deep renderer without --deep first, then what a deep picture cannot take.
std::optional<CommandLineRefusal> BrokenOptionRule(const CLI::App& app,
                                                   const std::vector<CLI::Option*>& deepOptions,
                                                   const RenderOptions& o);

// The first rule of a contact sheet the command line breaks: --sheet-index without --sheet;
// with --sheet, an option of the quilt, the run or --deep, an output that is not PNG, and a
// sheet that is neither written nor indexed.
std::optional<CommandLineRefusal> BrokenSheetRule(const CLI::App& app, const RenderOptions& o);

// What a deep picture's command line asks for that would otherwise go without a word: a
// second counts file (`countsGiven` holds each --counts in turn), a gamma, a map or a
// background for the program's tone, which takes none of them, and a job that writes and
// prints nothing. Told once the values are read.
std::optional<CommandLineRefusal> IgnoredDeepRequest(const RenderOptions& o,
                                                     const std::vector<std::string>& countsGiven);

// The first rule of a journey the command line breaks: one of --animate, --keyframes and
// --orbit makes it, and the journey's other options need one; --frames and --seconds both
// give its length; a journey file has its own times and easings; what a journey does not
// write (--counts, --merge, --region, --trajectories-range, --info); every -o a numbered
// frame; --frame-range needs --seed.
std::optional<CommandLineRefusal> BrokenJourneyRule(const CLI::App& app, const RenderOptions& o);

// A colour loop needs both halves: every -o FILE.gif needs --loop, and --loop a GIF file to go
// to.
std::optional<CommandLineRefusal> LoopRefusal(const RenderOptions& o);

}  // namespace mosaikon
