/*
 * Compares two paths by device and inode when stat succeeds on both, and by resolved spelling when
 * it fails on both.
 */
#include "io/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "io/file_replacement.h"

namespace mosaikon {

namespace {

std::string Canonical(const std::string& path) {
    std::error_code error;
    // weakly_canonical would keep a dangling link's own name, so ResolveLink has to come first.
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(ResolveLink(path)), error);
    // When resolving fails, ".." is folded by text alone, without following links.
    return error ? std::filesystem::absolute(path).lexically_normal().string() : canonical.string();
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa;
    struct stat sb;
    const bool aExists = ::stat(a.c_str(), &sa) == 0;
    const bool bExists = ::stat(b.c_str(), &sb) == 0;
    if (aExists && bExists) {
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    if (aExists || bExists) {
        return false;
    }
    return Canonical(a) == Canonical(b);
}

}  // namespace mosaikon
