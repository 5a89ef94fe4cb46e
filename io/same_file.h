// SameFile: whether two paths name one file, by the file itself rather than its spelling.
#pragma once

#include <string>

namespace mosaikon {

// Whether `a` and `b` are one file: where both exist, the same device and inode (another
// spelling, a symbolic link, a hard link); where neither does, the same path once made
// absolute, "." and ".." and the links of its folders resolved, and a link that points
// nowhere yet taken as the path it points to (where a write of it would create the file).
// A file that exists is never one that does not.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace mosaikon
