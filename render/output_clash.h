// The files a command line writes, held against each other and against the files it reads.
#pragma once

#include <string>

#include "render/render_options.h"

namespace mosaikon {

// Empty when every file the options write is a file of its own and none of the files they
// read; else a sentence naming the two options and their files. Two names of one file (another
// spelling, a link) are one file (SameFile); a device such as /dev/null holds nothing a
// second write could destroy, and may take more than one output.
std::string OutputClash(const RenderOptions& o);

}  // namespace mosaikon
