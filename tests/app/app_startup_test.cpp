// The application object: start-up order, shut-down, the idle driver and the restart dialogs
// that open from inside a step.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/command_ids.h"
#include "app/deep_picture_dlg.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/mosk_doc.h"
#include "app/template_dialog.h"
#include "app_fixture.h"
#include "commands/quilt_form.h"
#include "engine/hit_grid.h"
#include "program_test.h"

using namespace mosaikon;
using mosaikon::test::ModalScript;
using mosaikon::test::ProgramTest;

namespace {

// Queues the answer to a dialog that opens later: `look` runs while the dialog is still open, then
// the button is clicked. What `look` captures by reference, and the text `button` points to, must
// live until then. The cast needs a TemplateDialog, so message boxes are answered through
// script.Expect instead.
void Press(ModalScript& script, const char* dialogClass, const char* button,
           std::function<void(TemplateDialog&)> look = {}) {
    script.Expect(dialogClass, [look, button](QWidget* w) {
        if (look) {
            look(static_cast<TemplateDialog&>(*w));
        }
        ModalScript::Click(ModalScript::Button(w, QString::fromLatin1(button)));
    });
}

// An upper limit only: the QTRY macros go on as soon as their condition holds.
constexpr int kSettleMs = 20000;

}  // namespace

// Runs the whole program against scripted dialogs. init makes a program but does not start it, so
// a test can still write the profile or queue answers before InitInstance; tests that do not care
// about start-up call Start. A modal dialog holds up the call that opened it, so its answer has to
// be queued before that call. Waiting is done with macros that run the event loop, which the idle
// driver needs to step.
class AppStartupTest : public ProgramTest {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        MakeProgram(99.0);
    }
    void cleanup() { EndProgram(); }

    void setQuiltComesBeforeTheMainWindow() {
        ModalScript script;
        bool frameHidden = false, noOwner = false, offset = false;
        QString alpha, emm;
        std::string nameWhileOpen;
        // These values can be read only while the dialog is open: when InitInstance returns, the
        // dialog is gone and the main window is visible.
        Press(script, "mosaikon::CSetQuiltDlg", "Cancel", [&](TemplateDialog& d) {
            frameHidden = m_app->Frame() != nullptr && !m_app->Frame()->isVisible();
            noOwner = d.parentWidget() == nullptr;
            alpha = d.Edit(kIdcAlpha)->text();
            emm = d.Edit(kIdcEmm)->text();
            offset = d.Check(kIdcOffset)->isChecked();
            nameWhileOpen = m_app->m_szQuiltName;
        });
        QVERIFY(m_app->InitInstance());
        QCOMPARE(script.Pending(), 0);
        QVERIFY(frameHidden);
        QVERIFY(noOwner);
        // The first quilt, drawn right after the palette's 768 draws from rand.
        QCOMPARE(alpha.toStdString(), FormatReal(m_app->m_dAlpha));
        QCOMPARE(emm, QStringLiteral("0"));
        QVERIFY(offset);
        // Cancel must leave the quilt's name as it was while the dialog was open; the next test
        // shows that OK changes it.
        QCOMPARE(std::string(m_app->m_szQuiltName), nameWhileOpen);
        QVERIFY(m_app->Frame()->isVisible());
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - Mosaikon"));
        QCOMPARE(m_app->m_hImage.size(), kQuiltImageBytes);
        QCOMPARE(m_app->m_hGrid.size(), std::size_t{300 * 300 + 2});
        // The image's memory is there after start-up, but no picture has been built in it yet.
        QCOMPARE(m_app->m_bImageReady, std::int16_t{0});
        QVERIFY(m_app->Idle().IsActive());
    }

    void okAtStartUpResetsAndRenames() {
        ModalScript script;
        std::string nameWhileOpen;
        // The fields are left as they are, so the new name comes from OK itself and not from a
        // changed value.
        Press(script, "mosaikon::CSetQuiltDlg", "OK",
              [&](TemplateDialog&) { nameWhileOpen = m_app->m_szQuiltName; });
        m_app->InitInstance();
        QCOMPARE(script.Pending(), 0);
        QVERIFY(nameWhileOpen != m_app->m_szQuiltName);
    }

    void fileNewAsksAgainAndKeepsTheTitle() {
        Start();
        ModalScript script;
        Press(script, "mosaikon::CSetQuiltDlg", "Cancel");
        // Dispatch returns after the dialog has been answered, so the script can be checked right
        // behind it.
        m_app->Frame()->Dispatch(57600);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(m_app->Document().Title(), QStringLiteral("Mosaikon"));
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - Mosaikon"));
    }

    void theDriverStopsWhenTheRunPassesItsMaximum() {
        Start();
        // The run is already going with another maximum; the fields are changed directly and the
        // driver is then woken, as no command does it here.
        m_app->m_lMaxIterations = 20000;
        m_app->m_bUseRandom = 1;
        m_app->WakeIdle();
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->Idle().IsActive(), kSettleMs);
        // The run ends with the step that passes the maximum, so the count stands one above it:
        // 20000 gives 20001, and 100000 below gives 100001.
        QCOMPARE(m_app->m_lIteration, 20001);
        QCOMPARE(m_app->m_bFinished, std::int16_t{1});
        // Raising the maximum in the Status dialog lets the run go on, and stop again.
        ModalScript script;
        Press(script, "mosaikon::CStatusDlg", "OK",
              [](TemplateDialog& d) { d.Edit(102)->setText(QStringLiteral("100000")); });
        m_app->Frame()->Dispatch(32769);
        QVERIFY(m_app->Idle().IsActive());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->Idle().IsActive(), kSettleMs);
        QCOMPARE(m_app->m_lIteration, 100001);
    }

    void aNewRandomQuiltWakesAFinishedDriver() {
        Start();
        // With a maximum of 0 the first step of a run already passes it, so a run ends almost at
        // once.
        m_app->m_lMaxIterations = 0;
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->Idle().IsActive(), kSettleMs);
        // A copy, because the command below changes the name in place.
        const std::string name = m_app->m_szQuiltName;
        m_app->Frame()->Dispatch(32768);
        QVERIFY(m_app->Idle().IsActive());
        QVERIFY(name != m_app->m_szQuiltName);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->Idle().IsActive(), kSettleMs);
        // The new quilt counts from the start again and stops after one step, one above the
        // maximum of 0.
        QCOMPARE(m_app->m_lIteration, 1);
    }

    void restartDialogsOpenInsideAStepWithTheDriverPaused() {
        Start();
        // Without grid memory every check finds no cells, so iteration 10000 restarts.
        FreeGrid(*m_app);
        // With 0 the restart asks the user, which brings up the two dialogs expected below.
        m_app->m_bUseRandom = 0;
        // Lies between the checks at 10000 and 20000, so exactly one check falls into this run.
        m_app->m_lMaxIterations = 15000;
        // The defaults differ from the values expected below, so a dialog that was never looked at
        // fails the test instead of passing by chance.
        struct Seen {
            std::int16_t inStep = 0, restarting = 0;
            bool driverActive = true;
            std::int32_t iteration = 0;
        } warning, setQuilt;
        // Makes a callback for Press that records the program's state into the given struct. It
        // holds a reference, so both structs are declared before the script that runs the
        // callbacks.
        auto look = [this](Seen& seen) {
            return [this, &seen](TemplateDialog&) {
                seen.inStep = m_app->m_bInStep;
                seen.restarting = m_app->m_bRestarting;
                seen.driverActive = m_app->Idle().IsActive();
                seen.iteration = m_app->m_lIteration;
            };
        };
        ModalScript script;
        // One restart opens two dialogs, the warning and then Set Quilt, and both need an answer
        // before the step can end.
        Press(script, "mosaikon::CConvergedDlg", "OK", look(warning));
        Press(script, "mosaikon::CSetQuiltDlg", "Cancel", look(setQuilt));
        m_app->WakeIdle();
        // Both conditions are needed: answered dialogs alone do not show that the driver has
        // stopped as well.
        QTRY_VERIFY_WITH_TIMEOUT(script.Pending() == 0 && !m_app->Idle().IsActive(), kSettleMs);
        QVERIFY(!script.TimedOut());
        QCOMPARE(warning.iteration, 10000);
        QCOMPARE(warning.inStep, std::int16_t{1});
        // The dialogs run inside the step that found the collapse, so the step's flag is still set
        // while they are open; it must be cleared again once they have closed.
        QCOMPARE(warning.restarting, std::int16_t{1});
        QVERIFY(!warning.driverActive);
        QCOMPARE(setQuilt.inStep, std::int16_t{1});
        QVERIFY(!setQuilt.driverActive);
        // Cancel paused the collapsed run right after the restart's step.
        QCOMPARE(m_app->m_lIteration, 10000);
        QCOMPARE(m_app->m_bInStep, std::int16_t{0});
        QCOMPARE(m_app->m_bRestarting, std::int16_t{0});
        // Woken, it goes on; no check falls before its end.
        m_app->WakeIdle();
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->Idle().IsActive(), kSettleMs);
        // From 10000 the run goes to its maximum of 15000 and one step past it.
        QCOMPARE(m_app->m_lIteration, 15001);
    }

    // Stepping is so fast that the next check of a run left collapsed would come within
    // milliseconds: after Cancel the run waits, and the warning does not come back, until
    // something wakes the driver. Dialogs and message boxes in between do not.
    void aCancelledRestartWarnsOnceUntilSomethingWakesTheDriver_data() {
        // The rows are the commands that must wake the waiting driver. They differ in what the run
        // does next, which the last check of the test works out from the command.
        QTest::addColumn<int>("wakingCommand");
        QTest::newRow("Random New Quilt") << 32768;
        QTest::newRow("Rebuild and View Quilt") << 32771;
        QTest::newRow("Iteration Status OK") << 32769;
    }
    void aCancelledRestartWarnsOnceUntilSomethingWakesTheDriver() {
        QFETCH(int, wakingCommand);
        Start();
        FreeGrid(*m_app);  // every check restarts
        m_app->m_bUseRandom = 0;
        m_app->m_lMaxIterations = 60000;  // a failure ends after a few warnings
        int warnings = 0;
        ModalScript script;
        // Queues the answers for one whole restart and counts its warning. It is called once for
        // each restart the test allows, so the count tells whether another one came.
        const auto answerRestart = [&] {
            Press(script, "mosaikon::CConvergedDlg", "OK", [&](TemplateDialog&) { ++warnings; });
            Press(script, "mosaikon::CSetQuiltDlg", "Cancel");
        };
        answerRestart();
        m_app->WakeIdle();
        QTRY_VERIFY_WITH_TIMEOUT(script.Pending() == 0 && !m_app->Idle().IsActive(), kSettleMs);
        QCOMPARE(m_app->m_lIteration, 10000);
        // The About box and a message box come and go; the run stays where it is.
        Press(script, "mosaikon::CAboutDlg", "OK");
        m_app->Frame()->Dispatch(57664);
        // Opening a file that does not exist brings up this message box.
        script.Expect("QMessageBox", [](QWidget* w) {
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
        });
        m_app->OpenDocumentFile(m_dir.filePath(QStringLiteral("absent.qlt")));
        // Long enough for a driver woken by mistake to reach its next check, as that takes
        // milliseconds; without the wait the checks below could pass too early.
        QTest::qWait(300);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!m_app->Idle().IsActive());
        QCOMPARE(warnings, 1);
        QCOMPARE(m_app->m_lIteration, 10000);

        // A command that wakes the driver lets the run go on to its next check.
        if (wakingCommand == 32769) {
            // The Status command opens a dialog of its own, before the run goes on, so its answer
            // is queued ahead of the restart's.
            Press(script, "mosaikon::CStatusDlg", "OK",
                  [](TemplateDialog& d) { d.Edit(102)->setText(QStringLiteral("100000")); });
        }
        // Queued before the command, because the next check may come as soon as the driver runs
        // again.
        answerRestart();
        m_app->Frame()->Dispatch(wakingCommand);
        QTRY_VERIFY_WITH_TIMEOUT(script.Pending() == 0 && !m_app->Idle().IsActive(), kSettleMs);
        QVERIFY(!script.TimedOut());
        QCOMPARE(warnings, 2);
        // Random New Quilt begins a new run, whose first check is at 10000; the other two commands
        // go on from 10000 to the check at 20000.
        QCOMPARE(m_app->m_lIteration, 10000 * (wakingCommand == 32768 ? 1 : 2));
    }

    // A restart dialog must never open over another window: dialogs and message boxes
    // alike pause the stepping, and the stepping goes on once they are closed.
    void userDialogsAndMessageBoxesPauseTheQuilt_data() {
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("About box") << "mosaikon::CAboutDlg";
        QTest::newRow("message box") << "QMessageBox";
    }
    void userDialogsAndMessageBoxesPauseTheQuilt() {
        QFETCH(QString, windowClass);
        Start();
        // Two different values, so that the comparison of the counts fails if the window never
        // opened; `active` starts as true for the same reason.
        std::int32_t atOpen = -1, atClose = -2;
        bool active = true;
        ModalScript script;
        const QByteArray className = windowClass.toLatin1();
        script.Expect(className.constData(), [&](QWidget* w) {
            atOpen = m_app->m_lIteration;
            active = m_app->Idle().IsActive();
            // Keeps the window open for 50 ms while its event loop runs, time in which a driver
            // that was not paused would step. With `w` as the context the timer cannot fire after
            // the window has gone.
            QTimer::singleShot(50, w, [&, w] {
                atClose = m_app->m_lIteration;
                ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
            });
        });
        // Shows that the driver was running before, so that finding it stopped in the window means
        // something.
        QVERIFY(m_app->Idle().IsActive());
        if (windowClass == QLatin1String("QMessageBox")) {
            m_app->OpenDocumentFile(m_dir.filePath(QStringLiteral("absent.qlt")));
        } else {
            m_app->Frame()->Dispatch(57664);
        }
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!active);
        QCOMPARE(atClose, atOpen);
        // Nothing here wakes the driver: closing the window alone must let it go on, with no pause
        // left over.
        QVERIFY(m_app->Idle().IsActive());
        QVERIFY(!m_app->Idle().IsPaused());
    }

    void shutDownFreesTheBlocksAndWritesTheRecentFiles() {
        Start();
        m_app->RecentFiles().Add(QStringLiteral("/data/one.qlt"));
        m_app->RecentFiles().Add(QStringLiteral("/data/two.qlt"));
        // The exit code is handed through; a value other than 0 shows that it is not simply
        // replaced.
        QCOMPARE(m_app->ExitInstance(3), 3);
        QVERIFY(m_app->m_hImage.empty());
        QVERIFY(m_app->m_hGrid.empty());
        QVERIFY(m_app->m_pPalette == nullptr);
        QFile file(m_app->ProfilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file added last comes first, so two.qlt is File1. The whole text is compared, so any
        // further section written at exit would fail the test.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("[Recent File List]\nFile1=/data/two.qlt\nFile2=/data/one.qlt\n"));
    }

    void startUpReadsTheProfile() {
        QFile file(m_app->ProfilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The second key is in lower case with spaces around its sign: reading must accept that
        // form, and the program writes it back as "File2=".
        file.write(
            "[Recent File List]\nFile1=/x/newest.qlt\nfile2 = /x/older.qlt\n\n"
            "[Settings]\nPreviewPages=2\n");
        // Closing flushes the text, which has to be on disk before the program reads the profile.
        file.close();
        Start();
        QCOMPARE(m_app->RecentFiles().Entries(), QStringList({"/x/newest.qlt", "/x/older.qlt"}));
        QCOMPARE(m_app->PreviewPages(), 2);
        QCOMPARE(m_app->Frame()->Action(57616)->text(), QStringLiteral("&1 /x/newest.qlt"));
        // Leaving writes the profile again; the settings it read must survive that and not be
        // dropped for the recent files.
        m_app->ExitInstance(0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY(written.contains(QStringLiteral("[Settings]\nPreviewPages=2\n")));
        QVERIFY(written.contains(QStringLiteral("File2=/x/older.qlt")));
    }

    // The colours the last Deep Picture took, kept in the profile, may since have gone, broken
    // or never been a map: the program starts all the same, with the default map and the
    // background kept, says once what it could not read, and keeps the default from then on.
    // A file that reads (a curve at its limit, which once crashed every start) is taken.
    void aProfilesColoursThatCannotBeReadLeaveTheDefaultMapAndAreToldOnce_data() {
        QTest::addColumn<QString>("name");     // in the profile, in the test's folder if a file
        QTest::addColumn<QString>("made");     // "": nothing there; "/": a folder; else the text
        QTest::addColumn<QString>("lost");     // what the message says of it; "": none
        QTest::addColumn<QString>("colours");  // the Deep Picture dialog's colours
        QTest::newRow("gone") << "gone.ggr"
                              << ""
                              << "cannot read %1: not found"
                              << "magma";
        // The text stops before the reason, which this row leaves open; the test therefore
        // compares only the start and the end of the message.
        QTest::newRow("a folder") << "maps.ggr"
                                  << "/"
                                  << "cannot read %1: "
                                  << "magma";
        QTest::newRow("short") << "short.ggr"
                               << "GIMP Gradient\n1\n0 0.5 0.9 0 0 0 1 1 1 1 1 0 0\n"
                               << "%1: line 3: the last segment must end at 1"
                               << "magma";
        // One line of three numbers makes one colour, where 256 are needed.
        QTest::newRow("few colours") << "few.map"
                                     << "1 2 3\n"
                                     << "%1: it holds 1 colours; a .map file holds 256"
                                     << "magma";
        // Without a dot the test does not turn the name into a path, so the profile holds it as
        // the name of a map.
        QTest::newRow("no map") << "plasmaa"
                                << ""
                                << "%1: the colours are quilt"
                                << "magma";
        // The middle of the only segment, written 01, lies on its right end at 1. The file counts
        // as readable, so no message is expected and the dialog shows its name.
        QTest::newRow("a curve at its limit")
            << "ramp.ggr"
            << "GIMP Gradient\nName: Ramp\n1\n0 01 1 .01 1 0 0 0 1 1 1 1 1 0 0\n"
            << ""
            << "ramp.ggr";
    }
    void aProfilesColoursThatCannotBeReadLeaveTheDefaultMapAndAreToldOnce() {
        QFETCH(QString, name);
        QFETCH(QString, made);
        QFETCH(QString, lost);
        QFETCH(QString, colours);
        // The dot tells files from map names: a file gets its full path in the test's folder.
        const QString named = name.contains(QLatin1Char('.')) ? Path(name) : name;
        if (made == QStringLiteral("/")) {
            // A folder with a gradient's name: the path exists but cannot be read as a file.
            QVERIFY(QDir().mkpath(named));
        } else if (!made.isEmpty()) {
            test::WriteBytes(named, made.toUtf8());
        }
        const QString profile = m_app->ProfilePath();
        test::WriteBytes(
            profile,
            QStringLiteral("[Deep Picture]\nColours=%1\nBackground=#ffffff\n").arg(named).toUtf8());
        ModalScript script;
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("Cancel"));
        test::Shown shown;
        // The message box is scripted only for the rows that expect one, so Pending below also
        // shows that it came.
        if (!lost.isEmpty()) {
            test::AnswerMessage(script, shown);
        }
        QVERIFY(m_app->InitInstance());
        // Stops the stepping, so that no restart dialog can come between the scripted ones.
        m_app->Idle().Pause();
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QVERIFY(m_app->Frame()->isVisible());
        if (!lost.isEmpty()) {
            QCOMPARE(shown.count, 1);
            QVERIFY2(
                shown.text.startsWith(
                    QStringLiteral("The colours last chosen for Deep Picture cannot be used: ") +
                    lost.arg(named)),
                qPrintable(shown.text));
            QVERIFY2(shown.text.endsWith(
                         QStringLiteral(".\nDeep Picture starts with the map magma instead.")),
                     qPrintable(shown.text));
        }
        QString boxColours, boxBackground;
        // The dialog shows which colours and background the program took at start-up. Cancel
        // closes it without choosing anything, so what is later found in the profile comes from
        // the start-up.
        script.Expect("mosaikon::CDeepPictureDlg", [&](QWidget* w) {
            auto& dialog = static_cast<CDeepPictureDlg&>(*w);
            boxColours = dialog.ColoursBox()->currentText();
            boxBackground = dialog.BackgroundBox()->currentText();
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Cancel")));
        });
        m_app->Frame()->Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(boxColours, colours);
        QCOMPARE(boxBackground, QStringLiteral("White"));

        // Told once: the next start finds the default in the profile, or the file still there.
        m_app->ExitInstance(0);
        // Lost colours are replaced in the profile by the default map's name. A file that reads
        // keeps its full path there, although the dialog shows its bare name.
        QVERIFY(test::ReadBytes(profile).contains(
            QStringLiteral("Colours=%1\n").arg(lost.isEmpty() ? named : colours).toUtf8()));
        // The first program is gone before the second is made, so the second start knows only what
        // the profile holds.
        m_app.reset();
        MakeProgram(99.0);
        // Only Set Quilt is answered this time: a repeated message would find no answer queued.
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("Cancel"));
        QVERIFY(m_app->InitInstance());
        m_app->Idle().Pause();
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
    }

  private:
    // QVERIFY returns from the function it stands in, so a failed start is recorded as a failure
    // but does not by itself end the test that called Start.
    void Start() { QVERIFY(test::StartKeepingTheQuilt(*m_app)); }
};

// The test class is declared in a .cpp file, so the output of moc has to be included below for its
// slots to be found and run.
QTEST_MAIN(AppStartupTest)
#include "app_startup_test.moc"
