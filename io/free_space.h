// How many bytes a file written to a path may take before the disk is full.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mosaikon {

// The free space of the file system that holds the path's directory, plus the size of the
// regular file at `path` (which a save empties first). Nothing when it cannot be found out.
std::optional<std::uint64_t> AvailableBytesFor(const std::string& path);

}  // namespace mosaikon
