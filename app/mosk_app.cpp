#include "app/mosk_app.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QStatusBar>
#include <new>

#include "app/about_dlg.h"
#include "app/converged_dlg.h"
#include "app/core_ports.h"
#include "app/deep_picture_dlg.h"
#include "app/deep_picture_notice.h"
#include "app/deep_progress_dlg.h"
#include "app/deep_view.h"
#include "app/dialog_layout.h"
#include "app/explore_wnd.h"
#include "app/history_keeper.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/mosk_doc.h"
#include "app/qt_dialog_port.h"
#include "app/quilt_view.h"
#include "app/set_quilt_dlg.h"
#include "app/state_quilt_port.h"
#include "app/status_dlg.h"
#include "commands/deep_colours.h"
#include "commands/deep_picture_task.h"
#include "commands/palette_command_run.h"
#include "commands/progress_text.h"
#include "commands/quilt_form.h"
#include "commands/small_forms.h"
#include "deep/print_tone.h"
#include "engine/hit_grid.h"
#include "io/image_format.h"
#include "io/png_writer.h"
#include "params/random_new_quilt.h"

namespace mosaikon {

namespace {

// Set in the private constructor and cleared as the last act of the destructor's body, so the
// frame and the document can still reach the application while they are destroyed.
CMoskApp* g_pTheApp = nullptr;

const QString kSettingsSection = QStringLiteral("Settings");
const QString kPreviewPagesKey = QStringLiteral("PreviewPages");
const QString kLivePictureKey = QStringLiteral("LivePicture");
const QString kDeepViewKey = QStringLiteral("DeepView");
// The Deep Picture dialog's last colours and background, as the renderer's --colours and
// --background take them (an empty background: the palette's entry 0).
const QString kDeepSection = QStringLiteral("Deep Picture");
const QString kDeepColoursKey = QStringLiteral("Colours");
const QString kDeepBackgroundKey = QStringLiteral("Background");
const QString kDeepDepthKey = QStringLiteral("Depth");
const QString kDeepSupersampleKey = QStringLiteral("Supersample");
const QString kDeepSmoothKey = QStringLiteral("Smooth");
const QString kDeepToneKey = QStringLiteral("Tone");
const QString kDeepRangeKey = QStringLiteral("Exposure");

}  // namespace

// The assertion is compiled in only where Qt's assertions are on, so the caller must know that the
// object exists. Code that may run without it asks TheAppOrNull and tests the result.
CMoskApp& TheApp() {
    Q_ASSERT(g_pTheApp != nullptr);
    return *g_pTheApp;
}

CMoskApp* TheAppOrNull() {
    return g_pTheApp;
}

// Declared in this order, so that the window goes first, then the work (cancelled and waited
// for), and the stepping goes on last.
struct CMoskApp::DeepRun {
    // Making the record already pauses the stepping, before there is any task or window.
    DeepRun(IdleDriver& idle, std::chrono::steady_clock::time_point at)
        : pause(idle), started(at) {}
    IdlePause pause;
    std::chrono::steady_clock::time_point started;
    // Set by MakeDeepPicture after FollowDeepPicture has returned. That is early enough for
    // FinishDeepPicture, which is reached through a queued signal and so runs later, from the
    // event loop.
    std::string path;
    std::unique_ptr<DeepPictureTask> task;
    // Built on a reference to `*task`, so it must never outlive the task.
    std::unique_ptr<CDeepProgressDlg> window;
};

CMoskApp::CMoskApp() : CMoskApp(QuiltState()) {}

CMoskApp::CMoskApp(double seed) : CMoskApp(QuiltState(seed)) {}

CMoskApp::CMoskApp(QuiltState&& state)
    : QuiltState(std::move(state)),
      m_idle(*this, *this),
      m_live(m_idle, [this] { RebuildLive(); }),
      m_pQtDialogs(std::make_unique<QtDialogPort>(*this)),
      m_pDialogs(m_pQtDialogs.get()) {
    Q_ASSERT(g_pTheApp == nullptr);
    g_pTheApp = this;
    SetSessionReader({});
    connect(&m_cycle, &ColourCycle::StepChanged, this, [this](int step) {
        if (CMoskView* view = View()) {
            view->SetColourStep(step);
        }
    });
    m_pHistoryPort = std::make_unique<StateQuiltPort>(*this);
    m_pHistory = std::make_unique<HistoryKeeper>(*m_pHistoryPort);
    connect(m_pHistory.get(), &HistoryKeeper::Changed, this, &CMoskApp::HistoryChanged);
}

// The stepping stops first, so that no step runs while the parts go. The frame goes before the
// document.
CMoskApp::~CMoskApp() {
    m_idle.Pause();
    // Its window belongs to the frame: it goes before the frame does.
    m_pDeepRun.reset();
    m_pFrame.reset();
    m_pDocument.reset();
    g_pTheApp = nullptr;
}

void CMoskApp::SetStartDefaults() {
    m_hImage.clear();
    m_pPalette.reset();
    m_nGridSize = kDefaultGridSize;
    m_nViewPeriod = 1;
    m_lMaxIterations = kDefaultMaxIterations;
    m_bImageReady = 0;
}

bool CMoskApp::InitInstance(const QString& startFile) {
    SetStartDefaults();
    try {
        m_hImage.assign(kQuiltImageBytes, 0);
    } catch (const std::bad_alloc&) {
        m_hImage.clear();  // the program runs on; the view stays empty
    }
    AllocGrid(*this, kGridCapacity);
    RandomNewQuilt(*this);
    const QString profileMessage = LoadProfile();
    const QString historyMessage = LoadQuiltHistory();
    m_pDocument = std::make_unique<CMoskDoc>();
    m_pFrame = std::make_unique<CMainFrame>(*this);
    connect(m_pDocument.get(), &CMoskDoc::TitleChanged, m_pFrame.get(),
            &CMainFrame::SetDocumentTitle);
    if (startFile.isEmpty() || !OpenDocumentFile(startFile)) {
        // The first new document asks for the quilt before the main window appears.
        m_pDocument->OnNewDocument();
    }
    // A start-up quilt kept by cancelling Set Quilt is one the user has had too.
    m_pHistory->Watch(View());
    m_pHistory->SetShownPicture([this](const Quilt& quilt) { return DeepPictureOf(quilt); });
    RecordQuilt();
    m_pFrame->show();
    for (const QString& message : {profileMessage, historyMessage}) {
        if (!message.isEmpty()) {
            ShowAppMessage(DialogOwner(), message);
        }
    }
    WakeIdle();
    return true;
}

int CMoskApp::Run() {
    m_bInEventLoop = true;
    const int code = QApplication::exec();
    m_bInEventLoop = false;
    return code;
}

void CMoskApp::EndProgram() {
    AskAllWorkToStop();
    // Every window goes, the modal ones too (hiding a dialog ends its own loop). Asking them
    // to close instead would let any of them refuse (the deep picture's progress window waits
    // for its work), and the program would run on with a window of it left on the screen.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != m_pFrame.get() && window->isVisible()) {
            window->hide();
        }
    }
    // exit, not quit: quit asks every window once more and may be refused.
    if (m_bInEventLoop) {
        QCoreApplication::exit(0);
    }
}

void CMoskApp::AskAllWorkToStop() {
    m_idle.Pause();
    if (m_pDeepRun) {
        m_pDeepRun->task->Cancel();
    }
    if (m_pExplore) {
        m_pExplore->StopGrowing();
    }
    if (CDeepView* deep = m_pFrame ? m_pFrame->DeepView() : nullptr) {
        // Deep View's picture becomes the quilt's thumbnail before the view lets it go.
        m_pHistory->KeepShownPicture();
        deep->SetEnabled(false);
    }
}

void CMoskApp::StopAllWork() {
    AskAllWorkToStop();
    // Leaving cancels a deep picture still growing: no file is left of it.
    m_pDeepRun.reset();
    // Its sheets go with it, each waited for.
    delete m_pExplore.data();
    if (m_pFrame) {
        m_pFrame->UpdateCommandStates();
    }
}

int CMoskApp::ExitInstance(int exitCode) {
    StopAllWork();
    m_hImage.clear();
    m_hImage.shrink_to_fit();
    m_pPalette.reset();
    FreeGrid(*this);
    SaveProfile();
    m_pHistory->SaveIfChanged();
    m_pHistory->Flush();
    return exitCode;
}

QString CMoskApp::LoadProfile() {
    if (m_strProfilePath.isEmpty()) {
        m_strProfilePath = DefaultProfilePath();
    }
    ProfileFile profile;
    profile.Load(m_strProfilePath);
    m_recentFiles.Load(profile);
    m_nPreviewPages = profile.GetInt(kSettingsSection, kPreviewPagesKey, 0);
    m_bLivePictureInProfile = !profile.GetString(kSettingsSection, kLivePictureKey).isEmpty();
    m_live.SetEnabled(profile.GetInt(kSettingsSection, kLivePictureKey, 0) != 0);
    const QString coloursMessage = LoadDeepColours(profile);
    LoadDeepPrint(profile);
    m_cycle.LoadProfile(profile);
    m_bDeepViewInProfile = !profile.GetString(kSettingsSection, kDeepViewKey).isEmpty();
    m_bDeepView = profile.GetInt(kSettingsSection, kDeepViewKey, 0) != 0;
    return coloursMessage;
}

QString CMoskApp::LoadDeepColours(const ProfileFile& profile) {
    // The tone and exposure, each kept when it reads and left at the first start's otherwise.
    const std::optional<Tone> tone =
        ToneNamed(profile.GetString(kDeepSection, kDeepToneKey).toStdString());
    const std::optional<ToneRange> range =
        ToneRangeNamed(profile.GetString(kDeepSection, kDeepRangeKey).toStdString());
    m_deepPicture.TakeTone(tone.value_or(m_deepPicture.LastTone()),
                           range.value_or(m_deepPicture.LastRange()));
    m_bDeepToneInProfile = tone || range;
    const QString colours = profile.GetString(kDeepSection, kDeepColoursKey);
    m_bDeepColoursInProfile = !colours.isEmpty();
    if (!m_bDeepColoursInProfile) {
        return QString();
    }
    // What no longer reads (a file since changed or gone) leaves the first start's choice, which
    // the profile then keeps: the start says so once.
    DeepColourChoice choice;
    DeepColours named;
    std::string lost = ReadColours(colours.toStdString(), named);
    if (!lost.empty()) {
        lost = colours.toStdString() + ": " + lost;
    } else if (named.kind != DeepColours::Kind::File) {
        choice.colours = named;
    } else if (DeepColoursFile file = ReadDeepColoursFile(named.name); file.colours) {
        choice.colours = named;
        choice.fileColours = file.colours;
    } else {
        lost = file.why;
    }
    const std::string background =
        profile.GetString(kDeepSection, kDeepBackgroundKey).toStdString();
    Background read;
    if (background.empty()) {
        choice.background = Background{};
    } else if (ReadBackground(background, read).empty()) {
        choice.background = read;
    }
    m_deepPicture.TakeColour(std::move(choice));
    return lost.empty() ? QString() : QString::fromStdString(LostDeepColoursMessage(lost));
}

void CMoskApp::LoadDeepPrint(const ProfileFile& profile) {
    // What is no depth or supersampling of a file leaves the first start's.
    const int depth = profile.GetInt(kDeepSection, kDeepDepthKey, kDeepDepth8);
    const int samples = profile.GetInt(kDeepSection, kDeepSupersampleKey, 1);
    m_bDeepPrintInProfile = !profile.GetString(kDeepSection, kDeepDepthKey).isEmpty();
    m_deepPicture.TakePrint(depth == 16 ? kDeepDepth16 : kDeepDepth8,
                            samples >= 1 && samples <= static_cast<int>(kMaxSupersample)
                                ? static_cast<std::uint32_t>(samples)
                                : 1);
    m_bDeepSmoothInProfile = !profile.GetString(kDeepSection, kDeepSmoothKey).isEmpty();
    m_deepPicture.TakeSmooth(profile.GetInt(kDeepSection, kDeepSmoothKey, 0) == 1);
}

void CMoskApp::SaveProfile() const {
    if (m_strProfilePath.isEmpty()) {
        return;
    }
    ProfileFile profile;
    profile.Load(m_strProfilePath);
    const QString before = profile.Text();
    m_recentFiles.Save(profile);
    if (m_nPreviewPages != 0) {
        profile.WriteString(kSettingsSection, kPreviewPagesKey, QString::number(m_nPreviewPages));
    }
    const DeepColourChoice& deep = m_deepPicture.LastColour();
    const DeepColourChoice first;
    if (m_bDeepColoursInProfile || deep.colours != first.colours ||
        deep.background != first.background) {
        profile.WriteString(kDeepSection, kDeepColoursKey,
                            QString::fromStdString(deep.colours.name));
        profile.WriteString(kDeepSection, kDeepBackgroundKey,
                            QString::fromStdString(BackgroundText(deep.background)));
    }
    if (m_bDeepPrintInProfile || m_deepPicture.LastDepth() != kDeepDepth8 ||
        m_deepPicture.LastSupersample() != 1) {
        profile.WriteString(kDeepSection, kDeepDepthKey,
                            QString::number(m_deepPicture.LastDepth()));
        profile.WriteString(kDeepSection, kDeepSupersampleKey,
                            QString::number(m_deepPicture.LastSupersample()));
    }
    if (m_bDeepSmoothInProfile || m_deepPicture.LastSmooth()) {
        profile.WriteString(kDeepSection, kDeepSmoothKey,
                            QString::number(m_deepPicture.LastSmooth() ? 1 : 0));
    }
    const DeepPictureValues firstValues;
    if (m_bDeepToneInProfile || m_deepPicture.LastTone() != firstValues.tone ||
        m_deepPicture.LastRange() != firstValues.range) {
        profile.WriteString(kDeepSection, kDeepToneKey,
                            QString::fromLatin1(NameOfTone(m_deepPicture.LastTone())));
        profile.WriteString(kDeepSection, kDeepRangeKey,
                            QString::fromStdString(NameOfToneRange(m_deepPicture.LastRange())));
    }
    if (IsLivePicture() || m_bLivePictureInProfile) {
        profile.WriteString(kSettingsSection, kLivePictureKey,
                            IsLivePicture() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    m_cycle.SaveProfile(profile);
    if (m_bDeepView || m_bDeepViewInProfile) {
        profile.WriteString(kSettingsSection, kDeepViewKey,
                            m_bDeepView ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // An unchanged profile is left alone, and an empty one is never created.
    if (profile.Text() != before) {
        profile.Save(m_strProfilePath);
    }
}

CMoskView* CMoskApp::View() const {
    return m_pFrame ? m_pFrame->View() : nullptr;
}

// The signal goes out on every call, so a command that ends here need not emit it as well.
void CMoskApp::WakeIdle() {
    m_idle.Wake();
    emit QuiltMayHaveChanged();
}

void CMoskApp::SetLivePicture(bool on) {
    m_live.SetEnabled(on);
}

void CMoskApp::RebuildLive() {
    // Not the Rebuild command: that one also lets a held run go on.
    if (CMoskView* view = View()) {
        view->RebuildAndView();
    }
}

// The pause is a local object that lasts until exec() has returned, so it ends with the dialog
// whether the user accepts or cancels.
int CMoskApp::RunModal(QDialog& dialog) {
    const IdlePause pause(m_idle);
    return dialog.exec();
}

QWidget* CMoskApp::DialogOwner() const {
    return m_pFrame && m_pFrame->isVisible() ? m_pFrame.get() : nullptr;
}

void CMoskApp::SetDialogPort(DialogPort* port) {
    m_pDialogs = port != nullptr ? port : m_pQtDialogs.get();
}

void CMoskApp::RepaintView() {
    if (CMoskView* view = View()) {
        view->update();
    }
}

void CMoskApp::OnFileNew() {
    m_pDocument->OnNewDocument();
}

// No path comes back when the user names no file, and then nothing changes.
void CMoskApp::OnFileOpen() {
    if (const std::optional<QString> path =
            Dialogs().GetOpenFileName(ToFileDialogRequest(OpenSessionRequest()))) {
        OpenDocumentFile(*path);
    }
}

void CMoskApp::OnOpenRecentFile(int index) {
    const QStringList& files = m_recentFiles.Entries();
    if (index < 0 || index >= files.size()) {
        return;
    }
    // A copy: a successful open reorders the list the entry lives in.
    const QString path = files[index];
    // A file whose reading was given up may answer next time: its entry stays.
    if (OpenDocument(path) == SessionOpen::Failed) {
        m_recentFiles.Remove(index);
        if (m_pFrame) {
            m_pFrame->UpdateRecentFileMenu();
        }
    }
}

bool CMoskApp::OpenDocumentFile(const QString& path) {
    return OpenDocument(path) == SessionOpen::Opened;
}

SessionOpen CMoskApp::OpenDocument(const QString& path) {
    const SessionOpen opened = m_pDocument->OnOpenDocument(path);
    if (opened != SessionOpen::Opened) {
        return opened;
    }
    m_pDocument->SetPathName(path);
    RecordQuilt();
    // The picture on the screen stays the last one composed; the run goes on from the file.
    WakeIdle();
    return opened;
}

void CMoskApp::SetSessionReader(SessionFileReader reader) {
    m_sessionReader =
        reader ? std::move(reader) : [](const std::string& path) { return ReadSessionFile(path); };
}

void CMoskApp::AddToRecentFileList(const QString& path) {
    m_recentFiles.Add(path);
    if (m_pFrame) {
        m_pFrame->UpdateRecentFileMenu();
    }
}

void CMoskApp::OnRandomNewQuilt() {
    RandomNewQuilt(*this);
    RecordQuilt();
    WakeIdle();
}

// The restart may pass a state other than the program's own. The addresses are compared so that
// only the program's own quilt enters the history, while the signal is emitted in both cases.
// Unlike OnRandomNewQuilt, this does not wake the stepping.
void CMoskApp::StartRandomQuilt(QuiltState& s) {
    RandomNewQuilt(s);
    if (&s == static_cast<QuiltState*>(this)) {
        m_pHistory->Record(false);
    }
    emit QuiltMayHaveChanged();
}

// Serves both the user's command and the automatic restart; the two step flags tell them apart
// when the dialog is cancelled. An accepted form is applied first and recorded after, since the
// history takes the quilt from the state.
void CMoskApp::ChooseQuilt() {
    CSetQuiltDlg dialog(DialogOwner());
    dialog.Load(LoadQuiltForm(*this));
    if (RunModal(dialog) != QDialog::Accepted) {
        // The restart asks from inside a step. Left to run, the collapsed quilt would reach
        // its next check within milliseconds and warn again: it waits for the user instead.
        if (m_bInStep == 1 && m_bRestarting == 1) {
            // From here on StopRequested answers true, until the stepping is no longer held.
            m_idle.Hold();
        }
        return;
    }
    ApplyQuiltForm(dialog.Values(), *this);
    RecordQuilt();
    // The picture of the old quilt must not stay up with the new settings.
    if (CMoskView* view = View()) {
        view->update();
    }
    WakeIdle();
}

void CMoskApp::Explore() {
    if (!m_pExplore) {
        m_pExplore = new CExploreWnd(*this, RandomSource::ClockSeedNow(), m_pFrame.get());
    }
    m_pExplore->show();
    m_pExplore->raise();
    m_pExplore->activateWindow();
}

CExploreWnd* CMoskApp::ExploreWindow() const {
    return m_pExplore.data();
}

bool CMoskApp::TakeQuilt(const Quilt& quilt) {
    if (m_pDeepRun || m_bInStep != 0) {
        return false;
    }
    QuiltFormValues typed = FormOfQuilt(quilt, m_nGridSize);
    // With the box ticked OK would draw a random quilt instead: the quilt is applied as typed
    // and the user's setting kept for the restarts to come.
    const std::int16_t useRandom = m_bUseRandom;
    typed.m_useRandom = 0;
    ApplyQuiltForm(typed, *this);
    m_bUseRandom = useRandom;
    RecordQuilt();
    if (CMoskView* view = View()) {
        view->update();
    }
    WakeIdle();
    return true;
}

void CMoskApp::ShowConvergedWarning() {
    CConvergedDlg dialog(DialogOwner());
    RunModal(dialog);
}

bool CMoskApp::StopRequested() const {
    return m_idle.IsHeld();
}

// The form is written back and the stepping woken only on OK; after Cancel the run stays as it
// was.
void CMoskApp::ShowIterationStatus() {
    CStatusDlg dialog(DialogOwner());
    dialog.Load(LoadStatusForm(*this));
    if (RunModal(dialog) == QDialog::Accepted) {
        ApplyStatusForm(dialog.Values(), *this);
        WakeIdle();
    }
}

// Only the stored picture is painted again; the stepping is not woken and the quilt is not
// recorded.
void CMoskApp::SetViewPeriod() {
    if (const std::optional<std::uint16_t> period =
            Dialogs().AskViewPeriod(LoadViewPeriod(*this))) {
        ApplyViewPeriod(*period, *this);
        RepaintView();
    }
}

void CMoskApp::ShowAbout() {
    CAboutDlg dialog(DialogOwner());
    RunModal(dialog);
}

// The three save commands differ only in the format they pass. The two ports are locals, so
// RunImageSave may use them only until it returns.
void CMoskApp::SaveImageAs(const ImageFormat& format) {
    AppImageSavePort port(Dialogs());
    AppNoticePort notices(*this);
    RunImageSave(*this, port, notices, format);
}

void CMoskApp::SaveImageAsPcx() {
    SaveImageAs(PcxFormat());
}

void CMoskApp::SaveImageAsBmp() {
    SaveImageAs(BmpFormat());
}

void CMoskApp::SaveImageAsPng() {
    SaveImageAs(PngFormat());
}

CDeepProgressDlg* CMoskApp::DeepProgressWindow() const {
    return m_pDeepRun ? m_pDeepRun->window.get() : nullptr;
}

void CMoskApp::MakeDeepPicture() {
    if (m_pDeepRun) {
        return;
    }
    if (const std::string refusal = m_deepPicture.QuiltRefusal(QuiltOf(*this)); !refusal.empty()) {
        ShowAppMessage(DialogOwner(), QString::fromStdString(refusal));
        return;
    }
    CDeepPictureDlg dialog(Dialogs(), DialogOwner());
    dialog.Load(m_deepPicture.Proposal(QString::fromUtf8(m_szQuiltName).toStdString(),
                                       QDir::homePath().toStdString()));
    dialog.StartPreview(DeepPreviewOrderOf(QuiltOf(*this), m_palette));
    // A zoomed Deep View offers its region: the picture then is what the view shows.
    CDeepView* view = m_pFrame ? m_pFrame->DeepView() : nullptr;
    dialog.OfferRegion(IsDeepView() && view ? view->ShownRegion() : std::nullopt);
    if (RunModal(dialog) != QDialog::Accepted) {
        return;
    }
    DeepPictureStart start = m_deepPicture.Start(*this, dialog.Values());
    emit QuiltMayHaveChanged();
    switch (start.status) {
        case DeepPictureStatus::Refused:
            ShowAppMessage(DialogOwner(), QString::fromStdString(start.message));
            return;
        case DeepPictureStatus::Failed:
            ShowAppMessage(DialogOwner(), QString::fromLatin1(kCommandFailed),
                           QMessageBox::Critical);
            return;
        case DeepPictureStatus::Started:
            FollowDeepPicture(std::move(start.task));
            m_pDeepRun->path = dialog.Values().file;
            return;
    }
}

// The record stays local until the task, the window and the connection are all in place, so other
// methods never see a half-built run. The notice of an earlier picture is hidden, as it would not
// speak of this one.
void CMoskApp::FollowDeepPicture(std::unique_ptr<DeepPictureTask> task) {
    auto run = std::make_unique<DeepRun>(m_idle, m_clock());
    run->task = std::move(task);
    if (m_pDeepNotice != nullptr) {
        m_pDeepNotice->hide();
    }
    run->window = std::make_unique<CDeepProgressDlg>(*run->task, DialogOwner());
    // Queued: the window that tells of the end is deleted by the slot.
    connect(run->window.get(), &CDeepProgressDlg::Ended, this, &CMoskApp::FinishDeepPicture,
            Qt::QueuedConnection);
    // Must come before UpdateCommandStates, because DeepPictureRunning reads this pointer and the
    // commands are to be off while a picture grows.
    m_pDeepRun = std::move(run);
    if (m_pFrame) {
        m_pFrame->UpdateCommandStates();
    }
    m_pDeepRun->window->show();
}

// The signal is queued, so it can still arrive after MayExit or ExitInstance has dropped the run;
// the test for null covers that.
void CMoskApp::FinishDeepPicture() {
    if (!m_pDeepRun) {
        return;
    }
    // Outcome and path are copied out first, because the reset destroys the record that holds
    // them. The reset then closes the progress window and ends the pause before any message is
    // shown.
    const DeepTaskOutcome outcome = m_pDeepRun->task->Outcome();
    const std::string path = m_pDeepRun->path;
    m_pDeepRun.reset();
    if (m_pFrame) {
        m_pFrame->UpdateCommandStates();
    }
    if (outcome.result == DeepTaskResult::Written) {
        TellDeepPictureSaved(path);
    }
    if (DeepPictureCommand::EndFailed(outcome)) {
        ShowAppMessage(DialogOwner(),
                       QString::fromStdString(DeepPictureCommand::EndMessage(outcome)),
                       QMessageBox::Critical);
    }
}

void CMoskApp::TellDeepPictureSaved(const std::string& path, const QString& what) {
    if (!m_pFrame) {
        return;
    }
    if (m_pDeepNotice == nullptr) {
        m_pDeepNotice = new DeepPictureNotice(m_pFrame->statusBar());
        m_pFrame->statusBar()->addWidget(m_pDeepNotice);
    }
    m_pDeepNotice->Tell(QString::fromStdString(path), what);
}

bool CMoskApp::MayExit() {
    if (!m_pDeepRun) {
        return true;
    }
    const auto spent = m_clock() - m_pDeepRun->started;
    // At 59 seconds the program may end without a question; at exactly 60 the user is asked. On
    // this early return the run is left in place, and ExitInstance drops it.
    if (spent < kDeepExitAsksAfter) {
        return true;
    }
    const double seconds = std::chrono::duration<double>(spent).count();
    // Read once for the wording; the text does not change if the picture moves on to writing while
    // the box is open.
    const bool writing = m_pDeepRun->task->Phase() == DeepTaskPhase::Writing;
    QMessageBox box(
        QMessageBox::Question, kAppName,
        QStringLiteral("A deep picture has been %1 for %2 and is not finished.\n"
                       "Stop it and exit? What it has done so far will be lost.")
            .arg(writing ? QStringLiteral("growing and writing") : QStringLiteral("growing"),
                 QString::fromStdString(DurationText(seconds))),
        QMessageBox::Yes | QMessageBox::No, DialogOwner());
    box.setObjectName(QStringLiteral("appMessageBox"));
    box.setDefaultButton(QMessageBox::No);
    ApplyDialogGrey(box);
    // Whatever is not Yes keeps the program running. The box runs an event loop, so the picture
    // can end while the question is open; FinishDeepPicture has then emptied `m_pDeepRun`, and the
    // reset below does nothing.
    if (box.exec() != QMessageBox::Yes) {
        return false;
    }
    // Stopped now, not at the end of the event loop: nothing of it is left, as with Cancel.
    m_pDeepRun.reset();
    if (m_pFrame) {
        m_pFrame->UpdateCommandStates();
    }
    return true;
}

// All three palette commands come through here and differ only in the value passed. The ports
// carry the questions and the notices, so RunPaletteCommand itself needs no window.
void CMoskApp::RunPalette(PaletteCommand command) {
    AppPaletteCommandPort port(Dialogs());
    AppNoticePort notices(*this);
    RunPaletteCommand(command, *this, port, notices);
}

void CMoskApp::SelectPaletteColors() {
    RunPalette(PaletteCommand::SelectColors);
}

void CMoskApp::BlackToChoice() {
    RunPalette(PaletteCommand::BlackToChoice);
}

void CMoskApp::DualChoice() {
    RunPalette(PaletteCommand::DualChoice);
}

}  // namespace mosaikon
