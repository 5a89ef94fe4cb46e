// CMoskDoc: the program's one document. It holds no data of its own: its sessions are the
// application's state, stored and loaded through SerializeSession; its title names the session
// in the main window's caption.
#pragma once

#include <QObject>
#include <QString>

#include "io/session_file.h"

namespace mosaikon {

// Title of a new document.
inline const QString kDefaultDocTitle = QStringLiteral("Mosaikon");
// The session file dialogs' filters and extension.
inline const QString kSessionFilter = QStringLiteral("Session (*.qlt)");
inline const QString kSessionExtension = QStringLiteral(".qlt");
// File Open also lists the PNG pictures, which carry the session they were saved from.
inline const QString kPictureFilter = QStringLiteral("Quilt Pictures (*.png)");

class CMoskDoc : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // A new document: no path and the default title, then the Set Quilt dialog. It is never
    // marked modified, so nothing asks whether to save first.
    bool OnNewDocument();
    // Hands the archive to the session store or load of the application's state.
    SessionOutcome Serialize(SessionArchive& archive);

    // Loads the session at `path`, or the session a PNG picture there carries; a failure is
    // reported and changes nothing.
    bool OnOpenDocument(const QString& path);
    // Stores the session at `path`; a failure is reported, and the file at `path` stays as it
    // was (absent, when it was not there).
    bool OnSaveDocument(const QString& path);
    // Saves to `path`, or asks for a file in "File Save As" when `path` is empty. On success
    // the document takes the path and its title, and the file heads the recent-file list.
    bool DoSave(const QString& path);
    // Save: as Save As when there is no path, the file is missing or cannot be replaced, or it
    // is the picture the session was opened from (a session must never overwrite it).
    bool DoFileSave();

    // The name Save As proposes: the name of the document's file (a picture's with the session
    // extension instead of its own); for a document without one,
    // the title cut to 8 characters and before the first blank, "#", "%", ";", "/" or
    // backslash, then ".qlt".
    QString ProposedFileName() const;

    const QString& Title() const { return m_strTitle; }
    void SetTitle(const QString& title);
    // The session file the document was loaded from or saved to; empty for a new one.
    const QString& PathName() const { return m_strPathName; }
    // Takes the file's full path and, as the title, its name in capital letters; with
    // `addToRecent`, the file also goes to the top of the recent-file list.
    void SetPathName(const QString& path, bool addToRecent = true);

  signals:
    void TitleChanged(const QString& title);

  private:
    void ReportFailure(const SessionOutcome& outcome, bool opening, const QString& path) const;

    QString m_strTitle = kDefaultDocTitle;
    QString m_strPathName;
    bool m_bFromPicture = false;  // the document's file is the picture it was opened from
};

// Whether Save can replace the file: it exists, this user may write it, and a plain file's
// folder lets this user put the new file in its place.
bool IsReplaceableFile(const QString& path);

struct FileDialogRequest;
// What "File Open" is opened with: its title, the session and picture filters and
// "All Files (*.*)".
FileDialogRequest OpenFileRequest();

}  // namespace mosaikon
