// Quilt Deep Picture: the dialog with its size and refusals, a picture grown on worker threads
// while the window goes on, Cancel, failures, and the run's pause around it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <optional>

#include "app/command_ids.h"
#include "app/deep_picture_dlg.h"
#include "app/deep_picture_notice.h"
#include "app/deep_progress_dlg.h"
#include "app/dialog_layout.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app_fixture.h"
#include "commands/deep_picture_command.h"
#include "commands/deep_picture_form.h"
#include "deep/deep_grow.h"
#include "deep/fault_points.h"
#include "fake_dialogs.h"
#include "io/memory_sink.h"
#include "io/png_session_chunk.h"
#include "io/session_file.h"
#include "io/session_file_access.h"
#include "program_test.h"
#include "records/crt_rand.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

using Fill = std::function<void(CDeepPictureDlg&)>;

// Generous: a state that should come within a second on an idle machine, on a loaded one.
constexpr int kWaitMs = 60000;

void SetField(CDeepPictureDlg& d, int id, const QString& text) {
    if (id == kIdcDeepRange) {
        d.RangeBox()->setEditText(text);
        return;
    }
    d.Edit(id)->setText(text);
}

// A small picture that grows in well under a second.
Fill SmallPicture(const QString& path) {
    // The path is captured by value because the returned function runs later, when the dialog is
    // open and this call has long returned. With 32 cells a tile is 64 pixels wide, and a period
    // of 2 sets two of them side by side, hence the 128 x 128 pixels that the tests expect.
    return [path](CDeepPictureDlg& d) {
        SetField(d, kIdcDeepCells, QStringLiteral("32"));
        SetField(d, kIdcDeepSteps, QStringLiteral("20000"));
        SetField(d, kIdcDeepPeriod, QStringLiteral("2"));
        // The entry is found by its Tone value and not by its label, so rewording the entries of
        // the box does not upset the tests.
        d.ToneBox()->setCurrentIndex(d.ToneBox()->findData(static_cast<int>(Tone::Linear)));
        SetField(d, kIdcDeepDpi, QStringLiteral("150"));
        SetField(d, kIdcDeepFile, path);
    };
}

// Waits for the state the preview shows once its counts have come.
void WaitForPreview(CDeepPictureDlg& d) {
    // The macro runs the event loop while it polls, which lets the open dialog receive its counts.
    // On a timeout it marks the test as failed but returns only from this helper, so the caller
    // goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!d.PreviewLabel()->pixmap().isNull(), kWaitMs);
}

// One that no machine grows before the test has pressed Cancel.
Fill EndlessPicture(const QString& path) {
    return [path](CDeepPictureDlg& d) {
        SetField(d, kIdcDeepCells, QStringLiteral("64"));
        // The steps alone make it endless: ten million million of them, on only 64 cells. The
        // fields not set here keep what the dialog opened with, among them the period and the
        // tone.
        SetField(d, kIdcDeepSteps, QStringLiteral("10000000000000"));
        SetField(d, kIdcDeepFile, path);
    };
}

// Only registers the answer; nothing runs until the dialog opens, so call it before the Dispatch
// that opens the dialog. Answers for several dialogs are queued in the order in which they will
// appear. `stateAtOk` is kept as a pointer, so the vector it points to must live until the dialog
// has been answered.
void AnswerDialog(ModalScript& script, Fill fill, const char* button,
                  std::vector<std::uint8_t>* stateAtOk = nullptr) {
    // The static_cast inside rests on this class name, written with its namespace. If the dialog's
    // class is renamed or moved, this string must follow.
    script.Expect("mosaikon::CDeepPictureDlg", [fill, button, stateAtOk](QWidget* w) {
        auto& dialog = static_cast<CDeepPictureDlg&>(*w);
        fill(dialog);
        // Encoded after the fields are filled and right before the click, so that it is the quilt
        // as OK finds it. Taken earlier, it could lag behind a run that is still stepping.
        if (stateAtOk != nullptr) {
            *stateAtOk = EncodeSession(TheApp());
        }
        ModalScript::Click(ModalScript::Button(w, QString::fromLatin1(button)));
    });
}

// Counts every message box that opens, and answers it, for the checks that none opens.
class MessageWatch : public QObject {
  public:
    // Installed on the application object, the filter sees the events of the program's widgets
    // without having to know any box beforehand. It works from construction to destruction, so
    // where a test declares it decides which boxes are counted.
    MessageWatch() { qApp->installEventFilter(this); }
    ~MessageWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A box is counted when it is shown, and its first button is pressed at once. Otherwise an
        // unexpected box would hold the test in its own modal loop instead of letting the count
        // fail the check.
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                ++shown;
                ModalScript::Click(box->buttons().value(0));
            }
        }
        // False passes the event on, so that the box still opens as usual; true would swallow its
        // Show event.
        return false;
    }
};

// Pillow's reading of the picture, and the chunks before its image data.
QStringList PillowReads(const QString& path) {
    // Runs the check script in a Python process and gives its output line by line: first format,
    // width, height, mode and DPI, as in "PNG 128 128 RGB 150", then the names of the chunks.
    QProcess python;
    python.start(QStringLiteral(MOSAIKON_PYTHON),
                 {QStringLiteral(MOSAIKON_DEEP_PICTURE_CHECK), path});
    // A process that could not start, ran out of time or ended with an error gives its error text
    // as the only entry. The caller's QCOMPARE then fails and shows that text, so no separate
    // check is needed.
    if (!python.waitForFinished(kWaitMs) || python.exitCode() != 0) {
        return {QString::fromLocal8Bit(python.readAllStandardError())};
    }
    // The trim takes off the last newline, which would otherwise make split() add an empty entry
    // and spoil the comparison with two lines.
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

}  // namespace

class DeepPictureTest : public ProgramTest {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_profileDir.isValid());
        StartSteppingProgram(7.0, m_profileDir.filePath(QStringLiteral("mosaikon.INI")));
        std::strcpy(m_app->m_szQuiltName, "Qs424242");
    }
    void cleanup() { EndProgram(); }

    // Follows one picture from OK to the finished file: first the state while it grows, then the
    // state after it, then the file itself, read by Pillow, by the chunk reader, by the session
    // loader and by the program.
    void aSmallPictureIsWrittenWithItsQuiltWhileTheRunWaits() {
        const QString path = m_dir.filePath(QStringLiteral("deep.png"));
        ModalScript script;
        std::vector<std::uint8_t> stateAtOk;
        AnswerDialog(script, SmallPicture(path), "OK", &stateAtOk);
        // Checked first, so that the pause found after the command can be put down to the picture.
        QVERIFY(m_app->Idle().IsActive());
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        // The command returns at once; the work goes on behind the window.
        QVERIFY(m_app->DeepPictureRunning());
        QVERIFY(m_app->DeepProgressWindow()->isVisible());
        QVERIFY(!m_app->DeepProgressWindow()->isModal());
        QVERIFY(m_app->Idle().IsPaused());
        QVERIFY(!m_app->Idle().IsActive());
        // The commands that must be off while the picture grows include kDeepPicture itself, so a
        // second picture cannot be started beside the first.
        for (const int id :
             {cmd::kRandomNewQuilt, cmd::kChooseQuilt, cmd::kFileNew, cmd::kFileOpen,
              cmd::kSaveImagePng, cmd::kDeepPicture, cmd::kIterationStatus, cmd::kDualChoice}) {
            QVERIFY2(!Action(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        for (const int id : {cmd::kViewToolbar, cmd::kAppAbout, cmd::kRebuildAndView}) {
            QVERIFY2(Action(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        // What comes by its accelerator or a direct call does nothing either.
        const double lambda = m_app->m_dLambda;
        // Dispatch sends the command although its action is disabled, so this tests the guard
        // behind the menu. A new quilt would be expected to bring another m_dLambda; the same
        // value shows that none was made.
        Dispatch(cmd::kRandomNewQuilt);
        QCOMPARE(m_app->m_dLambda, lambda);

        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        QVERIFY(m_app->Idle().IsActive());
        QVERIFY(!m_app->Idle().IsPaused());
        QVERIFY(Action(cmd::kRandomNewQuilt)->isEnabled());
        QVERIFY(Action(cmd::kDeepPicture)->isEnabled());
        // The picture is the only entry, so no temporary file may stay behind in the folder once
        // the work is done.
        QCOMPARE(FolderEntries(m_dir.path()), QStringList({"deep.png"}));
        // 32 cells give a tile of 64 pixels, and the period of 2 doubles that to 128 each way. The
        // chunk moSk, which holds the session, has to come before the image data.
        QCOMPARE(PillowReads(path), QStringList({"PNG 128 128 RGB 150", "IHDR pHYs moSk"}));
        // The picture carries the quilt as it stood, and opens as that quilt.
        const SessionChunkSearch found = [&] {
            const QByteArray bytes = ReadBytes(path);
            MemorySource source(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            return FindSessionChunk(source);
        }();
        QCOMPARE(found.status, SessionChunkStatus::Found);
        // Compared as encoded bytes, so a difference in any value that the session stores counts,
        // not just in the few fields a test would name.
        QVERIFY(found.session == stateAtOk);
        // The file is read by two routes, first into a bare QuiltState and then by the program's
        // own opening of a document. Both must end in the same encoded session.
        QuiltState opened{1.0};
        QVERIFY(LoadSessionFile(opened, path.toStdString()).ok());
        QCOMPARE(opened.m_dLambda, lambda);
        QVERIFY(m_app->OpenDocumentFile(path));
        QVERIFY(EncodeSession(*m_app) == EncodeSession(opened));
    }

    // Unlike an image save, the deep picture leaves the quilt as it was, its name included.
    void aWrittenPictureChangesNothingInTheQuilt() {
        const QString path = m_dir.filePath(QStringLiteral("same.png"));
        ModalScript script;
        std::vector<std::uint8_t> stateAtOk;
        AnswerDialog(script, SmallPicture(path), "OK", &stateAtOk);
        // Held, so that the quilt after the picture can be held against the one before.
        m_app->Idle().Pause();
        Dispatch(cmd::kDeepPicture);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        QVERIFY(QFileInfo::exists(path));
        // The growing picture holds the run and lets it go again, but the test's own hold must
        // outlast that. If the end of the picture set the run going regardless, the quilt would
        // step on and this comparison would fail.
        QVERIFY(EncodeSession(*m_app) == stateAtOk);
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("Qs424242"));
        m_app->Idle().Resume();
    }

    // Cancel has to end the work without a message, without a partial file and without a change to
    // the quilt, and the run must be able to go on afterwards.
    void cancelStopsTheWorkAndLeavesNoFile() {
        const QString path = m_dir.filePath(QStringLiteral("endless.png"));
        ModalScript script;
        std::vector<std::uint8_t> stateAtOk;
        AnswerDialog(script, EndlessPicture(path), "OK", &stateAtOk);
        MessageWatch messages;
        // Held, so that the quilt after the picture can be held against the one before.
        m_app->Idle().Pause();
        Dispatch(cmd::kDeepPicture);
        CDeepProgressDlg* window = m_app->DeepProgressWindow();
        QVERIFY(window != nullptr);
        // Waits until steps have really been done, so that Cancel meets work in full swing and not
        // work that is still starting. The rate is awaited as well, to see that the window reports
        // progress.
        QTRY_VERIFY_WITH_TIMEOUT(window->Task().StepsDone() > 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->RateLabel()->text().contains(QLatin1String("a second")),
                                 kWaitMs);
        // The time is only logged. The one limit on how long stopping may take is the general
        // kWaitMs, so a slow machine does not fail the test.
        QElapsedTimer sinceCancel;
        sinceCancel.start();
        QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        qInfo("the work had stopped %lld ms after Cancel", sinceCancel.elapsed());
        QCOMPARE(messages.shown, 0);
        QCOMPARE(FolderEntries(m_dir.path()), QStringList());
        QVERIFY(EncodeSession(*m_app) == stateAtOk);
        // Gives back the hold taken before the command. The run must be active after this single
        // Resume(), which shows that the cancelled picture has left no pause of its own behind.
        m_app->Idle().Resume();
        QVERIFY(m_app->Idle().IsActive());
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("Qs424242"));
    }

    void theWindowAnswersWhileItGrows() {
        ModalScript script;
        AnswerDialog(script, EndlessPicture(m_dir.filePath(QStringLiteral("e.png"))), "OK");
        Dispatch(cmd::kDeepPicture);
        QVERIFY(m_app->DeepPictureRunning());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->DeepProgressWindow()->Task().StepsDone() > 0, kWaitMs);
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        QMenu* view = nullptr;
        // Picks the menu by its text, ampersand included, and keeps the earlier value for every
        // other entry. `view` stays null if there is no such menu, which the check below catches.
        for (QAction* menu : m_app->Frame()->menuBar()->actions()) {
            view = menu->text() == QStringLiteral("&View") ? menu->menu() : view;
        }
        QVERIFY(view != nullptr);
        // popup() returns at once, where exec() would wait for a choice. The test can therefore
        // see the menu exposed while the growers are at work, and then close it.
        view->popup(m_app->Frame()->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        view->hide();
        // A session dragged over the window is not taken while the picture grows, as File Open
        // is off.
        QMimeData session;
        // The test writes no q.qlt, yet the same drag is taken once the picture is gone. The
        // refusal therefore cannot be put down to the file being absent.
        session.setUrls({QUrl::fromLocalFile(m_profileDir.filePath(QStringLiteral("q.qlt")))});
        const QPoint at = m_app->Frame()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &session, Qt::LeftButton, Qt::NoModifier);
        // Cleared by hand, so that an accepted event afterwards can only mean that the frame took
        // it.
        enter.setAccepted(false);
        QApplication::sendEvent(m_app->Frame(), &enter);
        QVERIFY(!enter.isAccepted());
        // Closing the window cancels the work and waits for it.
        m_app->DeepProgressWindow()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        QCOMPARE(FolderEntries(m_dir.path()), QStringList());
        // The counterpart of the drag above, with the same data and the same place. That it is
        // accepted now shows that the growing picture was the reason for the refusal.
        QDragEnterEvent after(at, Qt::CopyAction, &session, Qt::LeftButton, Qt::NoModifier);
        after.setAccepted(false);
        QApplication::sendEvent(m_app->Frame(), &after);
        QVERIFY(after.isAccepted());
    }

    void leavingTheProgramCancelsTheWork() {
        ModalScript script;
        AnswerDialog(script, EndlessPicture(m_dir.filePath(QStringLiteral("e.png"))), "OK");
        Dispatch(cmd::kDeepPicture);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->DeepProgressWindow()->Task().StepsDone() > 0, kWaitMs);
        // The next check does not wait, so ExitInstance() must return only when the work has
        // stopped. Leaving growers to finish by themselves would fail here.
        m_app->ExitInstance(0);
        QVERIFY(!m_app->DeepPictureRunning());
        QCOMPARE(FolderEntries(m_dir.path()), QStringList());
    }

    // Leaving while a picture has grown a while asks first, with the time it has taken; No
    // keeps it growing, Yes stops it and leaves no file.
    void leavingALongPictureAsksFirst() {
        const QString path = m_dir.filePath(QStringLiteral("long.png"));
        auto now = std::chrono::steady_clock::now();
        // The clock reads `now` by reference, so adding to that variable moves the program's time
        // forward at once and the test need not wait an hour.
        m_app->SetClock([&now] { return now; });
        ModalScript script;
        AnswerDialog(script, EndlessPicture(path), "OK");
        Dispatch(cmd::kDeepPicture);
        QVERIFY(m_app->DeepPictureRunning());
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        // 72 minutes and 30 seconds must be told as "1 h 12 min": 60 of the minutes make the hour,
        // 12 remain, and the half minute is dropped, not rounded up.
        now += std::chrono::minutes(72) + std::chrono::seconds(30);
        Shown asked;
        AnswerMessage(script, asked, "No");
        // QWidget::close() gives false when the widget refuses its close event, which is what No
        // must lead to. The picture must not have been asked to stop either, as the check of
        // CancelRequested() shows.
        QVERIFY(!m_app->Frame()->close());
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(asked.text, QStringLiteral("A deep picture has been growing for 1 h 12 min and is "
                                            "not finished.\nStop it and exit? What it has done "
                                            "so far will be lost."));
        QCOMPARE(asked.icon, QMessageBox::Question);
        QVERIFY(m_app->Frame()->isVisible());
        QVERIFY(m_app->DeepPictureRunning());
        QVERIFY(!m_app->DeepProgressWindow()->Task().CancelRequested());
        // The same question must come again on the second attempt; an earlier No does not settle
        // it for good. After Yes the work has to be over by the time close() returns, since the
        // check below does not wait.
        AnswerMessage(script, asked, "Yes");
        QVERIFY(m_app->Frame()->close());
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!m_app->DeepPictureRunning());
        QVERIFY(!m_app->Frame()->isVisible());
        QCOMPARE(FolderEntries(m_dir.path()), QStringList());
    }

    // A picture under a minute old is given up as any other work is, without a question.
    void leavingAShortPictureAsksNothing() {
        auto now = std::chrono::steady_clock::now();
        m_app->SetClock([&now] { return now; });
        ModalScript script;
        AnswerDialog(script, EndlessPicture(m_dir.filePath(QStringLiteral("e.png"))), "OK");
        Dispatch(cmd::kDeepPicture);
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        // One second under the limit, taken from the program's own constant, so the test follows
        // if the limit is changed.
        now += CMoskApp::kDeepExitAsksAfter - std::chrono::seconds(1);
        // Set up after the picture's dialog has been answered, and with no answer left in the
        // script. Any message box that closing the frame brings up is counted.
        MessageWatch messages;
        QVERIFY(m_app->Frame()->close());
        QCOMPARE(messages.shown, 0);
        // Closing the frame is only half of leaving. That the work has ended and left no file is
        // checked after ExitInstance(), as the program would call it on its way out.
        m_app->ExitInstance(0);
        QVERIFY(!m_app->DeepPictureRunning());
        QCOMPARE(FolderEntries(m_dir.path()), QStringList());
    }

    // When the picture is written, the status bar says where, and its button opens the folder.
    void aWrittenPictureSaysWhereItWent() {
        const QString path = m_dir.filePath(QStringLiteral("told.png"));
        ModalScript script;
        AnswerDialog(script, SmallPicture(path), "OK");
        Dispatch(cmd::kDeepPicture);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        DeepPictureNotice* notice = m_app->DeepNotice();
        QVERIFY(notice != nullptr);
        // isVisibleTo() tells whether the notice would show if the status bar did, so the answer
        // does not depend on the frame being on the screen.
        QVERIFY(notice->isVisibleTo(m_app->Frame()->statusBar()));
        QCOMPARE(notice->parentWidget(), m_app->Frame()->statusBar());
        const QString told =
            QStringLiteral("Deep picture saved to ") + QDir::toNativeSeparators(path);
        // The tooltip must carry the whole path, because the label's own text may be shortened to
        // fit.
        QCOMPARE(notice->Label()->toolTip(), told);
        // A long path may be cut in its middle; the file's name shows.
        const QString shown = notice->Label()->text();
        QVERIFY2(shown.startsWith(QStringLiteral("Deep picture saved to /")) &&
                     shown.endsWith(QStringLiteral("/told.png")),
                 qPrintable(shown));
        QList<QUrl> opened;
        // Stands in for the desktop's file manager: the click only records the address it would
        // open, and true reports success. The address must be that of the folder, not of the
        // picture.
        notice->SetUrlOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        QTest::mouseClick(notice->OpenFolderButton(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(m_dir.path())}));
        // The next picture takes the word away until it is written in its turn.
        AnswerDialog(script, EndlessPicture(m_dir.filePath(QStringLiteral("e.png"))), "OK");
        Dispatch(cmd::kDeepPicture);
        QVERIFY(!notice->isVisibleTo(m_app->Frame()->statusBar()));
        m_app->DeepProgressWindow()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        // Still hidden after the endless picture was cancelled: the notice speaks of a written
        // picture, and this one was not written. The earlier message must not come back either.
        QVERIFY(!notice->isVisibleTo(m_app->Frame()->statusBar()));
    }

    void theSizeFollowsTheFields() {
        QStringList sizes;
        bool gammaWithPaletteTone = true;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                // Reads the label right after each change, without waiting, so the dialog must
                // work out the size while the field's change is being handled.
                const auto size = [&] { sizes << d.SizeLabel()->text(); };
                size();
                SetField(d, kIdcDeepCells, QStringLiteral("100"));
                size();
                SetField(d, kIdcDeepPeriod, QStringLiteral("3"));
                size();
                SetField(d, kIdcDeepDpi, QString());
                size();
                // 12000 is above the 8192 cells allowed. The label must then be empty instead of
                // showing a size that OK would refuse.
                SetField(d, kIdcDeepCells, QStringLiteral("12000"));
                size();
                d.ToneBox()->setCurrentIndex(
                    d.ToneBox()->findData(static_cast<int>(Tone::ProgramRule)));
                gammaWithPaletteTone = d.Edit(kIdcDeepGamma)->isEnabled();
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        // With 1024 cells the picture is 2048 pixels wide, and 2048 / 300 x 2.54 gives 17.3 cm.
        // The memory fits 8 bytes a cell: 1024 x 1024 x 8 is 8 MB, and 100 x 100 x 8 is 80000
        // bytes, or 78 kB. A period of 3 makes 600 pixels but leaves the memory as it was, because
        // the counts cover one tile only. Without a DPI value the centimetres go.
        QCOMPARE(sizes, QStringList({
                            "2048 x 2048 pixels, 17.3 x 17.3 cm at 300 DPI\n"
                            "The counts take 8 MB of memory.",
                            "200 x 200 pixels, 1.7 x 1.7 cm at 300 DPI\n"
                            "The counts take 78 kB of memory.",
                            "600 x 600 pixels, 5.1 x 5.1 cm at 300 DPI\n"
                            "The counts take 78 kB of memory.",
                            "600 x 600 pixels\nThe counts take 78 kB of memory.",
                            "",
                        }));
        QVERIFY(!gammaWithPaletteTone);
        QVERIFY(!m_app->DeepPictureRunning());
        QVERIFY(m_app->Idle().IsActive());
    }

    // Every entry of the boxes shows whole, and the gamma field, off for the program's tone,
    // looks off: grey where it is white while on.
    void theBoxesShowTheirEntriesWholeAndTheGammaFieldLooksOff() {
        QStringList cut;
        QColor onBase, offBase, offText;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                for (QComboBox* box : {d.ToneBox(), d.ColoursBox(), d.BackgroundBox()}) {
                    // A box narrower than its own size hint cannot show its longest entry. The
                    // name and both widths are collected, so a failure tells which box is cut and
                    // by how much.
                    if (box->width() < box->sizeHint().width()) {
                        cut << QStringLiteral("%1: %2 < %3")
                                   .arg(box->objectName())
                                   .arg(box->width())
                                   .arg(box->sizeHint().width());
                    }
                }
                QLineEdit* gamma = d.Edit(kIdcDeepGamma);
                // grab() draws the field into a pixmap, so this is the colour really painted, not
                // the one the palette promises. The point lies 4 pixels from the right edge at
                // half height, clear of the short text on the left.
                onBase =
                    gamma->grab().toImage().pixelColor(gamma->width() - 4, gamma->height() / 2);
                d.ToneBox()->setCurrentIndex(
                    d.ToneBox()->findData(static_cast<int>(Tone::ProgramRule)));
                // A check that fails in here leaves only this function. AnswerDialog then still
                // presses Cancel, so the dialog does not stay open.
                QVERIFY(!gamma->isEnabled());
                const QImage off = gamma->grab().toImage();
                offBase = off.pixelColor(gamma->width() - 4, gamma->height() / 2);
                offText = gamma->palette().color(QPalette::Disabled, QPalette::Text);
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QCOMPARE(onBase, QColor(Qt::white));
        QVERIFY2(offBase != onBase, qPrintable(offBase.name()));
        QCOMPARE(offBase, QColor(kDialogGrey, kDialogGrey, kDialogGrey));
        QVERIFY2(offText != QColor(Qt::black), qPrintable(offText.name()));
    }

    void theDialogOpensWithTheDefaultsAndTheQuiltsName() {
        QString cells, steps, period, gamma, dpi, file, tone, range;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                cells = d.Edit(kIdcDeepCells)->text();
                steps = d.Edit(kIdcDeepSteps)->text();
                period = d.Edit(kIdcDeepPeriod)->text();
                gamma = d.Edit(kIdcDeepGamma)->text();
                dpi = d.Edit(kIdcDeepDpi)->text();
                file = d.Edit(kIdcDeepFile)->text();
                tone = d.ToneBox()->currentText();
                range = d.RangeBox()->currentText();
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(cells, QStringLiteral("1024"));
        QCOMPARE(steps, QStringLiteral("1000000000"));
        QCOMPARE(period, QStringLiteral("1"));
        QCOMPARE(gamma, QStringLiteral("1"));
        QCOMPARE(dpi, QStringLiteral("300"));
        QCOMPARE(tone, QStringLiteral("Logarithmic (log)"));
        QCOMPARE(range, QStringLiteral("auto"));
        QCOMPARE(file, QDir::home().filePath(QStringLiteral("Qs424242.png")));
    }

    void aRefusedFieldGetsItsMessageAndTheFocus_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        const int warning = QMessageBox::Warning, none = QMessageBox::NoIcon;
        QTest::newRow("cells") << kIdcDeepCells << "8193"
                               << "Please enter an integer between 20 and 8192." << warning;
        QTest::newRow("steps") << kIdcDeepSteps << "many"
                               << "Please enter an integer." << none;
        // 32 cells make a tile of 64 pixels: 1023 of them fit 65535.
        QTest::newRow("period") << kIdcDeepPeriod << "1024"
                                << "Please enter an integer between 1 and 1023." << warning;
        QTest::newRow("gamma") << kIdcDeepGamma << "0"
                               << "Please enter a number between 0.1 and 10." << warning;
        QTest::newRow("exposure")
            << kIdcDeepRange << "99:1"
            << "Please enter auto, max, or two percentiles LO:HI from 0 to 100, LO below HI (as "
               "0.5:99.5)."
            << warning;
        QTest::newRow("dpi") << kIdcDeepDpi << "100001"
                             << "Please enter an integer between 1 and 100000." << warning;
        QTest::newRow("no file") << kIdcDeepFile << ""
                                 << "Please enter the name of the picture's file." << warning;
        QTest::newRow("no folder") << kIdcDeepFile << "@/gone/x.png"
                                   << "The folder @/gone does not exist." << warning;
    }
    void aRefusedFieldGetsItsMessageAndTheFocus() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, icon);
        text.replace(QLatin1Char('@'), m_dir.path());
        message.replace(QLatin1Char('@'), m_dir.path());
        const QString path = m_dir.filePath(QStringLiteral("refused.png"));
        Shown shown;
        QString focused, selected;
        bool openAfter = false;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                SmallPicture(path)(d);
                SetField(d, field, text);
            },
            "OK");
        AnswerMessage(script, shown);
        script.Expect("mosaikon::CDeepPictureDlg", [&](QWidget* w) {
            openAfter = true;
            QWidget* focus = w->focusWidget();
            focused = focus ? focus->objectName() : QString();
            if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
                selected = edit->selectedText();
            } else if (auto* box = qobject_cast<QComboBox*>(focus); box && box->lineEdit()) {
                selected = box->lineEdit()->selectedText();
            }
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Cancel")));
        });
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QCOMPARE(shown.text, message);
        QCOMPARE(static_cast<int>(shown.icon), icon);
        QCOMPARE(shown.focusedUnderMessage, ControlName(field));
        QVERIFY(openAfter);
        QCOMPARE(focused, ControlName(field));
        QCOMPARE(selected, text);
        QVERIFY(!m_app->DeepPictureRunning());
        QCOMPARE(FolderEntries(m_dir.path()), QStringList());
    }

    // The file is checked as the renderer checks it, before anything grows: a link that leads
    // round to itself names a file that can never be written, whoever runs the program.
    void aFileThatCannotBeReplacedIsRefusedBeforeTheGrowing() {
        const QString path = m_dir.filePath(QStringLiteral("loop.png"));
        QVERIFY(QFile::link(path, path));
        Shown shown;
        QString focused;
        ModalScript script;
        AnswerDialog(script, SmallPicture(path), "OK");
        AnswerMessage(script, shown);
        script.Expect("mosaikon::CDeepPictureDlg", [&](QWidget* w) {
            QWidget* focus = w->focusWidget();
            focused = focus ? focus->objectName() : QString();
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Cancel")));
        });
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QVERIFY2(
            shown.text.startsWith(path + QStringLiteral(" cannot be replaced: too many links")),
            qPrintable(shown.text));
        QCOMPARE(focused, ControlName(kIdcDeepFile));
        QVERIFY(!m_app->DeepPictureRunning());
        QCOMPARE(FolderEntries(m_dir.path()), QStringList({"loop.png"}));
    }

    void anExistingFileIsReplacedOnlyWhenTheUserSaysSo() {
        const QString path = m_dir.filePath(QStringLiteral("old.png"));
        WriteBytes(path, "the older picture");
        Shown shown;
        QString focused;
        ModalScript script;
        AnswerDialog(script, SmallPicture(path), "OK");
        // No must bring the user back to the same dialog with the focus on the file name, and the
        // old file must keep its bytes. The next step of the script relies on the dialog still
        // being open.
        AnswerMessage(script, shown, "No");
        script.Expect("mosaikon::CDeepPictureDlg", [&](QWidget* w) {
            focused = w->focusWidget() ? w->focusWidget()->objectName() : QString();
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Cancel")));
        });
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(shown.text, path + QStringLiteral(" already exists.\nDo you want to replace it?"));
        QCOMPARE(shown.focusedUnderMessage, ControlName(kIdcDeepFile));
        QCOMPARE(focused, ControlName(kIdcDeepFile));
        QVERIFY(!m_app->DeepPictureRunning());
        QCOMPARE(ReadBytes(path), QByteArray("the older picture"));

        // Chosen through Browse, whose dialog asked already, it is replaced without a second
        // question.
        m_fake.saveAnswers.push_back(path);
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                // The typed path is there to be overruled. It must first serve as the start of the
                // save dialog, with /elsewhere as the folder and typed.png as the name, and then
                // give way to the path that was chosen.
                SmallPicture(QStringLiteral("/elsewhere/typed.png"))(d);
                d.BrowseButton()->click();
            },
            "OK");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        // The count is still the one from the first half, so no second question has come.
        QCOMPARE(shown.count, 1);
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{1});
        QCOMPARE(m_fake.saveRequests[0].filters, QStringList({"PNG FILES (*.png)"}));
        QCOMPARE(m_fake.saveRequests[0].defaultSuffix, QStringLiteral("png"));
        QCOMPARE(m_fake.saveRequests[0].fileName, QStringLiteral("typed.png"));
        QCOMPARE(m_fake.saveRequests[0].directory, QStringLiteral("/elsewhere"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        // The older text is gone: the file now begins as PNG files do, with the byte 0x89 and the
        // letters PNG.
        QVERIFY(ReadBytes(path).startsWith("\x89PNG"));
    }

    void aFailedWriteSaysCommandFailed() {
        // A picture whose name leads to a disk that is always full.
        const QString path = m_dir.filePath(QStringLiteral("full.png"));
        // Makes a symbolic link. On Linux /dev/full can be opened, but every write to it fails for
        // lack of space, so the failure comes while writing and not in the dialog's checks.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
        ModalScript script;
        Shown replace, failed;
        AnswerDialog(script, SmallPicture(path), "OK");
        // The link counts as an existing file, so the question about replacing it comes first and
        // needs a Yes before the write can fail.
        AnswerMessage(script, replace, "Yes");
        AnswerMessage(script, failed);
        m_app->Idle().Pause();
        Dispatch(cmd::kDeepPicture);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        // Waited for separately, since the message may be answered a little after the picture has
        // stopped counting as running.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count, 1, kWaitMs);
        QCOMPARE(failed.text, QStringLiteral("Command failed."));
        QCOMPARE(failed.icon, QMessageBox::Critical);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("Qs424242"));
        // The link is still there by itself: the failed write has neither removed it nor left a
        // temporary file beside it.
        QCOMPARE(FolderEntries(m_dir.path()), QStringList({"full.png"}));
        m_app->Idle().Resume();
        QVERIFY(m_app->Idle().IsActive());
    }

    // Made short on purpose: pass 0 of the thread starts is the work's own thread, pass 1 its
    // first grower. The picture would grow for ever; the window closes, the message says what
    // ran short and what to try, and the program goes on.
    void aShortageClosesTheWindowWithItsMessage_data() {
        QTest::addColumn<int>("point");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("message");
        // Each message serves two rows. What the user reads depends on whether threads or memory
        // ran short, not on the place in the work where it happened.
        const QString threads = QStringLiteral(
            "The deep picture could not be grown: the system would not start the threads it "
            "needs.\nClose some programs, or try fewer Cells, and then try again.");
        const QString memory = QStringLiteral(
            "The deep picture could not be grown: there is not enough memory for its cells.\n"
            "Try fewer Cells, or close some programs and then try again.");
        QTest::newRow("its own thread")
            << static_cast<int>(FaultPoint::ThreadStart) << 0 << threads;
        QTest::newRow("a grower") << static_cast<int>(FaultPoint::ThreadStart) << 1 << threads;
        QTest::newRow("a grower's memory")
            << static_cast<int>(FaultPoint::ThreadMemory) << 0 << memory;
        QTest::newRow("the shared memory")
            << static_cast<int>(FaultPoint::SharedMemory) << 0 << memory;
    }
    void aShortageClosesTheWindowWithItsMessage() {
        QFETCH(int, point);
        QFETCH(int, k);
        QFETCH(QString, message);
        if (point == static_cast<int>(FaultPoint::ThreadStart) && k > 0 &&
            DefaultDeepThreads() < 2) {
            QSKIP("one core: the work grows on its own thread and starts no other");
        }
        // Armed once the dialog's preview has grown, so that the picture meets the fault.
        std::optional<ScopedFault> armed;
        // Made out here so that the dialog's function can fill the fields after arming the fault.
        // The picture is endless, so its end can only come from the shortage.
        const Fill endless = EndlessPicture(m_dir.filePath(QStringLiteral("short.png")));
        ModalScript script;
        Shown failed;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                // The preview grows too, and it could use up the armed fault or count as a pass of
                // its own. Arming before it is done would hit the wrong work.
                WaitForPreview(d);
                // The optional lets the fault begin inside the dialog's function and yet last
                // until the end of the test, where Came() is read. A plain local in here would be
                // gone before OK is pressed.
                armed.emplace(static_cast<FaultPoint>(point), static_cast<unsigned>(k));
                endless(d);
            },
            "OK");
        AnswerMessage(script, failed);
        Dispatch(cmd::kDeepPicture);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        QVERIFY(m_app->DeepProgressWindow() == nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count, 1, kWaitMs);
        QCOMPARE(failed.text, message);
        QCOMPARE(failed.icon, QMessageBox::Critical);
        QCOMPARE(script.Pending(), 0);
        // Shows that the armed point was really reached. Without it, a failure with another cause
        // but the same message would pass.
        QVERIFY(armed && armed->Came());
        QCOMPARE(FolderEntries(m_dir.path()), QStringList());
        QVERIFY(m_app->Idle().IsActive());
        QVERIFY(Action(cmd::kDeepPicture)->isEnabled());
        QVERIFY(Action(cmd::kRandomNewQuilt)->isEnabled());
    }

    // The preview grows behind the open dialog and is toned again, without growing, whenever
    // a colour setting changes; the strip shows the map chosen.
    void thePreviewGrowsAndFollowsTheColours() {
        QImage first, second, stripMagma, stripViridis, transparent;
        bool grewAgain = true;
        qint64 firstPictureMs = 0;
        FakeDialogs& dialogs = m_fake;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                QElapsedTimer opened;
                opened.start();
                // These are the choices of a profile in which no others have been stored. The
                // profile's folder is shared by the tests, so this one has to run before the one
                // that stores inferno and White.
                QCOMPARE(d.ColoursBox()->currentText(), QStringLiteral("magma"));
                QCOMPARE(d.BackgroundBox()->currentText(), QStringLiteral("Black"));
                stripMagma = d.StripLabel()->pixmap().toImage();
                WaitForPreview(d);
                firstPictureMs = opened.elapsed();
                first = d.PreviewLabel()->pixmap().toImage();
                // The new pixmap is read right after the change, with no wait in between, so
                // toning must happen within the change itself.
                d.ColoursBox()->setCurrentIndex(
                    d.ColoursBox()->findText(QStringLiteral("viridis")));
                stripViridis = d.StripLabel()->pixmap().toImage();
                second = d.PreviewLabel()->pixmap().toImage();
                d.BackgroundBox()->setCurrentIndex(
                    d.BackgroundBox()->findText(QStringLiteral("Transparent")));
                transparent = d.PreviewLabel()->pixmap().toImage();
                // A QLabel holds either a text or a pixmap. Any text here would mean that the
                // preview had given up its picture and gone back to waiting for new counts.
                grewAgain = d.findChild<QLabel*>(kDeepPreviewName)->text() != QString();
                // A bad colour map file is refused with its reason, and the choice stays.
                const QString bad = m_dir.filePath(QStringLiteral("bad.map"));
                QFile file(bad);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("1 2 3\n");
                file.close();
                dialogs.openAnswers.push_back(bad);
                // The last entry asks for a colour map file, and the fake answers with the path
                // queued just before. Once the file is refused, the box must go back to viridis
                // and not stay on the entry that asks.
                d.ColoursBox()->setCurrentIndex(d.ColoursBox()->count() - 1);
                QCOMPARE(d.ColoursBox()->currentText(), QStringLiteral("viridis"));
            },
            "Cancel");
        MessageWatch watch;
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        // Exactly one message: the refusal of the bad map. The watch both counts it and closes it,
        // since the script has no answer for it.
        QCOMPARE(watch.shown, 1);
        qInfo("the preview's first picture came %lld ms after the dialog opened", firstPictureMs);
        QVERIFY(!first.isNull());
        QVERIFY(first != second);
        // Viridis has no black: the black pixels of the preview on black are its empty cells,
        // which a transparent background must show otherwise. A quilt may leave none empty.
        bool anyEmpty = false;
        for (int y = 0; y < second.height() && !anyEmpty; ++y) {
            for (int x = 0; x < second.width() && !anyEmpty; ++x) {
                // The mask drops the alpha byte, so only red, green and blue are compared with
                // black. Both loops end at the first such pixel.
                anyEmpty = (second.pixel(x, y) & 0xFFFFFF) == 0;
            }
        }
        if (anyEmpty) {
            QVERIFY(second != transparent);
        }
        QVERIFY(stripMagma != stripViridis);
        QVERIFY(!grewAgain);
    }

    // A picture in a map on a background is written; the choice comes back at the next start, from
    // the profile.
    void aPictureInColoursIsTheRenderersAndIsRemembered() {
        const QString path = m_dir.filePath(QStringLiteral("coloured.png"));
        const QString session = m_dir.filePath(QStringLiteral("quilt.qlt"));
        const Fill small = SmallPicture(path);
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                small(d);
                d.ColoursBox()->setCurrentIndex(
                    d.ColoursBox()->findText(QStringLiteral("inferno")));
                d.BackgroundBox()->setCurrentIndex(
                    d.BackgroundBox()->findText(QStringLiteral("White")));
                const std::vector<std::uint8_t> bytes = EncodeSession(TheApp());
                QFile file(session);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<qint64>(bytes.size()));
            },
            "OK");
        Dispatch(cmd::kDeepPicture);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        QVERIFY(QFileInfo::exists(path));
        // The program is left in the regular way before it is ended and started again on the same
        // profile, so the choices can only come back from what was stored there. m_app belongs to
        // a new program from here on, and cleanup() ends that one.
        m_app->ExitInstance(0);
        EndProgram();
        StartProgram(7.0, m_profileDir.filePath(QStringLiteral("mosaikon.INI")));
        QString colours, background;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                // Nothing is set in this second dialog; it only reads what the boxes open with.
                colours = d.ColoursBox()->currentText();
                background = d.BackgroundBox()->currentText();
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(colours, QStringLiteral("inferno"));
        QCOMPARE(background, QStringLiteral("White"));
    }

    // The dialog's picture is the renderer's, byte for byte, when the renderer takes the quilt
    // from the picture itself: its session chunk carries the shift, which a .qlt has no room for.
    void aPictureInAMapOnABackgroundIsTheRenderersByteForByte() {
        // The period given to the renderer is the one SmallPicture types into the dialog. It is
        // passed here and not in the helper because a picture of a region takes no period.
        CheckTheRenderersPicture(
            QStringLiteral("program.png"), [](CDeepPictureDlg&) {}, {"--period", "2"},
            "PNG 128 128 RGB 150");
    }

    // 16 bits and 2 x 2 samples a pixel make the renderer's --depth 16 --supersample 2 file,
    // byte for byte; the size tells the finer grid's memory, and the next start offers the same
    // choices again, from the profile.
    void aSixteenBitSupersampledPictureIsTheRenderersAndIsRemembered() {
        QString size;
        CheckTheRenderersPicture(
            QStringLiteral("print.png"),
            [&](CDeepPictureDlg& d) {
                d.PrintBoxes().DepthBox()->setCurrentIndex(
                    d.PrintBoxes().DepthBox()->findText(QStringLiteral("16 bits")));
                d.PrintBoxes().SupersampleBox()->setCurrentIndex(
                    d.PrintBoxes().SupersampleBox()->findText(QStringLiteral("2x2 samples")));
                size = d.SizeLabel()->text();
            },
            {"--period", "2", "--depth", "16", "--supersample", "2"}, "PNG 128 128 RGB 150");
        QCOMPARE(size, QStringLiteral("128 x 128 pixels, 2.2 x 2.2 cm at 150 DPI\nThe counts take "
                                      "32 kB of memory, 2 x 2 cells a pixel."));
        m_app->ExitInstance(0);
        EndProgram();
        StartProgram(7.0, m_profileDir.filePath(QStringLiteral("mosaikon.INI")));
        QString depth, samples;
        bool onForProgram = true;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                depth = d.PrintBoxes().DepthBox()->currentText();
                samples = d.PrintBoxes().SupersampleBox()->currentText();
                d.ToneBox()->setCurrentIndex(
                    d.ToneBox()->findData(static_cast<int>(Tone::ProgramRule)));
                onForProgram = d.PrintBoxes().DepthBox()->isEnabled() ||
                               d.PrintBoxes().SupersampleBox()->isEnabled();
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(depth, QStringLiteral("16 bits"));
        QCOMPARE(samples, QStringLiteral("2x2 samples"));
        QVERIFY(!onForProgram);
        // The tests after this one start from the first choices.
        EndProgram();
        QFile profile(m_profileDir.filePath(QStringLiteral("mosaikon.INI")));
        QVERIFY(profile.open(QIODevice::ReadOnly));
        QStringList kept;
        for (const QString& line : QString::fromUtf8(profile.readAll()).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("Depth=")) &&
                !line.startsWith(QLatin1String("Supersample="))) {
                kept.append(line);
            }
        }
        profile.close();
        QVERIFY(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        profile.write(kept.join(QLatin1Char('\n')).toUtf8());
        profile.close();
        StartProgram(7.0, m_profileDir.filePath(QStringLiteral("mosaikon.INI")));
    }

    // The exposure in the preview: max, auto and percentiles each show the counts otherwise,
    // eq-hist and the program's rule take none (the box is off), and a range half typed keeps
    // the picture as it was.
    void thePreviewFollowsTheExposure() {
        // The quilt a program started with seed 7 draws (the quilt takes its Emm and offset
        // from rand, which the tests before have drawn from), whose counts spread widely enough
        // for every exposure to show them otherwise.
        EndProgram();
        crt::srand(1);
        StartSteppingProgram(7.0, m_profileDir.filePath(QStringLiteral("mosaikon.INI")));
        QImage automatic, max, percentiles, halfTyped;
        bool offForEqHist = false, offForProgram = false, onForLinear = false;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                WaitForPreview(d);
                automatic = d.PreviewLabel()->pixmap().toImage();
                d.RangeBox()->setCurrentIndex(d.RangeBox()->findText(QStringLiteral("max")));
                max = d.PreviewLabel()->pixmap().toImage();
                d.RangeBox()->setEditText(QStringLiteral("10:90"));
                percentiles = d.PreviewLabel()->pixmap().toImage();
                d.RangeBox()->setEditText(QStringLiteral("10:"));
                halfTyped = d.PreviewLabel()->pixmap().toImage();
                d.ToneBox()->setCurrentIndex(d.ToneBox()->findData(static_cast<int>(Tone::EqHist)));
                offForEqHist = !d.RangeBox()->isEnabled();
                d.ToneBox()->setCurrentIndex(
                    d.ToneBox()->findData(static_cast<int>(Tone::ProgramRule)));
                offForProgram = !d.RangeBox()->isEnabled();
                d.ToneBox()->setCurrentIndex(d.ToneBox()->findData(static_cast<int>(Tone::Linear)));
                onForLinear = d.RangeBox()->isEnabled();
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!automatic.isNull());
        QVERIFY(automatic != max);
        QVERIFY(percentiles != automatic && percentiles != max);
        QCOMPARE(halfTyped, automatic);
        QVERIFY(offForEqHist);
        QVERIFY(offForProgram);
        QVERIFY(onForLinear);
    }

    // A picture in the eq-hist tone and one exposed at percentiles are the renderer's, byte for
    // byte, and the tone and exposure come back at the next start, from the profile.
    void theToneAndExposureAreTheRenderersAndAreRemembered() {
        // A profile of its own, which the tests after it do not start from.
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        EndProgram();
        StartSteppingProgram(7.0, own.filePath(QStringLiteral("mosaikon.INI")));
        CheckTheRenderersPicture(
            QStringLiteral("percentiles.png"),
            [](CDeepPictureDlg& d) { SetField(d, kIdcDeepRange, QStringLiteral("2:99.9")); },
            {"--period", "2", "--range", "2:99.9"}, "PNG 128 128 RGB 150");
        CheckTheRenderersPicture(
            QStringLiteral("eq.png"),
            [](CDeepPictureDlg& d) {
                d.ToneBox()->setCurrentIndex(d.ToneBox()->findData(static_cast<int>(Tone::EqHist)));
            },
            {"--period", "2", "--tone", "eq-hist"}, "PNG 128 128 RGB 150");
        m_app->ExitInstance(0);
        EndProgram();
        StartProgram(7.0, own.filePath(QStringLiteral("mosaikon.INI")));
        QString tone, range;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                tone = d.ToneBox()->currentText();
                range = d.RangeBox()->currentText();
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(tone, QStringLiteral("Histogram equalised (eq-hist)"));
        QCOMPARE(range, QStringLiteral("2:99.9"));
        EndProgram();
        StartSteppingProgram(7.0, m_profileDir.filePath(QStringLiteral("mosaikon.INI")));
    }

    // Without a zoomed Deep View the box is off and cannot be ticked; a region offered makes it
    // available, still off, and ticked it sizes the picture as the region and puts the period,
    // which the region does without, out of use, until it is unticked.
    void theShownRegionIsOfferedOnlyWhenThereIsOne() {
        // The flags start with the opposite of what is expected, so the checks also fail if the
        // dialog's function never ran.
        bool enabledAtFirst = true, checkedAtFirst = true, enabledOffered = false;
        bool periodWithRegion = true, periodAfter = false;
        QStringList sizes;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                enabledAtFirst = d.RegionBox()->isEnabled();
                checkedAtFirst = d.RegionBox()->isChecked();
                SetField(d, kIdcDeepCells, QStringLiteral("100"));
                sizes << d.SizeLabel()->text();
                // The region is 0.5 wide and 0.25 high, twice as wide as it is high. Offering it
                // must not change the size yet; only the tick does.
                d.OfferRegion(TileRegion{0.25, 0.375, 0.75, 0.625});
                enabledOffered = d.RegionBox()->isEnabled() && !d.RegionBox()->isChecked();
                sizes << d.SizeLabel()->text();
                d.RegionBox()->setChecked(true);
                periodWithRegion = d.Edit(kIdcDeepPeriod)->isEnabled();
                sizes << d.SizeLabel()->text();
                d.RegionBox()->setChecked(false);
                periodAfter = d.Edit(kIdcDeepPeriod)->isEnabled();
                sizes << d.SizeLabel()->text();
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!enabledAtFirst);
        QVERIFY(!checkedAtFirst);
        QVERIFY(enabledOffered);
        QVERIFY(!periodWithRegion);
        QVERIFY(periodAfter);
        const QString whole = QStringLiteral(
            "200 x 200 pixels, 1.7 x 1.7 cm at 300 DPI\nThe counts take 78 kB of memory.");
        // With 100 cells the longer side keeps its 200 pixels and the other gets half, 100 pixels
        // or 0.8 cm. The counts shrink alike: 100 x 50 cells at 8 bytes are 40000 bytes, or 39 kB.
        // The last entry equals the first, so unticking brings the whole picture back.
        QCOMPARE(sizes, QStringList({whole, whole,
                                     "200 x 100 pixels, 1.7 x 0.8 cm at 300 DPI\n"
                                     "The counts take 39 kB of memory.",
                                     whole}));
    }

    // The shown region's picture is the renderer's --region picture of the same quilt, seed,
    // steps and colours, byte for byte: a wide one, its longer side 2 cells pixels.
    void aPictureOfTheShownRegionIsTheRenderersByteForByte() {
        // The region is given twice, to the dialog and to the renderer, and the numbers must
        // agree. 32 cells make the longer side 64 pixels, and the height is half of that, 32.
        CheckTheRenderersPicture(
            QStringLiteral("region.png"),
            [](CDeepPictureDlg& d) {
                d.OfferRegion(TileRegion{0.25, 0.375, 0.75, 0.625});
                d.RegionBox()->setChecked(true);
            },
            {"--region", "0.25,0.375,0.75,0.625"}, "PNG 64 32 RGB 150");
    }

    // The program's tone puts the quilt's palette and its entry 0 in the boxes; another tone
    // brings back the colours and the background it replaced, a file's map and a colour of
    // the user's own among them, each unless another was chosen while the program's tone was on.
    void theProgramsToneGivesBackTheColoursItReplaced() {
        const QString ramp = m_dir.filePath(QStringLiteral("ramp.ggr"));
        WriteBytes(ramp, "GIMP Gradient\n1\n0 0.5 1 0 0 0 1 1 0 0 1 0 0\n");
        m_fake.openAnswers.push_back(ramp);
        m_fake.colorAnswers.push_back(Rgb{16, 160, 254});
        QStringList seen;
        DeepColourChoice last;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                const auto tone = [&d](Tone t) {
                    d.ToneBox()->setCurrentIndex(d.ToneBox()->findData(static_cast<int>(t)));
                };
                const auto choose = [](QComboBox* box, const QString& text) {
                    box->setCurrentIndex(box->findText(text));
                };
                const auto look = [&] {
                    seen << d.ColoursBox()->currentText() + " on " +
                                d.BackgroundBox()->currentText();
                };
                choose(d.ColoursBox(), QStringLiteral("inferno"));
                choose(d.BackgroundBox(), QStringLiteral("White"));
                tone(Tone::ProgramRule);
                look();
                tone(Tone::Linear);
                look();
                choose(d.ColoursBox(), QStringLiteral("File..."));
                choose(d.BackgroundBox(), QStringLiteral("Colour..."));
                look();
                tone(Tone::ProgramRule);
                tone(Tone::Log);
                look();
                tone(Tone::ProgramRule);
                choose(d.BackgroundBox(), QStringLiteral("Black"));
                tone(Tone::Linear);
                look();
                last = d.Text().colour;
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(seen, QStringList({
                           "Quilt palette on The palette's entry 0",
                           "inferno on White",
                           "ramp.ggr on #10a0fe",
                           "ramp.ggr on #10a0fe",
                           "ramp.ggr on Black",
                       }));
        QCOMPARE(last.colours.name, ramp.toStdString());
        QVERIFY(last.fileColours.has_value());
        QCOMPARE(last.fileColours->back(), (Rgb{255, 0, 0}));
        QVERIFY(last.background == (Background{Background::Kind::Colour, Rgb{0, 0, 0}}));
    }

    // The preview is of what the picture will be of: one period of the whole tile, or with
    // "Shown region only" ticked the region, as the picture of it is made (the same quilt,
    // colours and preview steps written as the picture of the region or of one period), and the
    // whole tile again once the box is unticked.
    void thePreviewShowsTheShownRegionWhenThePictureIsOfIt() {
        const TileRegion tile{0.25, 0.375, 0.75, 0.625};
        QImage whole, region, wholeAgain, wholePicture, regionPicture;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                d.ToneBox()->setCurrentIndex(d.ToneBox()->findData(static_cast<int>(Tone::Linear)));
                SetField(d, kIdcDeepGamma, QStringLiteral("2.2"));
                d.ColoursBox()->setCurrentIndex(
                    d.ColoursBox()->findText(QStringLiteral("viridis")));
                d.BackgroundBox()->setCurrentIndex(
                    d.BackgroundBox()->findText(QStringLiteral("White")));
                d.OfferRegion(tile);
                WaitForPreview(d);
                QTRY_VERIFY_WITH_TIMEOUT(!d.PreviewPicture().isNull(), kWaitMs);
                whole = d.PreviewPicture();
                d.RegionBox()->setChecked(true);
                QTRY_VERIFY_WITH_TIMEOUT(!d.PreviewPicture().isNull(), kWaitMs);
                region = d.PreviewPicture();
                d.RegionBox()->setChecked(false);
                wholeAgain = d.PreviewPicture();
                for (const bool ofRegion : {false, true}) {
                    DeepPictureValues v;
                    v.tone = Tone::Linear;
                    v.gamma = 2.2;
                    v.colour.colours = DeepColours{DeepColours::Kind::Map, "viridis"};
                    v.colour.background = Background{Background::Kind::Colour, Rgb{255, 255, 255}};
                    v.cells = kDeepPreviewCells;
                    v.iterations = kDeepPreviewIterations;
                    v.file = m_dir.filePath(ofRegion ? "region.png" : "whole.png").toStdString();
                    if (ofRegion) {
                        v.region = tile;
                    }
                    DeepPictureOrder order = DeepPictureOrderOf(TheApp(), v);
                    order.job.trajectories = kDeepPreviewTrajectories;
                    order.job.last = order.job.trajectories;
                    DeepPictureTask task(std::move(order));
                    QVERIFY(task.WaitForEnd(std::chrono::milliseconds(kWaitMs)));
                    QCOMPARE(task.Outcome().result, DeepTaskResult::Written);
                    (ofRegion ? regionPicture : wholePicture) =
                        QImage(QString::fromStdString(v.file));
                }
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(whole.size(), QSize(256, 256));
        QCOMPARE(region.size(), QSize(256, 128));
        const auto rgb = [](const QImage& image) {
            return image.convertToFormat(QImage::Format_RGB888);
        };
        QVERIFY(rgb(whole) == rgb(wholePicture));
        QVERIFY(rgb(region) == rgb(regionPicture));
        QVERIFY(wholeAgain == whole);
    }

    void aQuiltTheRendererCannotGrowIsRefusedBeforeTheDialog() {
        // Held before the value is changed, so that the run does not step with an m_dEmm of 5000.
        // The value goes back into play only for the command, which has to refuse it.
        m_app->Idle().Pause();
        m_app->m_dEmm = 5000.0;
        ModalScript script;
        Shown shown;
        // Only a message is expected. The script has no answer for the dialog, which must not
        // open. The text is compared by its beginning alone, as the reason that follows is free to
        // vary.
        AnswerMessage(script, shown);
        Dispatch(cmd::kDeepPicture);
        m_app->Idle().Resume();
        QCOMPARE(script.Pending(), 0);
        QVERIFY(shown.text.startsWith(
            QStringLiteral("This quilt cannot be grown as a deep picture: ")));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QVERIFY(!m_app->DeepPictureRunning());
    }

    // Smoothing ticked: the preview shows the veils, the file is the renderer's --smooth one byte
    // for byte, and the next start ticks it again from the profile. The box is off for the
    // program's tone and for a region.
    void aSmoothedPictureIsTheRenderersAndIsRemembered() {
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        EndProgram();
        // The quilt a program started with seed 7 draws (its Emm and offset come from rand,
        // which the tests before have drawn from), whose sparse cells the smoothing spreads.
        crt::srand(1);
        StartProgram(7.0, own.filePath(QStringLiteral("mosaikon.INI")));
        // The quilt stays as it is: its own run, held, neither restarts nor asks for another.
        m_app->Idle().Pause();
        QImage plain, smoothed;
        bool offForProgram = false;
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                WaitForPreview(d);
                plain = d.PreviewPicture();
                d.Check(kIdcDeepSmooth)->setChecked(true);
                smoothed = d.PreviewPicture();
                d.ToneBox()->setCurrentIndex(
                    d.ToneBox()->findData(static_cast<int>(Tone::ProgramRule)));
                offForProgram = !d.Check(kIdcDeepSmooth)->isEnabled();
            },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!plain.isNull() && !smoothed.isNull());
        QVERIFY(plain != smoothed);
        QVERIFY(offForProgram);
        CheckTheRenderersPicture(
            QStringLiteral("smooth.png"),
            [](CDeepPictureDlg& d) { d.Check(kIdcDeepSmooth)->setChecked(true); },
            {"--period", "2", "--smooth"}, "PNG 128 128 RGB 150");
        m_app->ExitInstance(0);
        EndProgram();
        StartProgram(7.0, own.filePath(QStringLiteral("mosaikon.INI")));
        m_app->Idle().Pause();
        bool ticked = false;
        ModalScript again;
        AnswerDialog(
            again, [&](CDeepPictureDlg& d) { ticked = d.Check(kIdcDeepSmooth)->isChecked(); },
            "Cancel");
        Dispatch(cmd::kDeepPicture);
        QVERIFY(ticked);
        EndProgram();
        StartSteppingProgram(7.0, m_profileDir.filePath(QStringLiteral("mosaikon.INI")));
    }

  private:
    // A small picture in viridis on white, linear tone, gamma 2.2, made in the dialog with
    // `more` done to it, and `mosaikon-render --session` of the same with `moreArguments` give
    // the same bytes, which Pillow reads as `pillowSees`.
    void CheckTheRenderersPicture(const QString& name,
                                  const std::function<void(CDeepPictureDlg&)>& more,
                                  const QStringList& moreArguments, const char* pillowSees) {
        // A check that fails in here returns only from this helper, so the tests that use it call
        // it last and do nothing after it.
        const QString path = m_dir.filePath(name);
        const Fill small = SmallPicture(path);
        ModalScript script;
        AnswerDialog(
            script,
            [&](CDeepPictureDlg& d) {
                small(d);
                SetField(d, kIdcDeepGamma, QStringLiteral("2.2"));
                d.ColoursBox()->setCurrentIndex(
                    d.ColoursBox()->findText(QStringLiteral("viridis")));
                d.BackgroundBox()->setCurrentIndex(
                    d.BackgroundBox()->findText(QStringLiteral("White")));
                // Comes last, so what a test adds can overrule any of the settings above.
                more(d);
            },
            "OK");
        Dispatch(cmd::kDeepPicture);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kWaitMs);
        const QString rendered = m_dir.filePath(QStringLiteral("renderer.png"));
        QProcess render;
        // The arguments repeat by hand what the dialog was given: 32 cells, 20000 steps, linear
        // tone, gamma 2.2, 150 DPI. A change in SmallPicture or in the settings above must be made
        // here too. The quilt is read from the picture just written, so that picture must be
        // finished before the renderer starts.
        render.start(
            QStringLiteral(MOSAIKON_RENDER),
            QStringList{"--deep",  "--session",    path,     "--seed",       "0",   "--colours",
                        "viridis", "--background", "white",  "--cells",      "32",  "--iterations",
                        "20000",   "--tone",       "linear", "--tone-gamma", "2.2", "--dpi",
                        "150",     "-o",           rendered} +
                moreArguments);
        QVERIFY(render.waitForFinished(kWaitMs));
        // The kind of exit is checked as well, since the exit code means nothing after a crash.
        // The renderer's error output becomes the message of the failure.
        QVERIFY2(render.exitStatus() == QProcess::NormalExit && render.exitCode() == 0,
                 render.readAllStandardError().constData());
        const QByteArray program = ReadBytes(path);
        // Two empty readings would compare as equal, so the picture must first be shown to have
        // content.
        QVERIFY(!program.isEmpty());
        QVERIFY(program == ReadBytes(rendered));
        QCOMPARE(PillowReads(path),
                 QStringList({QString::fromLatin1(pillowSees), "IHDR pHYs moSk"}));
    }

    QAction* Action(int id) { return m_app->Frame()->Action(id); }

    // Made once with the test object and kept for all its tests, so the profile outlives each
    // program. The test that restarts the program depends on this.
    QTemporaryDir m_profileDir;
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots in the order of
// their declaration. The .moc include after it is needed because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_MAIN(DeepPictureTest)
#include "deep_picture_test.moc"
