// The menus, accelerators, toolbar and status bar as built from the command table.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <set>

#include "app/app_icon.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/deep_view.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "app/toolbar_images.h"

using namespace mosaikon;

namespace {

// The longest a state the checks wait for may take on a loaded machine.
constexpr int kSettleMs = 20000;

struct Expected {
    int id;
    const char* menuText;
    const char* keys;  // PortableText, "; " between sequences
    int toolbar;
    const char* prompt;
    bool enabled;
};

// The program's command list, written out independently of the table under test.
const Expected kExpected[] = {
    {57600, "&New\tCtrl+N", "Ctrl+N", 1, "Create a new document", true},
    {57601, "&Open...\tCtrl+O", "Ctrl+O", 2, "Open an existing session", true},
    {57603, "&Save\tCtrl+S", "Ctrl+S", 3, "Save the active session", true},
    {57604, "Save &As...", "", 0, "Save the active document with a new name", true},
    // Grey while the recent-file list is empty.
    {57616, "Recent File", "", 0, "Open this document", false},
    {57617, "Recent File", "", 0, "Open this document", false},
    {57618, "Recent File", "", 0, "Open this document", false},
    {57619, "Recent File", "", 0, "Open this document", false},
    // Ctrl+Q is the program's own, beside the item's text.
    {57665, "E&xit", "Ctrl+Q", 0, "Quit the application; prompts to save documents", true},
    {32768, "&Random New Quilt", "", 0, "Set random new Quilt Fractal for the current Quilt", true},
    {32770, "Choose Quilt &Fractal", "", 0, "To Reset and start over", true},
    {32771, "Rebuild and &View Quilt", "", 13, "Display Quilt being Built", true},
    {32778, "Set Quilt View Period", "", 15, "How many periods are shown of quilt", true},
    {32775, "Random Reset &Palette", "", 0, "", true},
    {32782, "Dual Choice Palette", "", 0, "Build a Palette that cycles between two colors", true},
    {32781, "Black to Choice Palette", "", 0,
     "Build a Palette that cycles between black and a choosen color", true},
    {32780, "Select Palette Colors", "", 0, "Choose Colors in the current Palette", true},
    {32773, "Save Image as PCX", "", 11, "Write Quilt as PCX file", true},
    {32777, "Save Image as BMP", "", 12, "Write Quilt as BMP file", true},
    {32783, "Save Image as PNG", "", 0, "Write Quilt as PNG file", true},
    {32785, "Deep Picture...", "", 0,
     "Grow the current Quilt on every core and save a large picture", true},
    {32795, "&Explore...", "", 0,
     "Grow a sheet of random quilts at once, vary one, and make one the Quilt", true},
    {32769, "&Iteration Status", "", 14,
     "Shows Iteration Status, allows maximum iterations to be changed.", true},
    // The history's: nowhere to go, and no current quilt, in a program that has not started.
    {32800, "&Back\tAlt+Left", "Alt+Left", 0, "Go back to the quilt before this one in the history",
     false},
    {32801, "F&orward\tAlt+Right", "Alt+Right", 0,
     "Go forward again to the next quilt in the history", false},
    {32802, "&History...", "", 0, "Show the quilts you have had, mark favourites and open one",
     true},
    {32803, "Fa&vourite", "", 0,
     "Mark the current quilt as a favourite, kept when the history is trimmed", false},
    {59392, "&Toolbar", "", 0, "Show or hide the toolbar", true},
    {59393, "&Status Bar", "", 0, "Show or hide the status bar", true},
    {32784, "Live Picture", "", 0, "Rebuild the picture as the quilt grows", true},
    {32792, "Cycle Colours", "", 0, "Turn the palette's colours through the picture", true},
    {32793, "Cycle Speed...", "", 0, "Set how many steps a second the colours turn", true},
    {32794, "Save Colour Loop...", "", 0,
     "Write one full turn of the palette as an animated GIF file", true},
    // Off until a picture shows.
    {32790, "&Copy Picture\tCtrl+Shift+C", "Ctrl+Shift+C", 0,
     "Copy the picture shown to the clipboard", false},
    {32786, "Deep View", "", 0, "Show the current Quilt grown on every core, filling the window",
     true},
    {57664, "&About MOSK...", "", 10, "Display program information, version number and copyright",
     true},
    {57643, nullptr, "Ctrl+Z; Alt+Backspace", 0, "", false},
    {57635, nullptr, "Ctrl+X; Shift+Del", 5, "", false},
    {57634, nullptr, "Ctrl+C; Ctrl+Ins", 6, "", false},
    {57637, nullptr, "Ctrl+V; Shift+Ins", 7, "", false},
    {57607, nullptr, "", 9, "", false},
    {57680, nullptr, "F6", 0, "", false},
    {57681, nullptr, "Shift+F6", 0, "", false},
};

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

QMenu* MenuTitled(CMainFrame& frame, const QString& title) {
    for (QAction* action : frame.menuBar()->actions()) {
        if (action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

}  // namespace

class CommandTableTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_app = std::make_unique<CMoskApp>(1234.0);
        m_frame = std::make_unique<CMainFrame>(*m_app);
    }
    void cleanup() {
        m_frame.reset();
        m_app.reset();
    }

    void everyCommandHasItsTextKeysPromptAndState() {
        std::set<int> ids;
        for (const CommandEntry& entry : CommandTable()) {
            QVERIFY2(ids.insert(entry.id).second, "a command ID appears twice");
        }
        QCOMPARE(ids.size(), std::size(kExpected));
        for (const Expected& e : kExpected) {
            const QString where = QStringLiteral("command %1").arg(e.id);
            QAction* action = m_frame->Action(e.id);
            QVERIFY2(action != nullptr, qPrintable(where));
            if (e.menuText) {
                QCOMPARE(action->text(), QString::fromLatin1(e.menuText));
            }
            const QString keys = QString::fromLatin1(e.keys);
            QCOMPARE(action->shortcuts(),
                     keys.isEmpty() ? QList<QKeySequence>() : QKeySequence::listFromString(keys));
            QCOMPARE(action->statusTip(), QString::fromLatin1(e.prompt));
            QVERIFY2(action->isEnabled() == e.enabled, qPrintable(where));
            QCOMPARE(FindCommand(e.id)->toolbarPosition, e.toolbar);
        }
    }

    // Ctrl+Q ends the program from any of its windows, not only from the main one.
    void exitsKeyWorksInEveryWindow() {
        QCOMPARE(m_frame->Action(cmd::kAppExit)->shortcutContext(), Qt::ApplicationShortcut);
        for (const CommandEntry& entry : CommandTable()) {
            if (entry.id != cmd::kAppExit && m_frame->Action(entry.id) != nullptr) {
                QCOMPARE(m_frame->Action(entry.id)->shortcutContext(), Qt::WindowShortcut);
            }
        }
    }

    void menusFollowTheProgramsLayout() {
        const QStringList titles = {"&File", "&Quilt", "&View", "&Help"};
        QStringList shown;
        for (QAction* action : m_frame->menuBar()->actions()) {
            shown << action->text();
        }
        QCOMPARE(shown, titles);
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
        QCOMPARE(MenuTexts(MenuTitled(*m_frame, "&File")).mid(5, 2),
                 QStringList({"&1 /tmp/a&&b.qlt", "&2 /tmp/b.qlt"}));
        QVERIFY(first->isEnabled());
        QVERIFY(m_frame->Action(cmd::kFileMru1 + 1)->isEnabled());
        QVERIFY(!m_frame->Action(cmd::kFileMru1 + 2)->isVisible());
    }

    void toolbarRowHasFifteenEntriesWithTheirImages() {
        const QList<QAction*> row = m_frame->ToolBar()->actions();
        QCOMPARE(row.size(), 15);
        const int ids[15] = {57600, 57601, 57603, 0,     57635, 57634, 57637, 0,
                             57607, 57664, 32773, 32777, 32771, 32769, 32778};
        for (int k = 0; k < 15; ++k) {
            if (ids[k] == 0) {
                QVERIFY(row[k]->isSeparator());
            } else {
                QCOMPARE(row[k], m_frame->Action(ids[k]));
                QVERIFY(!row[k]->icon().isNull());
            }
        }
        QCOMPARE(m_frame->ToolBar()->objectName(), QStringLiteral("toolbar59392"));
        QCOMPARE(m_frame->statusBar()->objectName(), QStringLiteral("statusbar59393"));
    }

    void buttonImagesAreThirteenDistinctPicturesInSixteenColours() {
        const QImage strip = ToolbarStrip();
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
                    notFace += button.pixelIndex(x, y) != 7;
                    bytes.append(static_cast<char>(button.pixelIndex(x, y)));
                }
            }
            QVERIFY2(notFace > 20, "a button image is all but empty");
            QVERIFY2(seen.insert(bytes).second, "two button images are the same");
        }
    }

    void theIconIsAPatchworkOfFiveColours() {
        const QImage icon = AppIconPixmap().toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        std::set<QRgb> colours;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                colours.insert(icon.pixel(x, y) & 0xFFFFFFu);
            }
        }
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
                QCOMPARE(icon.pixel(8 + i, 11 + j), quilt.pixel(2 * i, 2 * j));
                patchwork.insert(icon.pixel(8 + i, 11 + j) & 0xFFFFFFu);
            }
        }
        QCOMPARE(patchwork.size(), std::size_t{6});
    }

    void disabledCommandsDoNothing() {
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        auto* paste = qobject_cast<QToolButton*>(
            m_frame->ToolBar()->widgetForAction(m_frame->Action(cmd::kEditPaste)));
        QVERIFY(paste != nullptr);
        QVERIFY(!paste->isEnabled());
        QTest::keyClick(m_frame.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_frame.get(), Qt::Key_F6);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Off at first start, so a new user's first run rebuilds only on request; a tick on, a tick
    // off.
    void livePictureIsACheckedItemThatStartsOff() {
        QAction* live = m_frame->Action(cmd::kLivePicture);
        QVERIFY(live->isCheckable());
        QVERIFY(!live->isChecked());
        QVERIFY(!m_app->IsLivePicture());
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
        const int viewHeight = m_frame->View()->height();
        for (const int id : {cmd::kViewToolbar, cmd::kViewStatusBar}) {
            QWidget* bar = id == cmd::kViewToolbar ? static_cast<QWidget*>(m_frame->ToolBar())
                                                   : m_frame->statusBar();
            QAction* tick = m_frame->Action(id);
            QVERIFY(tick->isChecked());
            tick->trigger();
            QVERIFY(bar->isHidden());
            QVERIFY(!tick->isChecked());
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
        QTest::mouseMove(file, file->actionGeometry(m_frame->Action(cmd::kFileSaveAs)).center());
        QCOMPARE(pane->text(), QStringLiteral("Save the active document with a new name"));
        QTest::mouseMove(file, file->actionGeometry(holder).center());
        QCOMPARE(file->activeAction(), holder);
        QCOMPARE(pane->text(), QStringLiteral("Open this document"));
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
    std::unique_ptr<CMoskApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
};

QTEST_MAIN(CommandTableTest)
#include "command_table_test.moc"
