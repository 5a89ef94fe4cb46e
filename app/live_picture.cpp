#include "app/live_picture.h"

#include "app/idle_driver.h"

namespace mosaikon {

LivePicture::LivePicture(const IdleDriver& driver, std::function<void()> rebuild, QObject* parent)
    : QObject(parent), m_driver(driver), m_rebuild(std::move(rebuild)) {
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_rebuild(); });
    connect(&driver, &IdleDriver::ActiveChanged, this, &LivePicture::Follow);
}

void LivePicture::SetEnabled(bool on) {
    m_bEnabled = on;
    if (on) {
        m_rebuild();
    }
    Follow(m_driver.IsActive());
}

void LivePicture::Follow(bool active) {
    if (m_bEnabled && active) {
        if (!m_timer.isActive()) {
            m_timer.start();
        }
        return;
    }
    const bool wasPolling = m_timer.isActive();
    m_timer.stop();
    // The run finished or was held: the picture shows where it stopped. A dialog's pause
    // changes nothing on the picture.
    if (m_bEnabled && wasPolling && !m_driver.IsPaused()) {
        m_rebuild();
    }
}

}  // namespace mosaikon
