#include "io/file_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/write_abandon.h"

namespace mosaikon {

namespace {

// A pipe or device opened without blocking takes what fits and then refuses more until its
// reader catches up: wait for room (looking at the abandon flag now and then), rather than
// fail a save because the reader is slower than the writer.
void WaitForRoom(int fd) {
    pollfd room{fd, POLLOUT, 0};
    ::poll(&room, 1, WritesMayBeAbandoned() ? kAbandonCheckMs : -1);
}

}  // namespace

IoStatus WriteOpenFailure(const std::string& path, int error) {
    struct stat info {};
    if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        return IoStatus::Failed(IoCause::Other, kPipeWithoutReader);
    }
    return StatusFromErrno(error);
}

FileSink FileSink::Create(const std::string& path) {
    // Non-blocking so that a named pipe nobody reads fails at once instead of hanging.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    FileSink sink(fd);
    if (fd < 0) {
        sink.m_openStatus = WriteOpenFailure(path, errno);
    }
    return sink;
}

FileSink::FileSink(FileSink&& other) noexcept : m_fd(other.m_fd), m_openStatus(other.m_openStatus) {
    other.m_fd = -1;
}

FileSink::~FileSink() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

IoStatus FileSink::Write(const void* data, std::size_t size) {
    if (m_fd < 0) {
        return m_openStatus.ok() ? IoStatus::Failed(IoCause::Other, EBADF) : m_openStatus;
    }
    const char* bytes = static_cast<const char*>(data);
    // A short write is not yet a failure: the next call either stores the rest or says why not.
    while (size > 0) {
        if (WritesAbandoned()) {
            return IoStatus::Failed(IoCause::Other, EINTR);
        }
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitForRoom(m_fd);
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            return StatusFromErrno(errno);
        }
        if (written == 0) {
            return IoStatus::Failed(IoCause::DiskFull, ENOSPC);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

IoStatus FileSink::Finish(bool durable) {
    if (m_fd < 0) {
        return m_openStatus;
    }
    IoStatus status;
    if (durable && ::fsync(m_fd) != 0) {
        status = StatusFromErrno(errno);
    }
    // Some file systems report a full disk only when the file is closed.
    if (::close(m_fd) != 0 && status.ok()) {
        status = StatusFromErrno(errno);
    }
    m_fd = -1;
    return status;
}

namespace {

// Only files and directories (which fail at the first read) are opened: a named pipe, a socket
// or a device could block the program or stream without end.
bool IsReadableKind(const struct stat& info) {
    return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

}  // namespace

FileSource::FileSource(const std::string& path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (m_fd < 0) {
        m_openStatus = StatusFromErrno(errno);
        return;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !IsReadableKind(info)) {
        ::close(m_fd);
        m_fd = -1;
        m_openStatus = IoStatus::Failed(IoCause::Other, kNotAPlainFile);
        return;
    }
    m_bRegular = S_ISREG(info.st_mode);
}

FileSource::~FileSource() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

IoStatus FileSource::Read(void* data, std::size_t size, std::size_t& got) {
    got = 0;
    if (m_fd < 0) {
        return m_openStatus;
    }
    for (;;) {
        const ssize_t read = ::read(m_fd, data, size);
        if (read >= 0) {
            got = static_cast<std::size_t>(read);
            return {};
        }
        if (errno != EINTR) {
            return StatusFromErrno(errno);
        }
    }
}

IoStatus FileSource::Skip(std::uint64_t size, std::uint64_t& skipped) {
    skipped = 0;
    if (m_fd < 0) {
        return m_openStatus;
    }
    if (!m_bRegular) {
        return ByteSource::Skip(size, skipped);
    }
    struct stat info {};
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0 || ::fstat(m_fd, &info) != 0) {
        return StatusFromErrno(errno);
    }
    const auto left = static_cast<std::uint64_t>(std::max<off_t>(info.st_size - at, 0));
    const std::uint64_t step = std::min(size, left);
    if (::lseek(m_fd, static_cast<off_t>(step), SEEK_CUR) < 0) {
        return StatusFromErrno(errno);
    }
    skipped = step;
    return {};
}

}  // namespace mosaikon
