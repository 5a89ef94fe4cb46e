// The menus, keys, toolbar and status bar as built from the command table, and what its rules
// and handlers do: which commands are off in which state, what each one runs.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "app/app_icon.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/deep_picture_dlg.h"
#include "app/deep_progress_dlg.h"
#include "app/deep_view.h"
#include "app/history_keeper.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "app/toolbar_images.h"
#include "commands/deep_picture_form.h"
#include "program_test.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// The longest a state the checks wait for may take on a loaded machine.
constexpr int kSettleMs = 20000;

// The command list the program's design fixes: IDs, menu texts, keys and status-bar prompts,
// written out as that list, independently of the table under test.
struct Specified {
    // Written as a plain number and not as a cmd constant, so a constant that gets another value
    // leaves this row without its action and fails the check.
    int id;
    // Holds the whole text of the action, with the mnemonic's ampersand and, where there is one,
    // the tab and the key name behind it.
    const char* menuText;  // null: no menu item
    const char* keys;      // PortableText, "; " between sequences, the first one primary
    const char* prompt;    // "" for none
};

// Two checks read this list. One looks up each row's action by its ID; the other collects the keys
// and fails when a key stands in two rows, so a key may be given out once only, here and in
// kOwnKeys together.
const Specified kSpecified[] = {
    {57600, "&New\tCtrl+N", "Ctrl+N", "Create a new document"},
    {57601, "&Open...\tCtrl+O", "Ctrl+O", "Open an existing session"},
    {57603, "&Save\tCtrl+S", "Ctrl+S", "Save the active session"},
    {57604, "Save &As...", "", "Save the active document with a new name"},
    {57616, "Recent File", "", "Open this document"},
    {57617, "Recent File", "", "Open this document"},
    {57618, "Recent File", "", "Open this document"},
    {57619, "Recent File", "", "Open this document"},
    {57665, "E&xit", "", "Quit the application; prompts to save documents"},
    {32768, "&Random New Quilt", "", "Set random new Quilt Fractal for the current Quilt"},
    {32770, "Choose Quilt &Fractal", "", "To Reset and start over"},
    {32771, "Rebuild and &View Quilt", "", "Display Quilt being Built"},
    {32778, "Set Quilt View Period", "", "How many periods are shown of quilt"},
    {32775, "Random Reset &Palette", "", ""},
    {32782, "Dual Choice Palette", "", "Build a Palette that cycles between two colors"},
    {32781, "Black to Choice Palette", "",
     "Build a Palette that cycles between black and a choosen color"},
    {32780, "Select Palette Colors", "", "Choose Colors in the current Palette"},
    {32773, "Save Image as PCX", "", "Write Quilt as PCX file"},
    {32777, "Save Image as BMP", "", "Write Quilt as BMP file"},
    {32769, "&Iteration Status", "",
     "Shows Iteration Status, allows maximum iterations to be changed."},
    {59392, "&Toolbar", "", "Show or hide the toolbar"},
    {59393, "&Status Bar", "", "Show or hide the status bar"},
    {57664, "&About MOSK...", "", "Display program information, version number and copyright"},
    {57643, nullptr, "Ctrl+Z; Alt+Backspace", ""},
    {57635, nullptr, "Ctrl+X; Shift+Del", ""},
    {57634, nullptr, "Ctrl+C; Ctrl+Ins", ""},
    {57637, nullptr, "Ctrl+V; Shift+Ins", ""},
    {57607, nullptr, "", ""},
    {57680, nullptr, "F6", ""},
    {57681, nullptr, "Shift+F6", ""},
};

// The program's own keys beyond that list, each with the command it runs.
struct OwnKey {
    const char* key;
    int id;
};

// Where an ID also stands in kSpecified, the key here is expected after the listed ones among the
// action's shortcuts. The keys of the other commands are checked by noTwoCommandsShareAKey, which
// takes in both lists.
const OwnKey kOwnKeys[] = {
    {"Ctrl+Q", cmd::kAppExit},
    {"Ctrl+Shift+C", cmd::kCopyPicture},
    {"Alt+Left", cmd::kQuiltBack},
    {"Alt+Right", cmd::kQuiltForward},
};

// The commands that nobody handles: always off.
const std::set<int> kUnhandled = {cmd::kEditUndo,  cmd::kEditCut,  cmd::kEditCopy, cmd::kEditPaste,
                                  cmd::kFilePrint, cmd::kNextPane, cmd::kPrevPane};
// The IDs have to be consecutive, since OpensRecentFile reaches entry k as kFileMru1 + k.
// kOffAtFirst copies this set while the globals are initialised, which goes in order of
// declaration, so both this set and kUnhandled must stay above it.
const std::set<int> kRecentFiles = {cmd::kFileMru1, cmd::kFileMru1 + 1, cmd::kFileMru1 + 2,
                                    cmd::kFileMru4};

// Forms the union of the sets, so an ID named in two of them counts once. Callers can mix named
// sets with a braced list of single IDs in one call.
std::set<int> Joined(std::initializer_list<std::set<int>> parts) {
    std::set<int> all;
    for (const std::set<int>& part : parts) {
        all.insert(part.begin(), part.end());
    }
    return all;
}

// Off in a program that has shown no picture, has no recent file and no history to move in.
const std::set<int> kOffAtFirst =
    Joined({kUnhandled,
            kRecentFiles,
            {cmd::kQuiltBack, cmd::kQuiltForward, cmd::kFavouriteQuilt, cmd::kCopyPicture}});

// What may still run while a deep picture grows: what only shows things, and Exit.
const std::set<int> kBesideDeepPicture = {
    cmd::kAppExit,       cmd::kRebuildAndView, cmd::kSetViewPeriod, cmd::kViewToolbar,
    cmd::kViewStatusBar, cmd::kLivePicture,    cmd::kDeepView,      cmd::kAppAbout,
    cmd::kCycleColours,  cmd::kCycleSpeed,     cmd::kCopyPicture};

// The commands whose items show a check mark.
const std::set<int> kChecked = {cmd::kViewToolbar, cmd::kViewStatusBar, cmd::kLivePicture,
                                cmd::kDeepView,    cmd::kCycleColours,  cmd::kFavouriteQuilt};

// Keeps the order of the keys, which matters because the lists are compared element by element and
// the first shortcut is the primary one. PortableText reads the names the same way whatever the
// language of the desktop.
QList<QKeySequence> KeysOf(const QStringList& keys) {
    QList<QKeySequence> sequences;
    for (const QString& key : keys) {
        sequences << QKeySequence::fromString(key, QKeySequence::PortableText);
    }
    return sequences;
}

// The command an action of the main window runs, 0 for one that runs none.
int CommandOf(const QAction* action) {
    // The ID is read back from the object name: "command57600" loses its seven letters and gives
    // 57600. A name that does not start so, or has no number behind the word, gives 0.
    const QString name = action->objectName();
    return name.startsWith(QStringLiteral("command")) ? name.mid(7).toInt() : 0;
}

// Notes each window the program opens beside the main one and closes the dialogs among them
// once control is back in their own loop, so no command under test is left waiting.
class WindowWatch : public QObject {
  public:
    // The filter sits on the application and not on one window, because the windows to be noted do
    // not exist yet. It notes from construction on, so it has to be made after any set-up that
    // opens windows of its own.
    explicit WindowWatch(QWidget* main) : m_main(main) { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    // Class names in the order of showing. A window shown twice stands here twice, which Opened
    // would refuse.
    QStringList shown;

  protected:
    // Returns false on both paths, so the windows still get their events. As a filter on the
    // application it sees the events of objects of all kinds; those that are not widgets come out
    // of the cast as null and are passed over.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        // Menus, tooltips and other popups are windows to Qt too. They are left out because Opened
        // wants the list to hold exactly the one expected name. The null test has to come before
        // the calls on the window.
        if (event->type() != QEvent::Show || window == nullptr || !window->isWindow() ||
            window == m_main || qobject_cast<QMenu*>(window) != nullptr ||
            window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup) {
            return false;
        }
        // The meta-object's name carries the namespace, as in "mosaikon::CStatusDlg", so the names
        // given to OpensWindow must be written with it.
        shown << QString::fromLatin1(window->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(window)) {
            // The filter runs while the dialog is still being shown. A done() called right here
            // would come before exec() has entered its loop, and that loop would then wait with
            // nothing left to end it. With the dialog as the timer's context, the call is dropped
            // if the dialog is destroyed first.
            QTimer::singleShot(0, dialog, [dialog] { dialog->done(QDialog::Rejected); });
        }
        return false;
    }

  private:
    // Only compared by address, never used to reach the window.
    QWidget* m_main;
};

// Gives the menu as the user sees it: hidden items are left out, such as the unused recent file
// entries, and a separator stands as "-". Separators are tested first, so one is listed even while
// it is hidden.
QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            texts << QStringLiteral("-");
        } else if (action->isVisible()) {
            texts << action->text();
        }
    }
    return texts;
}

// The title must match exactly, ampersand included: "&File" finds the menu, "File" gives null.
// Callers use the result at once.
QMenu* MenuTitled(CMainFrame& frame, const QString& title) {
    for (QAction* action : frame.menuBar()->actions()) {
        if (action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

}  // namespace

// The checks run on one of two programs. After init it is an app that has not started, with its
// window in m_frame. After Restart it is a started one, whose window is m_app->Frame(), and
// m_frame is null. A check that calls Restart must therefore not touch m_frame afterwards. What
// the commands ask of the user is either recorded by m_fake, or appears as a real window that a
// ModalScript or a WindowWatch answers.
class CommandTableTest : public ProgramTest {
    Q_OBJECT

  private slots:
    // A window of a program that has not started: no quilt in its history, no recent file.
    void init() {
        QVERIFY(m_dir.isValid());
        // The history of each started program starts empty, in the test's own folder.
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        // The app comes before the window, which is built on a reference to it, and after the
        // environment variable, so that the app never sees the user's own data folder. The test
        // library runs init before each check, so no state carries over in these two objects.
        m_app = std::make_unique<CMoskApp>(1234.0);
        m_frame = std::make_unique<CMainFrame>(*m_app);
    }
    void cleanup() {
        // The window goes before the app it refers to. After a Restart the pointer is already null
        // and the reset does nothing.
        m_frame.reset();
        EndProgram();
    }

    // Goes from the list to the window, so a command missing from the window fails here, while a
    // command the list does not name is not looked at.
    void theSpecifiedCommandsHaveTheirTextsKeysAndPrompts() {
        for (const Specified& e : kSpecified) {
            const QString where = QStringLiteral("command %1").arg(e.id);
            QAction* action = m_frame->Action(e.id);
            QVERIFY2(action != nullptr, qPrintable(where));
            // A null text means the command has no menu item. Its action must still exist, with
            // its keys and prompt.
            if (e.menuText) {
                QCOMPARE(action->text(), QString::fromLatin1(e.menuText));
            }
            // Splitting an empty string would otherwise give one empty part, and so one empty key
            // sequence, where the action has no shortcut at all. "Ctrl+Z; Alt+Backspace" gives two
            // parts, in that order.
            QStringList keys =
                QString::fromLatin1(e.keys).split(QStringLiteral("; "), Qt::SkipEmptyParts);
            // Own keys are appended, so the listed primary key stays first and the action must
            // hold them in the same order.
            for (const OwnKey& own : kOwnKeys) {
                if (own.id == e.id) {
                    keys << QString::fromLatin1(own.key);
                }
            }
            QCOMPARE(action->shortcuts(), KeysOf(keys));
            QCOMPARE(action->statusTip(), QString::fromLatin1(e.prompt));
        }
    }

    // Every key of the window runs one command: the one the list gives it.
    void noTwoCommandsShareAKey() {
        // Builds two maps from key to command, one from the lists and one from the window, and
        // compares them whole. A missing key, an extra key and a key on the wrong command all
        // fail.
        std::map<QString, int> expected;
        for (const Specified& e : kSpecified) {
            for (const QString& key :
                 QString::fromLatin1(e.keys).split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
                // emplace inserts nothing when the key is already there and returns false in
                // second, which shows a key given out twice within the lists.
                QVERIFY2(expected.emplace(key, e.id).second, qPrintable(key));
            }
        }
        for (const OwnKey& own : kOwnKeys) {
            QVERIFY2(expected.emplace(QString::fromLatin1(own.key), own.id).second, own.key);
        }
        std::map<QString, int> shown;
        // The search takes in the actions at any depth below the window. A key on an action that
        // runs no table command is entered with ID 0 and so differs from the expected map.
        for (const QAction* action : m_frame->findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                // Compared as text, not as sequences, so the lists must spell keys the way Qt
                // writes them: "Ctrl+Ins" and "Shift+Del", not "Ctrl+Insert" or "Shift+Delete".
                const QString text = key.toString(QKeySequence::PortableText);
                QVERIFY2(shown.emplace(text, CommandOf(action)).second, qPrintable(text));
            }
        }
        QCOMPARE(shown, expected);
    }

    // Ctrl+Q ends the program from any of its windows, not only from the main one.
    void exitsKeyWorksInEveryWindow() {
        QCOMPARE(m_frame->Action(cmd::kAppExit)->shortcutContext(), Qt::ApplicationShortcut);
        for (const QAction* action : m_frame->findChildren<QAction*>()) {
            // The other keys must stay with the main window, as an application-wide one would also
            // act while another window of the program has the focus. Actions without a key are
            // passed over, since the context means nothing for them.
            if (!action->shortcuts().isEmpty() && action != m_frame->Action(cmd::kAppExit)) {
                QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
            }
        }
    }

    // Every item of every menu shows its prompt while highlighted; the one the program's design
    // leaves without shows none.
    void everyMenuItemShowsItsPromptWhileHighlighted() {
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QLabel* pane = m_frame->MessagePane();
        // Counted so that the check cannot pass by walking empty menus. The layout has 6 items in
        // File, 20 in Quilt, 6 in View and 1 in Help, 33 in all, against the bound of 30 at the
        // end.
        int items = 0;
        for (QAction* title : m_frame->menuBar()->actions()) {
            QMenu* menu = title->menu();
            // popup() returns at once, where exec() would keep control until the menu closes and
            // leave no chance to move the mouse over it.
            menu->popup(m_frame->mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            for (QAction* item : menu->actions()) {
                if (item->isSeparator() || !item->isVisible()) {
                    continue;
                }
                ++items;
                const QString where = item->text();
                if (item == m_frame->Action(cmd::kRandomResetPalette)) {
                    QVERIFY(item->statusTip().isEmpty());
                } else {
                    QVERIFY2(!item->statusTip().isEmpty(), qPrintable(where));
                }
                // The mouse goes over greyed items as well. The check of activeAction makes sure
                // that the highlight has really moved, so the text in the pane belongs to this
                // item and not to the one before.
                QTest::mouseMove(menu, menu->actionGeometry(item).center());
                QCOMPARE(menu->activeAction(), item);
                QCOMPARE(pane->text(), item->statusTip());
            }
            // Closing has to bring "Ready" back, also when the last item highlighted had a prompt
            // of its own.
            menu->hide();
            QCOMPARE(pane->text(), QStringLiteral("Ready"));
        }
        QVERIFY(items > 30);
    }

    // A program that has not started: only the commands with nothing to work on are off.
    void atFirstOnlyWhatHasNothingToWorkOnIsOff() { VerifyOnlyOff(*m_frame, kOffAtFirst); }

    void aRecentFileTurnsItsEntryOn() {
        // The file is never created: being on the list is enough to turn the entry on. The menu is
        // refreshed by hand after the list has changed. With one file on the list, the other three
        // entries must stay off.
        m_app->RecentFiles().Add(Path(QStringLiteral("a.qlt")));
        m_frame->UpdateRecentFileMenu();
        std::set<int> off = kOffAtFirst;
        off.erase(cmd::kFileMru1);
        VerifyOnlyOff(*m_frame, off);
    }

    // Back and Forward are on only where the history has a quilt to go to; Favourite while it
    // has a current quilt.
    void theHistoryCommandsFollowTheHistory() {
        Restart();
        CMainFrame& frame = *m_app->Frame();
        // Differs from kOffAtFirst in one command: a started program has a current quilt, so
        // Favourite is on. Copy Picture stays off, because no picture has been composed yet.
        const std::set<int> offStarted = Joined(
            {kUnhandled, kRecentFiles, {cmd::kQuiltBack, cmd::kQuiltForward, cmd::kCopyPicture}});
        VerifyOnlyOff(frame, offStarted);
        // The random quilt becomes the second in the history with the cursor on it, so Back turns
        // on and Forward stays off. Going back puts the cursor on the first, and the two change
        // places.
        Dispatch(cmd::kRandomNewQuilt);
        std::set<int> off = offStarted;
        off.erase(cmd::kQuiltBack);
        VerifyOnlyOff(frame, off);
        Dispatch(cmd::kQuiltBack);
        off = offStarted;
        off.erase(cmd::kQuiltForward);
        VerifyOnlyOff(frame, off);
        // Off, its key does nothing.
        const int cursor = m_app->History().History().Cursor();
        Dispatch(cmd::kQuiltBack);
        QCOMPARE(m_app->History().History().Cursor(), cursor);
    }

    // While a deep picture grows only what shows things, and Exit, may run; the rest comes
    // back when it ends.
    void aDeepPictureTurnsOffAllThatWouldChangeTheQuilt() {
        Restart(7.0);
        CMainFrame& frame = *m_app->Frame();
        ModalScript script;
        // The answer is laid ready before the command is sent, because the dialog is modal and
        // Dispatch comes back only after it has closed. The cast relies on the class name given to
        // Expect.
        script.Expect("mosaikon::CDeepPictureDlg", [this](QWidget* w) {
            auto& dialog = static_cast<CDeepPictureDlg&>(*w);
            dialog.Edit(kIdcDeepCells)->setText(QStringLiteral("64"));
            // Ten million million steps, so that the picture is still growing while the checks
            // below run. It is ended by the Cancel button, not by reaching its last step.
            dialog.Edit(kIdcDeepSteps)->setText(QStringLiteral("10000000000000"));
            dialog.Edit(kIdcDeepFile)->setText(Path(QStringLiteral("deep.png")));
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
        });
        Dispatch(cmd::kDeepPicture);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(m_app->DeepPictureRunning());
        std::set<int> off;
        // The expected set is the rest of the table, so a command added later must be off during a
        // deep picture unless it is named in kBesideDeepPicture.
        for (const CommandEntry& entry : CommandTable()) {
            if (!kBesideDeepPicture.count(entry.id)) {
                off.insert(entry.id);
            }
        }
        off.insert(cmd::kCopyPicture);  // no picture shows
        VerifyOnlyOff(frame, off);
        // What comes by a key or a direct call does nothing either.
        const double lambda = m_app->m_dLambda;
        Dispatch(cmd::kRandomNewQuilt);
        QCOMPARE(m_app->m_dLambda, lambda);

        QTest::mouseClick(m_app->DeepProgressWindow()->CancelButton(), Qt::LeftButton);
        // Cancel only asks the growth to stop, and the end comes some time later, so the check
        // waits up to 3 * 20000 ms, a full minute.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->DeepPictureRunning(), kSettleMs * 3);
        // Back being off again also shows that the random quilt refused above has left no entry in
        // the history.
        VerifyOnlyOff(frame, Joined({kUnhandled,
                                     kRecentFiles,
                                     {cmd::kQuiltBack, cmd::kQuiltForward, cmd::kCopyPicture}}));
    }

    // The check marks say what is so, however it came to be so.
    void checkMarksFollowWhatTheyMark() {
        // Works both ways: a command in kChecked must be checkable, and one outside it must not
        // be.
        for (const CommandEntry& entry : CommandTable()) {
            QCOMPARE(m_frame->Action(entry.id)->isCheckable(), kChecked.count(entry.id) == 1);
        }
        // The window is never shown in this check, so isVisible() is false for both bars, and yet
        // both must be ticked. What the marks follow is whether a bar has been hidden.
        const std::set<int> ticked = {cmd::kViewToolbar, cmd::kViewStatusBar};
        VerifyOnlyChecked(*m_frame, ticked);
        // These changes go past the menu actions, straight to the app and the bars, and
        // UpdateCommandStates then has to bring the marks in line with them.
        m_app->SetLivePicture(true);
        m_app->SetDeepView(true);
        m_app->SetColourCycling(true);
        m_frame->ToolBar()->hide();
        m_frame->statusBar()->hide();
        m_frame->UpdateCommandStates();
        VerifyOnlyChecked(*m_frame, {cmd::kLivePicture, cmd::kDeepView, cmd::kCycleColours});
        m_app->SetLivePicture(false);
        m_app->SetDeepView(false);
        m_app->SetColourCycling(false);
        m_frame->ToolBar()->show();
        m_frame->statusBar()->show();
        m_frame->UpdateCommandStates();
        VerifyOnlyChecked(*m_frame, ticked);
    }

    void theFavouritesMarkIsTheCurrentQuilts() {
        Restart();
        QAction* favourite = m_app->Frame()->Action(cmd::kFavouriteQuilt);
        QVERIFY(!favourite->isChecked());
        // The cursor is an int and the history takes an unsigned index. The cast holds because a
        // started program has a current quilt, so the cursor is not negative.
        m_app->History().ToggleFavourite(
            static_cast<std::size_t>(m_app->History().History().Cursor()));
        QVERIFY(favourite->isChecked());
        // The new quilt becomes the current one and nobody has marked it, so the tick must go
        // although the quilt before it was made a favourite.
        Dispatch(cmd::kRandomNewQuilt);
        QVERIFY(!favourite->isChecked());
    }

    // Each command of the menus, the toolbar and the keys reaches its own handler: run from
    // its action, it does what that command does.
    void everyCommandRunsItsOwnHandler() {
        const std::vector<RunCase> cases = RunCases();
        // The IDs that have a case. The two loops below hold the menus and the toolbar against it,
        // so an item added without a case in RunCases fails here and does not go untested.
        std::set<int> covered;
        for (const RunCase& c : cases) {
            covered.insert(c.id);
        }
        Restart();
        for (QAction* title : m_app->Frame()->menuBar()->actions()) {
            for (QAction* item : title->menu()->actions()) {
                // Hidden items are not skipped, so all four recent file entries need a case, also
                // those that show only when the list is long enough.
                if (!item->isSeparator()) {
                    QVERIFY2(covered.count(CommandOf(item)), qPrintable(item->text()));
                }
            }
        }
        for (QAction* button : m_app->Frame()->ToolBar()->actions()) {
            const int id = CommandOf(button);
            QVERIFY2(button->isSeparator() || covered.count(id) || kUnhandled.count(id),
                     qPrintable(button->text()));
        }
        for (const RunCase& c : cases) {
            const QString where = QStringLiteral("command %1").arg(c.id);
            // A fresh program for each case, because checks such as saveRequests.size() == 1 hold
            // only for a first request, and because a case may hide a bar or close the window.
            Restart();
            if (c.prepare) {
                c.prepare(*this);
            }
            QAction* action = m_app->Frame()->Action(c.id);
            // Triggering a disabled action does nothing, so without this check a command that is
            // wrongly off would be reported as a handler that did not run.
            QVERIFY2(action->isEnabled(), qPrintable(where));
            // Made after the start and the preparation, so only windows opened by the command
            // itself are noted. It ends with the turn of the loop, before the next restart.
            WindowWatch watch(m_app->Frame());
            action->trigger();
            // Asked right after trigger() returns, without waiting, so each case has to look at
            // something that is already true by then.
            QVERIFY2(c.ran(*this, watch.shown),
                     qPrintable(where + QLatin1String(": ") + watch.shown.join(QLatin1Char(' '))));
        }
    }

    void menusFollowTheProgramsLayout() {
        const QStringList titles = {"&File", "&Quilt", "&View", "&Help"};
        QStringList shown;
        for (QAction* action : m_frame->menuBar()->actions()) {
            shown << action->text();
        }
        QCOMPARE(shown, titles);
        // With no recent file, only the first of the four entries is visible, as the place holder,
        // so one "Recent File" stands between the separators.
        QCOMPARE(MenuTexts(MenuTitled(*m_frame, "&File")),
                 QStringList({"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...",
                              "-", "Recent File", "-", "E&xit"}));
        QCOMPARE(MenuTexts(MenuTitled(*m_frame, "&Quilt")),
                 QStringList({"&Random New Quilt",
                              "Choose Quilt &Fractal",
                              "&Explore...",
                              "-",
                              "&Back\tAlt+Left",
                              "F&orward\tAlt+Right",
                              "&History...",
                              "Fa&vourite",
                              "-",
                              "Rebuild and &View Quilt",
                              "Set Quilt View Period",
                              "-",
                              "Random Reset &Palette",
                              "Dual Choice Palette",
                              "Black to Choice Palette",
                              "Select Palette Colors",
                              "-",
                              "Save Image as PCX",
                              "Save Image as BMP",
                              "Save Image as PNG",
                              "Deep Picture...",
                              "Save Colour Loop...",
                              "&Copy Picture\tCtrl+Shift+C",
                              "-",
                              "&Iteration Status"}));
        QCOMPARE(MenuTexts(MenuTitled(*m_frame, "&View")),
                 QStringList({"&Toolbar", "&Status Bar", "-", "Live Picture", "Deep View", "-",
                              "Cycle Colours", "Cycle Speed..."}));
        QCOMPARE(MenuTexts(MenuTitled(*m_frame, "&Help")), QStringList({"&About MOSK..."}));
    }

    void recentFilesReplaceThePlaceHolder() {
        QAction* first = m_frame->Action(cmd::kFileMru1);
        QVERIFY(first->isVisible());
        QVERIFY(!first->isEnabled());
        m_app->RecentFiles().Add(QStringLiteral("/tmp/b.qlt"));
        m_app->RecentFiles().Add(QStringLiteral("/tmp/a&b.qlt"));
        m_frame->UpdateRecentFileMenu();
        // The five rows before the entries are New, Open, Save, Save As and a separator, so the
        // entries begin at index 5. The file added last comes first. The ampersand in its name is
        // doubled, as a single one would mark a mnemonic and not be shown.
        QCOMPARE(MenuTexts(MenuTitled(*m_frame, "&File")).mid(5, 2),
                 QStringList({"&1 /tmp/a&&b.qlt", "&2 /tmp/b.qlt"}));
        QVERIFY(first->isEnabled());
        QVERIFY(m_frame->Action(cmd::kFileMru1 + 1)->isEnabled());
        QVERIFY(!m_frame->Action(cmd::kFileMru1 + 2)->isVisible());
    }

    void toolbarRowHasFifteenEntriesWithTheirImages() {
        const QList<QAction*> row = m_frame->ToolBar()->actions();
        QCOMPARE(row.size(), 15);
        // A 0 stands for a separator. Two of the fifteen are separators, which leaves 13 buttons,
        // as many as the image strip has pictures.
        const int ids[15] = {57600, 57601, 57603, 0,     57635, 57634, 57637, 0,
                             57607, 57664, 32773, 32777, 32771, 32769, 32778};
        for (int k = 0; k < 15; ++k) {
            if (ids[k] == 0) {
                QVERIFY(row[k]->isSeparator());
            } else {
                // The button must be the very action of the menu and not a copy, so that turning a
                // command on or off acts on both.
                QCOMPARE(row[k], m_frame->Action(ids[k]));
                QVERIFY(!row[k]->icon().isNull());
            }
        }
        // The numbers in these names are the IDs of the commands that show and hide the two bars.
        QCOMPARE(m_frame->ToolBar()->objectName(), QStringLiteral("toolbar59392"));
        QCOMPARE(m_frame->statusBar()->objectName(), QStringLiteral("statusbar59393"));
    }

    void buttonImagesAreThirteenDistinctPicturesInSixteenColours() {
        const QImage strip = ToolbarStrip();
        // Thirteen pictures of 16 by 15 pixels side by side: 13 * 16 = 208. Picture b begins at
        // column 16 * b, so the last one covers columns 192 to 207.
        QCOMPARE(strip.size(), QSize(208, 15));
        QCOMPARE(strip.colorTable().size(), 16);
        std::set<QByteArray> seen;
        for (int b = 0; b < 13; ++b) {
            const QImage button = strip.copy(16 * b, 0, 16, 15);
            QByteArray bytes;
            int notFace = 0;
            for (int y = 0; y < 15; ++y) {
                for (int x = 0; x < 16; ++x) {
                    QVERIFY(button.pixelIndex(x, y) < 16);
                    // Index 7 is counted as the button's face. Of the 240 pixels in a picture,
                    // more than 20 must have another index, or the button would look blank.
                    notFace += button.pixelIndex(x, y) != 7;
                    bytes.append(static_cast<char>(button.pixelIndex(x, y)));
                }
            }
            QVERIFY2(notFace > 20, "a button image is all but empty");
            // The indices of a picture, row by row, serve as its key in the set. A second
            // insertion of the same bytes returns false.
            QVERIFY2(seen.insert(bytes).second, "two button images are the same");
        }
    }

    void theIconIsAPatchworkOfFiveColours() {
        const QImage icon = AppIconPixmap().toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        std::set<QRgb> colours;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The alpha byte is masked off, so the colours can be compared with plain RGB
                // values.
                colours.insert(icon.pixel(x, y) & 0xFFFFFFu);
            }
        }
        // The five colours and black. The sets must be equal, so each of the six has to occur and
        // no other may.
        const std::set<QRgb> allowed = {0xFF00FF, 0x00FFFF, 0xFFFF00, 0x0000FF, 0x00FF00, 0x000000};
        QCOMPARE(colours, allowed);
        QVERIFY(!m_frame->windowIcon().isNull());
    }

    // A page with a folded corner, the patchwork on it, transparent around it.
    void theSessionIconIsAPageCarryingThePatchwork() {
        const QImage icon = SessionIconImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        QVERIFY(icon.hasAlphaChannel());
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(31, 16)), 0);
        QCOMPARE(qAlpha(icon.pixel(26, 1)), 0);  // the corner turned over
        QCOMPARE(icon.pixel(10, 28), qRgb(255, 255, 255));
        const QImage quilt = AppIconImage().convertToFormat(QImage::Format_ARGB32);
        std::set<QRgb> patchwork;
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                // The 32 by 32 patchwork is carried at half size by taking every second pixel: the
                // page's pixel (8, 11) shows the patchwork's (0, 0), and (23, 26) shows its (30,
                // 30).
                QCOMPARE(icon.pixel(8 + i, 11 + j), quilt.pixel(2 * i, 2 * j));
                patchwork.insert(icon.pixel(8 + i, 11 + j) & 0xFFFFFFu);
            }
        }
        // None of the six colours of the full-size icon may get lost when only every second pixel
        // is taken.
        QCOMPARE(patchwork.size(), std::size_t{6});
    }

    void disabledCommandsDoNothing() {
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        // The toolbar makes a button widget for each action. The test asks for it because the
        // button is what the user clicks, and it must be grey along with its action.
        auto* paste = qobject_cast<QToolButton*>(
            m_frame->ToolBar()->widgetForAction(m_frame->Action(cmd::kEditPaste)));
        QVERIFY(paste != nullptr);
        QVERIFY(!paste->isEnabled());
        QTest::keyClick(m_frame.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_frame.get(), Qt::Key_F6);
        // A command that ran in spite of being off could have opened a dialog or a message, and
        // that would now be the active modal window.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Off at first start, so a new user's first run rebuilds only on request; a tick on, a tick
    // off.
    void livePictureIsACheckedItemThatStartsOff() {
        QAction* live = m_frame->Action(cmd::kLivePicture);
        QVERIFY(live->isCheckable());
        QVERIFY(!live->isChecked());
        QVERIFY(!m_app->IsLivePicture());
        // After each trigger both the tick and the app's own state are checked, since either could
        // change without the other.
        live->trigger();
        QVERIFY(live->isChecked());
        QVERIFY(m_app->IsLivePicture());
        live->trigger();
        QVERIFY(!live->isChecked());
        QVERIFY(!m_app->IsLivePicture());
    }

    // Off at first start, so the program starts as it always has.
    void deepViewIsACheckedItemThatStartsOff() {
        QAction* deep = m_frame->Action(cmd::kDeepView);
        QVERIFY(deep->isCheckable());
        QVERIFY(!deep->isChecked());
        QVERIFY(!m_app->IsDeepView());
        // Three things have to agree here: the tick, the app's flag and the view that does the
        // work, which is asked on its own.
        QVERIFY(!m_frame->DeepView()->IsEnabled());
        deep->trigger();
        QVERIFY(deep->isChecked());
        QVERIFY(m_app->IsDeepView());
        QVERIFY(m_frame->DeepView()->IsEnabled());
        deep->trigger();
        QVERIFY(!deep->isChecked());
        QVERIFY(!m_frame->DeepView()->IsEnabled());
    }

    void viewMenuShowsAndHidesTheBars() {
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        // Measured with both bars showing. Each round must end at this height again, or the
        // comparison for the second bar would start from a wrong value.
        const int viewHeight = m_frame->View()->height();
        for (const int id : {cmd::kViewToolbar, cmd::kViewStatusBar}) {
            // One side is cast because the two bar types are unrelated pointers to the compiler.
            // With one of them a QWidget pointer, the other converts to it.
            QWidget* bar = id == cmd::kViewToolbar ? static_cast<QWidget*>(m_frame->ToolBar())
                                                   : m_frame->statusBar();
            QAction* tick = m_frame->Action(id);
            QVERIFY(tick->isChecked());
            tick->trigger();
            QVERIFY(bar->isHidden());
            QVERIFY(!tick->isChecked());
            // The layout takes up the freed space later, through the event loop, so the height has
            // to be waited for.
            QTRY_VERIFY_WITH_TIMEOUT(m_frame->View()->height() > viewHeight, kSettleMs);
            tick->trigger();
            QVERIFY(bar->isVisible());
            QVERIFY(tick->isChecked());
            QTRY_COMPARE_WITH_TIMEOUT(m_frame->View()->height(), viewHeight, kSettleMs);
        }
    }

    void menuPromptsShowWhileHighlightedAndReadyAfter() {
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QLabel* pane = m_frame->MessagePane();
        QCOMPARE(pane->text(), QStringLiteral("Ready"));
        QMenu* quilt = MenuTitled(*m_frame, "&Quilt");
        quilt->popup(m_frame->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(quilt));
        quilt->setActiveAction(m_frame->Action(cmd::kIterationStatus));
        QCOMPARE(
            pane->text(),
            QStringLiteral("Shows Iteration Status, allows maximum iterations to be changed."));
        quilt->setActiveAction(m_frame->Action(cmd::kRandomResetPalette));
        // An item without a prompt must empty the pane, neither leaving the text of the item
        // before nor showing "Ready".
        QCOMPARE(pane->text(), QString());
        quilt->hide();
        QCOMPARE(pane->text(), QStringLiteral("Ready"));
    }

    // The grey place holder of the recent files is highlighted like any item and says what
    // its entries do, by mouse and by keyboard.
    void theRecentFilePlaceHolderShowsItsPrompt() {
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QLabel* pane = m_frame->MessagePane();
        QMenu* file = MenuTitled(*m_frame, "&File");
        QAction* holder = m_frame->Action(cmd::kFileMru1);
        QVERIFY(!holder->isEnabled());
        file->popup(m_frame->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        // Another item is highlighted first, so that the place holder's prompt has to replace a
        // different text.
        QTest::mouseMove(file, file->actionGeometry(m_frame->Action(cmd::kFileSaveAs)).center());
        QCOMPARE(pane->text(), QStringLiteral("Save the active document with a new name"));
        QTest::mouseMove(file, file->actionGeometry(holder).center());
        QCOMPARE(file->activeAction(), holder);
        QCOMPARE(pane->text(), QStringLiteral("Open this document"));
        // Down passes over the separator and lands on Exit. Up must then stop on the greyed place
        // holder and not skip it.
        QTest::keyClick(file, Qt::Key_Down);
        QCOMPARE(pane->text(), QStringLiteral("Quit the application; prompts to save documents"));
        QTest::keyClick(file, Qt::Key_Up);
        QCOMPARE(pane->text(), QStringLiteral("Open this document"));
        // Highlighted, it still does nothing.
        QTest::keyClick(file, Qt::Key_Return);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        file->hide();
        QCOMPARE(pane->text(), QStringLiteral("Ready"));
    }

    void lockKeysLightTheirPanes() {
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QLabel* caps = m_frame->Indicator(cmd::kIndicatorCaps);
        QLabel* num = m_frame->Indicator(cmd::kIndicatorNum);
        QLabel* scroll = m_frame->Indicator(cmd::kIndicatorScroll);
        // The pane has to start empty, because each press turns it over: the first lights CAP and
        // the last one clears it.
        QCOMPARE(caps->text(), QString());
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_CapsLock);
        QCOMPARE(caps->text(), QStringLiteral("CAP"));
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_NumLock);
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_ScrollLock);
        QCOMPARE(num->text(), QStringLiteral("NUM"));
        QCOMPARE(scroll->text(), QStringLiteral("SCRL"));
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_CapsLock);
        QCOMPARE(caps->text(), QString());
    }

  private:
    // One command run from its action, and what shows that its own handler ran.
    struct RunCase {
        int id;
        // Null where a freshly started program is enough. Otherwise it runs before the command,
        // and the windows it opens are not counted.
        std::function<void(CommandTableTest&)> prepare;
        // Answers with a bool and makes no checks itself: QVERIFY and QCOMPARE return without a
        // value, which a function with a result cannot do.
        std::function<bool(CommandTableTest&, const QStringList& windowsShown)> ran;
    };

    // The program started afresh, its start-up Set Quilt dialog cancelled, its run paused.
    void Restart(double seed = 5.0) {
        // Same order as in cleanup: the window first, then the app it refers to.
        m_frame.reset();
        EndProgram();
        StartProgram(seed);
        m_app->Idle().Pause();
    }

    // A picture on the screen, for the commands that work on one.
    void ShowPicture() {
        // The smallest count is 1, so no cell is empty. The QVERIFY lines leave only this function
        // when they fail; the check is marked as failed, but its caller goes on.
        SetCells([](int x, int y) { return 1 + x + 7 * (y % 9); });
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        Dispatch(cmd::kRebuildAndView);
        // The command only marks the view for rebuilding and the picture is composed later. Copy
        // Picture turning on is taken as the sign that it is there.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->Frame()->Action(cmd::kCopyPicture)->isEnabled(), kSettleMs);
    }

    static void VerifyOnlyOff(const CMainFrame& frame, const std::set<int>& off) {
        for (const CommandEntry& entry : CommandTable()) {
            const bool on = frame.Action(entry.id)->isEnabled();
            // Fails in both directions: for a command that is on though listed in off, and for one
            // that is off though not listed.
            QVERIFY2(on != (off.count(entry.id) == 1),
                     qPrintable(QStringLiteral("command %1 is %2")
                                    .arg(entry.id)
                                    .arg(on ? QStringLiteral("on") : QStringLiteral("off"))));
        }
    }

    static void VerifyOnlyChecked(const CMainFrame& frame, const std::set<int>& checked) {
        for (const CommandEntry& entry : CommandTable()) {
            // An action that cannot be checked reports false, so the whole table can be walked
            // without sorting those out.
            QVERIFY2(frame.Action(entry.id)->isChecked() == (checked.count(entry.id) == 1),
                     qPrintable(QStringLiteral("command %1").arg(entry.id)));
        }
    }

    static bool Opened(const QStringList& shown, const char* className) {
        // The whole list is compared, so a second window beside the expected one makes the case
        // fail as well.
        return shown == QStringList{QString::fromLatin1(className)};
    }

    static RunCase OpensWindow(int id, const char* className) {
        // Only the pointer is captured, and it is read later, when the case runs. The name must
        // therefore be a string literal or live as long.
        return {id, nullptr, [className](CommandTableTest&, const QStringList& shown) {
                    return Opened(shown, className);
                }};
    }

    // A Save Image command asks where to write a file of its own kind.
    static RunCase AsksToSave(int id, const char* suffix) {
        return {id, [](CommandTableTest& t) { t.ShowPicture(); },
                [suffix](CommandTableTest& t, const QStringList&) {
                    // The suffix tells the save commands apart, and the count makes sure that the
                    // command asked once.
                    return t.m_fake.saveRequests.size() == 1 &&
                           t.m_fake.saveRequests[0].defaultSuffix == QLatin1String(suffix);
                }};
    }

    // Recent file k, on a list of four files gone missing, tries its own file: its entry goes.
    static RunCase OpensRecentFile(int k) {
        return {cmd::kFileMru1 + k,
                [](CommandTableTest& t) {
                    // The newest file heads the list, so adding from 4 down to 1 puts gone1 first,
                    // and entry k is the file numbered k + 1.
                    for (int n = 4; n >= 1; --n) {
                        t.m_app->RecentFiles().Add(t.Path(QStringLiteral("gone%1.qlt").arg(n)));
                    }
                    // Without this the entries would still be off, and the case would fail before
                    // its command is run.
                    t.m_app->Frame()->UpdateRecentFileMenu();
                },
                [k](CommandTableTest& t, const QStringList& shown) {
                    const QStringList& files = t.m_app->RecentFiles().Entries();
                    const QString gone = t.Path(QStringLiteral("gone%1.qlt").arg(k + 1));
                    // For k = 2 a message appears and gone3 leaves the list, so that gone1, gone2
                    // and gone4 stay. A handler that opened another entry would have removed
                    // another file.
                    return Opened(shown, "QMessageBox") && files.size() == 3 &&
                           !files.contains(gone);
                }};
    }

    static RunCase Turns(int id, bool (*isOn)(CommandTableTest&)) {
        // For commands that switch a state without opening a window. The function given must be
        // false after a fresh start to prove anything, which is why the cases of the two bars ask
        // whether the bar is hidden.
        return {id, nullptr, [isOn](CommandTableTest& t, const QStringList& shown) {
                    return shown.isEmpty() && isOn(t);
                }};
    }

    static std::vector<RunCase> RunCases() {
        return {
            OpensWindow(cmd::kFileNew, "mosaikon::CSetQuiltDlg"),
            {cmd::kFileOpen, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 return t.m_fake.openRequests.size() == 1 &&
                        t.m_fake.openRequests[0].defaultSuffix == QLatin1String("qlt");
             }},
            {cmd::kFileSave, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 // The quilt of a fresh program has no file yet, so Save has to ask for a name
                 // just as Save As does.
                 return t.m_fake.saveRequests.size() == 1 &&
                        t.m_fake.saveRequests[0].defaultSuffix == QLatin1String("qlt");
             }},
            {cmd::kFileSaveAs, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 return t.m_fake.saveRequests.size() == 1 &&
                        t.m_fake.saveRequests[0].defaultSuffix == QLatin1String("qlt");
             }},
            OpensRecentFile(0),
            OpensRecentFile(1),
            OpensRecentFile(2),
            OpensRecentFile(3),
            {cmd::kAppExit, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 return !t.m_app->Frame()->isVisible();
             }},
            {cmd::kRandomNewQuilt,
             [](CommandTableTest& t) { t.m_lambdaBefore = t.m_app->m_dLambda; },
             [](CommandTableTest& t, const QStringList& shown) {
                 return shown.isEmpty() && t.m_app->m_dLambda != t.m_lambdaBefore;
             }},
            OpensWindow(cmd::kChooseQuilt, "mosaikon::CSetQuiltDlg"),
            {cmd::kRebuildAndView,
             [](CommandTableTest& t) { t.SetCells([](int x, int y) { return 1 + x + y; }); },
             [](CommandTableTest& t, const QStringList& shown) {
                 // Control has not gone back to the event loop yet, so the view has not painted
                 // and the mark for rebuilding is still set.
                 return shown.isEmpty() && t.m_app->Frame()->View()->m_bRebuild != 0;
             }},
            {cmd::kSetViewPeriod, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 return t.m_fake.periodsShown.size() == 1;
             }},
            {cmd::kRandomResetPalette,
             [](CommandTableTest& t) { t.m_paletteBefore = t.m_app->m_palette; },
             [](CommandTableTest& t, const QStringList& shown) {
                 // The tables are compared byte by byte, and one changed byte is enough to show
                 // that the palette was reset.
                 return shown.isEmpty() && std::memcmp(&t.m_paletteBefore, &t.m_app->m_palette,
                                                       sizeof t.m_paletteBefore) != 0;
             }},
            // Two colours for Dual Choice, one for Black to Choice.
            {cmd::kDualChoice, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 // No number may have been asked for: that is what tells the two choice palettes
                 // from Select Palette Colors, which asks for one.
                 return t.m_fake.colorInitials.size() == 2 && t.m_fake.numbersShown.empty();
             }},
            {cmd::kBlackToChoice, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 return t.m_fake.colorInitials.size() == 1 && t.m_fake.numbersShown.empty();
             }},
            {cmd::kSelectPaletteColors, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 return t.m_fake.numbersShown.size() == 1;
             }},
            AsksToSave(cmd::kSaveImagePcx, "pcx"),
            AsksToSave(cmd::kSaveImageBmp, "bmp"),
            AsksToSave(cmd::kSaveImagePng, "png"),
            OpensWindow(cmd::kDeepPicture, "mosaikon::CDeepPictureDlg"),
            OpensWindow(cmd::kExplore, "mosaikon::CExploreWnd"),
            OpensWindow(cmd::kIterationStatus, "mosaikon::CStatusDlg"),
            Turns(cmd::kViewToolbar,
                  [](CommandTableTest& t) { return t.m_app->Frame()->ToolBar()->isHidden(); }),
            Turns(cmd::kViewStatusBar,
                  [](CommandTableTest& t) { return t.m_app->Frame()->statusBar()->isHidden(); }),
            Turns(cmd::kLivePicture, [](CommandTableTest& t) { return t.m_app->IsLivePicture(); }),
            Turns(cmd::kDeepView, [](CommandTableTest& t) { return t.m_app->IsDeepView(); }),
            Turns(cmd::kCycleColours,
                  [](CommandTableTest& t) { return t.m_app->IsColourCycling(); }),
            {cmd::kCopyPicture,
             [](CommandTableTest& t) {
                 t.ShowPicture();
                 // Text replaces whatever image the clipboard held, so an image found there
                 // afterwards can only have come from this command.
                 QGuiApplication::clipboard()->setText(QStringLiteral("left by another program"));
             },
             [](CommandTableTest&, const QStringList& shown) {
                 return shown.isEmpty() && !QGuiApplication::clipboard()->image().isNull();
             }},
            OpensWindow(cmd::kAppAbout, "mosaikon::CAboutDlg"),
            OpensWindow(cmd::kCycleSpeed, "QInputDialog"),
            {cmd::kSaveColourLoop, [](CommandTableTest& t) { t.ShowPicture(); },
             [](CommandTableTest& t, const QStringList&) {
                 return t.m_fake.saveRequests.size() == 1 &&
                        t.m_fake.saveRequests[0].defaultSuffix == QLatin1String("gif");
             }},
            // Back opens the quilt before the random one, Forward the random one again.
            {cmd::kQuiltBack,
             [](CommandTableTest& t) {
                 // Noted before the random quilt is made, because Back must return to exactly this
                 // value.
                 t.m_lambdaBefore = t.m_app->m_dLambda;
                 t.Dispatch(cmd::kRandomNewQuilt);
             },
             [](CommandTableTest& t, const QStringList& shown) {
                 return shown.isEmpty() && t.m_app->m_dLambda == t.m_lambdaBefore &&
                        t.m_app->History().History().CanGoForward();
             }},
            {cmd::kQuiltForward,
             [](CommandTableTest& t) {
                 t.Dispatch(cmd::kRandomNewQuilt);
                 // Noted between the two commands: it is the random quilt's value, which Forward
                 // must bring back after Back has left it. The step back is also what turns
                 // Forward on.
                 t.m_lambdaBefore = t.m_app->m_dLambda;
                 t.Dispatch(cmd::kQuiltBack);
             },
             [](CommandTableTest& t, const QStringList& shown) {
                 return shown.isEmpty() && t.m_app->m_dLambda == t.m_lambdaBefore &&
                        !t.m_app->History().History().CanGoForward();
             }},
            OpensWindow(cmd::kQuiltHistory, "mosaikon::CHistoryDlg"),
            {cmd::kFavouriteQuilt, nullptr,
             [](CommandTableTest& t, const QStringList&) {
                 // Current() gives a pointer, and a null one would mean that the history has no
                 // current quilt, so it is tested before the mark is read.
                 const HistoryEntry* current = t.m_app->History().History().Current();
                 return current != nullptr && current->favourite;
             }},
        };
    }

    // The window of a program that has not started, for the checks that need no running quilt.
    std::unique_ptr<CMainFrame> m_frame;
    // Handed from a case's preparation to its check, which are separate functions and share only
    // the test object. Each case that reads it sets it first.
    double m_lambdaBefore = 0.0;
    PaletteTable m_paletteBefore{};
};

// Provides a main() that creates the QApplication the widgets need before running the checks. The
// moc file is included after it because the test class, with its Q_OBJECT, is defined in a source
// file and not in a header.
QTEST_MAIN(CommandTableTest)
#include "command_table_test.moc"
