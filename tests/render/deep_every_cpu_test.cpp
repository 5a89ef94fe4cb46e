// A deep picture's bytes do not depend on the processor's features: the renderer as a process,
// run as it is and with the C library told to leave out its AVX2 and FMA code, writes the same
// PNG in the log and linear tones at gammas other than 1.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render_fixture.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// mosaikon-render run to its end with GLIBC_TUNABLES set to `tunables` (unset when empty);
// returns its exit status, or -1 when it did not exit.
int RunRenderer(const std::vector<std::string>& args, const std::string& tunables) {
    return testing::RunChildProgram(MOSAIKON_RENDER_PROGRAM, args, [&] {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (tunables.empty()) {
            ::unsetenv("GLIBC_TUNABLES");
        } else {
            ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
        }
    });
}

// The seed-0 quilt on 20 cells, its busiest cells past 65536 visits, so the tone computes
// their colours one by one as well as from its table of small counts.
std::vector<std::string> Job(const std::string& tone, const std::string& gamma,
                             const std::string& png) {
    return {"--deep", "--seed",       "0",       "--cells", "20", "--trajectories",
            "4",      "--iterations", "4000000", "--tone",  tone, "--tone-gamma",
            gamma,    "-o",           png};
}

TEST(DeepPictureOnEveryProcessor, IsTheSameBytesWithoutTheLibrarysAvx2AndFmaCode) {
    const testing::ScratchDir scratch{"mosaikon_deep_every_cpu_"};
    const struct {
        const char* tone;
        const char* gamma;
    } tones[] = {{"log", "1"},      {"log", "2.2"},     {"log", "0.45"},
                 {"linear", "2.2"}, {"linear", "0.45"}, {"eq-hist", "1"}};
    std::vector<std::string> pictures;
    for (const auto& t : tones) {
        const std::string name = std::string(t.tone) + "_" + t.gamma;
        const fs::path native = scratch.path / (name + ".png");
        const fs::path without = scratch.path / (name + "_without_avx2.png");
        ASSERT_EQ(RunRenderer(Job(t.tone, t.gamma, native.string()), ""), 0) << name;
        ASSERT_EQ(
            RunRenderer(Job(t.tone, t.gamma, without.string()), "glibc.cpu.hwcaps=-AVX2,-FMA"), 0)
            << name;
        const std::string bytes = testing::FileContent(native);
        EXPECT_EQ(testing::FileContent(without), bytes) << name;
        pictures.push_back(bytes);
    }
    // Each tone and gamma gave a picture of its own: the settings reached the renderer.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
        }
    }
}

}  // namespace
}  // namespace mosaikon
