/*
 * Shows the state of the run in a label by polling it. Follow runs the timer while the pane is
 * visible and the driver active; each tick calls Sample, which measures the stepping rate, then
 * Refresh, which picks the stage and rewrites the text if it changed. State and driver are held by
 * reference and only read, so both must outlive the pane.
 */
#include "app/progress_pane.h"

#include <algorithm>

#include "app/idle_driver.h"
#include "commands/progress_text.h"
#include "engine/hit_grid.h"
#include "engine/step_quilt.h"

namespace mosaikon {

QString ProgressText(const RunProgress& p) {
    switch (p.stage) {
        case RunProgress::Stage::Finished:
            return QStringLiteral("Finished");
        case RunProgress::Stage::Held:
            return QStringLiteral("Held");
        case RunProgress::Stage::Paused:
        case RunProgress::Stage::Growing:
            break;
    }
    const QString of = QStringLiteral("%1 of %2").arg(p.iteration).arg(p.maxIterations);
    // A negative count is raised to 0, since the cast to unsigned would make it a huge number.
    const QString cells = QString::fromStdString(
        CountOf(static_cast<std::uint64_t>(std::max(0, p.hitCells)), "hit cell"));
    if (p.stage == RunProgress::Stage::Paused) {
        return QStringLiteral("Paused at ") + of + QStringLiteral(", ") + cells;
    }
    // Without a rate there is no time left to tell, and the division below would be by zero.
    if (p.stepsPerSecond <= 0.0) {
        return of + QStringLiteral(", ") + cells;
    }
    // The run steps until its counter has passed the maximum.
    const double left = static_cast<double>(std::int64_t{p.maxIterations} + 1 - p.iteration);
    // At iteration 400 of 1000 and 50 steps per second, 601 steps are left, so DurationText gets
    // 12.02 seconds.
    return QStringLiteral("%1, %2, %3, %4 left")
        .arg(of, QString::fromStdString(StepsPerSecondText(p.stepsPerSecond)), cells,
             QString::fromStdString(DurationText(left / p.stepsPerSecond)));
}

ProgressPane::ProgressPane(const QuiltState& state, const IdleDriver& driver, QWidget* parent)
    : QLabel(parent), m_state(state), m_driver(driver) {
    setObjectName(QStringLiteral("progressPane"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_timer.setInterval(kInterval);
    // Started once and never reset; Sample uses only differences between its readings.
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, [this] {
        Sample();
        Refresh();
    });
    connect(&driver, &IdleDriver::ActiveChanged, this, &ProgressPane::Follow);
}

void ProgressPane::Refresh() {
    RunProgress progress;
    // The order decides when several hold: a held run reads Held even past its maximum, and a run
    // past its maximum reads Finished even while paused.
    progress.stage = m_driver.IsHeld()         ? RunProgress::Stage::Held
                     : RunPastMaximum(m_state) ? RunProgress::Stage::Finished
                     : m_driver.IsPaused()     ? RunProgress::Stage::Paused
                                               : RunProgress::Stage::Growing;
    progress.iteration = m_state.m_lIteration;
    progress.maxIterations = m_state.m_lMaxIterations;
    // A count of the largest grid takes some 15 microseconds: far cheaper than keeping a
    // count up to date in the stepping loop.
    if (progress.stage == RunProgress::Stage::Growing ||
        progress.stage == RunProgress::Stage::Paused) {
        progress.hitCells = HitCellCount(m_state);
    }
    progress.stepsPerSecond = m_dStepsPerSecond;
    const QString text = ProgressText(progress);
    if (text != QLabel::text()) {
        setText(text);
        // The pane only widens, so the bar does not twitch as the digits change.
        setMinimumWidth(std::max(minimumWidth(), sizeHint().width()));
    }
}

void ProgressPane::Sample() {
    const qint64 now = m_clock.nsecsElapsed();
    const std::int32_t iteration = m_state.m_lIteration;
    // A restart sets the counter back: the rate goes on from the next sample.
    if (m_bSampled && iteration >= m_lSampledIteration && now > m_nSampledAt) {
        // Times are in nanoseconds: 50 steps in 250 ms give 50 * 1e9 / 250,000,000 = 200 steps per
        // second.
        const double rate = (iteration - m_lSampledIteration) * 1e9 / (now - m_nSampledAt);
        // Each new rate counts half, which calms the display: 200 followed by 100 shows 150. The
        // first one is taken whole.
        m_dStepsPerSecond = m_dStepsPerSecond > 0.0 ? (m_dStepsPerSecond + rate) / 2 : rate;
    }
    m_lSampledIteration = iteration;
    m_nSampledAt = now;
    m_bSampled = true;
}

void ProgressPane::Follow() {
    const bool poll = isVisible() && m_driver.IsActive();
    // A running timer is left alone, so a repeated signal does not throw away the current sample.
    if (poll && !m_timer.isActive()) {
        // Time spent paused or finished is no stepping time.
        m_bSampled = false;
        // With m_bSampled off this only records the starting point; the first new rate comes with
        // the first tick.
        Sample();
        m_timer.start();
    } else if (!poll) {
        m_timer.stop();
    }
    // Also needed when polling stops: no further tick would show the final stage.
    Refresh();
}

void ProgressPane::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    Follow();
}

void ProgressPane::hideEvent(QHideEvent* event) {
    QLabel::hideEvent(event);
    Follow();
}

}  // namespace mosaikon
