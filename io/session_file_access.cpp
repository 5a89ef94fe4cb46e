#include "io/session_file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "io/file_sink.h"

namespace mosaikon {

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Replacing a link by a plain file would cut it; the file it points to is replaced instead.
std::string ResolveLink(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The old file must be one this user may write: a read-only session is not replaced. `mode`
// receives the old file's permissions, which the new one takes over, or 0 when there is none.
IoStatus ProbeTarget(const std::string& path, mode_t& mode) {
    mode = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? IoStatus{} : StatusFromErrno(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        mode = st.st_mode & 07777;
    }
    ::close(fd);
    return {};
}

// Creates a fresh file beside the target; `name` receives its path.
int CreateTemporary(const std::string& target, std::string& name, IoStatus& status) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            status = fd >= 0 ? IoStatus{} : StatusFromErrno(errno);
            return fd;
        }
    }
    status = IoStatus::Failed(IoCause::Other, EEXIST);
    return -1;
}

// Makes the rename itself lasting; a failure here cannot undo the save, so it is not reported.
void SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

SessionOutcome SaveSessionFile(QuiltState& s, const std::string& path) {
    const std::string target = ResolveLink(path);
    mode_t mode = 0;
    if (IoStatus probe = ProbeTarget(target, mode); !probe.ok()) {
        return {probe, {}};
    }
    std::string temporary;
    IoStatus created;
    const int fd = CreateTemporary(target, temporary, created);
    if (fd < 0) {
        return {created, {}};
    }
    if (mode != 0) {
        ::fchmod(fd, mode);
    }
    FileSink sink(fd);
    SessionOutcome outcome = StoreSession(s, sink);
    const IoStatus finished = sink.Finish(true);
    if (outcome.ok() && !finished.ok()) {
        outcome.io = finished;
    }
    if (outcome.ok() && ::rename(temporary.c_str(), target.c_str()) != 0) {
        outcome.io = StatusFromErrno(errno);
    }
    if (!outcome.ok()) {
        ::unlink(temporary.c_str());
        return outcome;
    }
    SyncDirectory(DirectoryOf(target));
    return outcome;
}

SessionOutcome LoadSessionFile(QuiltState& s, const std::string& path) {
    FileSource source(path);
    if (!source.openStatus().ok()) {
        return {source.openStatus(), {}};
    }
    return LoadSession(s, source);
}

}  // namespace mosaikon
