// CMainFrame: the main window with the menu, the toolbar, the status bar and the quilt view.
#pragma once

#include <QHash>
#include <QImage>
#include <QMainWindow>

#include "app/key_lock_state.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QToolBar;

namespace mosaikon {

class CDeepView;
class CMoskApp;
class CMoskView;
class ProgressPane;
struct CommandEntry;

// Idle text of the status bar's message pane.
inline const QString kReadyText = QStringLiteral("Ready");
// Title of the main window, before " - " and the document's title.
inline const QString kMainTitle = QStringLiteral("MOSAIKON");

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    explicit CMainFrame(CMoskApp& app);
    ~CMainFrame() override;

    CMoskView* View() const { return m_pView; }
    // View Deep View's picture over the view.
    CDeepView* DeepView() const { return m_pDeepView; }
    // Turns Deep View on or off, its check mark and the profile's setting with it.
    void SetDeepView(bool on);
    // What the window shows, as Copy Picture copies it: the deep view's picture while it shows
    // one, else the program's tiles; null while neither shows a picture.
    QImage ShownPicture() const;
    QToolBar* ToolBar() const { return m_pToolBar; }
    // The action of command `id`, shared by its menu item, button and accelerators.
    QAction* Action(int id) const { return m_actions.value(id); }
    QLabel* MessagePane() const { return m_pMessagePane; }
    // The pane that tells how far the run has grown, between the message pane and CAP.
    ProgressPane* Progress() const { return m_pProgressPane; }
    // The pane of indicator ID 59137, 59138 or 59139.
    QLabel* Indicator(int id) const;

    // The View menu's commands: show or hide the bar of window ID `id`.
    void ToggleBar(int id);
    // Shows the recent-file list in the File menu, or the grey place holder while it is empty.
    void UpdateRecentFileMenu();
    void SetDocumentTitle(const QString& title);
    // Brings the CAP, NUM and SCRL panes up to date.
    void UpdateIndicators();

    // Runs command `id` as its menu item, button or accelerator does, when it is available.
    void Dispatch(int id);
    // Whether the command has a handler and may run now: its entry's rules say so, and a deep
    // picture growing turns off those not marked to run beside it.
    bool CommandAvailable(const CommandEntry& entry) const;
    // Whether the command's check mark shows now, as its entry's rule says.
    bool CommandChecked(const CommandEntry& entry) const;
    // Turns the commands on and off and sets their check marks as the table's rules say.
    void UpdateCommandStates();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A session file dropped on the window opens as File Open would open it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ShowPrompt(const QString& prompt);
    void OpenDroppedFile();
    // Whether a session may be opened now, as File Open may.
    bool OpensFiles() const;

    CMoskApp& m_app;
    CMoskView* m_pView = nullptr;
    CDeepView* m_pDeepView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    ProgressPane* m_pProgressPane = nullptr;
    QLabel* m_pIndicators[3] = {};
    QHash<int, QAction*> m_actions;
    KeyLockState m_keyLocks;
    QString m_strDroppedFile;
};

}  // namespace mosaikon
