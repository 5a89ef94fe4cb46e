// Saving and opening session files by path: a save replaces the old file only when complete.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/quilt_state.h"
#include "io/byte_source.h"
#include "io/png_session_chunk.h"
#include "io/session_file.h"

namespace mosaikon {

// Writes the session to a temporary file beside `path`, forces it onto the disk and renames it
// over `path` (ReplaceFile). On any failure the temporary is removed and `path` stays as it
// was (absent, when it did not exist). A `path` that exists but may not be written is
// refused, as are directories; a symbolic link stays a link and its target is replaced (or
// created, when the link points to nothing yet); a device or pipe is written in place.
SessionOutcome SaveSessionFile(QuiltState& s, const std::string& path);

// A session file or picture as read, before any state is touched: the reading may run on any
// thread, the load (LoadSessionRead) on the one that owns the state.
struct SessionRead {
    SessionOutcome failure;             // why there is nothing to load: a file error or a refusal
    bool picture = false;               // a PNG picture, opened by the session it carries
    std::vector<std::uint8_t> session;  // the session's bytes, at most the largest layout
    std::optional<QuiltShift> shift;    // a picture's shift of the map, when it carries one
};

// Reads a session, or the session a PNG picture carries, from the start of `source`. A file
// that begins as another kind of picture (GIF, BMP, PCX, JPEG, TIFF, WebP) or as a NumPy
// array is refused by its kind: no session the program writes begins so (its first field is
// a flag, 0 or 1).
SessionRead ReadSession(ByteSource& source);
// Opens `path` and reads it (ReadSession); a file that cannot be opened gives its cause.
SessionRead ReadSessionFile(const std::string& path);

// Loads what was read (LoadSessionBytes, then a picture's shift); a failed read changes
// nothing and gives its failure.
SessionOutcome LoadSessionRead(QuiltState& s, const SessionRead& read);

// Opens `path` and loads it: LoadSessionRead(ReadSessionFile). A PNG picture is opened by the
// session it carries, and refused when it carries none.
SessionOutcome LoadSessionFile(QuiltState& s, const std::string& path);

}  // namespace mosaikon
