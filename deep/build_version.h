// The lines --version prints: the program's version and the deep renderer's kernel paths that
// this build holds, with the one this processor takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mosaikon {

// The growth paths compiled into this build, the plain one first.
std::vector<std::string> BuiltDeepKernels();

// The path the deep renderer takes on this processor (one of BuiltDeepKernels).
std::string TakenDeepKernel();

// "PROGRAM VERSION" and a line naming the kernel paths, each ended by a newline.
std::string VersionText(std::string_view program, std::string_view version);

}  // namespace mosaikon
