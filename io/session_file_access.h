// Saving and opening session files by path: a save replaces the old file only when complete.
#pragma once

#include <string>

#include "engine/quilt_state.h"
#include "io/session_file.h"

namespace mosaikon {

// Writes the session to a temporary file beside `path`, forces it onto the disk and renames it
// over `path` (ReplaceFile). On any failure the temporary is removed and `path` stays as it
// was (absent, when it did not exist). A `path` that exists but may not be written is
// refused, as are directories; a symbolic link stays a link and its target is replaced (or
// created, when the link points to nothing yet); a device or pipe is written in place.
SessionOutcome SaveSessionFile(QuiltState& s, const std::string& path);

// Opens `path` and loads it (LoadSession); a file that cannot be opened changes nothing. A PNG
// picture is opened by the session it carries, and refused when it carries none.
SessionOutcome LoadSessionFile(QuiltState& s, const std::string& path);

// Whether the file at `path` begins as a PNG picture does (false when it cannot be read).
bool IsPngPictureFile(const std::string& path);

}  // namespace mosaikon
