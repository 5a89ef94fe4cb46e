#include "app/message_box.h"

#include "app/dialog_layout.h"

namespace mosaikon {

void ShowAppMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, kAppName, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("appMessageBox"));
    ApplyDialogGrey(box);
    box.exec();
}

void ShowFieldFailure(QWidget* parent, const FieldFailure& failure) {
    ShowAppMessage(parent, QString::fromStdString(failure.message),
                   failure.IsRange() ? QMessageBox::Warning : QMessageBox::NoIcon);
}

}  // namespace mosaikon
