#include "app/mosk_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "app/dialog_port.h"
#include "app/message_box.h"
#include "app/mosk_app.h"
#include "app/wait_cursor.h"
#include "io/file_replacement.h"
#include "io/file_sink.h"
#include "io/session_file_access.h"
#include "io/session_messages.h"

namespace mosaikon {

namespace {

std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

FileDialogRequest SessionFileRequest(const QString& title) {
    FileDialogRequest request;
    request.title = title;
    request.filters = {kSessionFilter, QStringLiteral("All Files (*.*)")};
    request.defaultSuffix = kSessionExtension.mid(1);
    return request;
}

}  // namespace

bool IsReplaceableFile(const QString& path) {
    const std::string native = NativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
        ::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        return true;  // a device or pipe is written in place
    }
    // The new session is written beside the file (beside a link's target) and renamed over
    // it: the folder must take a new file, and a sticky folder lets only the file's owner or
    // its own owner replace it.
    const std::string folder =
        NativePath(QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());
    struct stat dir;
    if (::stat(folder.c_str(), &dir) != 0 ||
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return false;
    }
    const uid_t user = ::geteuid();
    return (dir.st_mode & S_ISVTX) == 0 || user == 0 || user == st.st_uid || user == dir.st_uid;
}

bool CMoskDoc::OnNewDocument() {
    // The caption names the new document while its quilt is asked for.
    m_strPathName.clear();
    m_bFromPicture = false;
    SetTitle(kDefaultDocTitle);
    TheApp().ChooseQuilt();
    return true;
}

SessionOutcome CMoskDoc::Serialize(SessionArchive& archive) {
    return SerializeSession(TheApp(), archive);
}

bool CMoskDoc::OnOpenDocument(const QString& path) {
    SessionOutcome outcome;
    const std::string native = NativePath(path);
    const bool picture = IsPngPictureFile(native);
    {
        const WaitCursor wait;
        if (picture) {
            outcome = LoadSessionFile(TheApp(), native);
        } else {
            FileSource source(native);
            outcome.io = source.openStatus();
            if (outcome.ok()) {
                SessionArchive archive(source);
                outcome = Serialize(archive);
            }
        }
    }
    if (!outcome.ok()) {
        ReportFailure(outcome, true, path);
        return false;
    }
    m_bFromPicture = picture;
    return true;
}

bool CMoskDoc::OnSaveDocument(const QString& path) {
    SessionOutcome outcome;
    {
        const WaitCursor wait;
        // The old file is replaced only once the new one is complete.
        const IoStatus replaced = ReplaceFile(NativePath(path), [&](ByteSink& sink) {
            SessionArchive archive(sink);
            outcome = Serialize(archive);
            return outcome.io;
        });
        if (outcome.ok() && !replaced.ok()) {
            outcome.io = replaced;
        }
    }
    if (!outcome.ok()) {
        ReportFailure(outcome, false, path);
        return false;
    }
    return true;
}

bool CMoskDoc::DoSave(const QString& path) {
    QString target = path;
    if (target.isEmpty()) {
        FileDialogRequest request = SessionFileRequest(QStringLiteral("File Save As"));
        request.fileName = ProposedFileName();
        if (!m_strPathName.isEmpty()) {
            const QFileInfo file(m_strPathName);
            request.directory = file.absolutePath();
            // The extension added to a file that has none would make the unedited proposal
            // a second file beside the document's own.
            if (file.suffix().isEmpty()) {
                request.defaultSuffix.clear();
            }
        }
        const std::optional<QString> chosen = TheApp().Dialogs().GetSaveFileName(request);
        if (!chosen || chosen->isEmpty()) {
            return false;
        }
        target = *chosen;
    }
    if (!OnSaveDocument(target)) {
        return false;
    }
    m_bFromPicture = false;
    SetPathName(target);
    return true;
}

bool CMoskDoc::DoFileSave() {
    if (m_strPathName.isEmpty() || m_bFromPicture || !IsReplaceableFile(m_strPathName)) {
        return DoSave(QString());
    }
    return DoSave(m_strPathName);
}

FileDialogRequest OpenFileRequest() {
    FileDialogRequest request = SessionFileRequest(QStringLiteral("File Open"));
    request.filters.insert(1, kPictureFilter);
    return request;
}

QString CMoskDoc::ProposedFileName() const {
    // The title rule would make "B.QLT.qlt" of "b.qlt": saved unedited, a second file.
    if (!m_strPathName.isEmpty()) {
        const QFileInfo file(m_strPathName);
        return m_bFromPicture ? file.completeBaseName() + kSessionExtension : file.fileName();
    }
    static const QString kCutAt = QStringLiteral(" #%;/\\");
    QString name = m_strTitle.left(8);
    for (qsizetype k = 0; k < name.size(); ++k) {
        if (kCutAt.contains(name[k])) {
            name.truncate(k);
            break;
        }
    }
    return name + kSessionExtension;
}

void CMoskDoc::SetTitle(const QString& title) {
    m_strTitle = title;
    emit TitleChanged(m_strTitle);
}

void CMoskDoc::SetPathName(const QString& path, bool addToRecent) {
    const QFileInfo file(path);
    m_strPathName = file.absoluteFilePath();
    SetTitle(file.fileName().toUpper());
    if (addToRecent) {
        TheApp().AddToRecentFileList(m_strPathName);
    }
}

void CMoskDoc::ReportFailure(const SessionOutcome& outcome, bool opening,
                             const QString& path) const {
    const std::string where = path.toStdString();
    const std::string text =
        !outcome.refusal.empty()
            ? SessionRefusalMessage(where, outcome.refusal)
            : SessionErrorMessage(outcome.io.cause,
                                  opening ? SessionDirection::Opening : SessionDirection::Saving,
                                  where);
    ShowAppMessage(TheApp().DialogOwner(), QString::fromStdString(text), QMessageBox::Warning);
}

}  // namespace mosaikon
