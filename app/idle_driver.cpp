#include "app/idle_driver.h"

#include "engine/step_quilt.h"

namespace mosaikon {

IdleDriver::IdleDriver(QuiltState& state, RestartPort& port, QObject* parent)
    : QObject(parent), m_state(state), m_port(port) {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &IdleDriver::RunPass);
}

void IdleDriver::Wake() {
    if (m_nPauses == 0) {
        m_timer.start();
    }
}

void IdleDriver::Pause() {
    ++m_nPauses;
    m_timer.stop();
}

void IdleDriver::Resume() {
    if (m_nPauses > 0 && --m_nPauses == 0) {
        Wake();
    }
}

void IdleDriver::RunPass() {
    if (m_nPauses > 0) {
        m_timer.stop();
        return;
    }
    if (RunSlice(m_state, m_port, kSliceBudget) && m_nPauses == 0) {
        m_timer.stop();
    }
}

}  // namespace mosaikon
