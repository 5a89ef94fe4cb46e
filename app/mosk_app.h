// CMoskApp: the application object, the one owner of the quilt's state, and its commands.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "app/colour_cycle.h"
#include "app/idle_driver.h"
#include "app/live_picture.h"
#include "app/recent_file_list.h"
#include "commands/deep_picture_command.h"
#include "commands/session_commands.h"
#include "engine/quilt_state.h"
#include "engine/restart_port.h"

class QDialog;
class QImage;
class QWidget;

namespace mosaikon {

class ProfileFile;
class CDeepProgressDlg;
class DeepPictureNotice;
class CExploreWnd;
struct QuiltFormValues;
class CMainFrame;
class CMoskDoc;
class CMoskView;
class DialogPort;
class HistoryKeeper;
class StateQuiltPort;
class ImageFormat;
class QtDialogPort;
enum class PaletteCommand;

class CMoskApp : public QObject, public QuiltState, public RestartPort {
    Q_OBJECT
  public:
    // Registers the one instance; the state's construction draws the palette's 768 values
    // from rand before anything else draws from it.
    CMoskApp();
    // The same with a fixed seed for the random source instead of the clock.
    explicit CMoskApp(double seed);
    ~CMoskApp() override;
    CMoskApp(const CMoskApp&) = delete;
    CMoskApp& operator=(const CMoskApp&) = delete;

    // Start-up: the picture block, the grid, the first quilt, the profile, the frame and
    // view, the Set Quilt dialog, and only then the main window. Given a file (the command
    // line's), the program opens it instead of asking for a quilt; a file that cannot be
    // opened is reported and the start goes on as usual.
    bool InitInstance(const QString& startFile = QString());
    // The event loop, until the program ends; its exit code.
    int Run();
    // The main window has closed (File Exit, its close box): every other window of the program
    // closes and its work is told to stop, and the event loop ends, whatever is open. Nothing
    // can refuse it: a window that asks before closing has been asked already.
    void EndProgram();
    // Shut-down: stops and waits for every worker (deep picture, Deep View, Explore), frees the
    // picture, the display palette and the grid, writes the profile.
    int ExitInstance(int exitCode);

    // Commands of the application object.
    void OnFileNew();
    // File Open: the "File Open" dialog, then the session it names.
    void OnFileOpen();
    // Entry `index` (0 to 3) of the recent-file list; an entry that cannot be opened is dropped.
    void OnOpenRecentFile(int index);
    // Loads the session; on success the document takes its path and title, the file heads the
    // recent-file list and the run goes on from the loaded state. Nothing is recomposed. Every
    // way of opening a file (File Open, the recent files, the command line, a drop) comes here.
    bool OpenDocumentFile(const QString& path);
    // How Open reads a session file, on a thread of the reading's own (ReadSessionFile); a
    // test puts a read it can hold in place (an empty function puts the file's back).
    using SessionFileReader = std::function<SessionRead(const std::string& path)>;
    void SetSessionReader(SessionFileReader reader);
    const SessionFileReader& SessionReader() const { return m_sessionReader; }
    void AddToRecentFileList(const QString& path);
    void OnRandomNewQuilt();
    // The automatic restart with Use Random Settings: RandomNewQuilt, no dialog.
    void StartRandomQuilt(QuiltState& s) override;
    // Set Quilt; cancelled from inside the restart of a collapsed run, it holds the stepping.
    void ChooseQuilt() override;
    void ShowConvergedWarning() override;
    // True while the stepping is held after a cancelled restart.
    bool StopRequested() const override;
    void ShowIterationStatus();
    void SetViewPeriod();
    void ShowAbout();
    void SaveImageAsPcx();
    void SaveImageAsBmp();
    void SaveImageAsPng();
    // Quilt Deep Picture: its dialog, then the picture grown and written on worker threads
    // while the window goes on answering. The stepping pauses until the picture has ended, and
    // the commands that would change the quilt are off meanwhile. A failure says "Command
    // failed."; a cancelled picture leaves no file and changes nothing. The quilt keeps its name.
    void MakeDeepPicture();
    bool DeepPictureRunning() const { return m_pDeepRun != nullptr; }
    // The progress window while a deep picture runs, else null.
    CDeepProgressDlg* DeepProgressWindow() const;
    // Asked before the program ends (File Exit, the window's close box): a deep picture that
    // has grown for kDeepExitAsksAfter or longer is stopped only when the user says so, with
    // the time it has taken. True when the program may end.
    bool MayExit();
    static constexpr std::chrono::seconds kDeepExitAsksAfter{60};
    // The clock a deep picture's time is read from; a test puts its own in place.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // Where the status bar tells that the last deep picture was saved; null before the first.
    DeepPictureNotice* DeepNotice() const { return m_pDeepNotice; }
    // The palette commands: the table changes, then the screen recolours without a rebuild.
    void SelectPaletteColors();
    void BlackToChoice();
    void DualChoice();

    // Quilt Explore: its window of thumbnails, opened on a sheet of the clock's seed, or
    // brought back as it was.
    void Explore();
    CExploreWnd* ExploreWindow() const;
    // Makes `quilt` the program's, as Set Quilt's OK with it typed in would: the grid size and Use
    // Random Settings stay, the run restarts and the view follows. Refused (false) while a deep
    // picture grows or a restart asks from inside a step. Every way of going back to a quilt can
    // come here.
    bool TakeQuilt(const Quilt& quilt);

    // Lets the idle stepping go on; every change that can make a finished run step again
    // (a reset, a raised maximum, a loaded session) calls it.
    void WakeIdle();
    IdleDriver& Idle() { return m_idle; }
    // View Live Picture: the picture is rebuilt as the quilt grows. Remembered in the profile.
    void SetLivePicture(bool on);
    bool IsLivePicture() const { return m_live.IsEnabled(); }
    const LivePicture& Live() const { return m_live; }
    // View Cycle Colours (off at every start), View Cycle Speed (remembered in the profile) and
    // Quilt Save Colour Loop: app/colour_cycle_commands.cpp. The cycle's step is the turn every
    // shown picture takes its colours with.
    void SetColourCycling(bool on);
    bool IsColourCycling() const { return m_cycle.IsEnabled(); }
    ColourCycle& Cycle() { return m_cycle; }
    void AskCycleSpeed();
    void SaveColourLoopAs();
    // View Deep View: whether the view shows the deep picture. Remembered in the profile.
    void SetDeepView(bool on) { m_bDeepView = on; }
    bool IsDeepView() const { return m_bDeepView; }
    // The Deep Picture command, whose last tone and colours the deep view shows.
    const DeepPictureCommand& DeepPictures() const { return m_deepPicture; }
    // Runs a dialog modally with the idle stepping paused. Returns its result.
    int RunModal(QDialog& dialog);
    // The window dialogs belong to: the main window once it is up, before it none.
    QWidget* DialogOwner() const;
    // Where the file, colour, colour-number and period dialogs are asked; Qt's dialogs unless
    // a test puts its own answers in place (null puts Qt's back).
    DialogPort& Dialogs() const { return *m_pDialogs; }
    void SetDialogPort(DialogPort* port);

    CMainFrame* Frame() const { return m_pFrame.get(); }
    CMoskView* View() const;
    CMoskDoc& Document() { return *m_pDocument; }
    RecentFileList& RecentFiles() { return m_recentFiles; }

    // Where the profile is read and written; the user's configuration folder by default.
    void SetProfilePath(const QString& path) { m_strProfilePath = path; }
    const QString& ProfilePath() const { return m_strProfilePath; }
    int PreviewPages() const { return m_nPreviewPages; }

    // The quilt history (app/history_commands.cpp). Every way the program gets a new quilt calls
    // RecordQuilt once the quilt is in the state: it becomes the newest entry. Back, Forward and
    // the History window open an entry as Set Quilt's OK with its values would.
    void RecordQuilt();
    void OnQuiltBack();
    void OnQuiltForward();
    void ShowHistory();
    void ToggleFavouriteQuilt();
    bool CurrentIsFavourite() const;
    HistoryKeeper& History() { return *m_pHistory; }
    // Where the history is read and written; the user's data folder by default.
    void SetHistoryPath(const QString& path);
  signals:
    // The quilt, its period or its colours may have changed: what shows them looks again.
    void QuiltMayHaveChanged();

  private:
    // Both public constructors come here with the state they made.
    explicit CMoskApp(QuiltState&& state);
    // OpenDocumentFile, telling a read given up from a file that failed.
    SessionOpen OpenDocument(const QString& path);
    void SetStartDefaults();
    // Tells every worker to stop, without waiting; StopAllWork waits for them too.
    void AskAllWorkToStop();
    void StopAllWork();
    // The profile's settings; what the start must tell of those it could not take, or an
    // empty text.
    QString LoadProfile();
    void SaveProfile() const;
    QString LoadDeepColours(const ProfileFile& profile);
    void LoadDeepPrint(const ProfileFile& profile);
    void SaveImageAs(const ImageFormat& format);
    void RunPalette(PaletteCommand command);
    // Paints the stored picture again, as it is: no composition.
    void RepaintView();
    // The live picture's composition at the view's next paint.
    void RebuildLive();
    // Shows the progress window of the started work and pauses the stepping until it ends.
    void FollowDeepPicture(std::unique_ptr<DeepPictureTask> task);
    // The progress window saw the work end: the outcome is reported, the commands come back.
    void FinishDeepPicture();
    // The history at start-up; the message about a damaged file, or an empty text.
    QString LoadQuiltHistory();
    void HistoryChanged();
    void QuiltOpenedFromHistory();
    // Deep View's picture while it shows `quilt`; else a null image.
    QImage DeepPictureOf(const Quilt& quilt) const;
    // The status bar's word on where the picture (or, told so, the colour loop) went.
    void TellDeepPictureSaved(const std::string& path,
                              const QString& what = QStringLiteral("Deep picture"));

    IdleDriver m_idle;
    LivePicture m_live;
    ColourCycle m_cycle;
    struct DeepRun;
    // While a deep picture runs: its work, its window and the pause of the stepping.
    std::unique_ptr<DeepRun> m_pDeepRun;
    DeepPictureCommand m_deepPicture;
    RecentFileList m_recentFiles;
    int m_nPreviewPages = 0;
    // Whether the profile holds the live picture's key: only then is it written when off.
    bool m_bLivePictureInProfile = false;
    bool m_bDeepColoursInProfile = false;
    bool m_bDeepPrintInProfile = false;
    bool m_bDeepSmoothInProfile = false;
    bool m_bDeepToneInProfile = false;  // the tone and exposure were read from it
    bool m_bDeepView = false;
    bool m_bDeepViewInProfile = false;
    QString m_strProfilePath;
    std::unique_ptr<QtDialogPort> m_pQtDialogs;
    DialogPort* m_pDialogs = nullptr;
    SessionFileReader m_sessionReader;
    std::unique_ptr<CMoskDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<StateQuiltPort> m_pHistoryPort;
    std::unique_ptr<HistoryKeeper> m_pHistory;
    QString m_strHistoryPath;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    DeepPictureNotice* m_pDeepNotice = nullptr;  // owned by the status bar
    // Explore's window, once opened: the frame owns it.
    QPointer<CExploreWnd> m_pExplore;
    // While Run's event loop runs: only then may the end of the program end it.
    bool m_bInEventLoop = false;
};

// The one application object; only valid while it exists.
CMoskApp& TheApp();
// Null before the application object is made and after it is gone.
CMoskApp* TheAppOrNull();

}  // namespace mosaikon
