/*
 * Checks the text of a one-line progress display in two ways: by calling the static builders of
 * its parts, and by driving a bar that writes to a string stream. The stage tests begin a stage,
 * finish it with its counts, then search the stream for the drawings in the order they were made.
 * Each drawing starts with a carriage return, so the stream keeps all of them where a terminal
 * would show the latest.
 */
#include "render/progress_bar.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// The terminal sequence that erases from the cursor to the end of the line, so a shorter drawing
// leaves no tail of a longer one.
constexpr const char* kWipe = "\x1b[K";

TEST(ProgressBarTest, AStageLineTellsItsPlaceInTheJobAndItsNumbersInFull) {
    // 1.26 of 3 thousand million is 42%; over 4 s that is 315 M steps/s, and the 1.74 thousand
    // million still to do take about 5.5 s, shown as 6.
    EXPECT_EQ(ProgressBar::StageLine(1, 3, "growing", "steps", 1'260'000'000, 3'000'000'000, 4.0),
              "[1/3] growing   42.0%  1,260,000,000 of 3,000,000,000 steps  315 M steps/s  "
              "6 s left");
    // 4,096 rows in 20 s are 204.8 a second, shown as 205, but the 12,288 rows left take exactly
    // 60 s at the unrounded rate.
    EXPECT_EQ(ProgressBar::StageLine(3, 3, "writing quilt.png", "rows", 4096, 16384, 20.0),
              "[3/3] writing quilt.png   25.0%  4,096 of 16,384 rows  205 rows/s  1 min 00 s left");
    // The 7 of 9 passed here leave no trace: the line is the place and the name alone.
    EXPECT_EQ(ProgressBar::StageLine(2, 3, "writing c.npy", "", 7, 9, 1.0), "[2/3] writing c.npy");
}

// Each stage is drawn the moment it begins, however soon after the last drawing: the
// writing shows as soon as the growing has ended.
TEST(ProgressBarTest, EachStageIsDrawnAtOnceOnTheOneLine) {
    std::ostringstream out;
    ProgressBar bar(out, true, ProgressBar::Style::Count, 2);
    bar.BeginStage("growing", "steps", 500);
    bar.Update(499, 500);  // within a tenth of a second of the stage's first drawing
    bar.Finish(500, 500);
    EXPECT_EQ(out.str().find('\n'), std::string::npos) << out.str();
    bar.BeginStage("writing p.png", "rows", 128);
    const std::string text = out.str();
    EXPECT_NE(text.find(std::string("\r[1/2] growing  100.0%  500 of 500 steps")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r[2/2] writing p.png    0.0%  0 of 128 rows  "), std::string::npos)
        << text;
    EXPECT_EQ(text.find("499 of"), std::string::npos) << text;
    bar.Finish(128, 128);
    // The wipe is three characters, so the last four are the wipe and the newline: finishing stage
    // 2 of 2 ends the line without a call to EndLine.
    EXPECT_EQ(out.str().substr(out.str().size() - 4), std::string(kWipe) + "\n");
    // A second ending must add nothing, so the first newline found is still the last character.
    bar.EndLine();
    EXPECT_EQ(out.str().find('\n'), out.str().size() - 1);
}

TEST(ProgressBarTest, TheJobsPartTellsTheWholeShareAndTimeLeft) {
    EXPECT_EQ(ProgressBar::JobText(0.75, 70.0), "  | job  75.0%, 1 min 10 s left");
    EXPECT_EQ(ProgressBar::JobText(1.0, 0.0), "  | job 100.0%, 0 s left");
    // With no estimate the time is dropped together with its comma.
    EXPECT_EQ(ProgressBar::JobText(0.0, std::nullopt), "  | job   0.0%");
}

// Weighed, each line ends with the whole job's share, which goes on from the growing into the
// writing instead of starting again at zero.
TEST(ProgressBarTest, AWeighedJobsShareRunsOnThroughItsStages) {
    std::ostringstream out;
    ProgressBar bar(out, true, ProgressBar::Style::Count, 2);
    // The weights add up to 400, so growing ends at 300/400 = 75%, writing starts there, and half
    // of the writing gives (300 + 50)/400 = 87.5%.
    bar.WeighStages({300.0, 100.0});
    bar.BeginStage("growing", "steps", 500);
    bar.Finish(500, 500);
    bar.BeginStage("writing p.png", "rows", 128);
    bar.Finish(64, 128);
    const std::string text = out.str();
    const auto grown = text.find("[1/2] growing  100.0%  500 of 500 steps");
    const auto first = text.find("[2/2] writing p.png    0.0%  0 of 128 rows");
    const auto half = text.find("[2/2] writing p.png   50.0%  64 of 128 rows");
    ASSERT_NE(grown, std::string::npos) << text;
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(half, std::string::npos) << text;
    EXPECT_NE(text.find("| job   0.0%"), std::string::npos) << text;
    EXPECT_NE(text.find("| job  75.0%", grown), std::string::npos) << text;
    EXPECT_NE(text.find("| job  75.0%", first), std::string::npos) << text;
    EXPECT_NE(text.find("| job  87.5%", half), std::string::npos) << text;
    // No other job share may come between the half-way counts and the 87.5%, so both belong to the
    // same drawing.
    EXPECT_EQ(text.find("| job", half + 1), text.find("| job  87.5%", half));
}

TEST(ProgressBarTest, AMessageEndsTheLineBeforeIt) {
    std::ostringstream out;
    ProgressBar bar(out, true, ProgressBar::Style::Count, 3);
    ProgressMessages messages(out, bar);
    bar.BeginStage("growing", "steps", 10);
    messages << "mosaikon-render: interrupted" << '\n';
    messages << "and more\n";
    // The first message gets a newline in front of it to leave the bar's line; the second follows
    // directly, with no blank line between.
    EXPECT_EQ(out.str(), "\r[1/3] growing    0.0%  0 of 10 steps  0 steps/s  0 s left" +
                             std::string(kWipe) + "\nmosaikon-render: interrupted\nand more\n");
}

TEST(ProgressBarTest, ABarThatIsNotEnabledPrintsNothingAndLetsMessagesThrough) {
    std::ostringstream out;
    {
        // The inner block destroys the bar before the check, so output from its destructor would
        // be caught too.
        ProgressBar bar(out, false, ProgressBar::Style::Count, 2);
        ProgressMessages messages(out, bar);
        bar.BeginStage("growing", "steps", 10);
        bar.Update(5, 10);
        bar.Finish(10, 10);
        messages << "cannot write x" << '\n';
    }
    EXPECT_EQ(out.str(), "cannot write x\n");
}

// A job that stops between stages still leaves its line ended.
TEST(ProgressBarTest, TheLineIsEndedWhenTheBarGoes) {
    std::ostringstream out;
    {
        ProgressBar bar(out, true, ProgressBar::Style::Count, 2);
        bar.BeginStage("growing", "steps", 10);
        // Stage 1 of 2 does not end the line when it finishes; the newline counted below comes
        // from the bar's destructor.
        bar.Finish(10, 10);
    }
    const std::string text = out.str();
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
}  // namespace mosaikon
