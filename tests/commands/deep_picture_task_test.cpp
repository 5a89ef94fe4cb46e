#include "commands/deep_picture_task.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "deep/deep_png.h"
#include "deep/deep_region.h"
#include "deep/fault_points.h"
#include "deep/region_picture_rows.h"
#include "display/colour_maps.h"
#include "engine/quilt_state.h"
#include "io/memory_sink.h"
#include "io/png_session_chunk.h"
#include "io/session_file.h"
#include "records/deep_counts.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits for the work's end as the window does, by looking at its state.
void WaitForEnd(const DeepPictureTask& task) {
    while (!task.Ended()) {
        std::this_thread::yield();
    }
}

class DeepPictureTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::FillDistinct(quilt, 40, 0.001);
        testing::FillPatternCounts(quilt);
    }
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }

    DeepPictureOrder Order(std::uint32_t cells, std::uint64_t iterations, const std::string& name) {
        DeepPictureOrder order;
        order.job.quilt = QuiltOf(quilt);
        order.job.cells = cells;
        order.job.iterations = iterations;
        order.tone = {Tone::Linear, 1.5};
        order.palette = quilt.m_palette;
        order.period = 2;
        order.extras = {150, {SessionChunk(quilt)}};
        order.path = In(name);
        order.threads = 3;
        return order;
    }

    QuiltState quilt{0.0};
    testing::ScratchDir scratch{"mosaikon_deep_task_"};
};

// The file holds what the renderer's own calls make of the same order, bit for bit, so the
// thread adds nothing and leaves nothing out.
TEST_F(DeepPictureTaskTest, WritesThePictureTheRendererMakes) {
    const DeepPictureOrder order = Order(24, 30000, "task.png");
    DeepPictureTask task(order);
    WaitForEnd(task);
    const DeepTaskOutcome& outcome = task.Outcome();
    ASSERT_EQ(outcome.result, DeepTaskResult::Written);
    EXPECT_TRUE(outcome.io.ok());
    EXPECT_EQ(task.StepsDone(), task.StepsTotal());
    EXPECT_EQ(task.StepsTotal(), MapSteps(order.job));
    // What a user is shown: the recorded steps asked for, all of them once done.
    EXPECT_EQ(task.RecordedTotal(), 30000u);
    EXPECT_EQ(task.RecordedDone(), 30000u);
    EXPECT_EQ(task.RowsDone(), 96u);
    EXPECT_EQ(task.Rows(), 96u);

    DeepCounts counts(24);
    ASSERT_EQ(GrowDeep(order.job, counts, {.threads = 1}), DeepOutcome::Done);
    const DeepTone tone(counts, order.tone, order.palette);
    ASSERT_TRUE(WriteDeepPngFile(In("direct.png"), counts, tone, 2, order.extras).ok());
    EXPECT_EQ(FileBytes(In("task.png")), FileBytes(In("direct.png")));

    MemorySource source(FileBytes(In("task.png")));
    const SessionChunkSearch found = FindSessionChunk(source);
    ASSERT_EQ(found.status, SessionChunkStatus::Found);
    EXPECT_EQ(found.session, EncodeSession(quilt));
}

// The order's ramp and background reach the file: an RGBA picture in the map's colours, as
// the tone writes it directly.
TEST_F(DeepPictureTaskTest, WritesTheOrdersMapOnItsBackground) {
    DeepPictureOrder order = Order(24, 30000, "map.png");
    order.tone.ramp = FindColourMap("inferno")->colours;
    order.tone.background = Background{Background::Kind::Transparent, {}};
    DeepPictureTask task(order);
    WaitForEnd(task);
    ASSERT_EQ(task.Outcome().result, DeepTaskResult::Written);

    DeepCounts counts(24);
    ASSERT_EQ(GrowDeep(order.job, counts, {.threads = 1}), DeepOutcome::Done);
    const DeepTone tone(counts, order.tone, order.palette);
    ASSERT_TRUE(tone.transparent());
    ASSERT_TRUE(WriteDeepPngFile(In("direct.png"), counts, tone, 2, order.extras).ok());
    EXPECT_EQ(FileBytes(In("map.png")), FileBytes(In("direct.png")));
    const DeepTone quilts(counts, ToneSettings(Tone::Linear, 1.5), order.palette);
    ASSERT_TRUE(WriteDeepPngFile(In("quilt.png"), counts, quilts, 2, order.extras).ok());
    EXPECT_NE(FileBytes(In("map.png")), FileBytes(In("quilt.png")));
}

// Without a file the renderer gets the counts themselves: the same bits on any number of
// threads, grown into the counts it handed over, and nothing written.
TEST_F(DeepPictureTaskTest, WithoutAFileItHandsOverTheCountsItGrew) {
    DeepPictureOrder order = Order(24, 30000, "none.png");
    order.path.clear();
    DeepCounts direct(24);
    ASSERT_EQ(GrowDeep(order.job, direct, {.threads = 1}), DeepOutcome::Done);
    for (const unsigned threads : {1u, 4u}) {
        order.threads = threads;
        DeepPictureTask task(order, DeepCounts(24));
        while (!task.WaitForEnd(std::chrono::milliseconds(100))) {
        }
        ASSERT_EQ(task.Outcome().result, DeepTaskResult::Grown) << threads;
        EXPECT_EQ(task.StepsDone(), task.StepsTotal());
        EXPECT_EQ(task.RowsDone(), 0u);
        EXPECT_TRUE(task.TakeCounts() == direct) << threads;
    }
    EXPECT_TRUE(scratch.Entries().empty());
}

// An order of a wide region grows only the region's cells and writes its picture, as the
// region's own calls make it, bit for bit; the rows and the writing's weight are the region's.
// Without a file it hands over the region's counts, the same on any threads.
TEST_F(DeepPictureTaskTest, AnOrderOfARegionWritesTheRegionsPicture) {
    DeepPictureOrder order = Order(24, 30000, "region.png");
    order.region = DeepRegionOfPicture(TileRegion{0.1, 0.5, 0.6, 0.75}, 48);
    ASSERT_EQ(order.region->width, 48u);
    ASSERT_EQ(order.region->height, 24u);
    DeepPictureTask task(order);
    WaitForEnd(task);
    ASSERT_EQ(task.Outcome().result, DeepTaskResult::Written);
    EXPECT_EQ(task.Rows(), 24u);
    EXPECT_EQ(task.RowsDone(), 24u);
    EXPECT_EQ(task.StageWeights()[1], 48.0 * 24.0 * kDeepStepsPerPixel);
    EXPECT_EQ(task.RecordedDone(), 30000u);

    RegionCounts counts(*order.region);
    ASSERT_EQ(GrowDeepRegion(order.job, counts, {.threads = 1}), DeepOutcome::Done);
    const DeepTone tone = RegionTone(counts, order.tone, order.palette);
    RegionPngRows rows(counts, tone);
    ASSERT_TRUE(WritePngRowsFile(In("direct.png"), rows, order.extras).ok());
    EXPECT_EQ(FileBytes(In("region.png")), FileBytes(In("direct.png")));

    order.path.clear();
    for (const unsigned threads : {1u, 4u}) {
        order.threads = threads;
        DeepPictureTask grown(order, RegionCounts(*order.region));
        WaitForEnd(grown);
        ASSERT_EQ(grown.Outcome().result, DeepTaskResult::Grown) << threads;
        EXPECT_TRUE(grown.TakeRegionCounts() == counts) << threads;
    }
}

// The longer side takes the pixels asked for, the other the part's proportion, rounded and
// at least one pixel; the grid is the one in which the longer side is those pixels, so the
// picture shows all of it, however short the other side. The whole tile at 2 N pixels is the
// grid of N cells.
TEST(DeepRegionOfPicture, GivesTheLongerSideAndTheOtherInProportion) {
    struct Case {
        TileRegion tile;
        std::uint32_t longer;
        DeepRegion want;
    };
    const Case cases[] = {
        {{0.25, 0.25, 0.75, 0.75}, 64, {64, 32, 32, 64, 64}},
        {{0.0, 0.0, 1.0, 0.5}, 64, {32, 0, 0, 64, 32}},
        {{0.2, 0.0, 0.3, 1.0}, 100, {50, 20, 0, 10, 100}},
        {{0.1, 0.2, 0.7, 0.4}, 64, {53, 10, 21, 64, 21}},
        // Shorter sides that round to one pixel: the longer still shown whole.
        {{0.0, 0.5, 1.0, 0.5001}, 64, {32, 0, 32, 64, 1}},
        {{0.3, 0.1, 0.3001, 0.9}, 80, {50, 30, 10, 1, 80}},
        {{0.3, 0.1, 0.3003, 0.9}, 80, {50, 30, 10, 1, 80}},
    };
    for (const Case& c : cases) {
        const DeepRegion r = DeepRegionOfPicture(c.tile, c.longer);
        EXPECT_EQ(r, c.want) << c.tile.left << "," << c.tile.top << "," << c.tile.right << ","
                             << c.tile.bottom;
        EXPECT_EQ(CheckDeepRegion(r), "");
    }
    EXPECT_EQ(DeepRegionOfPicture(TileRegion{}, 96), WholeTileRegion(48));
}

// The whole job's bar weighs the writing in map steps beside the growing, and an order without
// a file has the growing only.
TEST_F(DeepPictureTaskTest, TheStagesAreWeighedInMapSteps) {
    DeepPictureOrder order = Order(24, 30000, "weighed.png");
    order.threads = 1;
    const DeepPictureTask task(order);
    const double side = static_cast<double>(task.Rows());
    EXPECT_EQ(side, 96.0);  // 2 x 24 cells, twice over
    EXPECT_EQ(task.StageWeights(), (std::vector<double>{static_cast<double>(task.StepsTotal()),
                                                        side * side * kDeepStepsPerPixel}));
    order.path.clear();
    const DeepPictureTask grown(order);
    EXPECT_EQ(grown.StageWeights(), std::vector<double>{static_cast<double>(grown.StepsTotal())});
}

// The renderer waits on the task between its progress lines: the wait ends with the work.
TEST_F(DeepPictureTaskTest, AWaitEndsWhenTheWorkDoes) {
    DeepPictureTask task(Order(64, kDeepMaxIterations, "endless.png"));
    EXPECT_FALSE(task.WaitForEnd(std::chrono::milliseconds(1)));
    task.Cancel();
    while (!task.WaitForEnd(std::chrono::milliseconds(100))) {
    }
    EXPECT_TRUE(task.Ended());
    EXPECT_EQ(task.Outcome().result, DeepTaskResult::Cancelled);
}

TEST_F(DeepPictureTaskTest, ACancelLeavesNoFileAndKeepsAnOldOne) {
    std::ofstream(In("old.png")) << "the picture before";
    // Far more steps than any machine grows before the cancel is seen.
    DeepPictureTask task(Order(64, kDeepMaxIterations, "old.png"));
    while (task.StepsDone() == 0) {
        std::this_thread::yield();
    }
    task.Cancel();
    WaitForEnd(task);
    EXPECT_EQ(task.Outcome().result, DeepTaskResult::Cancelled);
    EXPECT_LT(task.StepsDone(), task.StepsTotal());
    EXPECT_LT(task.RecordedDone(), task.RecordedTotal());
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"old.png"});
    const Bytes old = FileBytes(In("old.png"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "the picture before");
}

TEST_F(DeepPictureTaskTest, GoingAwayWhileItGrowsCancelsIt) {
    {
        DeepPictureTask task(Order(64, kDeepMaxIterations, "gone.png"));
        while (task.StepsDone() == 0) {
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE(scratch.Entries().empty());
}

TEST_F(DeepPictureTaskTest, AFileThatCannotBeWrittenFailsWithItsCause) {
    DeepPictureTask task(Order(20, 2000, "gone/x.png"));
    WaitForEnd(task);
    const DeepTaskOutcome& outcome = task.Outcome();
    EXPECT_EQ(outcome.result, DeepTaskResult::Failed);
    EXPECT_EQ(outcome.io.cause, IoCause::NotFound);
    EXPECT_FALSE(outcome.outOfMemory);
    EXPECT_TRUE(scratch.Entries().empty());
}

// A thread or memory that runs short, made so on purpose: pass 0 of the thread starts is the
// task's own thread, passes 1 to 3 its three growers. The order grows for ever unless the
// shortage stops it; nothing is written and an old file stays.
TEST_F(DeepPictureTaskTest, AShortageEndsTheWorkAsAFailureThatSaysWhatRanShort) {
    const struct {
        FaultPoint point;
        unsigned k;
        bool memory;
    } cases[] = {
        {FaultPoint::ThreadStart, 0, false}, {FaultPoint::ThreadStart, 1, false},
        {FaultPoint::ThreadStart, 3, false}, {FaultPoint::ThreadMemory, 0, true},
        {FaultPoint::ThreadMemory, 2, true}, {FaultPoint::SharedMemory, 0, true},
    };
    std::ofstream(In("old.png")) << "the picture before";
    for (const auto& c : cases) {
        const std::string name =
            std::to_string(static_cast<int>(c.point)) + "/" + std::to_string(c.k);
        const ScopedFault fault(c.point, c.k);
        DeepPictureTask task(Order(64, kDeepMaxIterations, "old.png"));
        WaitForEnd(task);
        const DeepTaskOutcome& outcome = task.Outcome();
        EXPECT_EQ(outcome.result, DeepTaskResult::Failed) << name;
        EXPECT_EQ(outcome.outOfMemory, c.memory) << name;
        EXPECT_EQ(outcome.outOfThreads, !c.memory) << name;
        EXPECT_TRUE(fault.Came()) << name;
    }
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"old.png"});
    const Bytes old = FileBytes(In("old.png"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "the picture before");
}

// Without a thread of its own the task has ended before its constructor returns: whoever
// follows it sees the end at its first look, and its counts come back untouched.
TEST_F(DeepPictureTaskTest, NoThreadOfItsOwnIsAnEndAtOnce) {
    DeepPictureOrder order = Order(24, 30000, "none.png");
    order.path.clear();
    const ScopedFault fault(FaultPoint::ThreadStart, 0);
    DeepPictureTask task(order, DeepCounts(24));
    EXPECT_TRUE(task.Ended());
    EXPECT_TRUE(task.WaitForEnd(std::chrono::milliseconds(0)));
    EXPECT_TRUE(task.Outcome().outOfThreads);
    EXPECT_EQ(task.StepsDone(), 0u);
    EXPECT_TRUE(scratch.Entries().empty());
}

// Runs the order with 256 MB more address space than the process has mapped now, half what
// the largest grid needs; 0 when the work ended as a failure for want of memory.
[[maybe_unused]] int StatusWithLittleMemory(const DeepPictureOrder& order) {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
        return 2;
    }
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                         (rlim_t{256} << 20);
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0) {
        return 3;
    }
    DeepPictureTask task(order);
    WaitForEnd(task);
    const DeepTaskOutcome& outcome = task.Outcome();
    return outcome.result == DeepTaskResult::Failed && outcome.outOfMemory ? 0 : 1;
}

// Whether the folder's name holds the pid of a process that still runs: another run of this
// test (from another build, say) owns such a folder and removes it itself.
[[maybe_unused]] bool OwnerRuns(const std::string& name, std::size_t prefix) {
    const pid_t pid = static_cast<pid_t>(std::strtol(name.c_str() + prefix, nullptr, 10));
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// The scratch folders of this test in the temporary folder whose process has ended: a child
// that left its folder behind shows here.
[[maybe_unused]] std::vector<std::string> ScratchFoldersOfThisTest() {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string prefix = "mosaikon_deep_task_";
    std::vector<std::string> names;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.size() > test.size() &&
            name.compare(name.size() - test.size(), test.size(), test) == 0 &&
            !OwnerRuns(name, prefix.size())) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The largest grid needs 512 MB: where the memory cannot be had, the work ends as a failure
// that says so, and nothing escapes its thread.
TEST_F(DeepPictureTaskTest, NoMemoryForTheCountsIsAFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit would leave";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DeepPictureOrder order = Order(8192, 1000, "big.png");
    const std::vector<std::string> before = ScratchFoldersOfThisTest();
    // The child runs the test again from its start, with a folder named after its own pid, and
    // ends with _Exit, which runs no destructor: it looks into its folder and removes it itself.
    EXPECT_EXIT(
        {
            int status = StatusWithLittleMemory(order);
            if (status == 0 && !scratch.Entries().empty()) {
                status = 4;
            }
            std::error_code ignored;
            std::filesystem::remove_all(scratch.path, ignored);
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(scratch.Entries().empty());
    EXPECT_EQ(ScratchFoldersOfThisTest(), before) << "the child left its folder";
#endif
}

}  // namespace
}  // namespace mosaikon
