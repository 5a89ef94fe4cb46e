// CMoskDoc: the program's one document. It holds no data of its own: its sessions are the
// application's state, opened and saved by the session commands; its title names the session
// in the main window's caption.
#pragma once

#include <QObject>
#include <QString>

#include "commands/session_commands.h"

namespace mosaikon {

// Title of a new document.
inline const QString kDefaultDocTitle = QStringLiteral("Mosaikon");

class CMoskDoc : public QObject {
    Q_OBJECT
  public:
    CMoskDoc();

    // A new document: no path and the default title, then the Set Quilt dialog. It is never
    // marked modified, so nothing asks whether to save first.
    bool OnNewDocument();

    // Loads the session at `path`, or the session a PNG picture there carries; a failure is
    // reported and changes nothing, as does a read the person stopped waiting for.
    SessionOpen OnOpenDocument(const QString& path);
    // Saves to `path`, or asks for a file in "File Save As" when `path` is empty. On success
    // the document takes the path and its title, and the file heads the recent-file list.
    bool DoSave(const QString& path);
    // Save: as Save As when there is no path, the file is missing or cannot be replaced, or it
    // is the picture the session was opened from (a session must never overwrite it).
    bool DoFileSave();

    QString Title() const { return QString::fromStdString(m_doc.title); }
    void SetTitle(const QString& title);
    // The session file the document was loaded from or saved to; empty for a new one.
    QString PathName() const { return QString::fromStdString(m_doc.path); }
    // Takes the file's full path and, as the title, its name in capital letters; with
    // `addToRecent`, the file also goes to the top of the recent-file list.
    void SetPathName(const QString& path, bool addToRecent = true);

  signals:
    void TitleChanged(const QString& title);

  private:
    bool TakeSaved(const std::optional<std::string>& saved);

    SessionDocument m_doc;
};

}  // namespace mosaikon
