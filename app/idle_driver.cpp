/*
 * Grows the quilt from a zero-interval timer, so the event loop handles waiting input between
 * slices. The pause count, the hold and the wish to step are kept apart from the timer, which
 * SetStepping starts and stops to match them.
 */
#include "app/idle_driver.h"

#include "engine/step_quilt.h"

namespace mosaikon {

IdleDriver::IdleDriver(QuiltState& state, RestartPort& port, QObject* parent)
    : QObject(parent), m_state(state), m_port(port) {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &IdleDriver::RunPass);
}

void IdleDriver::SetStepping(bool on) {
    if (on == m_timer.isActive()) {
        return;
    }
    if (on) {
        m_timer.start();
    } else {
        m_timer.stop();
    }
    emit ActiveChanged(on);
}

void IdleDriver::Wake() {
    m_bHeld = false;
    m_bWanted = true;
    if (m_nPauses == 0) {
        SetStepping(true);
    }
}

void IdleDriver::Pause() {
    ++m_nPauses;
    SetStepping(false);
}

void IdleDriver::Resume() {
    // Testing the count first makes a surplus Resume do nothing; after two pauses, the first
    // Resume leaves 1 and starts nothing.
    if (m_nPauses > 0 && --m_nPauses == 0 && m_bWanted) {
        SetStepping(true);
    }
}

void IdleDriver::Hold() {
    m_bHeld = true;
    m_bWanted = false;
    SetStepping(false);
}

void IdleDriver::RunPass() {
    if (m_nPauses > 0 || m_bHeld) {
        SetStepping(false);
        return;
    }
    // A finished run cannot change until something wakes the driver; a held one waits for it.
    if (RunSlice(m_state, m_port, kSliceBudget)) {
        m_bWanted = false;
        SetStepping(false);
    }
}

}  // namespace mosaikon
