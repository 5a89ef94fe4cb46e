// What the window's watchers of a growing run cost its stepping: one refresh of the progress
// pane and one live composition of the largest picture, and whole runs in the window with and
// without them. Runs on Qt's offscreen platform unless another is set.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <optional>
#include <thread>

#include "app/deep_view.h"
#include "app/explore_wnd.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/progress_pane.h"
#include "app/quilt_view.h"
#include "bench/bench_spread.h"
#include "deep/deep_grow.h"
#include "deep_view/deep_view_growth.h"
#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "params/random_new_quilt.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

CMoskApp* g_pApp = nullptr;

constexpr std::uint16_t kLargestGrid = 299;

// The same quilt on the largest grid for every run: fixed seeds, a default maximum.
void StartQuilt(CMoskApp& app) {
    app.m_random.Seed(0.0);
    crt::srand(1);
    app.m_nGridSize = kLargestGrid;
    app.m_bUseRandom = 1;
    RandomNewQuilt(app);
    app.m_lMaxIterations = kDefaultMaxIterations;
}

// The window's thread's processor time: the run's steps are the same every time, so this is
// their work plus the watchers', whatever else the machine is doing.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds for one default run stepped by the window, the pane shown or not, the
// live picture on or off.
double TimeRun(CMoskApp& app, bool pane, bool live) {
    app.Frame()->statusBar()->setVisible(pane);
    app.SetLivePicture(live);
    StartQuilt(app);
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(&app.Idle(), &IdleDriver::ActiveChanged, &loop, [&](bool active) {
            if (!active && !app.Idle().IsPaused()) {
                loop.quit();
            }
        });
    // Whatever an earlier benchmark left to the event loop is not this run's.
    QCoreApplication::processEvents();
    const double start = ThreadSeconds();
    app.WakeIdle();
    loop.exec();
    const double seconds = ThreadSeconds() - start;
    QObject::disconnect(done);
    app.SetLivePicture(false);
    return seconds;
}

// The runs interleaved, so a machine busy with other work weighs on all four alike.
void BM_WindowRun(benchmark::State& state) {
    double bare = 0.0, pane = 0.0, live = 0.0, both = 0.0;
    for (auto _ : state) {
        const double b = TimeRun(*g_pApp, false, false);
        const double p = TimeRun(*g_pApp, true, false);
        const double l = TimeRun(*g_pApp, false, true);
        const double a = TimeRun(*g_pApp, true, true);
        bare += b;
        pane += p;
        live += l;
        both += a;
        state.SetIterationTime(b + p + l + a);
    }
    state.counters["pane %"] = (pane / bare - 1.0) * 100.0;
    state.counters["live %"] = (live / bare - 1.0) * 100.0;
    state.counters["both %"] = (both / bare - 1.0) * 100.0;
}

// A call's share of a second at four calls a second, in percent.
double FourASecond(double seconds, benchmark::IterationCount calls) {
    return seconds / static_cast<double>(calls) * 4.0 * 100.0;
}

// One refresh of the pane of a grown quilt, and its share of a second at four a second.
void BM_PaneRefresh(benchmark::State& state) {
    CMoskApp& app = *g_pApp;
    app.Frame()->statusBar()->setVisible(true);
    StartQuilt(app);
    app.m_lMaxIterations = 1000000000;
    app.m_lIteration = 1000000;
    ProgressPane* pane = app.Frame()->Progress();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        ++app.m_lIteration;  // a new text each time, as while the run grows
        pane->Refresh();
        pane->repaint();
        QCoreApplication::processEvents();  // as BM_LiveRebuild, for the flush of the paint
    }
    state.counters["share %"] =
        FourASecond(static_cast<double>(clock.nsecsElapsed()) * 1e-9, state.iterations());
}

// One live rebuild of the largest picture: the composition and the paint of the view, in a
// window of 1920 x 1200 showing the given number of periods (10 fills it with 8 tiles).
void BM_LiveRebuild(benchmark::State& state) {
    CMoskApp& app = *g_pApp;
    StartQuilt(app);
    app.Frame()->resize(1920, 1200);
    app.m_nViewPeriod = static_cast<std::int16_t>(state.range(0));
    CMoskView* view = app.View();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        view->RebuildAndView();
        view->repaint();
        // What the paint leaves to the event loop (the flush of the window's surface) is part
        // of its cost, and left undone it would be counted in the next benchmark's run.
        QCoreApplication::processEvents();
    }
    state.counters["share %"] =
        FourASecond(static_cast<double>(clock.nsecsElapsed()) * 1e-9, state.iterations());
    if (view->m_bRebuild != 0) {
        state.SkipWithError("the view did not paint");
    }
    app.m_nViewPeriod = 1;
}

// Quilt Explore: the wall time from asking for a 4 x 4 sheet until all sixteen are on the
// screen, and meanwhile how long an event posted to the window's thread waits for it (the
// sheet's start, which draws its quilts on that thread, counted as one wait).
void BM_ExploreSheet(benchmark::State& state) {
    CMoskApp& app = *g_pApp;
    app.Explore();
    CExploreWnd& window = *app.ExploreWindow();
    std::vector<double> waits;
    double startWorst = 0.0;
    double seed = 1.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ExploreOrder order;
        order.seed = seed;
        window.Start(order);
        waits.push_back(static_cast<double>(clock.nsecsElapsed()) * 1e-6);
        startWorst = std::max(startWorst, waits.back());
        while (!window.AllShown()) {
            QElapsedTimer posted;
            posted.start();
            bool seen = false;
            QTimer::singleShot(0, &window, [&] {
                waits.push_back(static_cast<double>(posted.nsecsElapsed()) * 1e-6);
                seen = true;
            });
            while (!seen) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
        seed += ExploreDrawsOf(order);
    }
    std::sort(waits.begin(), waits.end());
    state.counters["wait median ms"] = waits[waits.size() / 2];
    state.counters["wait worst ms"] = waits.back();
    state.counters["start worst ms"] = startWorst;
    window.close();
}

// Deep View in a window of 1600 x 1000 beside the program's run: how long posted events wait
// while it grows (median and worst, in milliseconds), and from a new quilt to the first deep
// picture painted.
class LatencyProbe : public QObject {
  public:
    using Clock = std::chrono::steady_clock;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) {
            return QObject::event(e);
        }
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        loop.quit();
        return true;
    }
    void Probe() {
        posted = Clock::now();
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        loop.exec();
    }
    Clock::time_point posted;
    QEventLoop loop;
    std::vector<double> waits;
};

void StartDeepView(CMoskApp& app) {
    app.Frame()->resize(1600, 1000);
    app.Frame()->SetDeepView(false);
    StartQuilt(app);
    app.m_lMaxIterations = 1000000000;
    app.Frame()->SetDeepView(true);
    app.WakeIdle();
}

void BM_DeepViewEventLatency(benchmark::State& state) {
    CMoskApp& app = *g_pApp;
    CDeepView& deep = *app.Frame()->DeepView();
    LatencyProbe probe;
    for (auto _ : state) {
        StartDeepView(app);
        while (deep.Growing()) {
            probe.Probe();
        }
    }
    app.Frame()->SetDeepView(false);
    app.m_lMaxIterations = 0;
    std::sort(probe.waits.begin(), probe.waits.end());
    if (probe.waits.empty()) {
        state.SkipWithError("Deep View did not grow");
        return;
    }
    state.counters["median ms"] = probe.waits[probe.waits.size() / 2];
    state.counters["worst ms"] = probe.waits.back();
    state.counters["events"] = static_cast<double>(probe.waits.size());
}

void BM_DeepViewFirstPicture(benchmark::State& state) {
    CMoskApp& app = *g_pApp;
    CDeepView& deep = *app.Frame()->DeepView();
    app.Frame()->resize(1600, 1000);
    app.Frame()->SetDeepView(true);
    // The run held: a random quilt that collapses would wait for its dialog's answer.
    const IdlePause held(app.Idle());
    double seed = 1.0;
    for (auto _ : state) {
        StartQuilt(app);
        // Another quilt each time, so each grows anew.
        app.m_random.Seed(seed++);
        const auto start = std::chrono::steady_clock::now();
        app.OnRandomNewQuilt();
        const std::size_t starts = deep.Starts();
        while (deep.Starts() == starts || deep.ShownCells() == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        app.View()->repaint();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    app.Frame()->SetDeepView(false);
    app.m_lMaxIterations = 0;
}

// Deep View's growth in rounds, toning each, against GrowDeep of the same trajectories at once
// on the same threads: map steps a second of each, the renderer's growth.
void BM_DeepViewGrowthRate(benchmark::State& state) {
    DeepViewOrder order;
    order.quilt = QuiltOf(*g_pApp);
    order.window = DeviceSize{1600, 1000};
    order.threads = DeepViewThreads(DefaultDeepThreads());
    order.colours.tone = ToneSettings(Tone::Log, 1.0);
    double viewSeconds = 0.0, growSeconds = 0.0, viewSteps = 0.0, growSteps = 0.0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        auto start = Clock::now();
        std::optional<DeepViewGrowth> growth(std::in_place, order);
        while (!growth->Ended()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        viewSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        viewSteps += static_cast<double>(growth->StepsDone());
        DeepJob job = growth->Plan().job;
        job.last = growth->Plan().ends[growth->RoundsDone() - 1];
        growth.reset();
        DeepCounts counts(job.cells);
        std::atomic<std::uint64_t> steps{0};
        start = Clock::now();
        GrowDeep(job, counts, {.threads = order.threads, .progress = &steps});
        growSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        growSteps += static_cast<double>(steps.load());
        state.SetIterationTime(viewSeconds + growSeconds);
    }
    state.counters["view steps/s"] = viewSteps / viewSeconds;
    state.counters["renderer steps/s"] = growSteps / growSeconds;
    state.counters["view/renderer %"] = viewSteps / viewSeconds / (growSteps / growSeconds) * 100.0;
    state.counters["threads"] = order.threads;
}

BENCHMARK(BM_PaneRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveRebuild)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowRun)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
// These back the README's figures: repeated, with their spread.
BENCHMARK(BM_ExploreSheet)
    ->Apply(WithSpread)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepViewEventLatency)->Apply(WithSpread)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeepViewFirstPicture)
    ->Apply(WithSpread)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepViewGrowthRate)
    ->Apply(WithSpread)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mosaikon

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QTemporaryDir scratch;
    mosaikon::CMoskApp app(1.0);
    // A profile of its own: the user's settings neither change the runs nor are changed.
    app.SetProfilePath(scratch.filePath(QStringLiteral("mosaikon.INI")));
    app.SetHistoryPath(scratch.filePath(QStringLiteral("history.json")));
    mosaikon::g_pApp = &app;
    // Start-up's Set Quilt dialog is cancelled; the benchmarks set their own quilt.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    app.InitInstance();
    app.m_lMaxIterations = 0;
    // Paints reach a window only once it is on the screen.
    while (!app.Frame()->windowHandle()->isExposed() || app.Idle().IsActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.ExitInstance(0);
    return 0;
}
