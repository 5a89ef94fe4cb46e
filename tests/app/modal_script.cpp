#include "modal_script.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>

namespace mosaikon::test {

namespace {

// A window with no step for this long is closed, so a failing test ends instead of hanging.
constexpr qint64 kGiveUpMs = 10000;

}  // namespace

ModalScript::ModalScript() {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::Tick);
    m_timer.start();
    m_idleSince.start();
}

ModalScript::~ModalScript() = default;

ModalScript& ModalScript::Expect(const char* className, Step step) {
    m_steps.push_back(Queued{className, std::move(step)});
    return *this;
}

ModalScript& ModalScript::Press(const char* className, const QString& button) {
    return Expect(className, [button](QWidget* w) { Click(Button(w, button)); });
}

void ModalScript::Click(QAbstractButton* button) {
    if (button != nullptr) {
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }
}

QAbstractButton* ModalScript::Button(QWidget* window, const QString& text) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

void ModalScript::Tick() {
    QWidget* active = QApplication::activeModalWidget();
    // A window just answered stays active until its click is handled: wait for it to go,
    // but not for ever when the answer did not close it.
    if (active != nullptr && active == m_pLastHandled) {
        if (m_idleSince.elapsed() > kGiveUpMs) {
            m_bTimedOut = true;
            m_idleSince.restart();
            GiveUp(active);
        }
        return;
    }
    m_pLastHandled = nullptr;
    if (active == nullptr) {
        m_idleSince.restart();
        return;
    }
    if (!m_steps.empty() && active->inherits(m_steps.front().className)) {
        Step step = std::move(m_steps.front().step);
        m_steps.pop_front();
        m_pLastHandled = active;
        m_idleSince.restart();
        step(active);
        return;
    }
    if (m_idleSince.elapsed() > kGiveUpMs) {
        m_bTimedOut = true;
        m_pLastHandled = active;
        m_idleSince.restart();
        GiveUp(active);
    }
}

void ModalScript::GiveUp(QWidget* active) {
    if (auto* dialog = qobject_cast<QDialog*>(active)) {
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(active, &QWidget::close, Qt::QueuedConnection);
    }
}

}  // namespace mosaikon::test
