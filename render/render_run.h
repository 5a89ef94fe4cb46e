// The headless renderer: start as the program does, apply the options, grow, write the files.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/quilt_state.h"
#include "render/render_options.h"

namespace mosaikon {

struct RenderStreams {
    std::ostream& out;  // --help, --version, --info
    std::ostream& err;  // messages and the progress bar
    bool errIsTerminal = false;
};

// The exit status after SIGINT or SIGTERM (128 + SIGINT, as shells report an interrupt).
inline constexpr int kExitInterrupted = 130;

struct RenderResult {
    // 0 done, 1 a file could not be read or written, 2 a bad value, kExitInterrupted stopped
    // by SIGINT or SIGTERM (with InstallInterruptHandlers): the run stops, no further file is
    // begun, and a session or PNG being saved keeps the old file.
    int exitCode = 0;
    std::int64_t steps = 0;  // map steps made
};

RenderResult RunRender(const RenderOptions& options, RenderStreams streams);

// The quilt as a run starts it: the program's start-up (the random source seeded with --seed
// or the clock), the session, then the quilt options as the Set Quilt dialog's OK takes them.
// Without a state, exitCode tells why; the message has gone to `err`.
struct PreparedQuilt {
    std::unique_ptr<QuiltState> state;
    int exitCode = 0;
};
PreparedQuilt PrepareQuilt(const RenderOptions& options, std::ostream& err);

// The whole program on its arguments (without the program's name).
int RenderMain(const std::vector<std::string>& args, RenderStreams streams);

}  // namespace mosaikon
