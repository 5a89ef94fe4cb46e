// The application object's colour cycling commands: View Cycle Colours, View Cycle Speed and
// Quilt Save Colour Loop.
#include <QInputDialog>

#include "app/dialog_port.h"
#include "app/message_box.h"
#include "app/mosk_app.h"
#include "app/wait_cursor.h"
#include "commands/colour_loop.h"
#include "io/image_export.h"

namespace mosaikon {

void CMoskApp::SetColourCycling(bool on) {
    m_cycle.SetEnabled(on);
}

void CMoskApp::AskCycleSpeed() {
    QInputDialog dialog(DialogOwner());
    dialog.setObjectName(QStringLiteral("CycleSpeedDialog"));
    dialog.setWindowTitle(QStringLiteral("Cycle Speed"));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setLabelText(QStringLiteral("Steps a second (%1 to %2):")
                            .arg(ColourCycle::kMinSpeed)
                            .arg(ColourCycle::kMaxSpeed));
    dialog.setIntRange(ColourCycle::kMinSpeed, ColourCycle::kMaxSpeed);
    dialog.setIntValue(m_cycle.Speed());
    if (RunModal(dialog) == QDialog::Accepted) {
        m_cycle.SetSpeed(dialog.intValue());
    }
}

// The loop shows the picture as it stands, from its stored colours on, whatever step the
// cycle shows now; nothing of the quilt changes.
void CMoskApp::SaveColourLoopAs() {
    if (!StoredLoopPicture(*this)) {
        ShowAppMessage(DialogOwner(), QString::fromLatin1(kNoPictureForLoop));
        return;
    }
    FileDialogRequest request;
    request.title = QStringLiteral("Save Colour Loop");
    request.fileName = QString::fromUtf8(m_szQuiltName) + QStringLiteral(".gif");
    request.filters = {QStringLiteral("GIF FILES (*.gif)")};
    request.defaultSuffix = QStringLiteral("gif");
    const std::optional<QString> path = Dialogs().GetSaveFileName(request);
    if (!path) {
        return;
    }
    ColourLoopOutcome saved;
    {
        const WaitCursor wait;
        saved = SaveColourLoop(*this, path->toStdString());
    }
    if (!saved.ok()) {
        ShowAppMessage(DialogOwner(), QString::fromLatin1(kCommandFailed), QMessageBox::Critical);
        return;
    }
    TellDeepPictureSaved(path->toStdString(), QStringLiteral("Colour loop"));
}

}  // namespace mosaikon
