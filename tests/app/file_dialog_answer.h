// Answers for Qt's own file dialog: a name typed in, and an accept that waits until the dialog
// would give the file the test means.
#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace mosaikon::test {

// Accepts `dialog` from its own loop once the file it would give is `path`, looking again
// every few milliseconds until then.
inline void AcceptOnceItGives(QFileDialog* dialog, const QString& path) {
    QTimer::singleShot(5, dialog, [dialog, path] {
        if (dialog->selectedFiles().value(0) == path) {
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            AcceptOnceItGives(dialog, path);
        }
    });
}

// `path` typed into the name box, as a person would, and the dialog accepted with it. Not
// selectFile: the dialog leaves the name box alone once the box has the focus, which it takes
// when the window system activates the dialog, at a moment no test chooses.
inline void TypeAndAccept(QFileDialog* dialog, const QString& path) {
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    AcceptOnceItGives(dialog, path);
}

}  // namespace mosaikon::test
