/*
 * Follows a running task from a timer in the window's own thread and shows its counters as a text,
 * a bar and a rate. Each timeout goes to Poll, which either redraws through ShowProgress or, on
 * finding the task ended, stops the timer and emits Ended. Cancel, Escape and the close box all
 * meet in reject, which asks the task to stop and leaves the window open.
 */
#include "app/deep_progress_dlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialog_layout.h"
#include "commands/progress_text.h"

namespace mosaikon {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CDeepProgressDlg::CDeepProgressDlg(DeepPictureTask& task, QWidget* parent)
    : QDialog(parent), m_task(task), m_job(task.StageWeights()) {
    setObjectName(QStringLiteral("CDeepProgressDlg"));
    setWindowTitle(QStringLiteral("Deep Picture"));
    // Not modal: the window goes on answering while the work runs; the commands that would
    // change the quilt are off meanwhile.
    setModal(false);
    setFont(DialogFont(QStringLiteral("MS Sans Serif"), 8));
    ApplyDialogGrey(*this);
    m_pPhase = new QLabel(this);
    m_pBar = new QProgressBar(this);
    // The bar counts in thousandths of the whole job, so a share of 0.425 sets it to 425.
    m_pBar->setRange(0, 1000);
    m_pBar->setTextVisible(false);
    m_pRate = new QLabel(this);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_pCancel, &QPushButton::clicked, this, &CDeepProgressDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pPhase);
    layout->addWidget(m_pBar);
    layout->addWidget(m_pRate);
    layout->addLayout(buttons);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
    connect(&m_timer, &QTimer::timeout, this, &CDeepProgressDlg::Poll);
    m_timer.start(kPollMs);
    m_phaseClock.start();
    m_jobClock.start();
    // Only the timer tells of the end, so that whoever listens has connected by then.
    ShowProgress();
}

void CDeepProgressDlg::Poll() {
    if (m_bEnded) {
        return;
    }
    if (m_task.Ended()) {
        // Flag and timer are settled before the signal, so a slot that runs its own event loop
        // cannot bring a second Ended.
        m_bEnded = true;
        m_timer.stop();
        emit Ended();
        return;
    }
    ShowProgress();
}

void CDeepProgressDlg::ShowProgress() {
    if (m_task.CancelRequested()) {
        m_pPhase->setText(QStringLiteral("Cancelling..."));
        m_pRate->clear();
        return;
    }
    const DeepTaskPhase phase = m_task.Phase();
    // The phase clock starts anew with the writing, so that the rows' rate is not thinned by the
    // time spent growing; the job clock runs on.
    if (phase != m_phase) {
        m_phase = phase;
        m_phaseClock.restart();
    }
    const double seconds = static_cast<double>(m_phaseClock.elapsed()) / 1000.0;
    const double jobSeconds = static_cast<double>(m_jobClock.elapsed()) / 1000.0;
    const bool writing = phase == DeepTaskPhase::Writing;
    // Told in the recorded steps that were asked for; the warm-ups take their share of time.
    const std::uint64_t done = writing ? m_task.RowsDone() : m_task.RecordedDone();
    const std::uint64_t total = writing ? m_task.Rows() : m_task.RecordedTotal();
    if (writing) {
        m_pPhase->setText(QStringLiteral("Writing the picture: row %1 of %2").arg(done).arg(total));
    } else {
        m_pPhase->setText(Text("Growing the quilt: " + ShortAmount(static_cast<double>(done)) +
                               " of " + ShortAmount(static_cast<double>(total)) + " steps"));
    }
    // The index into the stage weights that the task gave the constructor: 0 for growing, 1 for
    // writing.
    const std::size_t stage = writing ? 1 : 0;
    m_pBar->setValue(static_cast<int>(m_job.Share(stage, done, total) * 1000.0));
    m_pRate->setText(Text(RateAndLeft(done, seconds, writing ? "rows" : "steps",
                                      m_job.SecondsLeft(stage, done, total, seconds, jobSeconds))));
}

// QDialog::reject is deliberately not called: it would hide the window while the work is still
// stopping.
void CDeepProgressDlg::reject() {
    m_task.Cancel();
    m_pCancel->setEnabled(false);
    ShowProgress();
}

void CDeepProgressDlg::closeEvent(QCloseEvent* event) {
    // Accepting the event would close the window before the task has ended.
    event->ignore();
    reject();
}

}  // namespace mosaikon
