#include "io/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "io/file_sink.h"
#include "io/write_abandon.h"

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
// A link that points nowhere yet gets its target created, as opening it for writing (an image
// save) would. A loop of links is left to the probe below, which reports it.
std::string ResolveLink(const std::string& path) {
    constexpr int kMaxHops = 40;  // the system's own limit on links followed in one path
    std::string resolved = path;
    for (int hop = 0; hop < kMaxHops; ++hop) {
        struct stat st;
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(resolved.c_str(), target, sizeof target);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) {
            break;
        }
        const std::string next(target, static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder.
        resolved = next.front() == '/' ? next : DirectoryOf(resolved) + "/" + next;
    }
    return resolved;
}

}  // namespace

// A special file is only looked at: opening a pipe's writing end and closing it again would
// end the reader's input before the real write.
WriteTarget ProbeTarget(const std::string& path) {
    WriteTarget target;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        target.status = errno == ENOENT ? IoStatus{} : StatusFromErrno(errno);
        return target;
    }
    target.exists = true;
    target.owner = st.st_uid;
    if (S_ISDIR(st.st_mode)) {
        target.folder = true;
        // By the effective user, who makes the files.
        target.takesNewFiles = ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        target.special = true;
        return target;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        target.status = StatusFromErrno(errno);
        return target;
    }
    target.mode = st.st_mode & 07777;
    ::close(fd);
    return target;
}

namespace {

// Not blocking on the open: a pipe that nobody reads fails instead of hanging the program.
// The writes wait for a slow reader (FileSink).
IoStatus WriteInPlace(const std::string& path, const std::function<IoStatus(ByteSink&)>& write) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return WriteOpenFailure(path, errno);
    }
    FileSink sink(fd);
    const IoStatus written = write(sink);
    const IoStatus closed = sink.Close();
    return written.ok() ? closed : written;
}

std::atomic<bool> g_namedTemporaries{false};

// The temporary's name beside `target`: the target's own name with a suffix, the name cut
// (at a character's start) so that the whole stays within the folder's limit on a name.
std::string TemporaryName(const std::string& target, int attempt) {
    const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    long limit = ::pathconf(DirectoryOf(target).c_str(), _PC_NAME_MAX);
    if (limit <= 0) {
        limit = NAME_MAX;
    }
    const std::size_t room = static_cast<std::size_t>(limit) - suffix.size();
    std::size_t end = target.size();
    if (end - nameStart > room) {
        end = nameStart + room;
        while (end > nameStart && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80) {
            --end;
        }
    }
    return target.substr(0, end) + suffix;
}

// Creates a fresh named file beside the target; `name` receives its path.
int CreateNamedTemporary(const std::string& target, std::string& name, IoStatus& status) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(target, attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            status = fd >= 0 ? IoStatus{} : StatusFromErrno(errno);
            return fd;
        }
    }
    status = IoStatus::Failed(IoCause::Other, EEXIST);
    return -1;
}

std::string ProcPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file without a name in the target's folder, which nothing but this descriptor holds: a
// process killed while writing it leaves nothing behind. -1 with `status` ok where the file
// system (or a system without /proc, through which it is linked in) cannot make one.
int CreateUnnamedTemporary(const std::string& target, IoStatus& status) {
    status = {};
    if (g_namedTemporaries.load(std::memory_order_relaxed)) {
        return -1;
    }
    const int fd = ::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const bool refused = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        if (!refused) {
            status = StatusFromErrno(errno);
        }
        return -1;
    }
    if (::access(ProcPathOf(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the unnamed file the name `name`; false with errno set when it cannot.
bool LinkUnnamed(int fd, const std::string& name) {
    if (::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
        return true;
    }
    // Without /proc, a process that may read every file links the descriptor itself.
    return errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Puts the complete unnamed file in the target's place. A new file is linked in under the
// target's name; an old one is replaced by a rename, which needs a name first.
IoStatus LinkInPlace(int fd, const std::string& target, bool replacing) {
    if (!replacing && LinkUnnamed(fd, target)) {
        return {};
    }
    if (!replacing && errno != EEXIST) {
        return StatusFromErrno(errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(target, attempt);
        if (!LinkUnnamed(fd, name)) {
            if (errno == EEXIST) {
                continue;
            }
            return StatusFromErrno(errno);
        }
        if (::rename(name.c_str(), target.c_str()) != 0) {
            const IoStatus status = StatusFromErrno(errno);
            ::unlink(name.c_str());
            return status;
        }
        return {};
    }
    return IoStatus::Failed(IoCause::Other, EEXIST);
}

// The writers close their sink after their last byte; the replacement makes the bytes lasting
// before it puts the file in place, so the sink it hands them only stops taking bytes.
class ReplacementSink : public ByteSink {
  public:
    explicit ReplacementSink(FileSink& file) : m_file(file) {}
    IoStatus Write(const void* data, std::size_t size) override {
        return m_closed ? IoStatus::Failed(IoCause::Other, EBADF) : m_file.Write(data, size);
    }
    IoStatus Close() override {
        m_closed = true;
        return {};
    }

  private:
    FileSink& m_file;
    bool m_closed = false;
};

// Writes through `write`, forces the bytes onto the disk and closes `fd`.
IoStatus WriteTemporary(int fd, mode_t mode, const std::function<IoStatus(ByteSink&)>& write) {
    if (mode != 0) {
        ::fchmod(fd, mode);
    }
    FileSink file(fd);
    ReplacementSink sink(file);
    IoStatus status = write(sink);
    const IoStatus finished = file.Finish(true);
    if (status.ok()) {
        status = finished;
    }
    // Asked to stop while the new file went out: the old one stays as it was.
    if (status.ok() && WritesAbandoned()) {
        status = IoStatus::Failed(IoCause::Other, EINTR);
    }
    return status;
}

// Makes the rename itself lasting; a failure here cannot undo the save, so it is not reported.
void SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The new file is renamed over the old one: the folder must take a new file, and a sticky
// folder lets only the old file's owner or its own owner replace it.
bool FolderTakesReplacement(const std::string& folder, uid_t fileOwner) {
    struct stat dir;
    if (::stat(folder.c_str(), &dir) != 0 ||
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return false;
    }
    const uid_t user = ::geteuid();
    return (dir.st_mode & S_ISVTX) == 0 || user == 0 || user == fileOwner || user == dir.st_uid;
}

}  // namespace

bool CanReplaceFile(const std::string& path) {
    const std::string target = ResolveLink(path);
    const WriteTarget old = ProbeTarget(target);
    if (!old.status.ok() || !old.exists) {
        return false;
    }
    if (old.special) {
        return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
    }
    return FolderTakesReplacement(DirectoryOf(target), old.owner);
}

void UseNamedTemporaries(bool named) {
    g_namedTemporaries.store(named, std::memory_order_relaxed);
}

namespace {

IoStatus ReplaceThroughUnnamed(int fd, const std::string& target, const WriteTarget& old,
                               const std::function<IoStatus(ByteSink&)>& write) {
    // The descriptor written and closed is a second one: the first must stay open to link.
    const int writing = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (writing < 0) {
        const IoStatus status = StatusFromErrno(errno);
        ::close(fd);
        return status;
    }
    IoStatus status = WriteTemporary(writing, old.mode, write);
    if (status.ok()) {
        status = LinkInPlace(fd, target, old.exists);
    }
    ::close(fd);
    return status;
}

IoStatus ReplaceThroughNamed(const std::string& target, const WriteTarget& old,
                             const std::function<IoStatus(ByteSink&)>& write) {
    std::string temporary;
    IoStatus status;
    const int fd = CreateNamedTemporary(target, temporary, status);
    if (fd < 0) {
        return status;
    }
    status = WriteTemporary(fd, old.mode, write);
    if (status.ok() && ::rename(temporary.c_str(), target.c_str()) != 0) {
        status = StatusFromErrno(errno);
    }
    if (!status.ok()) {
        ::unlink(temporary.c_str());
    }
    return status;
}

}  // namespace

IoStatus ReplaceFile(const std::string& path, const std::function<IoStatus(ByteSink&)>& write) {
    const std::string target = ResolveLink(path);
    const WriteTarget old = ProbeTarget(target);
    if (!old.status.ok()) {
        return old.status;
    }
    if (old.special) {
        return WriteInPlace(target, write);
    }
    IoStatus status;
    const int unnamed = CreateUnnamedTemporary(target, status);
    if (!status.ok()) {
        return status;
    }
    status = unnamed >= 0 ? ReplaceThroughUnnamed(unnamed, target, old, write)
                          : ReplaceThroughNamed(target, old, write);
    if (status.ok()) {
        SyncDirectory(DirectoryOf(target));
    }
    return status;
}

namespace {

// One file of ReplaceFiles on its way: its new content complete under `temporary`, then in
// the target's place.
struct StagedFile {
    enum class Stage { Written, InPlace, Swapped, Renamed };
    std::string target;
    std::string temporary;  // empty once nothing is left under it
    bool existed = false;
    Stage stage = Stage::Written;
};

IoStatus StageFile(const FileReplacement& file, StagedFile& staged) {
    staged.target = ResolveLink(file.path);
    const WriteTarget old = ProbeTarget(staged.target);
    if (!old.status.ok()) {
        return old.status;
    }
    if (old.special) {
        staged.stage = StagedFile::Stage::InPlace;
        return WriteInPlace(staged.target, file.write);
    }
    staged.existed = old.exists;
    IoStatus status;
    const int fd = CreateNamedTemporary(staged.target, staged.temporary, status);
    if (fd < 0) {
        staged.temporary.clear();
        return status;
    }
    if (old.mode != 0) {
        ::fchmod(fd, old.mode);
    }
    FileSink sink(fd);
    status = file.write(sink);
    const IoStatus finished = sink.Finish(true);
    return status.ok() ? finished : status;
}

// The new file takes the old one's place; the old one, where the system can swap the two
// names, keeps the temporary's until the end.
IoStatus PlaceFile(StagedFile& staged) {
    if (staged.existed) {
        if (::renameat2(AT_FDCWD, staged.temporary.c_str(), AT_FDCWD, staged.target.c_str(),
                        RENAME_EXCHANGE) == 0) {
            staged.stage = StagedFile::Stage::Swapped;
            return {};
        }
        // Only a file system or kernel that cannot swap names is passed to a plain rename.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return StatusFromErrno(errno);
        }
    }
    if (::rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
        return StatusFromErrno(errno);
    }
    staged.temporary.clear();
    staged.stage = StagedFile::Stage::Renamed;
    return {};
}

// After a failed rename: every file already replaced gets its old content back, and one that
// did not exist goes again. An old file renamed over without a swap is gone for good.
void PutBack(std::vector<StagedFile>& staged) {
    for (StagedFile& file : staged) {
        if (file.stage == StagedFile::Stage::Swapped) {
            ::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.target.c_str(),
                        RENAME_EXCHANGE);
        } else if (file.stage == StagedFile::Stage::Renamed && !file.existed) {
            ::unlink(file.target.c_str());
        }
    }
}

IoStatus PlaceAll(std::vector<StagedFile>& staged, std::size_t& at) {
    // Nothing may come between the renames, so that no stop can part the files.
    for (at = 0; at < staged.size(); ++at) {
        if (staged[at].stage != StagedFile::Stage::Written) {
            continue;
        }
        if (IoStatus status = PlaceFile(staged[at]); !status.ok()) {
            PutBack(staged);
            return status;
        }
    }
    return {};
}

}  // namespace

IoStatus ReplaceFiles(const std::vector<FileReplacement>& files, std::size_t* failed) {
    std::vector<StagedFile> staged(files.size());
    IoStatus status;
    std::size_t at = 0;
    for (; at < files.size(); ++at) {
        if (!(status = StageFile(files[at], staged[at])).ok()) {
            break;
        }
    }
    if (status.ok() && WritesAbandoned()) {
        at = 0;
        status = IoStatus::Failed(IoCause::Other, EINTR);
    }
    if (status.ok()) {
        status = PlaceAll(staged, at);
    }
    if (!status.ok() && failed != nullptr) {
        *failed = at;
    }
    for (const StagedFile& file : staged) {
        if (!file.temporary.empty()) {
            ::unlink(file.temporary.c_str());
        }
        if (status.ok() && file.stage != StagedFile::Stage::InPlace) {
            SyncDirectory(DirectoryOf(file.target));
        }
    }
    return status;
}

}  // namespace mosaikon
