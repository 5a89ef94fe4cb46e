#include "io/io_status.h"

#include <cerrno>
#include <cstring>

namespace mosaikon {

IoCause CauseFromErrno(int error) {
    switch (error) {
        case 0:
            return IoCause::None;
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return IoCause::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return IoCause::AccessDenied;
        case ENOSPC:
        case EDQUOT:
            return IoCause::DiskFull;
        case EBUSY:
        case ETXTBSY:
            return IoCause::InUse;
        default:
            return IoCause::Other;
    }
}

IoStatus StatusFromErrno(int error) {
    const IoCause cause = CauseFromErrno(error);
    // An errno of 0 after a failed call still is a failure; it must not read as success.
    return IoStatus{cause == IoCause::None ? IoCause::Other : cause, error};
}

namespace {

// The word for the cause itself, for a failure no system call reported.
const char* WordOfCause(IoCause cause) {
    switch (cause) {
        case IoCause::None:
            return "no error";
        case IoCause::NotFound:
            return "not found";
        case IoCause::AccessDenied:
            return "access denied";
        case IoCause::DiskFull:
            return "disk full";
        case IoCause::Other:
            return "input/output error";
        case IoCause::InUse:
            break;
    }
    return "in use";
}

// The words for what the system said. The program's messages group several errors under one
// cause (a name too long is a bad path, a folder cannot be accessed as a file); a command line
// says which it was.
const char* WordOfError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "not found";
        case ENAMETOOLONG:
            return "name too long";
        case ELOOP:
            return "too many links";
        case EACCES:
        case EPERM:
        case EROFS:
            return "access denied";
        case EISDIR:
            return "is a folder";
        case ENOSPC:
        case EDQUOT:
            return "disk full";
        case EFBIG:
            return "file too large";
        case EBUSY:
        case ETXTBSY:
            return "in use";
        case EIO:
            return "input/output error";
        case EINTR:
            return "interrupted";
        case EMFILE:
        case ENFILE:
            return "too many open files";
        case ENOMEM:
            return "out of memory";
        default:
            return "failed";
    }
}

}  // namespace

std::string DescribeStatus(const IoStatus& status) {
    if (status.ok() || status.error == 0) {
        return WordOfCause(status.cause);
    }
    if (status.error == kNotAPlainFile) {
        return "not a plain file";
    }
    if (status.error == kPipeWithoutReader) {
        return "is a named pipe that nothing reads: start its reader first, or name a "
               "regular file";
    }
    return std::string(WordOfError(status.error)) + " (" + std::strerror(status.error) + ")";
}

}  // namespace mosaikon
