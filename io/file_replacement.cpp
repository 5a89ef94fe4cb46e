#include "io/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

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

}  // namespace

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

std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::size_t NameLimit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX);
}

// The file name `name` cut (at a character's start) to at most `room` bytes.
std::string CutName(const std::string& name, std::size_t room) {
    if (name.size() <= room) {
        return name;
    }
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

// The temporary's name beside `target`: the target's own name with the suffix
// ".tmp<pid>-<attempt>", the name cut so that the whole stays within the folder's limit on a
// name. A later write of the same target knows such a name as a temporary of its own.
std::string TemporaryName(const std::string& target, int attempt) {
    const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const std::size_t start = NameStart(target);
    const std::size_t limit = NameLimit(DirectoryOf(target));
    return target.substr(0, start) + CutName(target.substr(start), limit - suffix.size()) + suffix;
}

bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) {
        return false;
    }
    for (std::size_t k = from; k < to; ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
    }
    return true;
}

// Whether the folder entry `entry` is a name TemporaryName gives a temporary of the file
// named `name` (in a folder whose names take at most `limit` bytes), by any process.
bool IsTemporaryName(const std::string& entry, const std::string& name, std::size_t limit) {
    const std::size_t tmp = entry.rfind(".tmp");
    if (tmp == std::string::npos) {
        return false;
    }
    const std::size_t dash = entry.find('-', tmp);
    if (dash == std::string::npos || !AllDigits(entry, tmp + 4, dash) ||
        !AllDigits(entry, dash + 1, entry.size())) {
        return false;
    }
    const std::size_t suffix = entry.size() - tmp;
    return suffix < limit && entry.compare(0, tmp, CutName(name, limit - suffix)) == 0;
}

// A temporary is held under an exclusive lock by the writer that made it, from before it has a
// name until it has none: one whose lock can be taken was left by a writer that died (a lock
// goes with its process, however the process ended).
bool HoldTemporary(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Whether `fd` is held (HoldTemporary) and still the file that `path` names: another writer
// may have removed the name, or put another file under it, before the hold was had.
bool HeldUnderName(int fd, const std::string& path) {
    struct stat held;
    struct stat named;
    return HoldTemporary(fd) && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Removes the temporary `path` when no living writer holds it: a plain file (not a link),
// still the file the name gives once its lock is had.
void RemoveIfLeftOver(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        return;
    }
    struct stat held;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && HeldUnderName(fd, path)) {
        ::unlink(path.c_str());
    }
    ::close(fd);
}

// Clears the temporaries of `target` that writers killed before they could remove them left
// behind (a process stopped by SIGKILL, or a crash, between a temporary's naming and its
// rename, or while a named one was written). Those of living writers stay.
void ClearLeftOverTemporaries(const std::string& target) {
    const std::string folder = DirectoryOf(target);
    const std::string name = target.substr(NameStart(target));
    const std::size_t limit = NameLimit(folder);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTemporaryName(entry->d_name, name, limit)) {
            found.push_back(target.substr(0, NameStart(target)) + entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& path : found) {
        RemoveIfLeftOver(path);
    }
}

// Creates a fresh named file beside the target, held (HoldTemporary) from before any other
// writer could take it for a left-over one; `name` receives its path.
int CreateNamedTemporary(const std::string& target, std::string& name, IoStatus& status) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(target, attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            status = StatusFromErrno(errno);
            return fd;
        }
        if (fd < 0) {
            continue;
        }
        // Another write of the target may have found it before it was held, and removed it.
        if (HeldUnderName(fd, name)) {
            status = {};
            return fd;
        }
        ::close(fd);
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
    // Held before it is ever named, for as long as this descriptor lives.
    HoldTemporary(fd);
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
    // The descriptor written is closed by the writing; this one keeps the temporary held.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    status = WriteTemporary(fd, old.mode, write);
    if (status.ok() && ::rename(temporary.c_str(), target.c_str()) != 0) {
        status = StatusFromErrno(errno);
    }
    if (!status.ok()) {
        ::unlink(temporary.c_str());
    }
    if (held >= 0) {
        ::close(held);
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
    ClearLeftOverTemporaries(target);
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

// One file of ReplaceFiles on its way: its new content complete in its temporary, then in the
// target's place. The temporary is written without a name where the file system allows, and
// named only when every file is complete, right before the renames. The descriptor `held`
// holds it (and `heldOld` the old file, which waits under the temporary's name once the two
// are swapped) until ReplaceFiles ends.
struct StagedFile {
    enum class Stage { Written, InPlace, Swapped, Renamed };
    std::string target;
    std::string temporary;  // empty while it has no name, and once nothing is left under it
    int held = -1;
    int heldOld = -1;
    bool existed = false;
    Stage stage = Stage::Written;
};

// The old file held as a temporary is: -1 when it cannot be.
int HoldOldFile(const std::string& target) {
    int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd >= 0 && !HoldTemporary(fd)) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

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
    ClearLeftOverTemporaries(staged.target);
    staged.existed = old.exists;
    IoStatus status;
    int fd = CreateUnnamedTemporary(staged.target, status);
    if (fd < 0 && status.ok()) {
        fd = CreateNamedTemporary(staged.target, staged.temporary, status);
    }
    if (fd < 0) {
        staged.temporary.clear();
        return status;
    }
    staged.held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (staged.held < 0) {
        status = StatusFromErrno(errno);
        ::close(fd);
        return status;
    }
    if (staged.existed) {
        staged.heldOld = HoldOldFile(staged.target);
    }
    if (old.mode != 0) {
        ::fchmod(fd, old.mode);
    }
    FileSink sink(fd);
    status = file.write(sink);
    const IoStatus finished = sink.Finish(true);
    return status.ok() ? finished : status;
}

// Gives an unnamed temporary its name beside the target, for the rename.
IoStatus NameTemporary(StagedFile& staged) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(staged.target, attempt);
        if (LinkUnnamed(staged.held, name)) {
            staged.temporary = name;
            return {};
        }
        if (errno != EEXIST) {
            return StatusFromErrno(errno);
        }
    }
    return IoStatus::Failed(IoCause::Other, EEXIST);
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
    // The temporaries are named first, all of them, so that nothing comes between the renames.
    for (at = 0; at < staged.size(); ++at) {
        StagedFile& file = staged[at];
        if (file.stage == StagedFile::Stage::Written && file.temporary.empty()) {
            if (IoStatus status = NameTemporary(file); !status.ok()) {
                return status;
            }
        }
    }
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
        for (const int fd : {file.held, file.heldOld}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (status.ok() && file.stage != StagedFile::Stage::InPlace) {
            SyncDirectory(DirectoryOf(file.target));
        }
    }
    return status;
}

}  // namespace mosaikon
