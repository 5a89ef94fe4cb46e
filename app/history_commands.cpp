// CMoskApp's history commands: Back, Forward, History... and Favourite, and the recording hook.
#include <QDialog>

#include "app/deep_view.h"
#include "app/history_dlg.h"
#include "app/history_keeper.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "history/quilt_history_file.h"

namespace mosaikon {

// Only stores the path, so it has to be called before LoadQuiltHistory to decide which file is
// read; otherwise the default path is used.
void CMoskApp::SetHistoryPath(const QString& path) {
    m_strHistoryPath = path;
}

QImage CMoskApp::DeepPictureOf(const Quilt& quilt) const {
    CDeepView* deep = m_pFrame ? m_pFrame->DeepView() : nullptr;
    if (deep == nullptr || !deep->IsEnabled()) {
        return QImage();
    }
    const Quilt* shown = deep->ShownQuilt();
    return shown != nullptr && shown->SameAs(quilt) ? deep->ShownPicture() : QImage();
}

QString CMoskApp::LoadQuiltHistory() {
    if (m_strHistoryPath.isEmpty()) {
        m_strHistoryPath = QString::fromStdString(DefaultHistoryPath());
    }
    return m_pHistory->Load(m_strHistoryPath);
}

void CMoskApp::RecordQuilt() {
    m_pHistory->Record();
}

bool CMoskApp::CurrentIsFavourite() const {
    const HistoryEntry* current = m_pHistory->History().Current();
    return current != nullptr && current->favourite;
}

void CMoskApp::HistoryChanged() {
    if (!m_pFrame) {
        return;
    }
    // Back, Forward and Favourite follow the history, as their entries' rules say.
    m_pFrame->UpdateCommandStates();
}

void CMoskApp::QuiltOpenedFromHistory() {
    // As after Set Quilt's OK: the old quilt's picture must not stay up with the new settings.
    if (CMoskView* view = View()) {
        view->update();
    }
    WakeIdle();
}

void CMoskApp::OnQuiltBack() {
    if (m_pHistory->Back()) {
        QuiltOpenedFromHistory();
    }
}

void CMoskApp::OnQuiltForward() {
    if (m_pHistory->Forward()) {
        QuiltOpenedFromHistory();
    }
}

void CMoskApp::ShowHistory() {
    m_pHistory->KeepShownPicture();
    CHistoryDlg dialog(*m_pHistory, DialogOwner());
    if (RunModal(dialog) == QDialog::Accepted && dialog.Chosen() &&
        m_pHistory->Open(*dialog.Chosen())) {
        QuiltOpenedFromHistory();
    }
}

void CMoskApp::ToggleFavouriteQuilt() {
    // A negative cursor means no current entry, and must not reach the cast to an unsigned index.
    if (const int current = m_pHistory->History().Cursor(); current >= 0) {
        m_pHistory->ToggleFavourite(static_cast<std::size_t>(current));
    }
    // Runs even if nothing was toggled: a checkable action flips its own mark when triggered, and
    // this sets it back to the entry's real state.
    HistoryChanged();
}

}  // namespace mosaikon
