#include "io/session_file_access.h"

#include "io/file_replacement.h"
#include "io/file_sink.h"

namespace mosaikon {

SessionOutcome SaveSessionFile(QuiltState& s, const std::string& path) {
    SessionOutcome stored;
    const IoStatus replaced = ReplaceFile(path, [&](ByteSink& sink) {
        stored = StoreSession(s, sink);
        return stored.io;
    });
    if (stored.ok() && !replaced.ok()) {
        stored.io = replaced;
    }
    return stored;
}

SessionOutcome LoadSessionFile(QuiltState& s, const std::string& path) {
    FileSource source(path);
    if (!source.openStatus().ok()) {
        return {source.openStatus(), {}};
    }
    return LoadSession(s, source);
}

}  // namespace mosaikon
