// ModalScript: answers the modal dialogs and message boxes a test opens, one step per window,
// so no test ever leaves a modal window waiting.
#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class QWidget;

namespace mosaikon::test {

class ModalScript : public QObject {
    Q_OBJECT
  public:
    using Step = std::function<void(QWidget*)>;

    ModalScript();
    ~ModalScript() override;

    // The next modal window that inherits `className` runs `step`. A step must not block:
    // it answers through Click, which presses the button from the event loop.
    ModalScript& Expect(const char* className, Step step);
    // The next modal window that inherits `className` has its button `button` pressed.
    ModalScript& Press(const char* className, const QString& button);
    // Steps not yet run; a test checks this is 0 at its end.
    int Pending() const { return static_cast<int>(m_steps.size()); }
    // Set once a modal window had to be closed because no step was left for it.
    bool TimedOut() const { return m_bTimedOut; }

    // Presses a button once control is back in the event loop.
    static void Click(QAbstractButton* button);
    // The button of a message box or dialog with this text ("OK", "Cancel").
    static QAbstractButton* Button(QWidget* window, const QString& text);

  private:
    void Tick();
    static void GiveUp(QWidget* active);

    struct Queued {
        const char* className;
        Step step;
    };
    std::deque<Queued> m_steps;
    QTimer m_timer;
    QElapsedTimer m_idleSince;
    QPointer<QWidget> m_pLastHandled;
    bool m_bTimedOut = false;
};

}  // namespace mosaikon::test
