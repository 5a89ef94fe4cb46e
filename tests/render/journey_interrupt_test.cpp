// SIGINT during a journey: its own test program, since the interrupt flag stays set.
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "render/interrupt.h"
#include "render/render_run.h"
#include "support/scratch_dir.h"
#include "support/watched_buffer.h"

namespace mosaikon {
namespace {

// Stopped while its frames grow, a journey leaves the frames it wrote whole and no video: the
// video's file is only put in place once it is complete.
TEST(JourneyInterrupt, SigintStopsAJourneyWhichLeavesNoPartialFile) {
    InstallInterruptHandlers();  // as the renderer's main does
    testing::ScratchDir scratch("mosaikon_journey_interrupt_");
    testing::WatchedBuffer errBuffer;
    std::ostream err(&errBuffer);
    std::ostringstream out;
    int code = -1;
    // 10^12 steps a frame would take hours: only the signal ends this run.
    std::vector<std::string> args = {"--deep",
                                     "--seed",
                                     "0",
                                     "--cells",
                                     "64",
                                     "--iterations",
                                     "1000000000000",
                                     "--orbit",
                                     "beta=0.001",
                                     "--frames",
                                     "4",
                                     "--progress",
                                     "--threads",
                                     "2",
                                     "-o",
                                     (scratch.path / "%02d.png").string()};
    if (MOSAIKON_HAVE_WEBP) {
        args.insert(args.end(), {"-o", (scratch.path / "clip.webp").string()});
    }
    std::thread render([&] { code = RenderMain(args, {out, err, true}); });
    errBuffer.WaitForText(" steps/s");
    ASSERT_FALSE(InterruptRequested());
    std::raise(SIGINT);
    render.join();
    EXPECT_EQ(code, kExitInterrupted);
    EXPECT_NE(
        errBuffer.Text().find("mosaikon-render: interrupted; no partial file was left behind\n"),
        std::string::npos)
        << errBuffer.Text();
    EXPECT_TRUE(scratch.Entries().empty());
}

}  // namespace
}  // namespace mosaikon
