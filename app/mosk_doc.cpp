/*
 * Carries out the document's opening and saving by handing its path and title record to the
 * session commands, with ports built afresh for each call. Both ways of saving end in TakeSaved,
 * which gives the document the path that was really written, while opening passes its outcome
 * straight back.
 */
#include "app/mosk_doc.h"

#include <QFileInfo>

#include "app/core_ports.h"
#include "app/mosk_app.h"

namespace mosaikon {

CMoskDoc::CMoskDoc() {
    m_doc.title = kDefaultDocTitle.toStdString();
}

bool CMoskDoc::OnNewDocument() {
    // The caption names the new document while its quilt is asked for.
    m_doc.path.clear();
    m_doc.fromPicture = false;
    SetTitle(kDefaultDocTitle);
    TheApp().ChooseQuilt();
    return true;
}

SessionOpen CMoskDoc::OnOpenDocument(const QString& path) {
    CMoskApp& app = TheApp();
    AppSessionPort port(app);
    AppNoticePort notices(app);
    return OpenSession(app, m_doc, path.toStdString(), port, notices);
}

bool CMoskDoc::DoSave(const QString& path) {
    CMoskApp& app = TheApp();
    AppSessionPort port(app);
    AppNoticePort notices(app);
    return TakeSaved(SaveSession(app, m_doc, path.toStdString(), port, notices));
}

bool CMoskDoc::DoFileSave() {
    CMoskApp& app = TheApp();
    AppSessionPort port(app);
    AppNoticePort notices(app);
    return TakeSaved(SaveSessionToItsFile(app, m_doc, port, notices));
}

bool CMoskDoc::TakeSaved(const std::optional<std::string>& saved) {
    // An empty result leaves the path, title and recent-file list as they were.
    if (!saved) {
        return false;
    }
    SetPathName(QString::fromStdString(*saved));
    return true;
}

void CMoskDoc::SetTitle(const QString& title) {
    m_doc.title = title.toStdString();
    emit TitleChanged(title);
}

void CMoskDoc::SetPathName(const QString& path, bool addToRecent) {
    const QFileInfo file(path);
    // The absolute path is stored, so a relative name keeps its meaning if the working directory
    // changes; maps/rose.txt gets the title ROSE.TXT.
    m_doc.path = file.absoluteFilePath().toStdString();
    SetTitle(file.fileName().toUpper());
    if (addToRecent) {
        TheApp().AddToRecentFileList(PathName());
    }
}

}  // namespace mosaikon
