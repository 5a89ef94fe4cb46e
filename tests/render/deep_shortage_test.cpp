// The deep renderer when its threads or their memory run short, made so on purpose: exit 1, a
// message that says what ran short and what to try, and no file.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "deep/fault_points.h"
#include "render_fixture.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using testing::Join;
using testing::RenderRun;

constexpr const char* kThreadsShort =
    ": the system allows this process no more (see its limit on a user's processes and threads, "
    "ulimit -u): try fewer threads with --threads";
constexpr const char* kThreadShort =
    ": the system allows this process no more (see its limit on a user's processes and threads, "
    "ulimit -u): end some programs or raise the limit, and try again";
constexpr const char* kMemoryShort =
    ": try fewer threads with --threads or fewer cells with --cells";

// Grows for ever unless the shortage stops it, into a counts file and a picture.
std::vector<std::string> EndlessRun(const testing::ScratchDir& scratch, const char* threads) {
    return {"--deep",
            "--seed",
            "0",
            "--cells",
            "64",
            "--iterations",
            "10000000000000",
            "--threads",
            threads,
            "--counts",
            (scratch.path / "c.npy").string(),
            "-o",
            (scratch.path / "p.png").string()};
}

// Pass 0 of the thread starts is the task's own thread, passes 1 to 4 its four growers.
TEST(DeepShortage, EndsWithExitOneAMessageAndNoFile) {
    const struct {
        FaultPoint point;
        unsigned k;
        const char* threads;
        std::string message;
    } cases[] = {
        {FaultPoint::ThreadStart, 0, "4", std::string("cannot start 4 threads") + kThreadsShort},
        {FaultPoint::ThreadStart, 1, "4", std::string("cannot start 4 threads") + kThreadsShort},
        {FaultPoint::ThreadStart, 2, "4", std::string("cannot start 4 threads") + kThreadsShort},
        {FaultPoint::ThreadStart, 4, "4", std::string("cannot start 4 threads") + kThreadsShort},
        {FaultPoint::ThreadStart, 0, "1", std::string("cannot start a thread") + kThreadShort},
        {FaultPoint::ThreadMemory, 0, "4",
         std::string("not enough memory to grow 64 x 64 cells on 4 threads") + kMemoryShort},
        {FaultPoint::ThreadMemory, 3, "4",
         std::string("not enough memory to grow 64 x 64 cells on 4 threads") + kMemoryShort},
        {FaultPoint::ThreadMemory, 0, "1",
         std::string("not enough memory to grow 64 x 64 cells on a thread") + kMemoryShort},
        {FaultPoint::SharedMemory, 0, "4",
         std::string("not enough memory to grow 64 x 64 cells on 4 threads") + kMemoryShort},
    };
    for (const auto& c : cases) {
        testing::ScratchDir scratch{"mosaikon_deep_shortage_"};
        const ScopedFault fault(c.point, c.k);
        const RenderRun run = testing::Render(EndlessRun(scratch, c.threads));
        EXPECT_EQ(run.code, 1) << c.message;
        EXPECT_EQ(run.err, "mosaikon-render: " + c.message + "\n");
        EXPECT_TRUE(fault.Came()) << c.message;
        EXPECT_TRUE(scratch.Entries().empty()) << c.message;
    }
}

// The renderer as a process under a limit of one process for its user, which it is itself: no
// thread of it can start, as when a user's processes and threads reach their limit. The limit
// does not bind the superuser, so a test run as root runs it as nobody.
TEST(DeepShortage, AProcessLimitSaysTheThreadsCouldNotStartAndToTryFewer) {
    testing::ScratchDir scratch{"mosaikon_deep_shortage_"};
    std::filesystem::permissions(scratch.path, std::filesystem::perms::all);
    const std::filesystem::path said = scratch.path / "err.txt";
    const int code =
        testing::RunChildProgram(MOSAIKON_RENDER_PROGRAM, EndlessRun(scratch, "4"), [&] {
            const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(err, STDERR_FILENO);
            ::dup2(null, STDOUT_FILENO);
            const uid_t nobody = 65534;
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
                ::_exit(100);
            }
            // A sanitized build's leak check needs a thread of its own at the end.
            const char* given = std::getenv("ASAN_OPTIONS");
            const std::string asan =
                std::string(given != nullptr && *given != 0 ? std::string(given) + ":" : "") +
                "detect_leaks=0";
            ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
            const rlimit one{1, 1};
            if (::setrlimit(RLIMIT_NPROC, &one) != 0) {
                ::_exit(101);
            }
        });
    const std::string message = testing::FileContent(said);
    EXPECT_EQ(code, 1) << message;
    EXPECT_EQ(message,
              std::string("mosaikon-render: cannot start 4 threads") + kThreadsShort + "\n");
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"err.txt"});
}

// Runs the renderer with 256 MB more address space than the process has mapped now, half what
// the largest grid's counts need, and ends the process with its exit status and message.
[[noreturn, maybe_unused]] void RenderWithLittleMemory(const std::vector<std::string>& args) {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
        std::_Exit(100);
    }
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                         (rlim_t{256} << 20);
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0) {
        std::_Exit(101);
    }
    const RenderRun run = testing::Render(args);
    std::fputs(run.err.c_str(), stderr);
    std::_Exit(run.code);
}

TEST(DeepShortage, NoMemoryForTheCountsSaysToTryFewerCells) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit would leave";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::ScratchDir scratch{"mosaikon_deep_shortage_"};
    std::vector<std::string> args = EndlessRun(scratch, "4");
    args[4] = "8192";
    EXPECT_EXIT(RenderWithLittleMemory(args), ::testing::ExitedWithCode(1),
                "^mosaikon-render: not enough memory for 8192 x 8192 cells: try fewer cells "
                "with --cells\n$");
    EXPECT_TRUE(scratch.Entries().empty());
#endif
}

}  // namespace
}  // namespace mosaikon
