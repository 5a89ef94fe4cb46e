/*
 * Asks the file system about the directory rather than the file, which may not exist yet: "a.gif"
 * asks ".", "/a.gif" asks "/" and "out/a.gif" asks "out".
 */
#include "io/free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace mosaikon {

std::optional<std::uint64_t> AvailableBytesFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct statvfs fs;
    if (::statvfs(directory.c_str(), &fs) != 0) {
        return std::nullopt;
    }
    // Widened before multiplying, so a large disk cannot overflow a narrower block count.
    std::uint64_t available = std::uint64_t{fs.f_bavail} * fs.f_frsize;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        available += static_cast<std::uint64_t>(st.st_size);
    }
    return available;
}

}  // namespace mosaikon
