#include "commands/session_read_task.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using namespace std::chrono_literals;

// A read the test holds until it lets it go, noting the thread it ran on.
struct Hold {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool returned = false;
    std::thread::id reader;

    SessionRead Read() {
        std::unique_lock<std::mutex> hold(lock);
        reader = std::this_thread::get_id();
        changed.wait(hold, [this] { return released; });
        SessionRead read;
        read.session = {1, 2, 3};
        returned = true;
        changed.notify_all();
        return read;
    }
    void Release() {
        const std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
    void WaitReturned() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return returned; });
    }
};

TEST(SessionReadTask, ReadsOnAThreadOfItsOwnAndHandsTheResultBack) {
    auto hold = std::make_shared<Hold>();
    SessionReadTask task([hold] { return hold->Read(); });
    EXPECT_FALSE(task.WaitFor(1ms));
    EXPECT_FALSE(task.Done());
    hold->Release();
    ASSERT_TRUE(task.WaitFor(60s));
    EXPECT_TRUE(task.Done());
    EXPECT_EQ(task.Take().session, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_NE(hold->reader, std::this_thread::get_id());
}

// A read nobody waits for any more goes on to its end on its own, touching only its own data.
TEST(SessionReadTask, AReadGivenUpEndsOnItsOwn) {
    auto hold = std::make_shared<Hold>();
    std::weak_ptr<Hold> watched = hold;
    {
        SessionReadTask task([hold] { return hold->Read(); });
        EXPECT_FALSE(task.WaitFor(1ms));
    }
    hold->Release();
    hold->WaitReturned();
    hold.reset();
    // The task's thread lets go of the read (and with it the hold) once it has stored the
    // result; nothing else keeps it.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!watched.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace mosaikon
