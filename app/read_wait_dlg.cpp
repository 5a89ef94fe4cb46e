/*
 * Watches a read from a timer in the window's own event loop and closes the window as accepted
 * once the task reports that it is done. The constructor builds the controls and starts the timer,
 * and from then on Poll or the user ends the dialog.
 */
#include "app/read_wait_dlg.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialog_layout.h"
#include "app/message_box.h"

namespace mosaikon {

CReadWaitDlg::CReadWaitDlg(SessionReadTask& task, const QString& path, QWidget* parent)
    : QDialog(parent), m_task(task) {
    setObjectName(QStringLiteral("CReadWaitDlg"));
    setWindowTitle(kAppName);
    setModal(true);
    setFont(DialogFont(QStringLiteral("MS Sans Serif"), 8));
    ApplyDialogGrey(*this);
    auto* text = new QLabel(
        QStringLiteral("Reading %1...\nThe file is slow to answer; Cancel stops waiting for it.")
            .arg(QFileInfo(path).fileName()),
        this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &CReadWaitDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    connect(&m_timer, &QTimer::timeout, this, &CReadWaitDlg::Poll);
    // The first look comes one interval after construction, so even a read that has already ended
    // keeps the window for about 20 ms.
    m_timer.start(kPollMs);
}

void CReadWaitDlg::Poll() {
    if (m_task.Done()) {
        // Stopped first, so no later tick can accept the dialog again.
        m_timer.stop();
        accept();
    }
}

}  // namespace mosaikon
