// SIGINT during a deep picture: its own test program, since the interrupt flag stays set.
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <thread>

#include <gtest/gtest.h>

#include "render/deep_run.h"
#include "render/interrupt.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

// The renderer's standard error, written by its thread and watched by the test's: it tells
// when the first progress line has arrived.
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

TEST(DeepInterrupt, SigintStopsAGrowingPictureWhichThenWritesNothing) {
    InstallInterruptHandlers();  // as the renderer's main does
    testing::ScratchDir scratch("mosaikon_deep_interrupt_");
    const std::string counts = (scratch.path / "c.npy").string();
    WatchedBuffer errBuffer;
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
