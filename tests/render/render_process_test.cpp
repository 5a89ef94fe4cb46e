// The renderer as a process: its own start-up decides what a file-size limit and SIGINT or
// SIGTERM do to a save, so these tests run the program itself.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/step_quilt.h"
#include "io/write_abandon.h"
#include "render/interrupt.h"
#include "render/render_run.h"
#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// mosaikon-render started with `args`; `prepare` runs in the child just before the program,
// after the signals the test process may have inherited are back at their defaults.
class RenderProcess {
  public:
    explicit RenderProcess(const std::vector<std::string>& args,
                           const std::function<void()>& prepare = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            for (int signal : {SIGINT, SIGTERM, SIGXFSZ}) {
                ::signal(signal, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (prepare) {
                prepare();
            }
            std::vector<char*> argv{const_cast<char*>(MOSAIKON_RENDER_PROGRAM)};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_err = fds[0];
    }
    ~RenderProcess() {
        if (m_pid > 0 && !m_waited) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_err >= 0) {
            ::close(m_err);
        }
    }
    RenderProcess(const RenderProcess&) = delete;
    RenderProcess& operator=(const RenderProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Its standard error: readable once it writes a message, at its end once it has ended.
    int errFd() const { return m_err; }

    // Reads its standard error to the end and waits for it; returns the status as waitpid has it.
    int Wait() {
        char buffer[512];
        for (ssize_t got; (got = ::read(m_err, buffer, sizeof buffer)) > 0;) {
            m_errText.append(buffer, static_cast<std::size_t>(got));
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_waited = true;
        return status;
    }
    const std::string& err() const { return m_errText; }

  private:
    pid_t m_pid = -1;
    int m_err = -1;
    bool m_waited = false;
    std::string m_errText;
};

std::vector<std::string> EntriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

class RenderProcessTest : public ::testing::Test {
  protected:
    std::string In(const char* name) const { return (dir / name).string(); }
    std::vector<std::string> Entries() const { return scratch.Entries(); }

    testing::ScratchDir scratch{"mosaikon_render_process_"};
    const fs::path& dir = scratch.path;
};

// The largest session, 179954 bytes, grown briefly.
const std::vector<std::string> kLargeSession = {"--seed", "0", "--size", "299", "--steps", "20000"};

using testing::Join;

// Above `ulimit -f` the system would end the renderer with SIGXFSZ in the middle of the write,
// without a word; the renderer ignores the signal, so the write fails as a write.
TEST_F(RenderProcessTest, AFileAboveTheSizeLimitFailsWithItsMessage) {
    for (const char* name : {"old.qlt", "old.bmp", "old.pcx"}) {
        std::ofstream(dir / name, std::ios::binary) << "previous " << name;
    }
    const auto limit = [] {
        const rlimit small{8192, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &small);
    };
    const struct {
        std::vector<std::string> args;
        std::string path;
    } cases[] = {
        {{"--save-session", In("old.qlt")}, In("old.qlt")},
        {{"--save-session", In("new.qlt")}, In("new.qlt")},
        {{"-o", In("picture.bmp")}, In("picture.bmp")},
        {{"-o", In("old.bmp")}, In("old.bmp")},
        {{"-o", In("old.pcx")}, In("old.pcx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RenderProcess render(Join(kLargeSession, c.args), limit);
        const int status = render.Wait();
        EXPECT_EQ(ExitCode(status), 1);
        EXPECT_NE(render.err().find("mosaikon-render: cannot write " + c.path + ": "),
                  std::string::npos)
            << render.err();
    }
    // Sessions and pictures are replaced whole or not at all.
    for (const char* name : {"old.qlt", "old.bmp", "old.pcx"}) {
        EXPECT_EQ(testing::FileContent(dir / name), std::string("previous ") + name);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"old.bmp", "old.pcx", "old.qlt"}));
}

// Whether the process holds a file of `folder` open that has no name there.
bool HoldsUnnamedFileIn(pid_t pid, const fs::path& folder) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& e : fs::directory_iterator(fds)) {
        std::error_code error;
        const std::string target = fs::read_symlink(e.path(), error).string();
        if (!error && target.rfind(folder.string() + "/", 0) == 0 && target.size() > 10 &&
            target.compare(target.size() - 10, 10, " (deleted)") == 0) {
            return true;
        }
    }
    return false;
}

// The renderer held inside the fsync of its temporary file: the new session is complete and
// not yet renamed over the old one when the signal comes. It must not be renamed afterwards.
TEST_F(RenderProcessTest, InterruptedWhileTheSessionGoesToTheDiskKeepsTheOldFile) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        fs::create_directory(dir / "out");
        const fs::path old = dir / "out" / "old.qlt";
        std::ofstream(old, std::ios::binary) << "previous session";
        int arrive[2];
        int release[2];
        ASSERT_EQ(::pipe2(arrive, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
        RenderProcess render(Join(kLargeSession, {"--save-session", old.string()}), [&] {
            // The program's ends stay open across exec.
            ::fcntl(arrive[1], F_SETFD, 0);
            ::fcntl(release[0], F_SETFD, 0);
            const std::string ends = std::to_string(arrive[1]) + "," + std::to_string(release[0]);
            ::setenv("MOSAIKON_FSYNC_GATE", ends.c_str(), 1);
            ::setenv("LD_PRELOAD", MOSAIKON_FSYNC_GATE_LIBRARY, 1);
            // A sanitizer build wants its own runtime first in the list of libraries.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        });
        ::close(arrive[1]);
        ::close(release[0]);
        // A byte once the renderer waits at the gate; the end of the data if it never gets there.
        char here = 0;
        const bool arrived = ::read(arrive[0], &here, 1) == 1;
        ::close(arrive[0]);
        EXPECT_TRUE(arrived);
        if (arrived) {
            // The temporary has no name: it shows only among the renderer's open files.
            EXPECT_EQ(EntriesOf(dir / "out").size(), 1u);
            EXPECT_TRUE(HoldsUnnamedFileIn(render.pid(), dir / "out")) << "no temporary yet";
            ::kill(render.pid(), signal);
        }
        ::close(release[1]);
        const int status = render.Wait();
        EXPECT_EQ(ExitCode(status), kExitInterrupted) << render.err();
        EXPECT_EQ(render.err(), "mosaikon-render: interrupted\n");
        EXPECT_EQ(testing::FileContent(old), "previous session");
        EXPECT_EQ(EntriesOf(dir / "out"), std::vector<std::string>{"old.qlt"});
        fs::remove_all(dir / "out");
    }
}

// A session written into a pipe whose reader never reads: the renderer waits for room, and a
// signal must still end it (no file is replaced there, and the pipe stays a pipe).
TEST_F(RenderProcessTest, InterruptedWhileAReaderTakesNothingTheRendererStops) {
    const fs::path pipe = dir / "pipe.qlt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    RenderProcess render(Join(kLargeSession, {"--save-session", pipe.string()}));
    // The first bytes are in the pipe: the save has begun, and 179954 bytes cannot fit. A
    // renderer that ends or complains first ends the wait too.
    pollfd wait[] = {{reader, POLLIN, 0}, {render.errFd(), POLLIN, 0}};
    ASSERT_GE(::poll(wait, 2, -1), 1);
    ASSERT_TRUE(wait[0].revents & POLLIN);
    ASSERT_FALSE(wait[1].revents) << "the renderer ended before it wrote";
    ::kill(render.pid(), SIGTERM);
    const int status = render.Wait();
    ::close(reader);
    EXPECT_EQ(ExitCode(status), kExitInterrupted) << render.err();
    EXPECT_EQ(render.err(), "mosaikon-render: interrupted\n");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(Entries(), std::vector<std::string>{"pipe.qlt"});
}

// A signal during the growing ends it at the next batch, and nothing is written: the files
// would show a quilt grown for an unknown time. In a child, as the flag stays set for good.
TEST_F(RenderProcessTest, AnInterruptWhileGrowingEndsTheRunAndWritesNothing) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGTERM, SIG_DFL);  // an ignored one would stay ignored
        InstallInterruptHandlers();
        AbandonWritesOn(&InterruptFlag());
        ::raise(SIGTERM);
        RenderOptions options =
            ParseRenderOptions({"--seed", "0", "--steps", "1000000000"}).options;
        options.outputs.push_back({In("picture.png"), OutputKind::Png});
        options.saveSession = In("quilt.qlt");
        std::ostringstream out, err;
        const RenderResult result = RunRender(options, {out, err, false});
        const bool stopped = result.exitCode == kExitInterrupted && result.steps <= CHECK_PERIOD &&
                             err.str() == "mosaikon-render: interrupted\n";
        ::_exit(stopped ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(ExitCode(status), 0);
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace mosaikon
