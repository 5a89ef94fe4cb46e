// The headless renderer: start as the program does, apply the options, grow, write the files.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "render/render_options.h"

namespace mosaikon {

struct RenderStreams {
    std::ostream& out;  // --help, --version, --info
    std::ostream& err;  // messages and the progress bar
    bool errIsTerminal = false;
};

struct RenderResult {
    int exitCode = 0;        // 0 done, 1 a file could not be read or written, 2 a bad value
    std::int64_t steps = 0;  // map steps made
};

RenderResult RunRender(const RenderOptions& options, RenderStreams streams);

// The whole program on its arguments (without the program's name).
int RenderMain(const std::vector<std::string>& args, RenderStreams streams);

}  // namespace mosaikon
