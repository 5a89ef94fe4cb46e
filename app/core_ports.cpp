/*
 * Connects the commands' ports to the application: requests go out as Qt dialogs or message boxes,
 * and answers come back as standard strings and numbers, with an empty optional for a cancelled
 * one. The image and session ports each own a wait cursor, which has to come off while a dialog
 * wants input and go back on only if it was showing before. Reading a session runs as a task, and
 * its window appears only when the read is slow.
 */
#include "app/core_ports.h"

#include <QFile>

#include "app/dialog_port.h"
#include "app/message_box.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "app/read_wait_dlg.h"
#include "commands/session_read_task.h"

namespace mosaikon {

void WaitCursorScope::Begin() {
    // Qt stacks override cursors, so a second Begin must not push another one: a single End would
    // then leave the first in place.
    if (!m_bShown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_bShown = true;
    }
}

void WaitCursorScope::End() {
    if (m_bShown) {
        QApplication::restoreOverrideCursor();
        m_bShown = false;
    }
}

std::optional<std::string> AppImageSavePort::ChooseImageFile(const ImageFileRequest& request) {
    FileDialogRequest dialog;
    dialog.fileName = QString::fromStdString(request.defaultName);
    dialog.filters = {QString::fromStdString(request.filterDescription)};
    // The suffix is wanted without its dot: ".png" becomes "png".
    dialog.defaultSuffix = QString::fromStdString(request.defaultExtension).mid(1);
    const std::optional<QString> chosen = m_dialogs.GetSaveFileName(dialog);
    if (!chosen) {
        return std::nullopt;
    }
    return QFile::encodeName(*chosen).toStdString();
}

std::optional<std::uint16_t> AppImageSavePort::ChooseViewPeriod(std::uint16_t period) {
    // Remembered because EndWait clears it; a caller that showed no wait cursor must not get one
    // back.
    const bool waiting = m_wait.IsShown();
    EndWait();
    const std::optional<std::uint16_t> chosen = m_dialogs.AskViewPeriod(period);
    if (waiting) {
        BeginWait();
    }
    return chosen;
}

FileDialogRequest ToFileDialogRequest(const SessionFileRequest& request) {
    FileDialogRequest dialog;
    dialog.title = QString::fromStdString(request.title);
    dialog.directory = QString::fromStdString(request.directory);
    dialog.fileName = QString::fromStdString(request.fileName);
    for (const std::string& filter : request.filters) {
        dialog.filters.append(QString::fromStdString(filter));
    }
    dialog.defaultSuffix = QString::fromStdString(request.defaultSuffix);
    return dialog;
}

std::optional<std::string> AppSessionPort::ChooseSessionFile(const SessionFileRequest& request) {
    const std::optional<QString> chosen =
        m_app.Dialogs().GetSaveFileName(ToFileDialogRequest(request));
    if (!chosen) {
        return std::nullopt;
    }
    return chosen->toStdString();
}

std::optional<SessionRead> AppSessionPort::ReadSession(const std::string& path) {
    // The reader and the path are captured by value, so the task does not lean on the caller's
    // string.
    SessionReadTask task([read = m_app.SessionReader(), path] { return read(path); });
    if (task.WaitFor(kQuietRead)) {
        return task.Take();
    }
    // Cancel is pressed under the ordinary cursor.
    const bool waiting = m_wait.IsShown();
    EndWait();
    CReadWaitDlg dialog(task, QString::fromStdString(path), m_app.DialogOwner());
    const bool ended = m_app.RunModal(dialog) == QDialog::Accepted;
    if (waiting) {
        BeginWait();
    }
    // A cancelled read gives no session at all, and the task's result is left untaken.
    if (!ended) {
        return std::nullopt;
    }
    return task.Take();
}

std::optional<Rgb> AppPaletteCommandPort::ChooseColor(std::optional<Rgb> initial) {
    return m_dialogs.ChooseColor(initial);
}

std::optional<std::uint16_t> AppPaletteCommandPort::AskColorNumber(std::uint16_t shown) {
    return m_dialogs.AskColorNumber(shown);
}

void AppNoticePort::ShowNotice(const std::string& text, NoticeKind kind) {
    ShowAppMessage(m_app.DialogOwner(), QString::fromStdString(text),
                   kind == NoticeKind::Failure ? QMessageBox::Critical : QMessageBox::Warning);
}

void AppNoticePort::RepaintView() {
    if (CMoskView* view = m_app.View()) {
        view->update();
    }
}

}  // namespace mosaikon
