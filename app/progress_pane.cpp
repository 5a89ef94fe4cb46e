/*
 * Turns the run's counters, or Deep View's growth while that is on, into one line of status text
 * and keeps it current. A timer samples the iteration counter for the rate and then refreshes the
 * text. Follow decides whether that timer runs, and is called when the stepping starts or stops,
 * Deep View reports progress, or the pane is shown or hidden. State and driver are held by
 * reference, so both must outlive the pane.
 */
#include "app/progress_pane.h"

#include <QLocale>
#include <algorithm>

#include "app/deep_view.h"
#include "app/idle_driver.h"
#include "commands/progress_text.h"
#include "engine/hit_grid.h"
#include "engine/step_quilt.h"

namespace mosaikon {

namespace {

QString Grouped(std::int64_t n) {
    return QLocale().toString(static_cast<qlonglong>(n));
}

// A short amount or a rate as progress texts write them, with the locale's decimal point.
QString Localised(const std::string& text) {
    // Every full stop is replaced, so the text may hold one only as a decimal point: 1.23 G
    // becomes 1,23 G where the locale writes a comma.
    return QString::fromStdString(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString Decimal(double value, int decimals) {
    return QLocale().toString(value, 'f', decimals);
}

}  // namespace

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
    const QString of =
        QStringLiteral("%1 of %2").arg(Grouped(p.iteration), Grouped(p.maxIterations));
    const QString cells =
        Grouped(std::max(0, p.hitCells)) +
        (p.hitCells == 1 ? QStringLiteral(" hit cell") : QStringLiteral(" hit cells"));
    if (p.stage == RunProgress::Stage::Paused) {
        return QStringLiteral("Paused at ") + of + QStringLiteral(", ") + cells;
    }
    // Without a measured rate there is nothing to divide by, so the rate and the time left are
    // both dropped.
    if (p.stepsPerSecond <= 0.0) {
        return of + QStringLiteral(", ") + cells;
    }
    // The run steps until its counter has passed the maximum.
    const double left = static_cast<double>(std::int64_t{p.maxIterations} + 1 - p.iteration);
    // With a maximum of 1000 and the counter at 401, 600 steps are left; at 200 steps per second
    // that makes 3 seconds. The sum is made in 64 bits, so the largest maximum cannot overflow.
    return QStringLiteral("%1, %2, %3, %4 left")
        .arg(of, Localised(StepsPerSecondText(p.stepsPerSecond)), cells,
             QString::fromStdString(DurationText(left / p.stepsPerSecond)));
}

QString DeepViewProgressText(const DeepViewProgress& p) {
    QString text = QStringLiteral("Deep View");
    const auto steps = [](std::uint64_t n) {
        return Localised(ShortAmount(static_cast<double>(n)));
    };
    switch (p.stage) {
        case DeepViewProgress::Stage::Waiting:
            break;
        case DeepViewProgress::Stage::Growing:
            text +=
                QStringLiteral(" growing: %1 of %2 steps").arg(steps(p.steps), steps(p.mostSteps));
            if (p.stepsPerSecond > 0.0) {
                text += QStringLiteral(", ") + Localised(StepsPerSecondText(p.stepsPerSecond));
            }
            break;
        case DeepViewProgress::Stage::Finished:
            text += QStringLiteral(" finished: %1 steps").arg(steps(p.steps));
            break;
    }
    if (!p.zoomed) {
        return text + QStringLiteral("; whole period");
    }
    // A zoom of 1.56 keeps two decimals, one of 12.3 only one.
    return text + QStringLiteral("; zoom \u00d7%1, x %2\u2013%3, y %4\u2013%5")
                      .arg(Decimal(p.zoom, p.zoom < 10.0 ? 2 : 1), Decimal(p.left, 3),
                           Decimal(p.right, 3), Decimal(p.top, 3), Decimal(p.bottom, 3));
}

ProgressPane::ProgressPane(const QuiltState& state, const IdleDriver& driver, QWidget* parent)
    : QLabel(parent), m_state(state), m_driver(driver) {
    setObjectName(QStringLiteral("progressPane"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_timer.setInterval(kInterval);
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, [this] {
        Sample();
        Refresh();
    });
    connect(&driver, &IdleDriver::ActiveChanged, this, &ProgressPane::Follow);
}

void ProgressPane::FollowDeepView(const CDeepView* deep) {
    // The guarded pointer turns null when Deep View is destroyed, and Refresh then falls back to
    // the run's text.
    m_pDeepView = deep;
    connect(deep, &CDeepView::ProgressChanged, this, &ProgressPane::Follow);
    Follow();
}

void ProgressPane::Refresh() {
    if (m_pDeepView && m_pDeepView->IsEnabled()) {
        SetShownText(DeepViewProgressText(m_pDeepView->Progress()));
        return;
    }
    RunProgress progress;
    // The first match wins: a held run reads Held even past its maximum, and a finished one stays
    // Finished while a dialog pauses the stepping.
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
    SetShownText(ProgressText(progress));
}

void ProgressPane::SetShownText(const QString& text) {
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
        // 5000 steps in 250 ms give 20000 per second; after an earlier 10000 the pane shows 15000.
        // Halving the sum each time smooths jumps while old samples fade quickly.
        const double rate = (iteration - m_lSampledIteration) * 1e9 / (now - m_nSampledAt);
        m_dStepsPerSecond = m_dStepsPerSecond > 0.0 ? (m_dStepsPerSecond + rate) / 2 : rate;
    }
    // Stored even when no rate was taken, so after a restart the lower counter is the next
    // sample's starting point.
    m_lSampledIteration = iteration;
    m_nSampledAt = now;
    m_bSampled = true;
}

void ProgressPane::Follow() {
    const bool deep = m_pDeepView && m_pDeepView->IsEnabled();
    if (deep != m_bToldDeepView) {
        // The other texts' widths: the pane widens again from its new text.
        m_bToldDeepView = deep;
        setMinimumWidth(0);
    }
    const bool poll = isVisible() && (deep ? m_pDeepView->Growing() : m_driver.IsActive());
    // A timer already running is left alone: starting it again at each progress signal would put
    // off its next tick, perhaps without end.
    if (poll && !m_timer.isActive()) {
        // Time spent paused or finished is no stepping time.
        m_bSampled = false;
        // With the flag cleared this only sets the starting point. The first new rate comes one
        // tick later and is averaged with the one kept from before the pause.
        Sample();
        m_timer.start();
    } else if (!poll) {
        m_timer.stop();
    }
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
