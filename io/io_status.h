// IoStatus: the outcome of a file operation, with the cause the program's messages are chosen by.
#pragma once

#include <string>

namespace mosaikon {

// The causes the messages tell apart: Other is the generic error (an input/output error, too
// many open files, an invalid file, a bad seek); InUse a file busy with another use, one of
// the causes that have no message of their own.
enum class IoCause { None, NotFound, AccessDenied, DiskFull, Other, InUse };

struct IoStatus {
    IoCause cause = IoCause::None;
    // The system's error number behind the cause, 0 when there is none (a simulated failure).
    int error = 0;

    bool ok() const { return cause == IoCause::None; }
    static IoStatus Failed(IoCause cause, int error = 0) { return IoStatus{cause, error}; }
};

// Sorts a POSIX errno value into the causes the program tells apart.
IoCause CauseFromErrno(int error);
IoStatus StatusFromErrno(int error);

// A short lower-case description for command-line tools: "not found", "disk full", ...
std::string DescribeStatus(const IoStatus& status);

}  // namespace mosaikon
