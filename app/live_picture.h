// LivePicture: while it is on, the picture is rebuilt a few times a second as the quilt grows.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace mosaikon {

class IdleDriver;

class LivePicture : public QObject {
    Q_OBJECT
  public:
    // A composition of the largest picture takes about a millisecond: four a second cost the
    // stepping well under a few percent.
    static constexpr std::chrono::milliseconds kInterval{250};

    // `rebuild` asks the view for a composition at its next paint.
    LivePicture(const IdleDriver& driver, std::function<void()> rebuild, QObject* parent = nullptr);

    // Turned on, the picture is rebuilt at once and then while the quilt grows.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_bEnabled; }
    bool IsPolling() const { return m_timer.isActive(); }

  private:
    void Follow(bool active);

    const IdleDriver& m_driver;
    std::function<void()> m_rebuild;
    QTimer m_timer;
    bool m_bEnabled = false;
};

}  // namespace mosaikon
