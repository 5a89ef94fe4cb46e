#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <exception>
#include <utility>

#include "app/app_icon.h"
#include "app/colour_cycle.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/deep_view.h"
#include "app/message_box.h"
#include "app/mosk_app.h"
#include "app/mosk_doc.h"
#include "app/progress_pane.h"
#include "app/quilt_view.h"
#include "app/toolbar_images.h"

namespace mosaikon {

namespace {

constexpr int kIndicatorIds[3] = {cmd::kIndicatorCaps, cmd::kIndicatorNum, cmd::kIndicatorScroll};
const char* const kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};

QString ObjectNameOf(int id) {
    return QStringLiteral("command%1").arg(id);
}

// The toolbar's images follow its row left to right, separators skipped.
int ButtonImageIndex(int position) {
    int index = 0;
    for (int p = 1; p < position; ++p) {
        for (const CommandEntry& entry : CommandTable()) {
            if (entry.toolbarPosition == p) {
                ++index;
                break;
            }
        }
    }
    return index;
}

// Menu items that are shown grey can still be highlighted, so they show their prompt: the
// recent-file place holder says what its entries will do.
class HighlightDisabledItems : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The one local file a drag carries, or nothing.
QString DraggedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().front().isLocalFile()) {
        return QString();
    }
    return data->urls().front().toLocalFile();
}

// Opening only reads the file: the drop is answered as a copy, whatever the source proposes,
// since a source told "moved" may delete the user's file. A source that offers no copy is
// refused.
bool AcceptAsCopy(QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction)) {
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

// A drop that arrives while a dialog is open waits this long between looks.
constexpr int kDropRetryMs = 100;

}  // namespace

CMainFrame::CMainFrame(CMoskApp& app) : m_app(app) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(AppIcon());
    m_pView = new CMoskView(app, this);
    setCentralWidget(m_pView);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    m_pDeepView = new CDeepView(app, *m_pView, this);
    connect(&app, &CMoskApp::QuiltMayHaveChanged, m_pDeepView, &CDeepView::Sync,
            Qt::QueuedConnection);
    // Cycle Colours turns the deep view's colours as it turns the program's picture's.
    m_pDeepView->Turn(app.Cycle().Step());
    connect(&app.Cycle(), &ColourCycle::StepChanged, m_pDeepView, &CDeepView::FollowCycle);
    m_pProgressPane->FollowDeepView(m_pDeepView);
    connect(m_pDeepView, &CDeepView::ShowsPictureChanged, this, &CMainFrame::UpdateCommandStates);
    SetDeepView(app.IsDeepView());
    SetDocumentTitle(kDefaultDocTitle);
    setAcceptDrops(true);
    // Copy Picture is on only while the view shows a picture.
    connect(m_pView, &CMoskView::ShowsPictureChanged, this, &CMainFrame::UpdateCommandStates);
    // The size a new main window gets from the system: three quarters of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        resize(screen->availableGeometry().size() * 3 / 4);
    }
    UpdateCommandStates();
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
}

void CMainFrame::CreateActions() {
    for (const CommandEntry& entry : CommandTable()) {
        auto* action = new QAction(this);
        action->setObjectName(ObjectNameOf(entry.id));
        action->setText(entry.menuText ? MenuText(entry) : QString::fromLatin1(entry.name));
        action->setToolTip(QString::fromLatin1(entry.name));
        if (entry.keys) {
            action->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(entry.keys),
                                                              QKeySequence::PortableText));
        }
        if (entry.keysInEveryWindow) {
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        if (entry.prompt) {
            action->setStatusTip(QString::fromLatin1(entry.prompt));
        }
        action->setIconVisibleInMenu(false);
        // Its states come with the first UpdateCommandStates, once the bars exist.
        action->setCheckable(entry.checkedWhen != nullptr);
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
        // Accelerators work whether or not a menu or the toolbar shows the command.
        addAction(action);
        m_actions.insert(entry.id, action);
    }
}

void CMainFrame::CreateMenus() {
    auto* menuStyle = new HighlightDisabledItems();
    menuStyle->setParent(this);
    for (const MenuEntry& menuEntry : MenuLayout()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(menuEntry.title));
        menu->setStyle(menuStyle);
        connect(menu, &QMenu::aboutToHide, this, [this] { m_pMessagePane->setText(kReadyText); });
        for (const int id : menuEntry.items) {
            if (id == 0) {
                menu->addSeparator();
            } else if (id == cmd::kFileMru1) {
                for (int mru = cmd::kFileMru1; mru <= cmd::kFileMru4; ++mru) {
                    menu->addAction(Action(mru));
                }
            } else {
                menu->addAction(Action(id));
            }
        }
    }
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("toolbar%1").arg(cmd::kToolbarWindow));
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(kButtonImageWidth, kButtonImageHeight));
    // The bar's own menu would hide it behind the View menu's back.
    m_pToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    for (int position = 1; position <= kToolbarEntries; ++position) {
        const CommandEntry* found = nullptr;
        for (const CommandEntry& entry : CommandTable()) {
            if (entry.toolbarPosition == position) {
                found = &entry;
            }
        }
        if (found == nullptr) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = Action(found->id);
        action->setIcon(ToolbarButtonIcon(ButtonImageIndex(position)));
        m_pToolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar%1").arg(cmd::kStatusBarWindow));
    bar->setSizeGripEnabled(true);
    m_pMessagePane = new QLabel(kReadyText, bar);
    m_pMessagePane->setObjectName(QStringLiteral("messagePane"));
    bar->addWidget(m_pMessagePane, 1);
    m_pProgressPane = new ProgressPane(m_app, m_app.Idle(), bar);
    bar->addPermanentWidget(m_pProgressPane);
    for (int k = 0; k < 3; ++k) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("pane%1").arg(kIndicatorIds[k]));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
        bar->addPermanentWidget(pane);
        m_pIndicators[k] = pane;
    }
    UpdateIndicators();
}

QLabel* CMainFrame::Indicator(int id) const {
    for (int k = 0; k < 3; ++k) {
        if (kIndicatorIds[k] == id) {
            return m_pIndicators[k];
        }
    }
    return nullptr;
}

void CMainFrame::ToggleBar(int id) {
    QWidget* bar = id == cmd::kViewToolbar ? static_cast<QWidget*>(m_pToolBar)
                                           : static_cast<QWidget*>(statusBar());
    bar->setVisible(bar->isHidden());
}

void CMainFrame::SetDeepView(bool on) {
    m_app.SetDeepView(on);
    m_pDeepView->SetEnabled(on);
}

void CMainFrame::UpdateRecentFileMenu() {
    const QStringList& files = m_app.RecentFiles().Entries();
    for (int k = 0; k < RecentFileList::kMaxEntries; ++k) {
        QAction* action = Action(cmd::kFileMru1 + k);
        const CommandEntry* entry = FindCommand(cmd::kFileMru1 + k);
        if (k < files.size()) {
            action->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(
                QDir::toNativeSeparators(files[k]).replace(QLatin1Char('&'), QLatin1String("&&"))));
            action->setVisible(true);
        } else {
            action->setText(MenuText(*entry));
            // The place holder stays, grey, while the list is empty.
            action->setVisible(k == 0 && files.isEmpty());
        }
        action->setEnabled(CommandAvailable(*entry));
    }
}

void CMainFrame::SetDocumentTitle(const QString& title) {
    setWindowTitle(kMainTitle + QStringLiteral(" - ") + title);
}

bool CMainFrame::CommandAvailable(const CommandEntry& entry) const {
    return entry.handler != nullptr && (!m_app.DeepPictureRunning() || entry.besideDeepPicture) &&
           (entry.enabledWhen == nullptr ||
            entry.enabledWhen(CommandState{m_app, *this, entry.id}));
}

bool CMainFrame::CommandChecked(const CommandEntry& entry) const {
    return entry.checkedWhen != nullptr && entry.checkedWhen(CommandState{m_app, *this, entry.id});
}

bool CMainFrame::OpensFiles() const {
    return CommandAvailable(*FindCommand(cmd::kFileOpen));
}

QImage CMainFrame::ShownPicture() const {
    if (m_pDeepView != nullptr && m_pDeepView->IsEnabled() &&
        !m_pDeepView->ShownPicture().isNull()) {
        return m_pDeepView->ShownPicture();
    }
    return m_pView->ShowsPicture() ? m_pView->ShownPicture() : QImage();
}

void CMainFrame::UpdateCommandStates() {
    for (const CommandEntry& entry : CommandTable()) {
        QAction* action = Action(entry.id);
        action->setEnabled(CommandAvailable(entry));
        if (entry.checkedWhen != nullptr) {
            action->setChecked(CommandChecked(entry));
        }
    }
    UpdateRecentFileMenu();
}

void CMainFrame::Dispatch(int id) {
    const CommandEntry* entry = FindCommand(id);
    if (entry == nullptr) {
        return;
    }
    if (!CommandAvailable(*entry)) {
        // A check mark its item's click moved goes back to what is so.
        UpdateCommandStates();
        return;
    }
    try {
        entry->handler(CommandContext{m_app, *this, id});
    } catch (const std::exception&) {
        // A failing command ends there; the program goes on.
        ShowAppMessage(this, QStringLiteral("Command failed."), QMessageBox::Critical);
    }
    // What it changed may turn other commands on or off, or move a check mark.
    UpdateCommandStates();
}

void CMainFrame::ShowPrompt(const QString& prompt) {
    if (!prompt.isEmpty()) {
        m_pMessagePane->setText(prompt);
    } else {
        // While a menu is open an item without a prompt shows none; otherwise the bar is idle.
        m_pMessagePane->setText(
            qobject_cast<QMenu*>(QApplication::activePopupWidget()) ? QString() : kReadyText);
    }
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        UpdateIndicators();
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // A key reaches its window first and then each widget it passes: count it once.
    const bool atWindow = watched->isWindowType();
    if (atWindow && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        if (event->type() == QEvent::KeyPress) {
            m_keyLocks.Observe(*static_cast<QKeyEvent*>(event));
        }
        UpdateIndicators();
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateIndicators() {
    const KeyLocks locks = m_keyLocks.Current();
    const bool on[3] = {locks.caps, locks.num, locks.scroll};
    for (int k = 0; k < 3; ++k) {
        m_pIndicators[k]->setText(on[k] ? QString::fromLatin1(kIndicatorTexts[k]) : QString());
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Opening is off whenever File Open is (while a deep picture grows).
    if (OpensFiles() && !DraggedFile(event->mimeData()).isEmpty()) {
        AcceptAsCopy(*event);
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QString path = DraggedFile(event->mimeData());
    if (path.isEmpty() || !OpensFiles() || !AcceptAsCopy(*event)) {
        return;
    }
    // Opened from the event loop, not inside the drop: a message about the file must not
    // keep the program it was dragged from waiting for the drop's end.
    m_strDroppedFile = path;
    QTimer::singleShot(0, this, &CMainFrame::OpenDroppedFile);
}

void CMainFrame::OpenDroppedFile() {
    // A restart of the quilt may have opened its dialogs since the drop: a session must not be
    // loaded under them, in the middle of a step, nor while a deep picture started since grows.
    if (QApplication::activeModalWidget() != nullptr || m_app.m_bInStep == 1 || !OpensFiles()) {
        QTimer::singleShot(kDropRetryMs, this, &CMainFrame::OpenDroppedFile);
        return;
    }
    const QString path = std::exchange(m_strDroppedFile, QString());
    if (!path.isEmpty()) {
        m_app.OpenDocumentFile(path);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The document is never modified, so closing asks nothing and ends the program; only a
    // deep picture that has run a while is not given up without a question.
    if (!m_app.MayExit()) {
        event->ignore();
        return;
    }
    event->accept();
    m_app.EndProgram();
}

}  // namespace mosaikon
