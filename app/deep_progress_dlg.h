// CDeepProgressDlg: the window that follows a deep picture's growing and writing, with Cancel:
// one bar for the whole job, which runs on from the growing into the writing.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include "commands/deep_picture_task.h"
#include "commands/progress_text.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace mosaikon {

class CDeepProgressDlg : public QDialog {
    Q_OBJECT
  public:
    // How often the window looks at the work's counters.
    static constexpr int kPollMs = 100;

    // Looks at `task`, which must outlive the window, from its own timer: the work's threads
    // never touch a window.
    CDeepProgressDlg(DeepPictureTask& task, QWidget* parent = nullptr);

    const DeepPictureTask& Task() const { return m_task; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QProgressBar* Bar() const { return m_pBar; }
    QLabel* RateLabel() const { return m_pRate; }

  signals:
    // The work has ended, done, cancelled or failed: once.
    void Ended();

  public slots:
    // Escape, the close box and Cancel ask the work to stop; the window stays until it has.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Poll();
    void ShowProgress();

    DeepPictureTask& m_task;
    QTimer m_timer;
    QElapsedTimer m_phaseClock;
    QElapsedTimer m_jobClock;
    JobProgress m_job;
    DeepTaskPhase m_phase = DeepTaskPhase::Growing;
    bool m_bEnded = false;
    QLabel* m_pPhase = nullptr;
    QProgressBar* m_pBar = nullptr;
    QLabel* m_pRate = nullptr;
    QPushButton* m_pCancel = nullptr;
};

}  // namespace mosaikon
