// The session commands: Open and Save of the program's state, what they ask and decide, and
// the message each failure shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/quilt_state.h"
#include "io/session_file_access.h"

namespace mosaikon {

class NoticePort;

// The session file dialogs' filters and extension; File Open also lists the PNG pictures,
// which carry the session they were saved from.
inline constexpr const char* kSessionFilter = "Session (*.qlt)";
inline constexpr const char* kSessionExtension = ".qlt";
inline constexpr const char* kPictureFilter = "Quilt Pictures (*.png)";
inline constexpr const char* kAllFilesFilter = "All Files (*.*)";

// What a session file dialog is opened with.
struct SessionFileRequest {
    std::string title;
    std::string directory;             // where it starts; empty for the folder used last
    std::string fileName;              // the name it proposes
    std::vector<std::string> filters;  // the first one selected
    std::string defaultSuffix;         // "qlt": added to a name typed without an extension
};

// The document's file as the commands see it: paths are the file system's bytes (UTF-8).
struct SessionDocument {
    std::string path;          // absolute; empty for a new document
    std::string title;         // what the caption shows
    bool fromPicture = false;  // the file is the picture the session was opened from
};

// The questions of the session commands; the program answers with its dialogs and its wait
// cursor, tests with fakes.
class SessionPort {
  public:
    virtual ~SessionPort() = default;
    // "File Save As": the file to write, or nothing on Cancel.
    virtual std::optional<std::string> ChooseSessionFile(const SessionFileRequest& request) = 0;
    // Around the reading or writing of a file, for the wait cursor.
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // Reads the file to open (ReadSessionFile), inside the wait; nothing when the person
    // stopped waiting for it. The program reads on a thread of its own, and its windows go on
    // answering while a slow file is read.
    virtual std::optional<SessionRead> ReadSession(const std::string& path);
};

// How an Open ended: the session loaded, a failure told, or the reading given up by the
// person (nothing told, nothing changed).
enum class SessionOpen { Opened, Failed, Cancelled };

// What "File Open" is opened with: its title, the session and picture filters and all files.
SessionFileRequest OpenSessionRequest();

// The name Save As proposes: the name of the document's file (a picture's with the session
// extension instead of its own); for a document without one, the title cut to 8 characters
// and before the first blank, "#", "%", ";", "/" or backslash, then ".qlt".
std::string ProposedSessionName(const SessionDocument& doc);

// Whether Save asks as Save As does: there is no file, it is the picture the session was
// opened from (a session must never overwrite it), or it cannot be replaced.
bool SaveAsksForFile(const SessionDocument& doc);

// Loads the session at `path`, or the session a PNG picture there carries: read through the
// port, loaded here. A failure is told with the warning icon and changes nothing; on success
// `doc.fromPicture` tells which it was.
SessionOpen OpenSession(QuiltState& s, SessionDocument& doc, const std::string& path,
                        SessionPort& port, NoticePort& notices);

// Save As for an empty `path` (the dialog, an empty answer counts as Cancel), else Save to
// `path`. The old file is replaced only once the new one is complete; a failure is told with
// the warning icon and leaves the file as it was. The file written, nothing when cancelled or
// failed; the document then takes it (its title is the program's to make).
std::optional<std::string> SaveSession(QuiltState& s, SessionDocument& doc, const std::string& path,
                                       SessionPort& port, NoticePort& notices);

// Save: to the document's file, or as Save As when SaveAsksForFile.
std::optional<std::string> SaveSessionToItsFile(QuiltState& s, SessionDocument& doc,
                                                SessionPort& port, NoticePort& notices);

}  // namespace mosaikon
