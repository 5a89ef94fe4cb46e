// Leaving the program: File Exit, Ctrl+Q and the main window's close box end the event loop
// whatever else is open, stop every worker and write the profile.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/command_ids.h"
#include "app/deep_picture_dlg.h"
#include "app/deep_progress_dlg.h"
#include "app/deep_view.h"
#include "app/explore_grid.h"
#include "app/explore_wnd.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "explore/explore_sheet.h"
#include "program_test.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// Generous: on a loaded machine the work may take long to start, and the end to come.
constexpr int kWaitMs = 60000;

enum class Way { Menu, CloseBox, Key, KeyInExplore };

}  // namespace

Q_DECLARE_METATYPE(Way)

namespace {

// The threads the kernel lists for this process that carry no name of their own: the main
// thread and the workers of the program's own (Qt names every thread it starts).
int UnnamedThreads() {
    const auto comm = [](const QString& task) {
        QFile file(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    const QByteArray main = comm(QString::number(QCoreApplication::applicationPid()));
    int n = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        n += comm(task) == main ? 1 : 0;
    }
    return n;
}

}  // namespace

class ExitTest : public ProgramTest {
    Q_OBJECT

  private:
    // Explore on a big sheet grown on one thread, Deep View and a deep picture of 10^11 steps,
    // all growing; the main window shown and active.
    void OpenEverything() {
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        Dispatch(cmd::kDeepView);
        QVERIFY(m_app->IsDeepView());
        Dispatch(cmd::kExplore);
        CExploreWnd& explore = *m_app->ExploreWindow();
        explore.SetThreads(1);
        ExploreOrder order;
        order.seed = 10920.0;
        order.rows = order.columns = kExploreMaxSide;
        explore.Start(order);
        ModalScript script;
        script.Expect("mosaikon::CDeepPictureDlg", [this](QWidget* w) {
            auto& dialog = static_cast<CDeepPictureDlg&>(*w);
            dialog.Edit(kIdcDeepCells)->setText(QStringLiteral("64"));
            dialog.Edit(kIdcDeepSteps)->setText(QStringLiteral("100000000000"));
            dialog.Edit(kIdcDeepFile)->setText(Path(QStringLiteral("deep.png")));
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
        });
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(m_app->DeepPictureRunning());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->DeepProgressWindow()->Task().StepsDone() > 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->Frame()->DeepView()->Growing(), kWaitMs);
        QVERIFY(!explore.AllShown());
        QVERIFY(explore.isVisible());
        m_app->Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->Frame()));
    }

    void Leave(Way way) {
        CMainFrame* frame = m_app->Frame();
        switch (way) {
            case Way::Menu:
                frame->Action(cmd::kAppExit)->trigger();
                break;
            case Way::CloseBox:
                // As the window system's close: through the window, not the widget.
                frame->windowHandle()->close();
                break;
            case Way::KeyInExplore:
                m_app->ExploreWindow()->activateWindow();
                QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(),
                                          static_cast<QWidget*>(m_app->ExploreWindow()), kWaitMs);
                QTest::keyClick(m_app->ExploreWindow()->Grid(), Qt::Key_Q, Qt::ControlModifier);
                break;
            case Way::Key: {
                // In whichever of the program's windows is active: Explore, the progress
                // window or the main one.
                QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() != nullptr, kWaitMs);
                QTest::keyClick(QApplication::activeWindow(), Qt::Key_Q, Qt::ControlModifier);
                break;
            }
        }
    }

  private slots:
    void init() { StartSteppingProgram(7.0); }
    void cleanup() { EndProgram(); }

    void leavingEndsTheLoopTheWindowsAndTheWorkWhateverIsOpen_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("history");
        for (int round = 0; round < 3; ++round) {
            QTest::addRow("File Exit over History, %d", round) << Way::Menu << true;
            QTest::addRow("close box over History, %d", round) << Way::CloseBox << true;
            QTest::addRow("close box, %d", round) << Way::CloseBox << false;
            QTest::addRow("Ctrl+Q, %d", round) << Way::Key << false;
            QTest::addRow("Ctrl+Q in Explore, %d", round) << Way::KeyInExplore << false;
        }
    }
    void leavingEndsTheLoopTheWindowsAndTheWorkWhateverIsOpen() {
        QFETCH(Way, way);
        QFETCH(bool, history);
        const int threadsBefore = UnnamedThreads();
        OpenEverything();
        if (QTest::currentTestFailed()) {
            return;
        }
        bool historyShown = false;
        ModalScript script;
        if (history) {
            // Inside the history's own loop, as a session's end would come.
            script.Expect("mosaikon::CHistoryDlg", [&, way](QWidget*) {
                historyShown = true;
                QTimer::singleShot(0, m_app.get(), [&, way] { Leave(way); });
            });
            // Its command is off while a deep picture grows: opened as the command would.
            QTimer::singleShot(0, m_app.get(), [this] { m_app->ShowHistory(); });
        } else {
            QTimer::singleShot(0, m_app.get(), [&, way] { Leave(way); });
        }
        bool stuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [&stuck] {
            stuck = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(kWaitMs);
        const int code = m_app->Run();
        watchdog.stop();
        QVERIFY2(!stuck, "the event loop did not end");
        QCOMPARE(code, 0);
        QCOMPARE(historyShown, history);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
        }
        QCOMPARE(m_app->ExitInstance(code), 0);
        QVERIFY(!m_app->DeepPictureRunning());
        QVERIFY(m_app->ExploreWindow() == nullptr);
        QVERIFY(!m_app->Frame()->DeepView()->Growing());
        QTRY_COMPARE_WITH_TIMEOUT(UnnamedThreads(), threadsBefore, kWaitMs);
        // The cancelled picture leaves no file; the profile holds this run's Deep View.
        QVERIFY(!QFile::exists(Path(QStringLiteral("deep.png"))));
        QFile profile(m_app->ProfilePath());
        QVERIFY(profile.open(QIODevice::ReadOnly));
        QVERIFY(profile.readAll().contains("DeepView=1"));
    }

    // Closing the window when no event loop runs (as the tests do) hides every window and
    // ends nothing else: the program's later modal dialogs still run their loops.
    void closingOutsideTheLoopLeavesLaterDialogsWorking() {
        Dispatch(cmd::kExplore);
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        QVERIFY(m_app->Frame()->close());
        QVERIFY(!m_app->ExploreWindow()->isVisible());
        ModalScript script;
        bool shown = false;
        script.Expect("mosaikon::CAboutDlg", [&shown](QWidget* w) {
            shown = true;
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
        });
        m_app->ShowAbout();
        QVERIFY(shown);
        QCOMPARE(script.Pending(), 0);
    }
};

QTEST_MAIN(ExitTest)
#include "exit_test.moc"
