#include "app/core_ports.h"

#include <QApplication>
#include <QFile>

#include "app/dialog_port.h"

namespace mosaikon {

AppImageSavePort::~AppImageSavePort() {
    EndWait();
}

std::optional<std::string> AppImageSavePort::ChooseImageFile(const ImageFileRequest& request) {
    FileDialogRequest dialog;
    dialog.fileName = QString::fromStdString(request.defaultName);
    dialog.filters = {QString::fromStdString(request.filterDescription)};
    dialog.defaultSuffix = QString::fromStdString(request.defaultExtension).mid(1);
    const std::optional<QString> chosen = m_dialogs.GetSaveFileName(dialog);
    if (!chosen) {
        return std::nullopt;
    }
    return QFile::encodeName(*chosen).toStdString();
}

std::optional<std::uint16_t> AppImageSavePort::ChooseViewPeriod(std::uint16_t period) {
    const bool waiting = m_bWaiting;
    EndWait();
    const std::optional<std::uint16_t> chosen = m_dialogs.AskViewPeriod(period);
    if (waiting) {
        BeginWait();
    }
    return chosen;
}

void AppImageSavePort::BeginWait() {
    if (!m_bWaiting) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_bWaiting = true;
    }
}

void AppImageSavePort::EndWait() {
    if (m_bWaiting) {
        QApplication::restoreOverrideCursor();
        m_bWaiting = false;
    }
}

std::optional<Rgb> AppPaletteCommandPort::ChooseColor(std::optional<Rgb> initial) {
    return m_dialogs.ChooseColor(initial);
}

std::optional<std::uint16_t> AppPaletteCommandPort::AskColorNumber(std::uint16_t shown) {
    return m_dialogs.AskColorNumber(shown);
}

}  // namespace mosaikon
