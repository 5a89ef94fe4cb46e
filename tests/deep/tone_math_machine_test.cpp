// The tone's logarithms and powers give the same bits whichever code the C library picks for
// this processor: the hash program run as it is and with the library told to leave out its
// AVX2 and FMA versions prints the same hashes.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

constexpr const char* kWithoutAvx2 = "glibc.cpu.hwcaps=-AVX2,-FMA";

// The hash program's output, run with GLIBC_TUNABLES set to `tunables` (unset when empty).
std::string HashesOf(const std::string& mode, const std::string& tunables) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return "no pipe";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (tunables.empty()) {
            ::unsetenv("GLIBC_TUNABLES");
        } else {
            ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
        }
        ::execl(MOSAIKON_TONE_MATH_HASH, MOSAIKON_TONE_MATH_HASH, mode.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "failed: " + out;
}

TEST(ToneMathOnEveryProcessor, GivesTheSameBitsWithoutTheLibrarysAvx2AndFmaCode) {
    const std::string native = HashesOf("tone", "");
    ASSERT_EQ(native.rfind("log1p ", 0), 0u) << native;
    EXPECT_EQ(HashesOf("tone", kWithoutAvx2), native);
    // Whether the library's own functions change here says whether the check above had
    // another code path to meet (they do on a processor with FMA, with this C library).
    const bool libraryDiffers = HashesOf("library", "") != HashesOf("library", kWithoutAvx2);
    std::cout << "The C library's log1p and pow " << (libraryDiffers ? "differ" : "do not differ")
              << " without its AVX2 and FMA code on this machine.\n";
}

}  // namespace
}  // namespace mosaikon
