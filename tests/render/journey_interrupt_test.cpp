// SIGINT during a journey: its own test program, since the interrupt flag stays set.
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <thread>

#include <gtest/gtest.h>

#include "render/interrupt.h"
#include "render/render_run.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

// The renderer's standard error, written by its thread and watched by the test's.
class WatchedBuffer : public std::stringbuf {
  public:
    void WaitForText(const std::string& text) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_text.find(text) != std::string::npos; });
    }
    std::string Text() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_text.append(s, static_cast<std::size_t>(n));
        m_changed.notify_all();
        return n;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return traits_type::not_eof(c);
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
};

// Stopped while its frames grow, a journey leaves the frames it wrote whole and no video: the
// video's file is only put in place once it is complete.
TEST(JourneyInterrupt, SigintStopsAJourneyWhichLeavesNoPartialFile) {
    InstallInterruptHandlers();  // as the renderer's main does
    testing::ScratchDir scratch("mosaikon_journey_interrupt_");
    WatchedBuffer errBuffer;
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
