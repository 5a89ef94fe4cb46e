// ProgressPane: the status bar's pane that tells how far the run has grown, and its text.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdint>

#include "engine/quilt_state.h"

namespace mosaikon {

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
// paused the count, maximum and hit cells only, since no rate holds while nothing steps.
QString ProgressText(const RunProgress& progress);

class ProgressPane : public QLabel {
    Q_OBJECT
  public:
    // Often enough to watch, rare enough that the stepping does not notice.
    static constexpr std::chrono::milliseconds kInterval{250};

    ProgressPane(const QuiltState& state, const IdleDriver& driver, QWidget* parent = nullptr);

    // Reads the run now.
    void Refresh();
    // The pane reads the run only while it shows and the quilt grows.
    bool IsPolling() const { return m_timer.isActive(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Follow();
    void Sample();

    const QuiltState& m_state;
    const IdleDriver& m_driver;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::int32_t m_lSampledIteration = 0;
    qint64 m_nSampledAt = 0;
    bool m_bSampled = false;
    double m_dStepsPerSecond = 0.0;
};

}  // namespace mosaikon
