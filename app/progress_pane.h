// ProgressPane: the status bar's pane that tells how far the run has grown, and its text.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>

#include "engine/quilt_state.h"

namespace mosaikon {

class CDeepView;
class IdleDriver;

// What the pane tells about the run.
struct RunProgress {
    // Paused: a dialog or a deep picture holds the stepping for a while; the run goes on after.
    enum class Stage { Growing, Paused, Finished, Held };
    Stage stage = Stage::Growing;
    std::int32_t iteration = 0;
    std::int32_t maxIterations = 0;
    std::int32_t hitCells = 0;
    // Steps per second of the window's stepping; 0 until it has been measured.
    double stepsPerSecond = 0.0;
};

// "Finished", "Held", or the count and maximum, the rate, the hit cells and the time left; while
// paused the count, maximum and hit cells only, since no rate holds while nothing steps. Whole
// numbers are grouped, and decimals written, as the default locale does.
QString ProgressText(const RunProgress& progress);

// What the pane tells about Deep View while it is on: the growing of the picture it shows,
// and the part of the tile shown.
struct DeepViewProgress {
    // Waiting: nothing grows yet (the window has no size, or no growth could start).
    enum class Stage { Waiting, Growing, Finished };
    Stage stage = Stage::Waiting;
    // Recorded steps grown so far, and the most the growth takes (it may end sooner, once a
    // round changes no pixel).
    std::uint64_t steps = 0;
    std::uint64_t mostSteps = 0;
    // Recorded steps per second; 0 until it has been measured.
    double stepsPerSecond = 0.0;
    // Zoomed: the tile's side over the whole tile's in the window, and the part of the tile
    // shown, from 0 to 1 each way.
    bool zoomed = false;
    double zoom = 1.0;
    double left = 0.0, top = 0.0, right = 1.0, bottom = 1.0;
};

// "Deep View growing: 1.23 G of 4.29 G steps, 850 M steps/s; whole period", "Deep View
// finished: 4.29 G steps; zoom ×1.56, x 0.250–0.890, y 0.125–0.765".
QString DeepViewProgressText(const DeepViewProgress& progress);

class ProgressPane : public QLabel {
    Q_OBJECT
  public:
    // Often enough to watch, rare enough that the stepping does not notice.
    static constexpr std::chrono::milliseconds kInterval{250};

    ProgressPane(const QuiltState& state, const IdleDriver& driver, QWidget* parent = nullptr);

    // Reads the run now, or Deep View's growing while it is on.
    void Refresh();
    // The pane reads the run only while it shows and the quilt grows, or Deep View grows.
    bool IsPolling() const { return m_timer.isActive(); }
    // While `deep` is on the pane tells its state instead of the run's.
    void FollowDeepView(const CDeepView* deep);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Follow();
    void Sample();
    void SetShownText(const QString& text);

    const QuiltState& m_state;
    const IdleDriver& m_driver;
    QPointer<const CDeepView> m_pDeepView;
    bool m_bToldDeepView = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::int32_t m_lSampledIteration = 0;
    qint64 m_nSampledAt = 0;
    bool m_bSampled = false;
    double m_dStepsPerSecond = 0.0;
};

}  // namespace mosaikon
