// Sessions, and pictures that carry one, opened the desktop's way: named on the command line,
// or dropped on the main window.
// Either opens as File Open does, with the same message for a file that cannot be opened.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "app/command_ids.h"
#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/mosk_doc.h"
#include "app/quilt_view.h"
#include "app_fixture.h"
#include "deep/build_version.h"
#include "engine/hit_grid.h"
#include "engine/step_quilt.h"
#include "fake_dialogs.h"
#include "io/file_replacement.h"
#include "io/file_sink.h"
#include "io/png_writer.h"
#include "io/session_file.h"
#include "io/session_file_access.h"
#include "params/random_new_quilt.h"
#include "params/random_restart_port.h"
#include "program_test.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// Upper limit for the waits below, which end as soon as their condition holds. It is twice the
// 10000 ms after which ModalScript closes an unanswered window, so that happens before the wait
// runs out.
constexpr int kSettleMs = 20000;

// What a session written by the fixture holds, to know it again once opened.
struct Written {
    std::string name;
    std::int32_t iteration = 0;
    std::int32_t maxIterations = 0;
};

// False when the files could not be written: the session at `path`, and beside it the same
// quilt as a picture that carries it.
bool WriteSession(const QString& path, Written& written) {
    QuiltState s(5.0);
    AllocGrid(s, kGridCapacity);
    RandomNewQuilt(s);
    s.m_bUseRandom = 1;
    // Above the 54321 steps run below, and a value easy to know again: the tests look for it to
    // see that the limit came from the file.
    s.m_lMaxIterations = 123456;
    RandomRestartPort port;
    RunSteps(s, port, 54321);
    // encodeName turns the path into the bytes the file system uses, as the writers take a
    // std::string and not a QString.
    const IoStatus status = ReplaceFile(QFile::encodeName(path).toStdString(),
                                        [&](ByteSink& sink) { return StoreSession(s, sink).io; });
    // Read from the state after the run, because the name and the count are whatever the random
    // quilt ended with.
    written = Written{s.m_szQuiltName, s.m_lIteration, s.m_lMaxIterations};
    const QString picture = QFileInfo(path).path() + QStringLiteral("/quilt.png");
    // The picture is written only if the session was, and either failure makes the result false.
    return status.ok() &&
           WritePngFile(s, QFile::encodeName(picture).toStdString(), s.m_nRunSize, 1).ok();
}

// Drags `data` over the window and drops it there; true when the window took both.
bool DragAndDrop(QWidget& window, QMimeData& data) {
    // The events go straight to the window with sendEvent, which returns once they are handled, so
    // the answers can be read at once. Unlike a real drag, the drop is sent even when the enter
    // was refused.
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that only an accept by the window itself counts; the drop below is treated
    // the same way.
    enter.setAccepted(false);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(&window, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// The caller owns the result and must keep it until the events are handled, since they hold only a
// pointer to it.
QMimeData* FileDrag(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Lets a read go on only once the test releases it; a read that is never released goes on
// after a minute, so that a program that waits for it on the window's thread fails the test
// instead of hanging it.
class ReadGate {
  public:
    void Enter() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_reader = std::this_thread::get_id();
        m_bEntered = true;
        m_changed.wait_for(hold, std::chrono::minutes(1), [this] { return m_bReleased; });
    }
    void Release() {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bReleased = true;
        m_changed.notify_all();
    }
    // A read has come in and waits.
    bool Holding() {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_bEntered && !m_bReleased;
    }
    std::thread::id ReadOn() {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_reader;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bEntered = false;
    bool m_bReleased = false;
    std::thread::id m_reader;
};

// A file's source whose first read waits at the gate.
class HeldSource : public ByteSource {
  public:
    HeldSource(ReadGate& gate, ByteSource& inner) : m_gate(gate), m_inner(inner) {}
    IoStatus Read(void* data, std::size_t size, std::size_t& got) override {
        if (!m_bPassed) {
            m_gate.Enter();
            m_bPassed = true;
        }
        return m_inner.Read(data, size, got);
    }

  private:
    ReadGate& m_gate;
    ByteSource& m_inner;
    bool m_bPassed = false;
};

}  // namespace

class OpenFilesTest : public ProgramTest {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // Drops the answers, records and hooks left by the test before.
        m_fake = FakeDialogs();
        // The program is made but not yet started: the command line tests call InitInstance
        // themselves with a path, and the others go through Start.
        MakeProgram(41.0);
        // Leaves both quilt.qlt and quilt.png in the folder, holding the same quilt.
        QVERIFY(WriteSession(Path("quilt.qlt"), m_written));
    }
    void cleanup() { EndProgram(); }

    void theCommandLineNamesAtMostOneSession_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("exitCode");  // -1: the program starts
        QTest::addColumn<QString>("saying");
        QTest::newRow("nothing") << QStringList{"mosaikon"} << "" << -1 << "";
        QTest::newRow("a session")
            << QStringList{"mosaikon", "dir/a.qlt"} << "dir/a.qlt" << -1 << "";
        QTest::newRow("a file URL") << QStringList{"mosaikon", "file:///tmp/my%20quilt.qlt"}
                                    << "/tmp/my quilt.qlt" << -1 << "";
        QTest::newRow("a name like an option")
            << QStringList{"mosaikon", "--", "-odd.qlt"} << "-odd.qlt" << -1 << "";
        QTest::newRow("two sessions")
            << QStringList{"mosaikon", "a.qlt", "b.qlt"} << "" << 2 << "one session at a time";
        QTest::newRow("an unknown option")
            << QStringList{"mosaikon", "--frobnicate"} << "" << 2 << "frobnicate";
        QTest::newRow("help") << QStringList{"mosaikon", "--help"} << "" << 0 << "[file]";
        QTest::newRow("version") << QStringList{"mosaikon", "--version"} << "" << 0
                                 << "mosaikon " MOSAIKON_VERSION "\n";
        QTest::newRow("the version's kernel paths")
            << QStringList{"mosaikon", "-v"} << "" << 0
            << QString::fromStdString(
                   "\ndeep kernels: baseline, avx2, avx512 (this processor takes " +
                   TakenDeepKernel() + ")\n");
    }
    void theCommandLineNamesAtMostOneSession() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(int, exitCode);
        QFETCH(QString, saying);
        const StartRequest request = ParseCommandLine(arguments);
        QCOMPARE(request.file, file);
        QCOMPARE(request.exitCode.value_or(-1), exitCode);
        QVERIFY2(request.message.contains(saying), qPrintable(request.message));
    }

    // A kernel the environment names and the processor cannot run, or no kernel at all, ends
    // the start with the reason, as a wrong option does.
    void aKernelThatCannotRunEndsTheStartSayingWhy() {
        ::setenv("MOSAIKON_KERNEL", "avx1024", 1);
        const StartRequest unknown = ParseCommandLine({"mosaikon"});
        ::setenv("MOSAIKON_KERNEL", "baseline", 1);
        const StartRequest baseline = ParseCommandLine({"mosaikon"});
        ::unsetenv("MOSAIKON_KERNEL");
        QCOMPARE(unknown.exitCode.value_or(-1), 2);
        QCOMPARE(unknown.message,
                 QStringLiteral("mosaikon: MOSAIKON_KERNEL=avx1024: no such kernel (the kernels "
                                "are baseline, avx2, avx512)\n"));
        QVERIFY(!baseline.exitCode);
    }

    void aSessionOnTheCommandLineOpensInsteadOfTheSetQuiltDialog_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("a session") << "quilt.qlt";
        QTest::newRow("a picture that carries one") << "quilt.png";
    }
    void aSessionOnTheCommandLineOpensInsteadOfTheSetQuiltDialog() {
        QFETCH(QString, name);
        ModalScript script;  // no dialog is expected: one that opens times the script out
        const QString path = Path(name);
        QVERIFY(m_app->InitInstance(path));
        // The script has no steps, so a dialog would have stayed open for 10 seconds, then been
        // closed and noted here.
        QVERIFY(!script.TimedOut());
        QCOMPARE(std::string(m_app->m_szQuiltName), m_written.name);
        QCOMPARE(m_app->m_lIteration, m_written.iteration);
        QCOMPARE(m_app->m_lMaxIterations, 123456);
        QCOMPARE(m_app->Document().PathName(), path);
        // The title shows the file name in capitals and without its folder, as in MOSAIKON -
        // QUILT.PNG.
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - ") + name.toUpper());
        QCOMPARE(m_app->RecentFiles().Entries(), QStringList({path}));
        QVERIFY(m_app->Frame()->isVisible());
        // The run goes on from the file, and nothing was composed.
        QVERIFY(m_app->Idle().IsActive());
        QCOMPARE(m_app->m_bImageReady, std::int16_t{0});
        // The wait runs the event loop, in which the idle run takes its steps. Any change of the
        // count will do, as a restart could also set it lower.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_lIteration != m_written.iteration, kSettleMs);
    }

    void aCommandLineFileThatCannotBeOpenedIsReportedThenTheUsualStart_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "absent.qlt";
        QTest::newRow("a folder") << "folder.qlt";
    }
    void aCommandLineFileThatCannotBeOpenedIsReportedThenTheUsualStart() {
        QFETCH(QString, name);
        // A folder with a session's extension: the path exists, but it cannot be read as a file.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.qlt")));
        const QString path = Path(name);
        Shown atStart, fromFileOpen;
        ModalScript script;
        // The order of these steps is part of the test. Only the front step is matched, so if the
        // Set Quilt dialog came before the message it would find no step and the script would time
        // out.
        AnswerMessage(script, atStart);
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("Cancel"));
        // A file that cannot be opened does not stop the start, so the result is still true.
        QVERIFY(m_app->InitInstance(path));
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QVERIFY(atStart.text.contains(path));
        // The failed file must neither become the document nor enter the recent files.
        QCOMPARE(m_app->Document().Title(), QStringLiteral("Mosaikon"));
        QVERIFY(m_app->Document().PathName().isEmpty());
        QVERIFY(m_app->RecentFiles().Entries().isEmpty());
        QVERIFY(m_app->Frame()->isVisible());
        // File Open says the same of the same file.
        m_app->SetDialogPort(&m_fake);
        m_fake.openAnswers.push_back(path);
        // The same script is used again; its queue is empty by now, so this step is the next to
        // run.
        AnswerMessage(script, fromFileOpen);
        m_app->Frame()->Dispatch(cmd::kFileOpen);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(atStart.text, fromFileOpen.text);
    }

    void aSessionDroppedOnTheWindowOpens_data() {
        // Uses the rows of the command line test, so both ways of opening cover the session and
        // the picture.
        aSessionOnTheCommandLineOpensInsteadOfTheSetQuiltDialog_data();
    }
    void aSessionDroppedOnTheWindowOpens() {
        QFETCH(QString, name);
        Start();
        const QString path = Path(name);
        std::unique_ptr<QMimeData> data(FileDrag({QUrl::fromLocalFile(path)}));
        QVERIFY(DragAndDrop(*m_app->Frame(), *data));
        // The file may be opened only after the drop has been answered, so the test waits for the
        // path instead of checking it at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->Document().PathName(), path, kSettleMs);
        QCOMPARE(std::string(m_app->m_szQuiltName), m_written.name);
        QCOMPARE(m_app->m_lMaxIterations, 123456);
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - ") + name.toUpper());
        QCOMPARE(m_app->RecentFiles().Entries(), QStringList({path}));
    }

    // Opening reads the file and leaves it where it is: the drop answers as a copy, whatever
    // the source proposes, so that no source takes it as moved and deletes the user's file.
    void aDropIsAnsweredAsACopy_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("proposed");
        QTest::addColumn<bool>("taken");
        // What the source allows. Qt works out the proposed action from this and the keys held,
        // which is why Shift gives a move and Alt a link.
        const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        const int copy = Qt::CopyAction, move = Qt::MoveAction, link = Qt::LinkAction;
        QTest::newRow("copy, move, link") << all << int(Qt::NoModifier) << copy << true;
        QTest::newRow("copy, move, link, Shift for a move")
            << all << int(Qt::ShiftModifier) << move << true;
        QTest::newRow("copy, move, link, Alt for a link")
            << all << int(Qt::AltModifier) << link << true;
        QTest::newRow("copy and move") << (copy | move) << int(Qt::ShiftModifier) << move << true;
        // With no copy on offer the window has no answer it may give, so it refuses the drag.
        QTest::newRow("move only") << move << int(Qt::NoModifier) << move << false;
        QTest::newRow("link only") << link << int(Qt::NoModifier) << link << false;
    }
    void aDropIsAnsweredAsACopy() {
        QFETCH(int, offered);
        QFETCH(int, modifiers);
        QFETCH(int, proposed);
        QFETCH(bool, taken);
        Start();
        const QString path = Path("quilt.qlt");
        std::unique_ptr<QMimeData> data(FileDrag({QUrl::fromLocalFile(path)}));
        const QPoint at = m_app->Frame()->rect().center();
        const auto actions = static_cast<Qt::DropActions>(offered);
        const auto keys = static_cast<Qt::KeyboardModifiers>(modifiers);
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, keys);
        // What the source proposes, so that each row shows the drop refusing a move or a link.
        QCOMPARE(int(enter.proposedAction()), proposed);
        enter.setAccepted(false);
        QApplication::sendEvent(m_app->Frame(), &enter);
        QCOMPARE(enter.isAccepted(), taken);
        // Built with the same keys, so the drop also begins as a move or a link and has to be
        // changed to a copy on its own.
        QDropEvent drop(at, actions, data.get(), Qt::LeftButton, keys);
        drop.setAccepted(false);
        QApplication::sendEvent(m_app->Frame(), &drop);
        QCOMPARE(drop.isAccepted(), taken);
        if (!taken) {
            // Gives an opening that was queued in spite of the refusal the chance to run before
            // the check.
            QCoreApplication::processEvents();
            QVERIFY(m_app->Document().PathName().isEmpty());
            return;
        }
        // This is what the source reads back to learn what became of its data.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->Document().PathName(), path, kSettleMs);
        QVERIFY(QFileInfo::exists(path));
    }

    void aDroppedFileThatCannotBeOpenedGetsFileOpensMessage() {
        Start();
        // Kept to show that the failed opening leaves the current quilt in place.
        const std::string name = m_app->m_szQuiltName;
        const QString path = Path("absent.qlt");
        Shown dropped, fromFileOpen;
        ModalScript script;
        AnswerMessage(script, dropped);
        std::unique_ptr<QMimeData> data(FileDrag({QUrl::fromLocalFile(path)}));
        QVERIFY(DragAndDrop(*m_app->Frame(), *data));
        // All three are needed: the step is gone from the queue before it has run, and its click
        // is queued, so the box may still be open when the text is already there.
        QTRY_VERIFY_WITH_TIMEOUT(script.Pending() == 0 && !dropped.text.isEmpty() &&
                                     QApplication::activeModalWidget() == nullptr,
                                 kSettleMs);
        QCOMPARE(std::string(m_app->m_szQuiltName), name);
        QVERIFY(m_app->Document().PathName().isEmpty());
        m_app->SetDialogPort(&m_fake);
        m_fake.openAnswers.push_back(path);
        AnswerMessage(script, fromFileOpen);
        m_app->Frame()->Dispatch(cmd::kFileOpen);
        QCOMPARE(dropped.text, fromFileOpen.text);
    }

    void dragsWithoutOneLocalFileAreRefused_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        // The file need not exist, as these drags are to be refused by what they carry, before
        // anything is opened.
        const QUrl file = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("quilt.qlt")));
        QTest::newRow("text only") << QList<QUrl>() << "quilt.qlt";
        QTest::newRow("two files") << QList<QUrl>{file, file} << "";
        // A single URL, but not one of a local file.
        QTest::newRow("a web address")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.org/quilt.qlt"))} << "";
    }
    void dragsWithoutOneLocalFileAreRefused() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        Start();
        auto data = std::make_unique<QMimeData>();
        // Each kind of data is set only when the row has it, so the text row carries no list of
        // URLs at all.
        if (!urls.isEmpty()) {
            data->setUrls(urls);
        }
        if (!text.isEmpty()) {
            data->setText(text);
        }
        QVERIFY(!DragAndDrop(*m_app->Frame(), *data));
        QCoreApplication::processEvents();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(m_app->Document().PathName().isEmpty());
    }

    // A session is never loaded under a dialog (a restart's dialogs open inside a step): the
    // dropped file waits until the dialog has closed.
    void aDropWaitsForAnOpenDialogToClose() {
        Start();
        const QString path = Path("quilt.qlt");
        std::unique_ptr<QMimeData> data(FileDrag({QUrl::fromLocalFile(path)}));
        // Starts as true, so a step that never runs fails the test too.
        bool openedUnderTheDialog = true;
        ModalScript script;
        // The step runs inside the About box's own event loop, so the drop arrives while that
        // dialog is open.
        script.Expect("mosaikon::CAboutDlg", [&](QWidget* w) {
            DragAndDrop(*m_app->Frame(), *data);
            // Two passes, so that work queued during the first also gets its turn while the dialog
            // is still open.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            openedUnderTheDialog = !m_app->Document().PathName().isEmpty();
            // The click is queued and takes effect after this step returns, so the flag above was
            // read with the dialog open.
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
        });
        m_app->Frame()->Dispatch(cmd::kAppAbout);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!openedUnderTheDialog);
        // Once the dialog is gone the waiting file must open by itself, with no second drop.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->Document().PathName(), path, kSettleMs);
        QCOMPARE(std::string(m_app->m_szQuiltName), m_written.name);
    }

    // A file slow to read is read on a thread of its own: the windows go on answering (the
    // read's window with Cancel appears, timers run) and the session is loaded once it is in.
    void aSlowReadLeavesTheWindowAnsweringAndLoadsWhenItEnds() {
        Start();
        const std::string before = m_app->m_szQuiltName;
        const auto gate = HoldReads();
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(1);
        bool heldUnderTheWindow = false;
        ModalScript script;
        script.Expect("mosaikon::CReadWaitDlg", [&, gate](QWidget*) {
            heldUnderTheWindow = gate->Holding() && std::string(m_app->m_szQuiltName) == before;
            gate->Release();
        });
        m_app->SetDialogPort(&m_fake);
        m_fake.openAnswers.push_back(Path("quilt.qlt"));
        Dispatch(cmd::kFileOpen);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QVERIFY(heldUnderTheWindow);
        // Nothing but events processed while the command ran can have moved the ticker.
        QVERIFY(ticks > 0);
        QVERIFY(gate->ReadOn() != std::this_thread::get_id());
        QCOMPARE(std::string(m_app->m_szQuiltName), m_written.name);
        QCOMPARE(m_app->m_lMaxIterations, 123456);
        QCOMPARE(m_app->Document().PathName(), Path("quilt.qlt"));
        QCOMPARE(m_app->RecentFiles().Entries(), QStringList({Path("quilt.qlt")}));
    }

    // Cancel gives the read up: nothing changes, nothing is said, and the recent file that was
    // slow stays in the list (it may answer next time).
    void aSlowReadGivenUpChangesNothing() {
        Start();
        m_app->SetDialogPort(&m_fake);
        m_fake.openAnswers.push_back(Path("quilt.qlt"));
        Dispatch(cmd::kFileOpen);
        QCOMPARE(std::string(m_app->m_szQuiltName), m_written.name);
        Dispatch(cmd::kRandomNewQuilt);
        const std::string before = m_app->m_szQuiltName;
        const std::int32_t maxBefore = m_app->m_lMaxIterations;
        const auto gate = HoldReads();
        ModalScript script;
        script.Press("mosaikon::CReadWaitDlg", QStringLiteral("Cancel"));
        Dispatch(cmd::kFileMru1);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(gate->Holding());
        QCOMPARE(std::string(m_app->m_szQuiltName), before);
        QCOMPARE(m_app->m_lMaxIterations, maxBefore);
        QCOMPARE(m_app->RecentFiles().Entries(), QStringList({Path("quilt.qlt")}));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!script.TimedOut());
        gate->Release();  // the read ends on its own thread; nothing waits for it
    }

  private:
    // Holds every read of a session file in its first read from the file, until released.
    std::shared_ptr<ReadGate> HoldReads() {
        auto gate = std::make_shared<ReadGate>();
        m_app->SetSessionReader([gate](const std::string& path) {
            FileSource file(path);
            HeldSource held(*gate, file);
            return ReadSession(held);
        });
        return gate;
    }

    // The first quilt kept; it restarts by itself, so no warning opens while a test waits.
    void Start() {
        StartKeepingTheQuilt(*m_app);
        m_app->m_bUseRandom = 1;
    }

    // Filled anew by init before each test, as each session is a new random quilt.
    Written m_written;
};

QTEST_MAIN(OpenFilesTest)
#include "open_files_test.moc"
