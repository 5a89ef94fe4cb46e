// SIGINT during a deep picture: its own test program, since the interrupt flag stays set.
#include <csignal>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "render/deep_run.h"
#include "render/interrupt.h"
#include "support/scratch_dir.h"
#include "support/watched_buffer.h"

namespace mosaikon {
namespace {

TEST(DeepInterrupt, SigintStopsAGrowingPictureWhichThenWritesNothing) {
    InstallInterruptHandlers();  // as the renderer's main does
    testing::ScratchDir scratch("mosaikon_deep_interrupt_");
    const std::string counts = (scratch.path / "c.npy").string();
    testing::WatchedBuffer errBuffer;
    std::ostream err(&errBuffer);
    std::ostringstream out;
    int code = -1;
    // 10^13 steps would take hours: only the signal ends this run.
    std::thread render([&] {
        code = RenderMain({"--deep", "--seed", "0", "--iterations", "10000000000000", "--progress",
                           "--threads", "2", "--counts", counts, "--info"},
                          {out, err, true});
    });
    errBuffer.WaitForText(" steps/s");
    ASSERT_FALSE(InterruptRequested());
    std::raise(SIGINT);
    render.join();
    EXPECT_TRUE(InterruptRequested());
    EXPECT_EQ(code, kExitInterrupted);
    EXPECT_NE(
        errBuffer.Text().find("mosaikon-render: interrupted; no partial file was left behind\n"),
        std::string::npos)
        << errBuffer.Text();
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(scratch.Entries().empty());
}

}  // namespace
}  // namespace mosaikon
