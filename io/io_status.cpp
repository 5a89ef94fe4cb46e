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

std::string DescribeStatus(const IoStatus& status) {
    std::string text;
    switch (status.cause) {
        case IoCause::None:
            return "no error";
        case IoCause::NotFound:
            text = "not found";
            break;
        case IoCause::AccessDenied:
            text = "access denied";
            break;
        case IoCause::DiskFull:
            text = "disk full";
            break;
        case IoCause::Other:
            text = "input/output error";
            break;
        case IoCause::InUse:
            text = "in use";
            break;
    }
    if (status.error != 0) {
        text += " (";
        text += std::strerror(status.error);
        text += ")";
    }
    return text;
}

}  // namespace mosaikon
