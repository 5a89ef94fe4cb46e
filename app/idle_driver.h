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

    // Something may let the run go on (a reset, a raised maximum, a load): step again, at
    // once or when the last pause ends. Also ends a hold.
    void Wake();
    // Modal dialogs pause the stepping (a dialog shows and edits the quilt, which must not
    // change under it, and a restart dialog must never open over another dialog). Pauses
    // nest; the last Resume goes on stepping if the driver was stepping, or was woken, before
    // it.
    void Pause();
    void Resume();
    // The person cancelled the restart of a collapsed run: the slice ends after that step and
    // the driver stays stopped until something wakes it, so the warning does not come back
    // within milliseconds.
    void Hold();

    bool IsActive() const { return m_timer.isActive(); }
    bool IsPaused() const { return m_nPauses > 0; }
    bool IsHeld() const { return m_bHeld; }

    // One idle pass, as the timer makes it.
    void RunPass();

  signals:
    // The stepping started or stopped (finished, held, or paused by a dialog): what shows the
    // run's progress follows it, and costs nothing while the quilt stands still.
    void ActiveChanged(bool active);

  private:
    void SetStepping(bool on);

    QuiltState& m_state;
    RestartPort& m_port;
    QTimer m_timer;
    int m_nPauses = 0;
    // Whether the run may have steps to make: set by Wake, cleared once a slice ends the run
    // or is held. A pause ends into this.
    bool m_bWanted = false;
    bool m_bHeld = false;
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
