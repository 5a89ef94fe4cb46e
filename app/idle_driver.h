// IdleDriver: grows the quilt in the event loop's idle time, a short slice of steps per pass.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

#include "engine/quilt_state.h"
#include "engine/restart_port.h"

namespace mosaikon {

class IdleDriver : public QObject {
    Q_OBJECT
  public:
    // A slice this short keeps input instant while the quilt still grows at full speed.
    static constexpr std::chrono::milliseconds kSliceBudget{5};

    IdleDriver(QuiltState& state, RestartPort& port, QObject* parent = nullptr);

    // Something may let the run go on (a reset, a raised maximum, a load): step again.
    void Wake();
    // Modal dialogs pause the stepping (the old message loop gave no idle time to a modal
    // loop, and a restart dialog must never open over another dialog). Pauses nest; the
    // last Resume wakes the driver, since whatever the dialog did may let the run go on.
    void Pause();
    void Resume();

    bool IsActive() const { return m_timer.isActive(); }
    bool IsPaused() const { return m_nPauses > 0; }

    // One idle pass, as the timer makes it.
    void RunPass();

  private:
    QuiltState& m_state;
    RestartPort& m_port;
    QTimer m_timer;
    int m_nPauses = 0;
};

// Keeps the driver paused for as long as it lives.
class IdlePause {
  public:
    explicit IdlePause(IdleDriver& driver) : m_driver(driver) { m_driver.Pause(); }
    ~IdlePause() { m_driver.Resume(); }
    IdlePause(const IdlePause&) = delete;
    IdlePause& operator=(const IdlePause&) = delete;

  private:
    IdleDriver& m_driver;
};

}  // namespace mosaikon
