#include "app/mosk_app.h"

#include <QDialog>
#include <new>

#include "app/about_dlg.h"
#include "app/converged_dlg.h"
#include "app/main_frame.h"
#include "app/mosk_doc.h"
#include "app/status_dlg.h"
#include "app/view_period_dlg.h"
#include "display/quilt_view.h"
#include "engine/hit_grid.h"
#include "params/random_new_quilt.h"
#include "params/set_quilt_dlg.h"
#include "params/small_forms.h"

namespace mosaikon {

namespace {

CMoskApp* g_pTheApp = nullptr;

const QString kSettingsSection = QStringLiteral("Settings");
const QString kPreviewPagesKey = QStringLiteral("PreviewPages");

}  // namespace

CMoskApp& TheApp() {
    Q_ASSERT(g_pTheApp != nullptr);
    return *g_pTheApp;
}

CMoskApp* TheAppOrNull() {
    return g_pTheApp;
}

CMoskApp::CMoskApp() : m_idle(*this, *this) {
    Q_ASSERT(g_pTheApp == nullptr);
    g_pTheApp = this;
}

CMoskApp::CMoskApp(double seed) : QuiltState(seed), m_idle(*this, *this) {
    Q_ASSERT(g_pTheApp == nullptr);
    g_pTheApp = this;
}

CMoskApp::~CMoskApp() {
    m_idle.Pause();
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

bool CMoskApp::InitInstance() {
    SetStartDefaults();
    try {
        m_hImage.assign(kQuiltImageBytes, 0);
    } catch (const std::bad_alloc&) {
        m_hImage.clear();  // the program runs on; the view stays empty
    }
    AllocGrid(*this, kGridCapacity);
    RandomNewQuilt(*this);
    LoadProfile();
    m_pDocument = std::make_unique<CMoskDoc>();
    m_pFrame = std::make_unique<CMainFrame>(*this);
    connect(m_pDocument.get(), &CMoskDoc::TitleChanged, m_pFrame.get(),
            &CMainFrame::SetDocumentTitle);
    // The first new document asks for the quilt before the main window appears.
    m_pDocument->OnNewDocument();
    m_pFrame->show();
    WakeIdle();
    return true;
}

int CMoskApp::ExitInstance(int exitCode) {
    m_idle.Pause();
    m_hImage.clear();
    m_hImage.shrink_to_fit();
    m_pPalette.reset();
    FreeGrid(*this);
    SaveProfile();
    return exitCode;
}

void CMoskApp::LoadProfile() {
    if (m_strProfilePath.isEmpty()) {
        m_strProfilePath = DefaultProfilePath();
    }
    ProfileFile profile;
    profile.Load(m_strProfilePath);
    m_recentFiles.Load(profile);
    m_nPreviewPages = profile.GetInt(kSettingsSection, kPreviewPagesKey, 0);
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
    // An unchanged profile is left alone, and an empty one is never created.
    if (profile.Text() != before) {
        profile.Save(m_strProfilePath);
    }
}

CMoskView* CMoskApp::View() const {
    return m_pFrame ? m_pFrame->View() : nullptr;
}

void CMoskApp::WakeIdle() {
    m_idle.Wake();
}

int CMoskApp::RunModal(QDialog& dialog) {
    const IdlePause pause(m_idle);
    return dialog.exec();
}

namespace {

// The dialogs belong to the main window once it is up; before, they stand alone.
QWidget* DialogOwner(const CMoskApp& app) {
    CMainFrame* frame = app.Frame();
    return frame && frame->isVisible() ? frame : nullptr;
}

}  // namespace

void CMoskApp::OnFileNew() {
    m_pDocument->OnNewDocument();
}

void CMoskApp::OnRandomNewQuilt() {
    RandomNewQuilt(*this);
    WakeIdle();
}

void CMoskApp::ChooseQuilt() {
    CSetQuiltDlg dialog(DialogOwner(*this));
    dialog.Load(LoadQuiltForm(*this));
    if (RunModal(dialog) != QDialog::Accepted) {
        return;
    }
    ApplyQuiltForm(dialog.Values(), *this);
    // The picture of the old quilt must not stay up with the new settings.
    if (CMoskView* view = View()) {
        view->update();
    }
    WakeIdle();
}

void CMoskApp::ShowConvergedWarning() {
    CConvergedDlg dialog(DialogOwner(*this));
    RunModal(dialog);
}

void CMoskApp::ShowIterationStatus() {
    CStatusDlg dialog(DialogOwner(*this));
    dialog.Load(LoadStatusForm(*this));
    if (RunModal(dialog) == QDialog::Accepted) {
        ApplyStatusForm(dialog.Values(), *this);
        WakeIdle();
    }
}

void CMoskApp::SetViewPeriod() {
    CViewPeriodDlg dialog(DialogOwner(*this));
    dialog.Load(LoadViewPeriod(*this));
    if (RunModal(dialog) == QDialog::Accepted) {
        ApplyViewPeriod(dialog.m_period, *this);
        if (CMoskView* view = View()) {
            view->update();
        }
    }
}

void CMoskApp::ShowAbout() {
    CAboutDlg dialog(DialogOwner(*this));
    RunModal(dialog);
}

}  // namespace mosaikon
