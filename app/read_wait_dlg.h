// CReadWaitDlg: the window shown while a file being opened is slow to read, with Cancel.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include "commands/session_read_task.h"

namespace mosaikon {

class CReadWaitDlg : public QDialog {
    Q_OBJECT
  public:
    // How often the window looks whether the read has ended.
    static constexpr int kPollMs = 20;

    // Looks at `task`, which must outlive the window, from its own timer: the reading thread
    // never touches a window. Accepted once the read has ended; Cancel, Escape and the close
    // box reject it, and the read is given up.
    CReadWaitDlg(SessionReadTask& task, const QString& path, QWidget* parent = nullptr);

  private:
    void Poll();

    SessionReadTask& m_task;
    QTimer m_timer;
};

}  // namespace mosaikon
