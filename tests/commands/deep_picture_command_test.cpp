#include "commands/deep_picture_command.h"

#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "io/png_session_chunk.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

// The values set here differ from the dialog's defaults in each field, so a test can tell a
// remembered value from a default one.
class DeepPictureCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::FillDistinct(quilt, 40, 0.001);
        values.cells = 24;
        values.iterations = 20000;
        values.period = 2;
        values.tone = Tone::Linear;
        values.gamma = 1.5;
        values.dpi = 150;
        values.file = (scratch.path / "deep.png").string();
    }

    QuiltState quilt{0.0};
    DeepPictureValues values;
    DeepPictureCommand command;
    testing::ScratchDir scratch{"mosaikon_deep_command_"};
};

TEST_F(DeepPictureCommandTest, TheFileIsNamedAfterTheQuiltInTheLastFolder) {
    EXPECT_EQ(command.Proposal("Qs424242", "/home/someone").file, "/home/someone/Qs424242.png");
    EXPECT_EQ(command.Proposal("", "/home/someone").file, "/home/someone/Deep Picture.png");
    EXPECT_EQ(command.Proposal("Qs1", "/").file, "/Qs1.png");
    // Before the first Start nothing is remembered, and the defaults are proposed.
    EXPECT_EQ(command.Proposal("Qs1", "/home/someone").cells, DeepPictureValues{}.cells);
    // Taken once, even by a picture that is then refused, the values come back next time.
    values.file = "/pictures/old/any.png";
    // 24 cells make a tile of 48 pixels, and 60000 of them a side of 2880000, far beyond the 65535
    // allowed.
    values.period = 60000;
    ASSERT_EQ(command.Start(quilt, values).status, DeepPictureStatus::Refused);
    // The remembered folder wins over the one passed in, while the file's name comes from the new
    // quilt.
    const DeepPictureValues again = command.Proposal("Qs2", "/home/someone");
    EXPECT_EQ(again.file, "/pictures/old/Qs2.png");
    EXPECT_EQ(again.cells, 24u);
    EXPECT_EQ(again.iterations, 20000u);
    EXPECT_EQ(again.period, 60000u);
    EXPECT_EQ(again.tone, Tone::Linear);
    EXPECT_EQ(again.gamma, 1.5);
    EXPECT_EQ(again.dpi, 150u);
}

TEST_F(DeepPictureCommandTest, TheOrderIsTheQuiltAsItStandsWithTheValues) {
    const DeepPictureOrder order = DeepPictureOrderOf(quilt, values);
    const DeepJob job = DeepPictureJob(QuiltOf(quilt), values);
    EXPECT_TRUE(order.job.quilt.SameAs(job.quilt));
    EXPECT_EQ(order.job.seed, kDeepPictureSeed);
    EXPECT_EQ(order.job.cells, 24u);
    EXPECT_EQ(order.job.trajectories, kDeepPictureTrajectories);
    EXPECT_EQ(order.job.iterations, 20000u);
    EXPECT_EQ(order.tone.tone, Tone::Linear);
    EXPECT_EQ(order.tone.gamma, 1.5);
    EXPECT_EQ(std::memcmp(&order.palette, &quilt.m_palette, sizeof order.palette), 0);
    EXPECT_EQ(order.period, 2u);
    EXPECT_EQ(order.extras.dpi, 150u);
    ASSERT_EQ(order.extras.chunks.size(), 1u);
    EXPECT_EQ(order.extras.chunks[0].data, SessionChunk(quilt).data);
    EXPECT_EQ(order.path, values.file);
    EXPECT_EQ(order.threads, DefaultDeepThreads());
    EXPECT_EQ(DeepPictureOrderRefusal(order), "");
}

// A region orders its part of the tile at 2 cells pixels its longer side and no period, the
// rest as for the whole tile; the next dialog opens without it, as a view unzoomed since
// gives none.
TEST_F(DeepPictureCommandTest, ARegionOrdersItsPartAtNoPeriod) {
    // The part is 0.25 wide and 0.5 high: the height takes 2 x 24 = 48 pixels, the width half of
    // that, 24.
    values.region = TileRegion{0.5, 0.0, 0.75, 0.5};
    const DeepPictureOrder order = DeepPictureOrderOf(quilt, values);
    ASSERT_TRUE(order.region);
    EXPECT_EQ(*order.region, DeepRegionOfPicture(*values.region, 48));
    EXPECT_EQ(order.region->width, 24u);
    EXPECT_EQ(order.region->height, 48u);
    EXPECT_EQ(order.period, 1u);
    EXPECT_EQ(order.job.cells, 24u);
    EXPECT_EQ(order.job.iterations, 20000u);
    EXPECT_EQ(DeepPictureOrderRefusal(order), "");
    DeepPictureStart start = command.Start(quilt, values);
    ASSERT_EQ(start.status, DeepPictureStatus::Started);
    // Dropping the task cancels what is still growing, so the test need not wait for the picture.
    start.task.reset();
    EXPECT_EQ(command.Proposal("Qs1", "/home/someone").region, std::nullopt);
    // The order ran at period 1, but the dialog's own 2 is what is remembered.
    EXPECT_EQ(command.Proposal("Qs1", "/home/someone").period, 2u);

    // Half the tile at 2 x 8192 pixels is 16384 x 16384 = 268435456 cells, four times the limit.
    values.cells = 8192;
    values.region = TileRegion{0.0, 0.0, 0.5, 0.5};
    EXPECT_EQ(DeepPictureOrderRefusal(DeepPictureOrderOf(quilt, values)),
              "The deep picture cannot be made: the region would count 268435456 cells; at most "
              "67108864.");
}

TEST_F(DeepPictureCommandTest, APictureTooLargeIsRefusedWithItsReason) {
    // A tile of 2048 pixels repeated 40 times is 81920 a side, over 65535.
    values.cells = 1024;
    values.period = 40;
    const DeepPictureStart start = command.Start(quilt, values);
    EXPECT_EQ(start.status, DeepPictureStatus::Refused);
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(start.message.rfind("The deep picture cannot be made: ", 0), 0u) << start.message;
    EXPECT_EQ(start.message.back(), '.');
    EXPECT_EQ(start.task, nullptr);
    EXPECT_TRUE(scratch.Entries().empty());
}

TEST_F(DeepPictureCommandTest, AStartedPictureIsWrittenAndEndsWithoutAFailure) {
    DeepPictureStart start = command.Start(quilt, values);
    ASSERT_EQ(start.status, DeepPictureStatus::Started);
    ASSERT_NE(start.task, nullptr);
    // A wait that runs out returns false, so the loop goes on until the work has ended; the
    // outcome is read after that.
    while (!start.task->WaitForEnd(std::chrono::milliseconds(100))) {
    }
    EXPECT_EQ(start.task->Outcome().result, DeepTaskResult::Written);
    EXPECT_FALSE(DeepPictureCommand::EndFailed(start.task->Outcome()));
    // The finished picture is the sole entry, so no temporary file stays beside it.
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"deep.png"});
}

// A cancelled picture counts as no failure, just like a written one.
TEST(DeepPictureCommand, OnlyAFailedEndIsTold) {
    EXPECT_FALSE(DeepPictureCommand::EndFailed({DeepTaskResult::Written, {}, false}));
    EXPECT_FALSE(DeepPictureCommand::EndFailed({DeepTaskResult::Cancelled, {}, false}));
    EXPECT_TRUE(DeepPictureCommand::EndFailed(
        {DeepTaskResult::Failed, IoStatus::Failed(IoCause::DiskFull), false}));
    EXPECT_TRUE(DeepPictureCommand::EndFailed(
        {DeepTaskResult::Failed, IoStatus::Failed(IoCause::Other), true}));
}

}  // namespace
}  // namespace mosaikon
