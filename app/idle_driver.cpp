#include "app/idle_driver.h"

#include "engine/step_quilt.h"

namespace mosaikon {

IdleDriver::IdleDriver(QuiltState& state, RestartPort& port, QObject* parent)
    : QObject(parent), m_state(state), m_port(port) {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &IdleDriver::RunPass);
}

void IdleDriver::Wake() {
    m_bHeld = false;
    m_bWanted = true;
    if (m_nPauses == 0) {
        m_timer.start();
    }
}

void IdleDriver::Pause() {
    ++m_nPauses;
    m_timer.stop();
}

void IdleDriver::Resume() {
    if (m_nPauses > 0 && --m_nPauses == 0 && m_bWanted) {
        m_timer.start();
    }
}

void IdleDriver::Hold() {
    m_bHeld = true;
    m_bWanted = false;
    m_timer.stop();
}

void IdleDriver::RunPass() {
    if (m_nPauses > 0 || m_bHeld) {
        m_timer.stop();
        return;
    }
    // A finished run cannot change until something wakes the driver; a held one waits for it.
    if (RunSlice(m_state, m_port, kSliceBudget)) {
        m_bWanted = false;
        m_timer.stop();
    }
}

}  // namespace mosaikon
