// The quilt history in the program: every source of a quilt recorded, Back and Forward, the
// History window, favourites through trimming, and a damaged file set aside.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "app/command_ids.h"
#include "app/deep_view.h"
#include "app/history_dlg.h"
#include "app/history_keeper.h"
#include "app/main_frame.h"
#include "app/quilt_view.h"
#include "app/state_quilt_port.h"
#include "app/template_dialog.h"
#include "engine/hit_grid.h"
#include "history/quilt_history_file.h"
#include "params/dialog_text.h"
#include "params/random_new_quilt.h"
#include "program_test.h"
#include "records/deep_job.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// The parameters of the program's quilt, as Set Quilt takes them.
QuiltFormValues FormOf(const CMoskApp& app) {
    return *ReopenableForm(app);
}

// An entry of nothing but the quilt Set Quilt's values make and their grid size.
HistoryEntry EntryOfForm(const QuiltFormValues& v) {
    HistoryEntry e;
    e.quilt = QuiltOfForm(v);
    e.size = v.m_size;
    return e;
}

// The same quilt as the history tells it, of two quilts as Set Quilt takes them.
bool SameQuilt(const QuiltFormValues& a, const QuiltFormValues& b) {
    return mosaikon::SameQuilt(EntryOfForm(a), EntryOfForm(b));
}

HistoryEntry MadeEntry(int k, bool favourite) {
    HistoryEntry e;
    e.quilt.alpha = 0.0005 * k - 0.2;
    e.quilt.beta = -0.3;
    e.quilt.gamma = 0.01;
    e.quilt.lambda = 0.1;
    e.quilt.omega = 0.001;
    e.size = 60;
    e.name = "Qs" + std::to_string(200000 + k);
    e.number = 200000 + k;
    e.when = 1700000000 + k;
    e.favourite = favourite;
    return e;
}

}  // namespace

class QuiltHistoryTest : public ProgramTest {
    Q_OBJECT

  private slots:
    // The history's path comes from this variable, so it must be set before the program is made;
    // it also keeps the tests away from the user's own history. The program is not started here,
    // because some tests put a file in place first.
    void init() { qputenv("XDG_DATA_HOME", m_dir.path().toUtf8()); }
    void cleanup() { EndProgram(); }

    void theHistoryFollowsTheDataHome() {
        Start(11.0);
        QCOMPARE(m_app->History().Path(), Path(QStringLiteral("mosaikon/history.json")));
        QCOMPARE(FileEntries().size(), std::size_t{1});  // the start-up quilt
    }

    void everySourceOfAQuiltIsRecordedNewestFirst() {
        Start(12.0);
        std::vector<QuiltFormValues> had = {FormOf(*m_app)};
        Dispatch(cmd::kRandomNewQuilt);
        had.push_back(FormOf(*m_app));
        CheckFileHolds(had);

        ModalScript script;
        script.Expect("mosaikon::CSetQuiltDlg", [](QWidget* w) {
            static_cast<TemplateDialog*>(w)->Edit(kIdcAlpha)->setText(QStringLiteral("0.125"));
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
        });
        Dispatch(cmd::kChooseQuilt);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(m_app->m_dAlpha, 0.125);
        had.push_back(FormOf(*m_app));
        CheckFileHolds(had);

        // A session saved, another quilt, and the session opened again.
        const QString session = Path(QStringLiteral("kept.qlt"));
        m_fake.saveAnswers.push_back(session);
        Dispatch(cmd::kFileSaveAs);
        const QuiltFormValues saved = FormOf(*m_app);
        Dispatch(cmd::kRandomNewQuilt);
        had.push_back(FormOf(*m_app));
        m_fake.openAnswers.push_back(session);
        Dispatch(cmd::kFileOpen);
        QVERIFY(SameQuilt(FormOf(*m_app), saved));
        had.push_back(saved);
        CheckFileHolds(had);

        // What other parts of the program make (a sheet's pick) comes in through RecordQuilt.
        RandomNewQuilt(*m_app);
        m_app->RecordQuilt();
        had.push_back(FormOf(*m_app));
        CheckFileHolds(had);
        QCOMPARE(QString::fromStdString(FileEntries().front().name),
                 QString::fromLatin1(m_app->m_szQuiltName));
        QCOMPARE(AsPythonSees(), QStringLiteral("6 %1 [None, None, None, None, None, None]")
                                     .arg(QString::fromLatin1(m_app->m_szQuiltName)));
    }

    void backAndForwardSetTheQuiltAndStopAtTheEnds() {
        Start(13.0);
        QAction* back = m_app->Frame()->Action(cmd::kQuiltBack);
        QAction* forward = m_app->Frame()->Action(cmd::kQuiltForward);
        QVERIFY(!back->isEnabled());
        std::vector<QuiltFormValues> had = {FormOf(*m_app)};
        std::vector<std::string> names = {m_app->m_szQuiltName};
        for (int k = 0; k < 2; ++k) {
            Dispatch(cmd::kRandomNewQuilt);
            had.push_back(FormOf(*m_app));
            names.push_back(m_app->m_szQuiltName);
        }
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        m_app->m_lIteration = 5000;
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowActive(m_app->Frame()));
        QTest::keyClick(m_app->Frame()->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(SameQuilt(FormOf(*m_app), had[1]));
        QCOMPARE(std::string(m_app->m_szQuiltName), names[1]);
        QCOMPARE(m_app->m_lIteration, 0);  // a fresh run, as from Set Quilt's OK
        QVERIFY(forward->isEnabled());
        Dispatch(cmd::kQuiltBack);
        QVERIFY(SameQuilt(FormOf(*m_app), had[0]));
        QVERIFY(!back->isEnabled());
        Dispatch(cmd::kQuiltBack);  // nowhere to go: nothing changes
        QVERIFY(SameQuilt(FormOf(*m_app), had[0]));
        QTest::keyClick(m_app->Frame()->windowHandle(), Qt::Key_Right, Qt::AltModifier);
        QVERIFY(SameQuilt(FormOf(*m_app), had[1]));
        Dispatch(cmd::kQuiltForward);
        QVERIFY(SameQuilt(FormOf(*m_app), had[2]));
        QVERIFY(!forward->isEnabled());
        QCOMPARE(FileEntries().size(), std::size_t{3});  // stepping adds nothing

        // A new quilt after Back goes on top; nothing is dropped.
        Dispatch(cmd::kQuiltBack);
        Dispatch(cmd::kRandomNewQuilt);
        QCOMPARE(FileEntries().size(), std::size_t{4});
        QVERIFY(!forward->isEnabled());
        Dispatch(cmd::kQuiltBack);
        QVERIFY(SameQuilt(FormOf(*m_app), had[2]));
        Dispatch(cmd::kQuiltBack);
        QVERIFY(SameQuilt(FormOf(*m_app), had[1]));
    }

    void theHistoryWindowShowsStarsAndOpensAnEntry() {
        Start(14.0);
        Dispatch(cmd::kRandomNewQuilt);
        Dispatch(cmd::kRebuildAndView);
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        // The picture composed for the quilt becomes its entry's thumbnail.
        QTRY_VERIFY(!m_app->History().History().Entries().front().thumbnail.empty());
        const QImage thumbnail =
            ThumbnailImage(m_app->History().History().Entries().front().thumbnail);
        QCOMPARE(thumbnail.size(), QSize(kThumbnailSide, kThumbnailSide));
        Dispatch(cmd::kRandomNewQuilt);
        const std::vector<HistoryEntry> before = m_app->History().History().Entries();
        QCOMPARE(before.size(), std::size_t{3});

        ModalScript script;
        QStringList texts;
        bool firstHasIcon = false;
        script.Expect("mosaikon::CHistoryDlg", [&](QWidget* w) {
            auto* dialog = static_cast<CHistoryDlg*>(w);
            for (int k = 0; k < dialog->m_pList->count(); ++k) {
                texts << dialog->m_pList->item(k)->text();
            }
            firstHasIcon = !dialog->m_pList->item(1)->icon().isNull();
            dialog->m_pList->setCurrentRow(1);
            dialog->m_pStarButton->click();
            texts << dialog->m_pList->item(1)->text();
            dialog->m_pList->setCurrentRow(2);
            dialog->m_pList->setFocus();
            QTest::keyClick(dialog->m_pList, Qt::Key_Return);
        });
        Dispatch(cmd::kQuiltHistory);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(texts.size(), 4);
        for (int k = 0; k < 3; ++k) {
            QVERIFY2(texts[k].startsWith(kPlainStar + QLatin1Char(' ') +
                                         QString::fromStdString(before[k].name)),
                     qPrintable(texts[k]));
        }
        QVERIFY(texts[0].contains(QStringLiteral("(current)")));
        QVERIFY(firstHasIcon);
        QVERIFY(texts[3].startsWith(kFavouriteStar));
        // Enter opened the oldest entry.
        QVERIFY(SameQuilt(FormOf(*m_app), EntryForm(before[2])));
        QCOMPARE(m_app->History().History().Cursor(), 2);
        const std::vector<HistoryEntry> file = FileEntries();
        QVERIFY(file[1].favourite);
        QVERIFY(!file[0].favourite && !file[2].favourite);
        QCOMPARE(AsPythonSees(), QStringLiteral("3 %1 [None, (64, 64), None]")
                                     .arg(QString::fromStdString(file[0].name)));

        // A double-click opens the entry clicked.
        script.Expect("mosaikon::CHistoryDlg", [](QWidget* w) {
            QListWidget* list = static_cast<CHistoryDlg*>(w)->m_pList;
            const QPoint at = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        });
        Dispatch(cmd::kQuiltHistory);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(SameQuilt(FormOf(*m_app), EntryForm(before[0])));
        QCOMPARE(m_app->History().History().Cursor(), 0);
        Dispatch(cmd::kQuiltBack);
        Dispatch(cmd::kQuiltBack);

        // The Favourite command marks the current quilt and shows its mark.
        QAction* favourite = m_app->Frame()->Action(cmd::kFavouriteQuilt);
        QVERIFY(favourite->isEnabled());
        QVERIFY(!favourite->isChecked());
        favourite->trigger();
        QVERIFY(favourite->isChecked());
        QVERIFY(FileEntries()[2].favourite);
        Dispatch(cmd::kQuiltForward);
        QVERIFY(favourite->isChecked());  // entry 1 was starred in the window
        Dispatch(cmd::kQuiltForward);
        QVERIFY(!favourite->isChecked());
    }

    void favouritesSurviveTrimming() {
        QuiltHistory full;
        for (int k = 0; k < static_cast<int>(QuiltHistory::kMaxEntries); ++k) {
            full.Record(MadeEntry(k, false));
            if (k == 0 || k == 1) {
                // Record puts the entry on top, so index 0 is the one just added; this stars the
                // two oldest, Qs200000 and Qs200001.
                full.ToggleFavourite(0);
            }
        }
        // The full history must be on disk before the program starts, since it is read at
        // start-up.
        QVERIFY(SaveHistory(HistoryFile().toStdString(), full).ok());
        Start(15.0);
        // The start-up quilt and this one put the full list over its limit by two in turn. Each
        // time the oldest entry without a star goes, first Qs200002 and then Qs200003, which
        // leaves Qs200004 just above the two favourites.
        Dispatch(cmd::kRandomNewQuilt);
        const std::vector<HistoryEntry> kept = FileEntries();
        QCOMPARE(kept.size(), QuiltHistory::kMaxEntries);
        // The two oldest are favourites and stay; the two oldest others went.
        QCOMPARE(kept[kept.size() - 1].name, std::string("Qs200000"));
        QCOMPARE(kept[kept.size() - 2].name, std::string("Qs200001"));
        QCOMPARE(kept[kept.size() - 3].name, std::string("Qs200004"));
        QVERIFY(kept[kept.size() - 1].favourite && kept[kept.size() - 2].favourite);
    }

    void aDamagedFileIsSetAsideWithAMessageAndTheProgramGoesOn() {
        QDir().mkpath(Path(QStringLiteral("mosaikon")));
        // JSON cut off inside its list of entries, so that it cannot be parsed.
        const QByteArray damaged("{\"format\": \"mosaikon quilt history\", \"entries\": [");
        WriteBytes(HistoryFile(), damaged);
        m_fake = FakeDialogs();
        // StartProgram is not used here: the message about the file appears during start-up, so
        // its answer must be queued before InitInstance. The rest of the start is therefore done
        // by hand, with the fake dialogs put in place afterwards.
        MakeProgram(16.0);
        ModalScript script;
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("Cancel"));
        Shown shown;
        AnswerMessage(script, shown);
        m_app->InitInstance();
        m_app->Idle().Pause();
        m_app->SetDialogPort(&m_fake);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(shown.count, 1);
        QVERIFY2(shown.text.contains(HistoryFile() + QStringLiteral(".bad")),
                 qPrintable(shown.text));
        QVERIFY(m_app->Frame()->isVisible());
        // The file set aside must keep its bytes exactly, so that nothing in it is lost to the
        // user.
        QCOMPARE(ReadBytes(HistoryFile() + QStringLiteral(".bad")), damaged);
        // A new history began with the start-up quilt, and goes on.
        Dispatch(cmd::kRandomNewQuilt);
        QCOMPARE(FileEntries().size(), std::size_t{2});
        QVERIFY(!script.TimedOut());
    }

    // OK without a change: the parameters come back as read from their 15-digit text, as the
    // dialog's data exchange has it, and the quilt is renamed, but it is the same quilt, and
    // the history keeps one entry of it, now with the parameters the program has.
    void anUnchangedOkOfSetQuiltAddsNoEntry() {
        Start(17.0);
        const QuiltFormValues before = FormOf(*m_app);
        const auto typed = [](double value) { return *ParseReal(FormatReal(value)); };
        QVERIFY(typed(before.m_alpha) != before.m_alpha || typed(before.m_beta) != before.m_beta ||
                typed(before.m_gamma) != before.m_gamma ||
                typed(before.m_lambda) != before.m_lambda ||
                typed(before.m_omega) != before.m_omega);
        ModalScript script;
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("OK"));
        Dispatch(cmd::kChooseQuilt);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(m_app->m_dAlpha, typed(before.m_alpha));
        QCOMPARE(m_app->m_dOmega, typed(before.m_omega));
        const std::vector<HistoryEntry> entries = FileEntries();
        QCOMPARE(entries.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(entries[0].name),
                 QString::fromLatin1(m_app->m_szQuiltName));
        QVERIFY(SameQuilt(EntryForm(entries[0]), FormOf(*m_app)));
        QVERIFY(!m_app->Frame()->Action(cmd::kQuiltBack)->isEnabled());
        // A second OK, now on the values as typed, changes nothing more.
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("OK"));
        Dispatch(cmd::kChooseQuilt);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(m_app->m_dAlpha, typed(before.m_alpha));
        QCOMPARE(FileEntries().size(), std::size_t{1});
    }

    // With Deep View on, a quilt the program never rebuilt shows Deep View's picture: its
    // entry keeps that picture as its thumbnail when the program goes on to another quilt,
    // and when Deep View is turned off.
    void aQuiltSeenInDeepViewKeepsItsPicture() {
        Start(18.0);
        CDeepView* deep = nullptr;
        QVERIFY(ShowDeepView(deep));
        const QImage first = deep->ShownPicture();
        QCOMPARE(m_app->m_bImageReady, std::int16_t{0});
        QVERIFY(m_app->History().History().Entries().front().thumbnail.empty());
        // The History window shows the current quilt with the picture the window shows.
        ModalScript script;
        script.Press("mosaikon::CHistoryDlg", QStringLiteral("Close"));
        Dispatch(cmd::kQuiltHistory);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(m_app->History().History().Entries().front().thumbnail == ThumbnailPng(first));
        // A rebuild composes the program's own picture beneath: the entry takes it, and yet
        // keeps Deep View's, which the window showed over it, once the quilt is left.
        Dispatch(cmd::kRebuildAndView);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_app->History().History().Entries().front().thumbnail != ThumbnailPng(first), 60000);
        QCOMPARE(m_app->m_bImageReady, std::int16_t{1});
        Dispatch(cmd::kRandomNewQuilt);
        const std::vector<HistoryEntry> entries = FileEntries();
        QCOMPARE(entries.size(), std::size_t{2});
        QVERIFY(!entries[1].thumbnail.empty());
        QVERIFY(entries[1].thumbnail == ThumbnailPng(first));
        QCOMPARE(ThumbnailImage(entries[1].thumbnail).size(),
                 QSize(kThumbnailSide, kThumbnailSide));
        // The new quilt's picture is grown, not the old one taken for it.
        QVERIFY(entries[0].thumbnail.empty());
        const Quilt now = QuiltOf(*m_app);
        QTRY_VERIFY_WITH_TIMEOUT(
            !deep->Growing() && deep->ShownQuilt() != nullptr && deep->ShownQuilt()->SameAs(now),
            60000);
        const QImage second = deep->ShownPicture();
        Dispatch(cmd::kDeepView);
        QVERIFY(m_app->History().History().Entries().front().thumbnail == ThumbnailPng(second));
        // Written with the next change, or at the end.
        m_app->History().SaveIfChanged();
        QCOMPARE(AsPythonSees().section(QLatin1Char(' '), 2),
                 QStringLiteral("[(64, 64), (64, 64)]"));
    }

    // Leaving the program with Deep View on keeps the picture it shows as the quilt's thumbnail.
    void theProgramsEndKeepsDeepViewsPicture() {
        Start(18.0);
        CDeepView* deep = nullptr;
        QVERIFY(ShowDeepView(deep));
        const QImage shown = deep->ShownPicture();
        QCOMPARE(m_app->ExitInstance(0), 0);
        const std::vector<HistoryEntry> entries = FileEntries();
        QCOMPARE(entries.size(), std::size_t{1});
        QVERIFY(entries[0].thumbnail == ThumbnailPng(shown));
    }

    // Two programs running at once on one history, each with its own quilt: what each writes
    // keeps what the other wrote since, and each comes to hold the other's quilts.
    void twoProgramsOnOneHistoryKeepEachOthersQuilts() {
        const QString path = Path(QStringLiteral("shared/history.json"));
        QuiltState firstState(21.0);
        QuiltState secondState(22.0);
        AllocGrid(firstState, kGridCapacity);
        AllocGrid(secondState, kGridCapacity);
        StateQuiltPort firstPort(firstState);
        StateQuiltPort secondPort(secondState);
        HistoryKeeper first(firstPort);
        HistoryKeeper second(secondPort);
        QVERIFY(first.Load(path).isEmpty());
        QVERIFY(second.Load(path).isEmpty());
        std::vector<QuiltFormValues> made;
        const auto make = [&made](QuiltState& s, HistoryKeeper& keeper) {
            RandomNewQuilt(s);
            keeper.Record();
            keeper.Flush();
            made.push_back(*ReopenableForm(s));
        };
        make(firstState, first);
        make(secondState, second);
        make(firstState, first);
        QVERIFY(second.ToggleFavourite(0));
        second.Flush();
        make(secondState, second);
        QVERIFY(first.ToggleFavourite(0));
        first.Flush();

        const QByteArray text = ReadBytes(path);
        std::string why;
        const auto file = ReadHistory(std::string_view(text.constData(), text.size()), why);
        QVERIFY2(file.has_value(), why.c_str());
        QCOMPARE(file->size(), made.size());
        for (std::size_t k = 0; k < made.size(); ++k) {
            QVERIFY(SameQuilt(EntryForm((*file)[k]), made[made.size() - 1 - k]));
        }
        // The stars: the second's first quilt and the first's second.
        QVERIFY(!(*file)[0].favourite && (*file)[1].favourite);
        QVERIFY((*file)[2].favourite && !(*file)[3].favourite);
        // The first program holds every quilt; Back leads it through the second's too.
        QCOMPARE(first.History().Entries().size(), made.size());
        QCOMPARE(first.History().Cursor(), 1);
        QVERIFY(first.Back());
        QVERIFY(SameQuilt(*ReopenableForm(firstState), made[1]));
        QVERIFY(first.History().Current()->favourite);
    }

  private:
    // The program's window shown with Deep View on, and its first picture grown; false when
    // either does not come.
    bool ShowDeepView(CDeepView*& deep) {
        m_app->Frame()->resize(QSize(360, 300));
        m_app->Frame()->show();
        if (!QTest::qWaitForWindowExposed(m_app->Frame())) {
            return false;
        }
        deep = m_app->Frame()->DeepView();
        deep->SetMostSteps(200000);
        Dispatch(cmd::kDeepView);
        return QTest::qWaitFor(
            [deep] { return !deep->Growing() && !deep->ShownPicture().isNull(); }, 60000);
    }

    // The program started, its stepping paused: a run that collapses would otherwise restart
    // with its warning at a moment no test step waits for.
    void Start(double seed) {
        StartProgram(seed);
        m_app->Idle().Pause();
    }

    QString HistoryFile() const { return Path(QStringLiteral("mosaikon/history.json")); }

    // The entries of the file as the program's reader reads them; a test fails on a bad file.
    std::vector<HistoryEntry> FileEntries() {
        // Changes may still be waiting to be written, so they are flushed before the file is read.
        m_app->History().Flush();
        const QByteArray text = ReadBytes(HistoryFile());
        std::string why;
        auto entries = ReadHistory(std::string_view(text.constData(), text.size()), why);
        if (!entries) {
            qWarning("history file refused: %s", why.c_str());
            // An empty list makes the callers' size checks fail, and the reason is in the log.
            return {};
        }
        return *entries;
    }

    void CheckFileHolds(const std::vector<QuiltFormValues>& had) {
        const std::vector<HistoryEntry> entries = FileEntries();
        QCOMPARE(entries.size(), had.size());
        for (std::size_t k = 0; k < had.size(); ++k) {
            QVERIFY(SameQuilt(EntryForm(entries[k]), had[had.size() - 1 - k]));
        }
    }

    // Python's own JSON reader takes the file, and Pillow the thumbnails in it: the count of
    // entries, the newest name and the size of each thumbnail, as Python sees them.
    QString AsPythonSees() {
        m_app->History().Flush();
        QProcess python;
        // With -c, the path given after the script text arrives as sys.argv[1].
        python.start(QStringLiteral(MOSAIKON_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import base64, io, json, sys
from PIL import Image
d = json.load(open(sys.argv[1]))
sizes = [Image.open(io.BytesIO(base64.b64decode(e['thumbnail']))).size if e['thumbnail'] else None
         for e in d['entries']]
print(len(d['entries']), d['entries'][0]['name'], sizes)
)"),
                                                       HistoryFile()});
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            // Python's error text is returned in place of the result, so the failing comparison
            // shows what went wrong.
            return QString::fromUtf8(python.readAllStandardError());
        }
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }
};

QTEST_MAIN(QuiltHistoryTest)
#include "quilt_history_test.moc"
