// The renderer as a process: its own start-up decides what a file-size limit does to a save,
// so these tests run the program itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Above `ulimit -f` the system would end the renderer with SIGXFSZ in the middle of the write,
// without a word; the renderer ignores the signal, so the write fails as a write.
TEST_F(RenderProcessTest, AFileAboveTheSizeLimitFailsWithItsMessage) {
    std::ofstream(dir / "old.qlt", std::ios::binary) << "previous session";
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
    // The sessions are replaced whole or not at all; the picture is written in place, and what
    // was written before the limit stays, as after any failed picture write.
    EXPECT_EQ(Content(dir / "old.qlt"), "previous session");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"old.qlt", "picture.bmp"}));
}

}  // namespace
}  // namespace mosaikon
