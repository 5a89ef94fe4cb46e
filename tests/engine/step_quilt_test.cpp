#include "engine/step_quilt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "params/random_new_quilt.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

// Records the questions the restart asks; ChooseQuilt may run an action (an OK, say). A
// random new quilt is drawn as the program draws it.
class FakePort : public RestartPort {
  public:
    void StartRandomQuilt(QuiltState& q) override {
        randomSeenRestarting.push_back(q.m_bRestarting);
        RandomNewQuilt(q);
    }
    void ShowConvergedWarning() override {
        calls.push_back("warning");
        seenInStep.push_back(state->m_bInStep);
        seenRestarting.push_back(state->m_bRestarting);
    }
    void ChooseQuilt() override {
        calls.push_back("choose");
        if (onChoose) {
            onChoose();
        }
    }
    bool StopRequested() const override {
        ++stopsAsked;
        return stop;
    }
    QuiltState* state = nullptr;
    bool stop = false;
    mutable int stopsAsked = 0;
    std::vector<std::string> calls;
    std::vector<int> seenInStep, seenRestarting, randomSeenRestarting;
    std::function<void()> onChoose;
};

class StepQuiltTest : public ::testing::Test {
  protected:
    void SetUp() override {
        crt::srand(1);
        AllocGrid(s, kGridCapacity);
        RandomNewQuilt(s);
        port.state = &s;
    }
    // A run that stands still at (0.25, 0.6): every recorded step hits the same cell.
    void MakeStationary() {
        s.m_dLambda = s.m_dAlpha = s.m_dBeta = s.m_dGamma = s.m_dOmega = 0.0;
        s.m_dEmm = 1.0;
        s.m_dShiftX = s.m_dShiftY = 0.0;
        s.m_dX = 0.25;
        s.m_dY = 0.6;
    }
    QuiltState s{0.0};
    FakePort port;
};

TEST_F(StepQuiltTest, DefaultRunMakesMaximumPlusOneSteps) {
    s.m_bUseRandom = 1;
    std::int64_t steps = 0;
    while (!RunSteps(s, port, 1)) {
        ++steps;
    }
    EXPECT_EQ(s.m_lIteration, 3500001);
    EXPECT_EQ(steps, 3500001);
    EXPECT_EQ(s.m_bFinished, 1);
    EXPECT_EQ(s.m_bIterating, 0);
}

TEST_F(StepQuiltTest, MaximumZeroStillStepsOnce) {
    s.m_lMaxIterations = 0;
    StepQuilt(s, port);
    EXPECT_EQ(s.m_lIteration, 1);
    EXPECT_EQ(s.m_bFinished, 0);
    StepQuilt(s, port);
    EXPECT_EQ(s.m_lIteration, 1);
    EXPECT_EQ(s.m_bFinished, 1);
    EXPECT_EQ(s.m_bIterating, 0);
    s.m_lMaxIterations = 5;  // raising the maximum lets the run go on
    StepQuilt(s, port);
    EXPECT_EQ(s.m_lIteration, 2);
    EXPECT_EQ(s.m_bFinished, 0);
    EXPECT_EQ(s.m_bIterating, 1);
}

TEST_F(StepQuiltTest, GuardSetChangesNothingAtAll) {
    s.m_bInStep = 1;
    s.m_bFinished = 1;
    s.m_bIterating = 0;
    const double x = s.m_dX;
    StepQuilt(s, port);
    EXPECT_EQ(s.m_lIteration, 0);
    EXPECT_EQ(s.m_dX, x);
    EXPECT_EQ(s.m_bFinished, 1);
    EXPECT_EQ(s.m_bIterating, 0);
    EXPECT_EQ(s.m_bInStep, 1);
}

TEST_F(StepQuiltTest, WarmUpRecordsFromIteration3001) {
    MakeStationary();
    RunSteps(s, port, 3000);
    EXPECT_EQ(s.m_nMaxHits, 0);
    RunSteps(s, port, 1);
    EXPECT_EQ(GetCell(s, 60, 25), 1);
    RunSteps(s, port, 9999 - 3001);
    EXPECT_EQ(GetCell(s, 60, 25), 6999);
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(StepQuiltTest, CollapsedRunWarnsThenChoosesInThatOrder) {
    MakeStationary();
    RunSteps(s, port, 9999);
    EXPECT_TRUE(port.calls.empty());
    RunSteps(s, port, 1);  // iteration 10000: 1 cell < 2000 and 200 > 1
    EXPECT_EQ(port.calls, (std::vector<std::string>{"warning", "choose"}));
    EXPECT_EQ(port.seenInStep, (std::vector<int>{1}));
    EXPECT_EQ(port.seenRestarting, (std::vector<int>{1}));
    EXPECT_EQ(s.m_bRestarting, 0);
    EXPECT_EQ(s.m_bIterating, 1);
    // Cancelled: the run goes on and the point of iteration 10000 is still recorded.
    EXPECT_EQ(s.m_lIteration, 10000);
    EXPECT_EQ(GetCell(s, 60, 25), 7000);
    RunSteps(s, port, 10000);
    EXPECT_EQ(port.calls.size(), 4u);
}

// A person who cancelled the restart's Set Quilt dialog pauses the run: the loop ends right
// after the restart's step (whose point is still recorded), however much budget is left.
TEST_F(StepQuiltTest, AStopAskedAtARestartEndsTheLoopAfterThatStep) {
    MakeStationary();
    port.stop = true;
    EXPECT_FALSE(RunSteps(s, port, 9999));
    EXPECT_EQ(port.stopsAsked, 0);  // asked only after a restart
    EXPECT_TRUE(RunSteps(s, port, 50000));
    EXPECT_EQ(s.m_lIteration, 10000);
    EXPECT_EQ(GetCell(s, 60, 25), 7000);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"warning", "choose"}));
    EXPECT_EQ(s.m_bInStep, 0);
    EXPECT_EQ(s.m_bFinished, 0);

    EXPECT_TRUE(RunSlice(s, port, std::chrono::hours(1)));
    EXPECT_EQ(s.m_lIteration, 20000);
    EXPECT_EQ(port.calls.size(), 4u);
    // Without the stop the run goes on past its next check.
    port.stop = false;
    EXPECT_FALSE(RunSteps(s, port, 15000));
    EXPECT_EQ(s.m_lIteration, 35000);
    EXPECT_EQ(port.calls.size(), 6u);
}

TEST_F(StepQuiltTest, UseRandomRestartsWithoutAnyDialog) {
    MakeStationary();
    s.m_bUseRandom = 1;
    const std::string before = s.m_szQuiltName;
    RunSteps(s, port, 10000);
    EXPECT_TRUE(port.calls.empty());
    // The engine asks its port for the random quilt, once, while the restart is under way.
    EXPECT_EQ(port.randomSeenRestarting, std::vector<int>{1});
    EXPECT_NE(std::string(s.m_szQuiltName), before);
    EXPECT_EQ(s.m_lIteration, 0);  // the new run's reset
    EXPECT_EQ(s.m_bRestarting, 0);
    EXPECT_EQ(s.m_bIterating, 1);
}

TEST_F(StepQuiltTest, ConvergenceThresholdTable) {
    // n = 100, threshold 2000: restart when hit cells < 2000 and iteration / 50 > hit cells.
    const struct {
        std::int32_t iteration;
        int hitCells;
        bool restarted;
    } cases[] = {{10000, 150, true},   {10000, 200, false},   {10000, 250, false},
                 {100000, 1999, true}, {100000, 2000, false}, {990000, 2000, false}};
    for (const auto& c : cases) {
        ResetRun(s);
        MakeStationary();
        s.m_dX = 0.5;
        s.m_dY = 0.5;
        for (int k = 0; k < c.hitCells; ++k) {
            SetCell(s, static_cast<std::uint16_t>(k % 100), static_cast<std::uint16_t>(k / 100), 1);
        }
        s.m_lIteration = c.iteration - 1;
        port.calls.clear();
        StepQuilt(s, port);
        EXPECT_EQ(!port.calls.empty(), c.restarted) << c.iteration << " " << c.hitCells;
        EXPECT_EQ(s.m_lHitCells, c.hitCells);
    }
}

TEST_F(StepQuiltTest, WithoutGridMemoryEveryCheckRestarts) {
    FreeGrid(s);
    s.m_bUseRandom = 0;
    RunSteps(s, port, 30000);
    EXPECT_EQ(port.calls.size(), 6u);
}

TEST_F(StepQuiltTest, ChooseQuiltOkStartsANewRun) {
    MakeStationary();
    port.onChoose = [this] {
        s.m_dEmm = -1;
        ResetRun(s);
    };
    RunSteps(s, port, 10000);
    EXPECT_EQ(s.m_lIteration, 0);
    EXPECT_EQ(s.m_dEmm, -1);
    // The step that restarted still records the point it computed, into the new grid.
    EXPECT_EQ(s.m_nMaxHits, 1);
    EXPECT_EQ(GetCell(s, 60, 25), 1);
    EXPECT_EQ(s.m_bInStep, 0);
}

TEST_F(StepQuiltTest, CounterNeverOverflows) {
    s.m_lMaxIterations = INT32_MAX;
    s.m_lIteration = INT32_MAX - 1;
    StepQuilt(s, port);
    EXPECT_EQ(s.m_lIteration, INT32_MAX);
    StepQuilt(s, port);
    EXPECT_EQ(s.m_lIteration, INT32_MAX);
    EXPECT_EQ(s.m_bFinished, 1);
}

TEST_F(StepQuiltTest, SliceStopsWhenTheRunFinishes) {
    s.m_lMaxIterations = 20000;
    s.m_bUseRandom = 1;
    bool finished = false;
    for (int k = 0; k < 1000 && !finished; ++k) {
        finished = RunSlice(s, port, std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(s.m_lIteration, 20001);
    EXPECT_TRUE(RunSlice(s, port, std::chrono::milliseconds(5)));
    s.m_bInStep = 1;
    EXPECT_FALSE(RunSlice(s, port, std::chrono::hours(1)));  // returns at once
}

}  // namespace
}  // namespace mosaikon
