// IoStatus: the outcome of a file operation, with the cause the program's messages are chosen by.
#pragma once

#include <string>

namespace mosaikon {

// The causes the messages tell apart: Other is the generic error (an input/output error, too
// many open files, an invalid file, a bad seek); InUse a file busy with another use, one of
// the causes that have no message of their own.
enum class IoCause { None, NotFound, AccessDenied, DiskFull, Other, InUse };

// The error number of the program's own refusal to read a pipe, socket or device, which could
// block or stream without end: no system call failed, so no errno says it.
inline constexpr int kNotAPlainFile = -1;
// The error number of a named pipe opened for writing while nothing reads it: opened without
// blocking, the open fails at once (ENXIO, which alone would only say "no such device").
inline constexpr int kPipeWithoutReader = -2;

struct IoStatus {
    IoCause cause = IoCause::None;
    // The system's error number behind the cause, 0 when there is none (a simulated failure),
    // kNotAPlainFile for the program's refusal of a special file, kPipeWithoutReader for a
    // named pipe nothing reads.
    int error = 0;

    bool ok() const { return cause == IoCause::None; }
    static IoStatus Failed(IoCause cause, int error = 0) { return IoStatus{cause, error}; }
};

// Sorts a POSIX errno value into the causes the program tells apart.
IoCause CauseFromErrno(int error);
IoStatus StatusFromErrno(int error);

// A short lower-case description for command-line tools, naming what the system said: "not
// found (No such file or directory)", "is a folder (Is a directory)", "failed (Invalid
// argument)" where no short word says it; the cause's word alone when there is no error number.
std::string DescribeStatus(const IoStatus& status);

}  // namespace mosaikon
