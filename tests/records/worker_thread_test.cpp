/*
 * Exercises WorkerThread from start to destruction on real threads. Work reports back through
 * captured locals or a StopWatcher; where the work runs, the plain locals it writes are read after
 * Join, which orders those writes before the reads. The refusal tests pass Start a second callable
 * that throws, so a failed start can be produced at will.
 */
#include "records/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace mosaikon {
namespace {

// Throws what std::thread's constructor throws when the system has no thread to give; Start turns
// it into a false result.
void RefuseTheThread() {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "no thread");
}

void RunOutOfMemory() {
    throw std::bad_alloc();
}

// Work that runs until its worker is asked to stop, then says it saw the request.
struct StopWatcher {
    // Must be set before the work starts, as the loop dereferences it unchecked.
    const WorkerThread* worker = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> sawStop{false};
    void operator()() {
        started.store(true);
        // The request is the sole way out, so a lost one hangs the test.
        while (!worker->CancelRequested()) {
            std::this_thread::yield();
        }
        sawStop.store(true);
    }
};

TEST(WorkerThreadTest, StartRunsTheWorkOnAThreadOfItsOwn) {
    std::thread::id ran;
    WorkerThread worker;
    ASSERT_TRUE(worker.Start([&ran] { ran = std::this_thread::get_id(); }));
    EXPECT_TRUE(worker.Joinable());
    worker.Join();
    EXPECT_FALSE(worker.Joinable());
    // A default id would mean that the work never stored its own.
    EXPECT_NE(ran, std::thread::id());
    EXPECT_NE(ran, std::this_thread::get_id());
}

TEST(WorkerThreadTest, CancelReachesTheWorkThroughItsFlag) {
    WorkerThread worker;
    StopWatcher watcher;
    watcher.worker = &worker;
    const std::atomic<bool>* flag = worker.CancelFlag();
    EXPECT_FALSE(flag->load());
    ASSERT_TRUE(worker.Start([&watcher] { watcher(); }));
    // Once started is set, the work cannot end before Cancel, so sawStop must still be false.
    while (!watcher.started.load()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(watcher.sawStop.load());
    worker.Cancel();
    EXPECT_TRUE(flag->load());
    EXPECT_TRUE(worker.CancelRequested());
    worker.Join();
    EXPECT_TRUE(watcher.sawStop.load());
}

TEST(WorkerThreadTest, ACancelBeforeTheStartIsSeenByTheWork) {
    WorkerThread worker;
    worker.Cancel();
    bool seen = false;
    ASSERT_TRUE(worker.Start([&] { seen = worker.CancelRequested(); }));
    worker.Join();
    EXPECT_TRUE(seen);
}

TEST(WorkerThreadTest, DestructionAsksTheWorkToStopAndWaitsForIt) {
    // Declared outside the block so that it outlives the thread writing to it.
    StopWatcher watcher;
    {
        WorkerThread worker;
        watcher.worker = &worker;
        ASSERT_TRUE(worker.Start([&watcher] { watcher(); }));
    }
    // The work could only end by seeing the request, and the worker went only once it had.
    EXPECT_TRUE(watcher.started.load());
    EXPECT_TRUE(watcher.sawStop.load());
}

TEST(WorkerThreadTest, ThreadTheSystemWillNotStartIsReportedAndNothingRuns) {
    bool ran = false;
    std::optional<WorkerThread> worker(std::in_place);
    EXPECT_FALSE(worker->Start([&ran] { ran = true; }, RefuseTheThread));
    EXPECT_FALSE(worker->Joinable());
    worker->Join();  // nothing to wait for
    worker.reset();  // nor when it goes
    EXPECT_FALSE(ran);
}

TEST(WorkerThreadTest, HookThatLetsTheThreadStartRunsFirst) {
    // Static, so the captureless hook can reach it; the store resets it for repeated runs.
    static std::atomic<int> order{0};
    order.store(0);
    // Stays -1 if the work never runs, and becomes 0 if it runs before the hook.
    int workSaw = -1;
    WorkerThread worker;
    ASSERT_TRUE(worker.Start([&workSaw] { workSaw = order.load(); }, [] { order.store(1); }));
    worker.Join();
    EXPECT_EQ(workSaw, 1);
}

TEST(WorkerThreadTest, ShortageOfMemoryAtTheStartIsThrownAndNothingRuns) {
    bool ran = false;
    WorkerThread worker;
    EXPECT_THROW(worker.Start([&ran] { ran = true; }, RunOutOfMemory), std::bad_alloc);
    EXPECT_FALSE(worker.Joinable());
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace mosaikon
