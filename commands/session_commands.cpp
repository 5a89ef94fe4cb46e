/*
 * Opens and saves session files: finds the target, reads or writes it inside a wait scope, and
 * tells the user of a refusal or an error through the notice port. Saving to the document's own
 * file and saving under a new name share one path, in which an empty target means that the dialog
 * must ask. Of the document only the fromPicture mark is changed here, and only after success; the
 * path written is returned to the caller.
 */
#include "commands/session_commands.h"

#include "commands/notice_port.h"
#include "commands/wait_scope.h"
#include "io/file_replacement.h"
#include "io/file_sink.h"
#include "io/session_file.h"
#include "io/session_file_access.h"
#include "io/session_messages.h"

namespace mosaikon {

namespace {

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // A file in the root keeps "/" as its folder, since an empty result stands for a path without
    // any folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The part of a file name after its last dot; empty when it has none.
std::string SuffixOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string WithoutSuffix(const std::string& name) {
    // Without a dot, rfind gives npos and substr returns the whole name.
    return name.substr(0, name.rfind('.'));
}

// The first `units` UTF-16 code units of a UTF-8 text, as the caption counts its characters:
// a character beyond the first plane takes two, and one cut in half ends in U+FFFD.
std::string LeadingUnits(const std::string& text, std::size_t units) {
    std::size_t at = 0;
    std::size_t counted = 0;
    while (at < text.size() && counted < units) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone gives the character's length in UTF-8. Only the four-byte characters
        // lie beyond the first plane and count as two units.
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t width = bytes == 4 ? 2 : 1;
        // With 8 units, seven ASCII letters and then a four-byte character make 7 + 2 = 9, so the
        // result is the seven letters and U+FFFD.
        if (counted + width > units) {
            return text.substr(0, at) + "\xEF\xBF\xBD";
        }
        at += bytes;
        counted += width;
    }
    // If the text ends inside a character, `at` may lie past its end; substr then stops at the
    // end.
    return text.substr(0, at);
}

SessionFileRequest SessionFileRequestTitled(const std::string& title) {
    SessionFileRequest request;
    request.title = title;
    request.filters = {kSessionFilter, kAllFilesFilter};
    // The suffix is passed on without the first character of the extension, its dot.
    request.defaultSuffix = std::string(kSessionExtension).substr(1);
    return request;
}

SessionFileRequest SaveAsRequest(const SessionDocument& doc) {
    SessionFileRequest request = SessionFileRequestTitled("File Save As");
    request.fileName = ProposedSessionName(doc);
    if (!doc.path.empty()) {
        request.directory = FolderOf(doc.path);
        // The extension added to a file that has none would make the unedited proposal
        // a second file beside the document's own.
        if (SuffixOf(FileNameOf(doc.path)).empty()) {
            request.defaultSuffix.clear();
        }
    }
    return request;
}

void ReportFailure(const SessionOutcome& outcome, SessionDirection direction,
                   const std::string& path, NoticePort& notices) {
    // A refusal's own text comes first; the input or output cause is used only when there is none.
    const std::string text = !outcome.refusal.empty()
                                 ? SessionRefusalMessage(path, outcome.refusal)
                                 : SessionErrorMessage(outcome.io.cause, direction, path);
    notices.ShowNotice(text, NoticeKind::Warning);
}

}  // namespace

SessionFileRequest OpenSessionRequest() {
    SessionFileRequest request = SessionFileRequestTitled("File Open");
    // Goes in second, between the session filter and the one for all files.
    request.filters.insert(request.filters.begin() + 1, kPictureFilter);
    return request;
}

std::string ProposedSessionName(const SessionDocument& doc) {
    // The title rule would make "B.QLT.qlt" of "b.qlt": saved unedited, a second file.
    if (!doc.path.empty()) {
        const std::string name = FileNameOf(doc.path);
        // A picture's name changes its extension, so that the proposal is a session file beside
        // the picture and not the picture itself.
        return doc.fromPicture ? WithoutSuffix(name) + kSessionExtension : name;
    }
    // The title is cut to 8 units first and at the first of these characters after that: "My quilt
    // #2" becomes "My quilt", then "My", and is proposed as "My.qlt".
    std::string name = LeadingUnits(doc.title, 8);
    name = name.substr(0, name.find_first_of(" #%;/\\"));
    return name + kSessionExtension;
}

bool SaveAsksForFile(const SessionDocument& doc) {
    // A document opened from a picture has a path, but saving there would put a session in the
    // picture's place, so it asks like one that has no file or whose file cannot be replaced.
    return doc.path.empty() || doc.fromPicture || !CanReplaceFile(doc.path);
}

std::optional<SessionRead> SessionPort::ReadSession(const std::string& path) {
    return ReadSessionFile(path);
}

SessionOpen OpenSession(QuiltState& s, SessionDocument& doc, const std::string& path,
                        SessionPort& port, NoticePort& notices) {
    SessionOutcome outcome;
    bool picture = false;
    {
        const WaitScope wait(port);
        const std::optional<SessionRead> read = port.ReadSession(path);
        // Nothing read means the user gave up: the state and the document stay as they were, and
        // no notice appears.
        if (!read) {
            return SessionOpen::Cancelled;
        }
        picture = read->picture;
        outcome = LoadSessionRead(s, *read);
    }
    if (!outcome.ok()) {
        ReportFailure(outcome, SessionDirection::Opening, path, notices);
        return SessionOpen::Failed;
    }
    // Set only once the load has succeeded; after a failure the mark still describes the document
    // that was open before.
    doc.fromPicture = picture;
    return SessionOpen::Opened;
}

std::optional<std::string> SaveSession(QuiltState& s, SessionDocument& doc, const std::string& path,
                                       SessionPort& port, NoticePort& notices) {
    std::string target = path;
    if (target.empty()) {
        const std::optional<std::string> chosen = port.ChooseSessionFile(SaveAsRequest(doc));
        // An empty name from the dialog counts as a cancel, as there is nothing to write to.
        if (!chosen || chosen->empty()) {
            return std::nullopt;
        }
        target = *chosen;
    }
    SessionOutcome outcome;
    {
        const WaitScope wait(port);
        outcome = SaveSessionFile(s, target);
    }
    if (!outcome.ok()) {
        ReportFailure(outcome, SessionDirection::Saving, target, notices);
        return std::nullopt;
    }
    // The document now belongs to a session file, so the next save no longer asks on the picture's
    // account.
    doc.fromPicture = false;
    return target;
}

std::optional<std::string> SaveSessionToItsFile(QuiltState& s, SessionDocument& doc,
                                                SessionPort& port, NoticePort& notices) {
    // The empty string makes SaveSession open its dialog; otherwise it writes straight to the
    // document's path.
    return SaveSession(s, doc, SaveAsksForFile(doc) ? std::string() : doc.path, port, notices);
}

}  // namespace mosaikon
