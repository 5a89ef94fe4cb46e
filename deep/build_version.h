// The lines --version prints: the program's version and the deep renderer's kernel paths that
// this build holds, with the one this processor takes.
#pragma once

#include <string>
#include <string_view>

namespace mosaikon {

// The path the deep renderer takes on this processor: the one MOSAIKON_KERNEL names, else
// the widest it runs.
std::string TakenDeepKernel();

// "PROGRAM VERSION" and a line naming the kernel paths, each ended by a newline.
std::string VersionText(std::string_view program, std::string_view version);

}  // namespace mosaikon
