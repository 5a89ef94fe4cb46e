// The program's command line: at most one session file, opened instead of a new quilt.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mosaikon {

struct StartRequest {
    // The session to open at start; empty for the usual start with the Set Quilt dialog.
    QString file;
    // Set when the program ends at once: 0 after the help or the version, 2 for a command line
    // it does not understand. `message` is what it prints (on the error stream unless 0).
    std::optional<int> exitCode;
    QString message;
};

// Reads the arguments that Qt has left, the program's name first. A "file:" URL names its
// local file.
StartRequest ParseCommandLine(const QStringList& arguments);

}  // namespace mosaikon
