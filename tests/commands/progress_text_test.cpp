/*
 * Pins the exact wording and rounding of the progress texts, and the arithmetic behind a job's
 * share and time left. The functions are called with plain numbers, and a JobProgress is built
 * from the weights of its stages. The short amounts and durations checked first reappear in the
 * same form in the later rate and time-left lines.
 */
#include "commands/progress_text.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(ProgressText, AmountsKeepThreeDigits) {
    // Three significant digits are kept and the unit is chosen after rounding: 999.4 stays 999,
    // but 999.6 rounds to 1000 and so moves up to 1.00 k. In the same way 9.996e9 rounds to 10.0
    // G, with one decimal less.
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {0, "0"},          {950, "950"},        {999.4, "999"},      {999.6, "1.00 k"},
        {12345, "12.3 k"}, {123456, "123 k"},   {999'600, "1.00 M"}, {2.1e8, "210 M"},
        {1e9, "1.00 G"},   {9.996e9, "10.0 G"}, {1e13, "10.0 T"},    {4.2e15, "4.20 P"},
        {9.5e17, "950 P"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortAmount(c.amount), c.text) << c.amount;
    }
}

TEST(ProgressText, DurationsInTheirTwoLargestUnits) {
    // A started second counts as a whole one, so 0.2 gives 1 s, and a negative time gives 0 s. The
    // smaller unit is padded to two digits: 7500 s is 2 h and 300 s, hence 05 min.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 s"},          {0.2, "1 s"},          {59, "59 s"},         {60, "1 min 00 s"},
        {200, "3 min 20 s"}, {3599, "59 min 59 s"}, {3600, "1 h 00 min"}, {7500, "2 h 05 min"},
        {86400, "1 d 00 h"}, {3.6e5, "4 d 04 h"},   {-3, "0 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
    }
}

// The pane's and the renderer's short rate takes the same amounts.
TEST(ProgressText, StepsPerSecondInTheShortForm) {
    EXPECT_EQ(StepsPerSecondText(0), "0 steps/s");
    EXPECT_EQ(StepsPerSecondText(25), "25 steps/s");
    EXPECT_EQ(StepsPerSecondText(5e4), "50.0 k steps/s");
    EXPECT_EQ(StepsPerSecondText(18.34e6), "18.3 M steps/s");
    EXPECT_EQ(StepsPerSecondText(1.5e9), "1.50 G steps/s");
}

TEST(ProgressText, OtherUnitsPerSecondInTheShortForm) {
    EXPECT_EQ(PerSecondText(210, "rows"), "210 rows/s");
    EXPECT_EQ(PerSecondText(12345, "rows"), "12.3 k rows/s");
}

TEST(ProgressText, ACountOfOneTakesTheSingular) {
    // An empty plural means the singular with an s added; zero takes the plural.
    const struct {
        std::uint64_t n;
        const char* singular;
        const char* plural;
        const char* text;
    } cases[] = {
        {0, "hit cell", "", "0 hit cells"}, {1, "hit cell", "", "1 hit cell"},
        {2, "hit cell", "", "2 hit cells"}, {812, "hit cell", "", "812 hit cells"},
        {1, "pass", "passes", "1 pass"},    {3, "pass", "passes", "3 passes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountOf(c.n, c.singular, c.plural), c.text) << c.n;
    }
}

TEST(ProgressText, WholeNumbersInGroupsOfThreeDigits) {
    const struct {
        std::uint64_t n;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {500037, "500,037"},
        {1'000'000, "1,000,000"},
        {3'000'000'000, "3,000,000,000"},
        {10'000'000'000'000, "10,000,000,000,000"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GroupedWhole(c.n), c.text) << c.n;
    }
}

// A deep picture's map steps (3 000 of warm-up for each trajectory, then its recorded
// steps) told as the recorded steps asked for.
TEST(ProgressText, ShareOfShownKeepsTheShareInTheUnitsAskedFor) {
    const std::uint64_t asked = 3'000'000'000, mapSteps = 3'003'072'000;
    EXPECT_EQ(ShareOfShown(0, mapSteps, asked), 0u);
    EXPECT_EQ(ShareOfShown(mapSteps / 2, mapSteps, asked), asked / 2);
    // The share rounds down: one step short of the end comes to about asked - 0.999, so the full
    // amount is shown only when the work is done. Steps beyond the total are held at the amount
    // asked for.
    EXPECT_EQ(ShareOfShown(mapSteps - 1, mapSteps, asked), asked - 1);
    EXPECT_EQ(ShareOfShown(mapSteps, mapSteps, asked), asked);
    EXPECT_EQ(ShareOfShown(mapSteps + 5, mapSteps, asked), asked);
    // Near the largest job the product of the two passes 2^64.
    const std::uint64_t most = 10'000'000'000'000, mostMap = most + 3000 * 16'777'216ull;
    EXPECT_EQ(ShareOfShown(mostMap / 4, mostMap, most), most / 4);
}

TEST(ProgressText, RateAndTimeLeftOnceThereIsARate) {
    EXPECT_EQ(RateAndTimeLeft(0, 1000, 5.0, "steps"), "Working out the time left");
    EXPECT_EQ(RateAndTimeLeft(10, 1000, 0.1, "steps"), "Working out the time left");
    // 210 million a second leaves 99,580 million steps, or 474.2 s, which rounds up to 475 s = 7
    // min 55 s.
    EXPECT_EQ(RateAndTimeLeft(420'000'000, 100'000'000'000, 2.0, "steps"),
              "210 M steps a second, 7 min 55 s left");
    EXPECT_EQ(RateAndTimeLeft(1000, 1000, 4.0, "rows"), "250 rows a second, 0 s left");
    // More done than planned leaves nothing over; a bare unsigned subtraction would wrap to a huge
    // time.
    EXPECT_EQ(RateAndTimeLeft(2000, 1000, 4.0, "rows"), "500 rows a second, 0 s left");
}

// A growth of 3000 weight, then a writing of 1000: the share runs on from 75 % into the
// writing and never starts again at zero.
TEST(ProgressText, AJobsShareRunsOnFromStageToStage) {
    const JobProgress job({3000.0, 1000.0});
    // The weights add to 4000: half of stage 0 is 1500 / 4000 = 0.375, and half of stage 1 is
    // (3000 + 500) / 4000 = 0.875. A last stage with a total of 0, or an index past the last
    // stage, gives the full share.
    const struct {
        std::size_t stage;
        std::uint64_t done, total;
        double share;
    } cases[] = {
        {0, 0, 600, 0.0},   {0, 300, 600, 0.375}, {0, 600, 600, 0.75},
        {1, 0, 128, 0.75},  {1, 64, 128, 0.875},  {1, 128, 128, 1.0},
        {1, 200, 128, 1.0}, {2, 0, 0, 1.0},       {1, 0, 0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(job.Share(c.stage, c.done, c.total), c.share)
            << c.stage << ": " << c.done << " of " << c.total;
    }
    // Without any weight there is nothing to divide by, so the job counts as finished.
    EXPECT_DOUBLE_EQ(JobProgress({}).Share(0, 1, 2), 1.0);
    EXPECT_DOUBLE_EQ(JobProgress({0.0, 0.0}).Share(0, 1, 2), 1.0);
}

TEST(ProgressText, AJobsTimeLeftTakesTheStagesAfterAtItsPaceSoFar) {
    // The last two arguments are the seconds spent in this stage and in the whole job.
    const JobProgress job({3000.0, 1000.0});
    // Half the growing in 10 s: 10 s more of it, then 1000 weight at 150 a second.
    ASSERT_TRUE(job.SecondsLeft(0, 300, 600, 10.0, 10.0).has_value());
    EXPECT_DOUBLE_EQ(*job.SecondsLeft(0, 300, 600, 10.0, 10.0), 10.0 + 1000.0 / 150.0);
    // In the last stage only its own rate counts: a quarter of the rows in 2 s.
    EXPECT_DOUBLE_EQ(*job.SecondsLeft(1, 32, 128, 2.0, 22.0), 6.0);
    EXPECT_DOUBLE_EQ(*job.SecondsLeft(1, 128, 128, 8.0, 28.0), 0.0);
    // Before there is a rate to go by.
    EXPECT_FALSE(job.SecondsLeft(0, 0, 600, 10.0, 10.0));
    EXPECT_FALSE(job.SecondsLeft(1, 10, 128, 0.1, 20.0));
    EXPECT_FALSE(job.SecondsLeft(2, 1, 1, 1.0, 1.0));
}

TEST(ProgressText, RateAndLeftTellsTheTimeItIsGiven) {
    EXPECT_EQ(RateAndLeft(420'000'000, 2.0, "steps", 475.0),
              "210 M steps a second, 7 min 55 s left");
    EXPECT_EQ(RateAndLeft(1000, 4.0, "rows", 0.0), "250 rows a second, 0 s left");
    // No time to tell, no items done or too short a run each give the waiting text, even where a
    // time left is passed in.
    EXPECT_EQ(RateAndLeft(1000, 4.0, "rows", std::nullopt), "Working out the time left");
    EXPECT_EQ(RateAndLeft(0, 4.0, "rows", 3.0), "Working out the time left");
    EXPECT_EQ(RateAndLeft(10, 0.1, "rows", 3.0), "Working out the time left");
}

TEST(ProgressText, PerMilleForTheBar) {
    // Rounds down, so the bar reaches 1000 only at the end; an empty job, 0 of 0, counts as
    // complete.
    EXPECT_EQ(PerMille(0, 10), 0);
    EXPECT_EQ(PerMille(5, 10), 500);
    EXPECT_EQ(PerMille(10, 10), 1000);
    EXPECT_EQ(PerMille(11, 10), 1000);
    EXPECT_EQ(PerMille(0, 0), 1000);
    EXPECT_EQ(PerMille(9'999'999'999'999, 10'000'000'000'000), 999);
}

}  // namespace
}  // namespace mosaikon
