// The program's message boxes: one caption, the dialog grey, and the icon that fits the message.
#pragma once

#include <QMessageBox>
#include <QString>

#include "params/dialog_text.h"

class QWidget;

namespace mosaikon {

// Caption of every message box, the application's name.
inline const QString kAppName = QString::fromLatin1(kMessageCaption);

// Shows a modal box with one OK button; returns once the user has answered it.
void ShowAppMessage(QWidget* parent, const QString& text,
                    QMessageBox::Icon icon = QMessageBox::Warning);

// The box for a refused dialog field: the exclamation icon for a value out of range, none for
// a text that is no number at all.
void ShowFieldFailure(QWidget* parent, const FieldFailure& failure);

}  // namespace mosaikon
