// File New, Open, Save, Save As and the recent files: the bytes written, titles and captions,
// the recent-file list in the profile, and the message of every failure.
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <bit>
#include <cstring>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/mosk_doc.h"
#include "app/quilt_view.h"
#include "app_fixture.h"
#include "engine/hit_grid.h"
#include "fake_dialogs.h"
#include "file_dialog_answer.h"
#include "modal_script.h"
#include "program_test.h"
#include "support/file_size_limit.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// Drives the program's file commands through their command numbers and compares what comes out
// with a second, independent writing of the session format. A test queues answers in the fake
// dialogs, dispatches a command, then checks bytes on disk, titles, the recent list and the
// dialogs that were asked for. An empty answer queue stands for a cancelled dialog. Message boxes
// are modal, so a script that answers them must be set up before the command is dispatched. State
// is compared while the idle run is held, since a step would change the counts and the iteration.
static_assert(std::endian::native == std::endian::little, "the layout below copies host bytes");

// Appends the value's bytes as they lie in memory, so the width of T is the width in the file.
// Callers therefore pass the fields with their exact types; a value widened to int would shift
// everything after it.
template <class T>
void Put(QByteArray& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The session layout, written out field by field from the state, with the two extremes given.
QByteArray Layout(const QuiltState& s, std::uint16_t maxHits, std::uint16_t minHits) {
    QByteArray out;
    // The loop variables spell out the field widths. Four flags of 2 bytes, eight doubles and four
    // 32-bit numbers make 8 + 64 + 16 = 88 bytes before the scale.
    for (std::int16_t flag : {s.m_bFinished, s.m_bIterating, s.m_bRestarting, s.m_bUseRandom}) {
        Put(out, flag);
    }
    for (double d :
         {s.m_dX, s.m_dY, s.m_dLambda, s.m_dAlpha, s.m_dBeta, s.m_dGamma, s.m_dOmega, s.m_dEmm}) {
        Put(out, d);
    }
    for (std::int32_t l : {s.m_lHitCells, s.m_lMinHitCells, s.m_lIteration, s.m_lMaxIterations}) {
        Put(out, l);
    }
    Put(out, s.m_dScale);
    // With the scale the offset is 96 here, so the run size lies at 96, the grid size at 98 and
    // the two extremes at 100 to 103. Other tests address the grid size and skip the extremes by
    // these offsets.
    for (std::uint16_t n : {s.m_nRunSize, s.m_nGridSize, maxHits, minHits}) {
        Put(out, n);
    }
    // The name field has a fixed 20 bytes: whatever follows the terminator is written too and
    // takes part in the comparison.
    out.append(s.m_szQuiltName, 20);
    for (const PaletteEntry& e : s.m_palette.entries) {
        out.append(static_cast<char>(e.red)).append(static_cast<char>(e.green));
        out.append(static_cast<char>(e.blue)).append(static_cast<char>(e.flags));
    }
    Put(out, s.m_palette.reserved);
    Put(out, s.m_nViewPeriod);
    // Cells go row by row, with x running fastest. Both indexes have the grid size's own 16-bit
    // type, and a grid of size zero would write none.
    for (std::uint16_t y = 0; y < s.m_nGridSize; ++y) {
        for (std::uint16_t x = 0; x < s.m_nGridSize; ++x) {
            Put(out, GetCell(s, y, x));
        }
    }
    return out;
}

// For states whose extremes in memory are also those in the file. That does not hold right after a
// save that lowered the counts, which needs the overload with the earlier extremes.
QByteArray Layout(const QuiltState& s) {
    return Layout(s, s.m_nMaxHits, s.m_nMinHits);
}

// Counts whose lowest value is 5, so the save's normalisation shows.
void FillCounts(QuiltState& s) {
    // The remainder runs from 0 to 49, so counts run from 5 to 54: cell (0, 0) gets 5, and y = 0,
    // x = 7 gives 5 + 49 = 54. After a save they run from 0 to 49.
    for (std::uint16_t y = 0; y < s.m_nGridSize; ++y) {
        for (std::uint16_t x = 0; x < s.m_nGridSize; ++x) {
            SetCell(s, y, x, static_cast<std::uint16_t>(5 + (7 * x + 3 * y) % 50));
        }
    }
}

// Prepare turns each value into a file on disk and tells from it whether the case opens or saves.
// A new value needs a branch there and a row in the data function.
enum class Failure {
    OpenMissing,
    OpenFolder,
    OpenUnreadable,
    OpenLoop,
    OpenRefused,
    SaveMissingFolder,
    SaveReadOnly,
    SaveFolder,
    SaveDiskFull,
    SaveLoop,
    SavePipe,
    SaveInUse,
};

// Four ways for a replacement to be impossible: the target is gone, the target's own mode forbids
// writing, the folder takes no new entry, or the folder's sticky bit protects a file owned by
// someone else.
enum class Unsaveable { Removed, ReadOnlyFile, ReadOnlyFolder, OthersFileInStickyFolder };

// The %1 is filled with the full path when the message is compared.
const QString kNotFound = QStringLiteral(
    "%1\nCannot find this file.\nPlease verify that the correct path and file name are given.");
const QString kCannotRead = QStringLiteral("Unable to read from %1, it is opened by someone else.");
const QString kCannotWrite =
    QStringLiteral("Unable to write to %1, it is read-only or opened by someone else.");

// An upper limit only: the waits that use it end as soon as their condition holds.
constexpr int kSettleMs = 20000;

// stat follows links, so a link that points to itself fails here and counts as not regular, as do
// folders, pipes and devices. Callers use this to decide whether the path may be read at all.
bool IsRegular(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Qt Test calls init and cleanup around every test function and every data row, so each row gets a
// newly started program. A failed check only returns from the function it stands in, which is why
// processes are ended in cleanup and not at the end of a test.
class SessionCommandsTest : public ProgramTest {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // An ordinary user must reach the files of the permission cases; keeping root's group,
        // it is judged by the group's rights.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                QFileDevice::ExeOther);
        // The program must be started before the counts are filled in, because FillCounts takes
        // the grid size from its state.
        StartProgram(31.0);
        FillCounts(*m_app);
    }
    void cleanup() {
        // Ends the process of the running-program case even when a check failed and left the test
        // early. Waiting until it is gone frees its file before the next row starts.
        if (m_running.state() != QProcess::NotRunning) {
            m_running.kill();
            m_running.waitForFinished();
        }
        EndProgram();
    }

    void saveAsOnANewDocumentWritesTheLayout() {
        const QString path = Path("quilt one.qlt");
        m_fake.saveAnswers.push_back(path);
        QByteArray expected;
        {
            // Held still so that no step comes between the save and the layout taken after it. The
            // extremes are read first because the file keeps those from before the counts are
            // lowered.
            const IdlePause still(m_app->Idle());
            const std::uint16_t maxBefore = m_app->m_nMaxHits, minBefore = m_app->m_nMinHits;
            QCOMPARE(maxBefore, std::uint16_t{54});
            Dispatch(cmd::kFileSaveAs);
            // Built after the save: the cells are by then the lowered ones, while the extremes are
            // the earlier ones, which is the mix the file holds.
            expected = Layout(*m_app, maxBefore, minBefore);
        }
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{1});
        const FileDialogRequest& asked = m_fake.saveRequests[0];
        QCOMPARE(asked.title, QStringLiteral("File Save As"));
        QCOMPARE(asked.fileName, QStringLiteral("Mosaikon.qlt"));
        QCOMPARE(asked.filters, QStringList({"Session (*.qlt)", "All Files (*.*)"}));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("qlt"));
        const QByteArray written = ReadBytes(path);
        // The cells begin at byte 1152, which leaves 20000 bytes, or 100 by 100 cells of 2 bytes.
        QCOMPARE(written.size(), 21152);
        QCOMPARE(written, expected);
        // The counts were stored less their lowest value.
        QCOMPARE(GetCell(*m_app, 0, 0), std::uint16_t{0});
        QCOMPARE(m_app->Document().PathName(), path);
        // The title is the file's name in capitals, while the path keeps its own spelling.
        QCOMPARE(m_app->Document().Title(), QStringLiteral("QUILT ONE.QLT"));
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - QUILT ONE.QLT"));
        QCOMPARE(m_app->RecentFiles().Entries(), QStringList({path}));
        QCOMPARE(m_app->Frame()->Action(cmd::kFileMru1)->text(), QStringLiteral("&1 ") + path);
        // One entry alone also shows that nothing used during the save was left behind in the
        // folder.
        QCOMPARE(FolderEntries(m_dir.path()), QStringList({"quilt one.qlt"}));
    }

    // The rows show the rule for a document without a file: keep at most eight characters of the
    // title, stop before the first blank, #, %, ;, / or \, and add ".qlt". "MY QUILT.QLT" gives
    // "MY.qlt", and "LONGERNAME.QLT" gives "LONGERNA.qlt".
    void saveAsProposesTheTitleCutShort_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("new document") << "Mosaikon"
                                      << "Mosaikon.qlt";
        // The dot is an ordinary character to the rule: the first eight of "QUILT.QLT" are
        // "QUILT.QL", and the extension is added to that.
        QTest::newRow("eight characters") << "QUILT.QLT"
                                          << "QUILT.QL.qlt";
        QTest::newRow("longer") << "LONGERNAME.QLT"
                                << "LONGERNA.qlt";
        QTest::newRow("blank") << "MY QUILT.QLT"
                               << "MY.qlt";
        QTest::newRow("hash") << "A#B.QLT"
                              << "A.qlt";
        QTest::newRow("percent") << "AB%C"
                                 << "AB.qlt";
        QTest::newRow("semicolon") << "X;Y"
                                   << "X.qlt";
        QTest::newRow("slash") << "AB/C"
                               << "AB.qlt";
        // The backslash is the eighth character, so it lies within the length limit and still ends
        // the name after seven.
        QTest::newRow("backslash") << "ABCDEFG\\H"
                                   << "ABCDEFG.qlt";
        // The blank is the ninth character and falls away with the cut at eight, so it leaves no
        // trace in the proposal.
        QTest::newRow("cut first") << "ABCDEFGH IJ"
                                   << "ABCDEFGH.qlt";
    }
    void saveAsProposesTheTitleCutShort() {
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        // Only the title is set, not a path, which keeps the document without a file and so under
        // the title rule.
        m_app->Document().SetTitle(title);
        Dispatch(cmd::kFileSaveAs);  // cancelled: nothing is written, nothing changes
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{1});
        QCOMPARE(m_fake.saveRequests[0].fileName, proposed);
        QCOMPARE(m_app->Document().Title(), title);
        QVERIFY(m_app->Document().PathName().isEmpty());
        QVERIFY(m_app->RecentFiles().Entries().isEmpty());
        QVERIFY(!FolderEntries(m_dir.path()).contains(proposed));
    }

    // The title rule would make "B.QLT.qlt" of "b.qlt": taken unedited, a second file.
    void saveAsAfterOpenProposesTheFilesOwnName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("lower case") << "b.qlt";
        QTest::newRow("capitals, eight characters") << "QUILT.QLT";
        // A blank and a # would both cut a title short; a file's own name has to come through
        // whole.
        QTest::newRow("long, with a blank") << "my long quilt #2.qlt";
        QTest::newRow("no extension") << "session";
    }
    void saveAsAfterOpenProposesTheFilesOwnName() {
        QFETCH(QString, name);
        const QString path = Path(name);
        m_fake.saveAnswers.push_back(path);
        // This first save only makes the file that is opened next.
        Dispatch(cmd::kFileSaveAs);
        m_fake.openAnswers.push_back(path);
        Dispatch(cmd::kFileOpen);
        QCOMPARE(m_app->Document().Title(), name.toUpper());
        Dispatch(cmd::kFileSaveAs);  // cancelled
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{2});
        // The title is in capitals by now, so a proposal in the original spelling must come from
        // the path.
        QCOMPARE(m_fake.saveRequests[1].fileName, name);
        QCOMPARE(m_fake.saveRequests[1].directory, m_dir.path());
        // Taken as proposed, the save replaces the same file.
        m_fake.saveAnswers.push_back(
            QDir(m_fake.saveRequests[1].directory).filePath(m_fake.saveRequests[1].fileName));
        Dispatch(cmd::kFileSaveAs);
        // A proposal with an added or altered extension would show here as a second file.
        QCOMPARE(FolderEntries(m_dir.path()), QStringList({name}));
        QCOMPARE(m_app->Document().PathName(), path);
    }

    void saveWritesToTheDocumentsFileWithoutAsking() {
        const QString path = Path("a.qlt");
        m_fake.saveAnswers.push_back(path);
        Dispatch(cmd::kFileSave);  // a new document has no file yet: Save asks
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{1});
        // From here the run must not step, since the layout taken after the second save has to
        // match what that save wrote.
        const IdlePause still(m_app->Idle());
        // A value the first save did not write, so that the comparison below fails if the second
        // save leaves the file alone.
        m_app->m_lIteration = 777777;
        Dispatch(cmd::kFileSave);
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{1});
        // The first save already brought the lowest count to 0, so this one subtracts nothing and
        // the extremes in memory are also those in the file.
        QCOMPARE(ReadBytes(path), Layout(*m_app));
        QCOMPARE(m_app->Document().PathName(), path);
    }

    // A session is replaced through a new file beside it, so a folder that takes no new file
    // makes a writable session as unsaveable as a read-only one.
    void saveAsksWhenTheFileCannotBeReplaced_data() {
        QTest::addColumn<Unsaveable>("kind");
        QTest::newRow("file removed") << Unsaveable::Removed;
        QTest::newRow("file read-only") << Unsaveable::ReadOnlyFile;
        QTest::newRow("folder read-only") << Unsaveable::ReadOnlyFolder;
        QTest::newRow("another's file, sticky folder") << Unsaveable::OthersFileInStickyFolder;
    }
    void saveAsksWhenTheFileCannotBeReplaced() {
        QFETCH(Unsaveable, kind);
        const QString folder = Path("kept");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/b.qlt");
        m_fake.saveAnswers.push_back(path);
        // The file must exist before the rights are taken away, so this save runs while everything
        // is still allowed.
        Dispatch(cmd::kFileSaveAs);
        // The ordinary user keeps root's group, so the group's rights count as well.
        using P = QFileDevice;
        const P::Permissions read = P::ReadOwner | P::ReadGroup | P::ReadOther;
        const P::Permissions write = P::WriteOwner | P::WriteGroup | P::WriteOther;
        const P::Permissions enter = P::ExeOwner | P::ExeGroup | P::ExeOther;
        // Opens the folder to everyone first, whatever the process's file mode mask left, so that
        // the branch below alone decides what is forbidden.
        QFile::setPermissions(folder, read | write | enter);
        switch (kind) {
            case Unsaveable::Removed:
                QFile::remove(path);
                break;
            // The folder still takes new files and renames, so replacing this file would work for
            // the system. The file's own mode has to be looked at as well.
            case Unsaveable::ReadOnlyFile:
                QFile::setPermissions(path, read);
                break;
            case Unsaveable::ReadOnlyFolder:
                QFile::setPermissions(path, read | write);
                QFile::setPermissions(folder, read | enter);
                break;
            // File and folder are both writable by everyone, but in a sticky folder only the owner
            // of the file or of the folder may rename over or remove an entry. Looking at the
            // write rights alone would miss this case.
            case Unsaveable::OthersFileInStickyFolder:
                QFile::setPermissions(path, read | write);
                ::chmod(QFile::encodeName(folder).constData(), 01777);
                break;
        }
        const QByteArray before = ReadBytes(path);
        ModalScript script;  // no message is expected: one that comes is closed and noted
        {
            // Root passes by the permission bits, so the command runs as an ordinary user. The
            // inner block ends that before the rights are given back.
            const OrdinaryUserScope user;
            Dispatch(cmd::kFileSave);  // Save As, cancelled
        }
        // Done ahead of the checks: a failed one returns at once, and the folder has to stay
        // removable for the clean-up of the temporary directory.
        QFile::setPermissions(folder, read | write | enter);
        QVERIFY(!script.TimedOut());
        // The first request belongs to the save that made the file; the second shows that Save
        // turned into Save As.
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{2});
        QCOMPARE(m_fake.saveRequests[1].title, QStringLiteral("File Save As"));
        QCOMPARE(m_fake.saveRequests[1].fileName, QStringLiteral("b.qlt"));
        QCOMPARE(m_fake.saveRequests[1].directory, folder);
        // For the removed file both readings find nothing there, so that case rests on the folder
        // listing below.
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(FolderEntries(folder),
                 kind == Unsaveable::Removed ? QStringList() : QStringList({"b.qlt"}));
    }

    void openRestoresTheSessionWithoutRecomposing() {
        const QString path = Path("kept.qlt");
        m_fake.saveAnswers.push_back(path);
        Dispatch(cmd::kFileSaveAs);
        const QByteArray saved = ReadBytes(path);
        // Another quilt grows, is shown, and runs to its end.
        m_app->OnRandomNewQuilt();
        m_app->View()->RebuildAndView();
        // Grabbing paints the view right away, so the picture and colours remembered next are
        // those of the other quilt as shown.
        m_app->View()->grab();
        const std::vector<std::uint8_t> picture = m_app->m_hImage;
        const auto shownColours = m_app->m_pPalette->colours;
        // A maximum of 0 ends the run at its next check. With the run at rest, the activity seen
        // after the open must come from the open itself.
        m_app->m_lMaxIterations = 0;
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->Idle().IsActive(), kSettleMs);

        m_fake.openAnswers.push_back(path);
        {
            const IdlePause still(m_app->Idle());
            Dispatch(cmd::kFileOpen);
            const QByteArray loaded = Layout(*m_app);
            // The comparison leaves out bytes 100 to 103. The file holds the extremes from before
            // the counts were lowered, while the loaded state has those of the cells it read.
            QCOMPARE(loaded.mid(1152), saved.mid(1152));
            QCOMPARE(loaded.left(100), saved.left(100));
            QCOMPARE(loaded.mid(104, 1048), saved.mid(104, 1048));
            // 54 less the lowest count of 5.
            QCOMPARE(m_app->m_nMaxHits, std::uint16_t{49});
            QCOMPARE(m_app->m_nMinHits, std::uint16_t{0});
        }
        QCOMPARE(m_fake.openRequests.size(), std::size_t{1});
        QCOMPARE(m_fake.openRequests[0].title, QStringLiteral("File Open"));
        QCOMPARE(m_fake.openRequests[0].filters,
                 QStringList({"Session (*.qlt)", "Quilt Pictures (*.png)", "All Files (*.*)"}));
        // The quilt is the loaded one, but picture and colours are still those shown before:
        // opening neither composes anew nor asks the view to do so.
        QVERIFY(m_app->m_hImage == picture);
        QVERIFY(m_app->m_pPalette->colours == shownColours);
        QCOMPARE(m_app->m_bImageReady, std::int16_t{1});
        QCOMPARE(m_app->View()->m_bRebuild, std::int16_t{0});
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - KEPT.QLT"));
        // The loaded run goes on.
        const std::int32_t from = m_app->m_lIteration;
        QVERIFY(m_app->Idle().IsActive());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_lIteration > from + 1000, kSettleMs);
    }

    // A picture saved from the quilt opens as the session it carries; the document's file is
    // then the picture, which Save must never overwrite with a session.
    void aPictureOpensAsItsQuiltAndSaveAsksForASessionBesideIt() {
        const QString picture = Path("shared quilt.png");
        m_fake.saveAnswers.push_back(picture);
        // Saving a picture asks for a period besides the file name, so it takes an answer from
        // both queues.
        m_fake.periodAnswers.push_back(std::uint16_t{1});
        Dispatch(cmd::kSaveImagePng);
        const QByteArray pictureBytes = ReadBytes(picture);
        const QByteArray expected = Layout(*m_app);  // named after the picture by its save
        QCOMPARE(QByteArray(m_app->m_szQuiltName), QByteArray("shared quilt"));
        // Puts a different quilt in memory; otherwise the comparison after the open would hold
        // even if nothing had been loaded.
        m_app->OnRandomNewQuilt();

        m_fake.openAnswers.push_back(picture);
        {
            const IdlePause still(m_app->Idle());
            Dispatch(cmd::kFileOpen);
            // The whole layout is compared here, the two extremes included.
            QCOMPARE(Layout(*m_app), expected);
        }
        QCOMPARE(m_app->Document().Title(), QStringLiteral("SHARED QUILT.PNG"));
        Dispatch(cmd::kFileSave);  // asks, and is cancelled
        // The picture's own save was the first request. Save asks although the document has a
        // file, because that file is a picture.
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{2});
        QCOMPARE(m_fake.saveRequests[1].fileName, QStringLiteral("shared quilt.qlt"));
        QCOMPARE(m_fake.saveRequests[1].directory, m_dir.path());
        QCOMPARE(ReadBytes(picture), pictureBytes);
        m_fake.saveAnswers.push_back(Path("shared quilt.qlt"));
        Dispatch(cmd::kFileSave);
        QCOMPARE(m_app->Document().PathName(), Path("shared quilt.qlt"));
        QCOMPARE(ReadBytes(picture), pictureBytes);
        Dispatch(cmd::kFileSave);  // now the session's own file: no question
        // Still three requests: the document's path is now a session, so Save writes straight to
        // it.
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{3});
    }

    void aPictureWithoutItsQuiltIsRefusedByName() {
        const QString picture = Path("cut.png");
        m_fake.saveAnswers.push_back(picture);
        m_fake.periodAnswers.push_back(std::uint16_t{1});
        Dispatch(cmd::kSaveImagePng);
        QByteArray damaged = ReadBytes(picture);
        // A PNG chunk starts with its length, followed by the four letters of its type. The type
        // can't stand at the very start of the file, so a position above 0 means it was found.
        const qsizetype chunk = damaged.indexOf("moSk");
        QVERIFY(chunk > 0);
        // Flips one bit. The offset counts from the type's first letter, so 200 falls 196 bytes
        // into the chunk's data. PNG's checksum over type and data then no longer fits.
        damaged[chunk + 200] = static_cast<char>(damaged[chunk + 200] ^ 1);
        WriteBytes(picture, damaged);
        // Taken after the picture was saved, because that save renames the quilt in memory.
        const QByteArray before = Layout(*m_app);
        const QString title = m_app->Document().Title();
        ModalScript script;
        Shown shown;
        AnswerMessage(script, shown);
        m_fake.openAnswers.push_back(picture);
        Dispatch(cmd::kFileOpen);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(shown.text, picture + QStringLiteral("\nThis file cannot be opened as a session: "
                                                      "the quilt the picture carries is damaged."));
        QCOMPARE(Layout(*m_app), before);
        QCOMPARE(m_app->Document().Title(), title);
    }

    void failuresShowTheirMessageAndChangeNothing_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString unexpectedRead =
            QStringLiteral("An unexpected error occured while reading %1.");
        const QString unexpectedWrite =
            QStringLiteral("An unexpected error occured while writing %1.");
        QTest::newRow("open: missing") << Failure::OpenMissing << "absent.qlt" << kNotFound;
        QTest::newRow("open: a folder") << Failure::OpenFolder << "folder.qlt" << kCannotRead;
        QTest::newRow("open: unreadable") << Failure::OpenUnreadable << "secret.qlt" << kCannotRead;
        QTest::newRow("open: link loop") << Failure::OpenLoop << "loop.qlt" << kNotFound;
        QTest::newRow("open: refused") << Failure::OpenRefused << "big.qlt"
                                       << QStringLiteral(
                                              "%1\nThis file cannot be opened as a session: the "
                                              "grid size 400 lies outside 1 to 299.");
        QTest::newRow("save: no folder") << Failure::SaveMissingFolder << "gone/a.qlt" << kNotFound;
        QTest::newRow("save: read-only") << Failure::SaveReadOnly << "locked.qlt" << kCannotWrite;
        QTest::newRow("save: a folder") << Failure::SaveFolder << "folder.qlt" << kCannotWrite;
        // An absolute path, used as it stands. Writing to this Linux device fails as a full disk
        // does, without filling one.
        QTest::newRow("save: disk full") << Failure::SaveDiskFull << "/dev/full"
                                         << QStringLiteral("Destination disk drive is full.");
        QTest::newRow("save: link loop") << Failure::SaveLoop << "loop.qlt" << kNotFound;
        QTest::newRow("save: pipe") << Failure::SavePipe << "pipe.qlt" << unexpectedWrite;
        QTest::newRow("save: a running program")
            << Failure::SaveInUse << "busy.qlt" << QStringLiteral("Failed to save document.");
    }
    void failuresShowTheirMessageAndChangeNothing() {
        QFETCH(Failure, failure);
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString path = name.startsWith(QLatin1Char('/')) ? name : Path(name);
        // Must come before the folder listing and the state are recorded, so that the files made
        // for the case belong to the expected picture.
        const bool opening = Prepare(failure, path);
        const QStringList entries = FolderEntries(m_dir.path());
        // Devices and pipes are never read: they would give no end or wait for a writer.
        const QByteArray before = IsRegular(path) ? ReadBytes(path) : QByteArray();
        const QByteArray state = Layout(*m_app);
        ModalScript script;
        Shown shown;
        AnswerMessage(script, shown);
        (opening ? m_fake.openAnswers : m_fake.saveAnswers).push_back(path);
        {
            const IdlePause still(m_app->Idle());
            // These two cases rest on permission bits, which root passes by. The others fail for
            // root too.
            const bool ordinary =
                failure == Failure::OpenUnreadable || failure == Failure::SaveReadOnly;
            // Optional, so that the change of user happens only where the case needs it and can be
            // ended before the checks.
            std::optional<OrdinaryUserScope> user;
            if (ordinary) {
                user.emplace();
            }
            Dispatch(opening ? cmd::kFileOpen : cmd::kFileSaveAs);
            user.reset();
            // Checked for opens only: a save lowers the counts in memory as part of its work.
            if (opening) {
                QCOMPARE(Layout(*m_app), state);
            }
        }
        // Zero means the expected message did come and was answered.
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(shown.text, message.contains(QLatin1String("%1")) ? message.arg(path) : message);
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QCOMPARE(shown.caption, QStringLiteral("MOSAIKON Windows Application"));
        QCOMPARE(m_app->Document().Title(), QStringLiteral("Mosaikon"));
        QVERIFY(m_app->Document().PathName().isEmpty());
        QVERIFY(m_app->RecentFiles().Entries().isEmpty());
        // Neither a half-written file nor a helper file may remain, and the prepared one must
        // still be there.
        QCOMPARE(FolderEntries(m_dir.path()), entries);
        if (IsRegular(path)) {
            QCOMPARE(ReadBytes(path), before);
        }
        struct stat st;
        // A save that replaces its target through a new file could put a regular file where the
        // device or the pipe was, so both must still be what they were. lstat looks at the entry
        // itself and follows no link.
        if (failure == Failure::SaveDiskFull) {
            QVERIFY(::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode));
        } else if (failure == Failure::SavePipe) {
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
    }

    void aSaveThatFailsPartWayKeepsWhatWasThere_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("over a session") << true;
        QTest::newRow("into a new file") << false;
    }
    void aSaveThatFailsPartWayKeepsWhatWasThere() {
        QFETCH(bool, existing);
        const QString path = Path("part.qlt");
        // Over an existing session this answer is used up by the first save, and the later Save
        // needs none. For a new file the save under the limit takes it.
        m_fake.saveAnswers.push_back(path);
        if (existing) {
            Dispatch(cmd::kFileSaveAs);
            // Makes the session in memory differ from the one on disk, so that even a partial
            // overwrite would show.
            m_app->m_lIteration += 99;
        }
        const QByteArray before = ReadBytes(path);
        const QStringList entries = FolderEntries(m_dir.path());
        ModalScript script;
        Shown shown;
        AnswerMessage(script, shown);
        {
            // A session here takes 21152 bytes, so the limit strikes after the header's 1152, in
            // the middle of the cells.
            const testing::FileSizeLimit limit(5000);
            Dispatch(existing ? cmd::kFileSave : cmd::kFileSaveAs);
        }
        QCOMPARE(shown.text,
                 QStringLiteral("An unexpected error occured while writing %1.").arg(path));
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(FolderEntries(m_dir.path()), entries);
        // A failed save leaves the document with the file it had, or with none.
        QCOMPARE(m_app->Document().PathName(), existing ? path : QString());
    }

    void theRecentFilesAreTheLastFourNewestFirst() {
        // Five names for four places: after the loop the list reads e, d, c, b, and a has dropped
        // out.
        for (const char* name : {"a.qlt", "b.qlt", "c.qlt", "d.qlt", "e.qlt"}) {
            m_fake.saveAnswers.push_back(Path(name));
            Dispatch(cmd::kFileSaveAs);
        }
        m_fake.openAnswers.push_back(Path("c.qlt"));
        Dispatch(cmd::kFileOpen);
        // Opening c moves it to the front and doesn't list it twice, so b keeps the last place.
        const QStringList newest = {Path("c.qlt"), Path("e.qlt"), Path("d.qlt"), Path("b.qlt")};
        QCOMPARE(m_app->RecentFiles().Entries(), newest);
        for (int k = 0; k < 4; ++k) {
            // The four menu entries have consecutive command numbers, counted from the first.
            QAction* entry = m_app->Frame()->Action(cmd::kFileMru1 + k);
            QCOMPARE(entry->text(), QStringLiteral("&%1 %2").arg(k + 1).arg(newest[k]));
            QVERIFY(entry->isVisible() && entry->isEnabled());
        }
        // The list is checked in the profile after leaving the program, newest file as File1.
        m_app->ExitInstance(0);
        QCOMPARE(QString::fromUtf8(ReadBytes(m_app->ProfilePath())),
                 QStringLiteral("[Recent File List]\nFile1=%1\nFile2=%2\nFile3=%3\nFile4=%4\n")
                     .arg(newest[0], newest[1], newest[2], newest[3]));
    }

    void aRecentFileThatCannotBeOpenedIsDropped() {
        for (const char* name : {"a.qlt", "b.qlt"}) {
            m_fake.saveAnswers.push_back(Path(name));
            Dispatch(cmd::kFileSaveAs);
        }
        QFile::remove(Path("a.qlt"));
        ModalScript script;
        Shown shown;
        AnswerMessage(script, shown);
        // The newest file is first, so the second entry is a.qlt, the one just removed.
        Dispatch(cmd::kFileMru1 + 1);
        QCOMPARE(shown.text, kNotFound.arg(Path("a.qlt")));
        QCOMPARE(m_app->RecentFiles().Entries(), QStringList({Path("b.qlt")}));
        QVERIFY(!m_app->Frame()->Action(cmd::kFileMru1 + 1)->isVisible());
        // The failed open leaves the document on b.qlt.
        QCOMPARE(m_app->Document().Title(), QStringLiteral("B.QLT"));
    }

    void newClearsTheFileAndNothingAsksToSave() {
        m_fake.saveAnswers.push_back(Path("a.qlt"));
        Dispatch(cmd::kFileSaveAs);
        // Changes the state since the save, which is what a question about saving would be about.
        m_app->m_lIteration += 5;
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - A.QLT"));
        ModalScript script;
        QString captionWhileOpen, pathWhileOpen = QStringLiteral("unseen");
        // Looks at the document from inside the modal dialog, since New returns only after the
        // dialog has closed.
        script.Expect("mosaikon::CSetQuiltDlg", [&](QWidget* w) {
            // The new document has its title and no file before its quilt is asked for.
            captionWhileOpen = m_app->Frame()->windowTitle();
            pathWhileOpen = m_app->Document().PathName();
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Cancel")));
        });
        Dispatch(cmd::kFileNew);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(captionWhileOpen, QStringLiteral("MOSAIKON - Mosaikon"));
        QVERIFY(pathWhileOpen.isEmpty());
        QVERIFY(m_app->Document().PathName().isEmpty());
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - Mosaikon"));
        m_fake.openAnswers.push_back(Path("a.qlt"));
        Dispatch(cmd::kFileOpen);
        QCOMPARE(m_app->Document().Title(), QStringLiteral("A.QLT"));
        // The script was given just the Set Quilt dialog, so a question on New, Open or closing
        // would have been unexpected and would show in the two checks below.
        QVERIFY(m_app->Frame()->close());
        QVERIFY(!script.TimedOut());
        QCOMPARE(m_fake.unanswered, 0);
    }

    void theQtFileDialogsAreTitledFilteredAndAskBeforeReplacing() {
        // Without the fake port the program brings up Qt's own dialogs, which the script then
        // operates as widgets.
        m_app->SetDialogPort(nullptr);
        const QString path = Path("REAL.qlt");
        // The file has to exist beforehand, or Qt would not ask about replacing it and the message
        // box awaited below would stay pending.
        WriteBytes(path, "an older file");
        struct {
            QString title, proposed;
            QStringList filters;
        } save, open;
        QStringList widened;
        ModalScript script;
        // The handlers write to this function's local variables, which works because Dispatch
        // returns only after the dialogs have closed.
        script.Expect("QFileDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            save = {dialog->windowTitle(), dialog->findChild<QLineEdit*>("fileNameEdit")->text(),
                    dialog->nameFilters()};
            TypeAndAccept(dialog, path);
        });
        script.Expect("QMessageBox", [](QWidget* w) {
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Yes")));
        });
        Dispatch(cmd::kFileSaveAs);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(save.title, QStringLiteral("File Save As"));
        QCOMPARE(save.proposed, QStringLiteral("Mosaikon.qlt"));
        QCOMPARE(save.filters, QStringList({"Session (*.qlt)", "All Files (*.*)"}));
        // The full session size shows that the short older file was replaced.
        QCOMPARE(ReadBytes(path).size(), 21152);

        script.Expect("QFileDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            open = {dialog->windowTitle(), QString(), dialog->nameFilters()};
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            // "All Files" is the last of the three types, at index 2.
            const int allFiles = types->count() - 1;
            types->setCurrentIndex(allFiles);
            // Setting the index from code doesn't emit activated, which Qt reserves for a choice
            // by the user, so the signal is sent by hand.
            emit types->activated(allFiles);
            // The filter applies at once; the rest waits only for the dialog's own loop.
            QTimer::singleShot(0, dialog, [&widened, dialog, path] {
                widened = dialog->findChild<QFileSystemModel*>()->nameFilters();
                TypeAndAccept(dialog, path);
            });
        });
        // A different title, so that the one checked at the end can only come from the opened
        // file.
        m_app->Document().SetTitle(QStringLiteral("other"));
        Dispatch(cmd::kFileOpen);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QCOMPARE(open.title, QStringLiteral("File Open"));
        QCOMPARE(open.filters,
                 QStringList({"Session (*.qlt)", "Quilt Pictures (*.png)", "All Files (*.*)"}));
        // "All Files (*.*)" also lists names without a dot.
        QCOMPARE(widened, QStringList({"*"}));
        QCOMPARE(m_app->Document().Title(), QStringLiteral("REAL.QLT"));
    }

    // Accepted unedited in Qt's own dialog, the proposal replaces the opened file: no second
    // file with the extension added to it.
    void theQtSaveAsDialogTakesTheProposalAsTheSameFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("session extension") << "Q.QLT";
        QTest::newRow("no extension") << "session";
    }
    void theQtSaveAsDialogTakesTheProposalAsTheSameFile() {
        QFETCH(QString, name);
        const QString path = Path(name);
        m_fake.saveAnswers.push_back(path);
        Dispatch(cmd::kFileSaveAs);
        m_fake.openAnswers.push_back(path);
        Dispatch(cmd::kFileOpen);
        // The fake dialogs were needed to make and open the file; only the Save As under test uses
        // Qt's own.
        m_app->SetDialogPort(nullptr);
        QString proposed;
        ModalScript script;
        script.Expect("QFileDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            // No name is typed here, unlike in the test above: what the dialog makes of its own
            // proposal has to come out as this path.
            AcceptOnceItGives(dialog, path);
        });
        // Qt asks this because the accepted name exists already. With an extension added to it
        // there would be no file to replace and no question.
        script.Expect("QMessageBox", [](QWidget* w) {
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Yes")));
        });
        m_app->m_lIteration += 3;
        Dispatch(cmd::kFileSaveAs);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QCOMPARE(proposed, name);
        QCOMPARE(FolderEntries(m_dir.path()), QStringList({name}));
        QCOMPARE(m_app->Document().PathName(), path);
    }

    void aSessionGoesOnAfterQuittingAndStartingAgain() {
        m_fake.saveAnswers.push_back(Path("go on.qlt"));
        std::int32_t saved = 0;
        double lambda = 0.0;
        {
            const IdlePause still(m_app->Idle());
            Dispatch(cmd::kFileSaveAs);
            saved = m_app->m_lIteration;
            lambda = m_app->m_dLambda;
        }
        m_app->ExitInstance(0);
        // The first program is gone before the second is made, so what the second knows can only
        // come from the profile and the session file.
        m_app.reset();

        m_app = std::make_unique<CMoskApp>(77.0);
        // Set before the start, so that the recent files are there when the menu is checked.
        m_app->SetProfilePath(Path("mosaikon.INI"));
        StartKeepingTheQuilt(*m_app);
        QCOMPARE(m_app->Frame()->Action(cmd::kFileMru1)->text(),
                 QStringLiteral("&1 ") + Path("go on.qlt"));
        // The new program's own quilt must differ, or the equality after the open would prove
        // nothing.
        QVERIFY(m_app->m_dLambda != lambda);
        Dispatch(cmd::kFileMru1);
        QCOMPARE(m_app->m_dLambda, lambda);
        QCOMPARE(m_app->Frame()->windowTitle(), QStringLiteral("MOSAIKON - GO ON.QLT"));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_lIteration > saved + 1000, kSettleMs);
    }

  private:
    // Sets up the case's file; true when the case opens, false when it saves.
    bool Prepare(Failure failure, const QString& path) {
        const QByteArray native = QFile::encodeName(path);
        switch (failure) {
            case Failure::OpenMissing:
                return true;
            // Both cases need a folder where a file is expected and differ only in the command
            // that meets it.
            case Failure::OpenFolder:
            case Failure::SaveFolder:
                QDir().mkpath(path);
                return failure == Failure::OpenFolder;
            case Failure::OpenUnreadable:
                WriteBytes(path, Layout(*m_app));
                QFile::setPermissions(path, QFileDevice::Permissions());
                return true;
            case Failure::OpenLoop:
            case Failure::SaveLoop:
                // A link that points to itself: resolving it fails with too many links, though the
                // entry exists.
                QFile::link(path, path);
                return failure == Failure::OpenLoop;
            case Failure::OpenRefused: {
                QByteArray bytes = Layout(*m_app);
                const std::uint16_t tooLarge = 400;
                // Byte 98 is the grid size: 8 of flags, 64 of doubles, 16 of counters, 8 of scale
                // and 2 of run size come before it. The rest stays a valid session, so the refusal
                // must be about this value.
                std::memcpy(bytes.data() + 98, &tooLarge, 2);
                WriteBytes(path, bytes);
                return true;
            }
            case Failure::SaveReadOnly:
                WriteBytes(path, "a session to keep");
                // Nobody may write. The group, by whose rights the ordinary user is judged, gets
                // no right at all.
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
                return false;
            case Failure::SavePipe:
                ::mkfifo(native.constData(), 0666);
                return false;
            case Failure::SaveInUse:
                // A program's file cannot be written while it runs.
                QFile::copy(QStringLiteral("/bin/sleep"), path);
                // The minute only has to outlast the case; cleanup ends the process.
                m_running.start(path, {QStringLiteral("60")});
                // The file counts as in use only once the program is running from it, so the save
                // must not come earlier.
                m_running.waitForStarted();
                return false;
            // Nothing to prepare: the folder is left missing, and the device is part of the
            // system.
            case Failure::SaveMissingFolder:
            case Failure::SaveDiskFull:
                return false;
        }
        return false;
    }

    // A member, so that the process outlives Prepare and cleanup can reach it.
    QProcess m_running;
};

// Supplies main with the application object the widgets need. The moc output has to be included
// below because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(SessionCommandsTest)
#include "session_commands_test.moc"
