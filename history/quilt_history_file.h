// The history file: its place under the user's data folder, its JSON, and its safe load and save.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/quilt_history.h"
#include "io/io_status.h"

namespace mosaikon {

// A file larger than this is not read: it is set aside as damaged.
inline constexpr std::size_t kMaxHistoryFileBytes = std::size_t{16} << 20;

// $XDG_DATA_HOME/mosaikon/history.json, or ~/.local/share/mosaikon/history.json where that
// variable is unset, empty or not an absolute path; empty when there is no home either.
std::string DefaultHistoryPath();

// The file's text: an object with its format, its version and the entries, newest first.
std::string FormatHistory(const QuiltHistory& history);
// The entries of a history file's text, or nothing with `why` saying what is wrong. Everything
// is checked before it is taken: the types, the bounds of Set Quilt's OK, the name, the
// thumbnail (base64 of at most kMaxThumbnailBytes of PNG) and the counts of entries and
// favourites.
std::optional<std::vector<HistoryEntry>> ReadHistory(std::string_view text, std::string& why);

// What loading found. A damaged file is renamed "<path>.bad" (an older one of that name is
// replaced) so that the next save does not destroy what the user may want to look at.
struct HistoryLoad {
    QuiltHistory history;
    bool damaged = false;
    std::string why;       // what was wrong with the damaged file
    std::string setAside;  // where it went; empty when it could not be moved
};

// No file is an empty history, not damage. Read under the history's lock (SyncHistory).
HistoryLoad LoadHistory(const std::string& path);
// The message for the user about a damaged file.
std::string HistoryDamagedMessage(const std::string& path, const HistoryLoad& load);
// Writes the whole history through ReplaceFile, making its folder first.
IoStatus SaveHistory(const std::string& path, const QuiltHistory& history);

// What programs sharing a history lock (flock) while they read or write it: its folder.
std::string HistoryLockPath(const std::string& path);

// What a write of a history shared with other programs came to.
struct HistorySync {
    IoStatus status;
    // What the file holds now (what was written, or on a failed write what was merged), on the
    // entry `ours` is on.
    QuiltHistory merged;
};

// One write of a history other running programs may write too: under an exclusive lock on
// the history's folder, what the file holds now is read and merged with `ours`, as made from
// `base` (MergeHistories), and the result written through ReplaceFile. A missing or damaged
// file holds nothing to keep: `ours` is written whole, and a damaged one is set aside first.
HistorySync SyncHistory(const std::string& path, const QuiltHistory& base,
                        const QuiltHistory& ours);

}  // namespace mosaikon
