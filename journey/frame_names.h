// The numbered names of a journey's frames, from a pattern such as frames/%05d.png.
#pragma once

#include <cstdint>
#include <string>

namespace mosaikon {

// Whether `pattern` holds exactly one frame number, %d or %0Nd with N from 1 to 9, and no
// other '%'.
bool IsFramePattern(const std::string& pattern);

// The name of frame `frame` by such a pattern: the number in place of the %d or %0Nd, with
// zeros in front up to N digits.
std::string FrameName(const std::string& pattern, std::uint32_t frame);

}  // namespace mosaikon
