#include "app/message_box.h"

#include <optional>

#include "app/dialog_layout.h"
#include "app/mosk_app.h"

namespace mosaikon {

void ShowAppMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, kAppName, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("appMessageBox"));
    ApplyDialogGrey(box);
    // The box's own event loop must not step the quilt: a restart could open its warning
    // on top of this message.
    std::optional<IdlePause> pause;
    if (CMoskApp* app = TheAppOrNull()) {
        pause.emplace(app->Idle());
    }
    box.exec();
}

void ShowFieldFailure(QWidget* parent, const FieldFailure& failure) {
    ShowAppMessage(parent, QString::fromStdString(failure.message),
                   failure.IsRange() ? QMessageBox::Warning : QMessageBox::NoIcon);
}

}  // namespace mosaikon
