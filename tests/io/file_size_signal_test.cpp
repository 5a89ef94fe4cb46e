#include "io/file_size_signal.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/file_replacement.h"
#include "io/session_file_access.h"
#include "io/session_messages.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

struct SaveInChild {
    int status = 0;       // as waitpid gives it
    std::string message;  // what the program would show for the failed save
};

// The desktop program's save of a session, in a child process whose file-size limit is far
// below the session's 21152 bytes, with SIGXFSZ as the system leaves it to a program, and with
// or without the program's start-up call.
SaveInChild SaveUnderSizeLimit(const fs::path& path, bool ignoreSignal) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_DFL);
        if (ignoreSignal) {
            IgnoreFileSizeSignal();
        }
        const rlimit limit{5000, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QuiltState s{0.0};
        testing::FillDistinct(s, 100, 0.001);
        testing::FillPatternCounts(s);
        const SessionOutcome outcome = SaveSessionFile(s, path.string());
        const std::string message =
            SessionErrorMessage(outcome.io.cause, SessionDirection::Saving, path.string());
        const bool sent =
            ::write(fds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        ::_exit(sent && !outcome.ok() && outcome.io.error == EFBIG ? 0 : 1);
    }
    ::close(fds[1]);
    SaveInChild result;
    char buffer[512];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        result.message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    ::waitpid(child, &result.status, 0);
    return result;
}

class FileSizeSignalTest : public ::testing::Test {
  protected:
    testing::ScratchDir scratch{"mosaikon_fsize_"};
    const fs::path& dir = scratch.path;
};

// Without the program's start-up call the system ends the program in the middle of the save,
// without a message, and the temporary stays: the fault the call is there for.
// (A temporary without a name goes with the killed program; a named one, on a file system
// that has no unnamed files, stays.)
TEST_F(FileSizeSignalTest, ASaveAboveTheLimitKillsTheProgramUnlessItIgnoresTheSignal) {
    const fs::path path = dir / "keep.qlt";
    std::ofstream(path, std::ios::binary) << "previous session";
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        UseNamedTemporaries(named);
        const SaveInChild killed = SaveUnderSizeLimit(path, false);
        UseNamedTemporaries(false);
        ASSERT_TRUE(WIFSIGNALED(killed.status));
        EXPECT_EQ(WTERMSIG(killed.status), SIGXFSZ);
        EXPECT_EQ(scratch.Entries().size(), named ? 2u : 1u);
        EXPECT_EQ(testing::FileContent(path), "previous session");
        for (const std::string& name : scratch.Entries()) {
            if (name != "keep.qlt") {
                fs::remove(dir / name);
            }
        }
    }
}

TEST_F(FileSizeSignalTest, IgnoredTheSaveFailsWithItsMessageAndChangesNothing) {
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a session" : "into a new file");
        const fs::path path = dir / "keep.qlt";
        if (existing) {
            std::ofstream(path, std::ios::binary) << "previous session";
        }
        const SaveInChild failed = SaveUnderSizeLimit(path, true);
        ASSERT_TRUE(WIFEXITED(failed.status));
        EXPECT_EQ(WEXITSTATUS(failed.status), 0) << "the save did not fail with EFBIG";
        EXPECT_EQ(failed.message,
                  "An unexpected error occured while writing " + path.string() + ".");
        EXPECT_EQ(scratch.Entries(),
                  existing ? std::vector<std::string>{"keep.qlt"} : std::vector<std::string>{});
        if (existing) {
            EXPECT_EQ(testing::FileContent(path), "previous session");
        }
    }
}

}  // namespace
}  // namespace mosaikon
