/*
 * Stores the quilt history as a JSON file and reads it back, refusing the whole file at the first
 * entry that breaks a rule. Loading locks the history's folder, checks the text and renames a file
 * that fails the check. Syncing holds the same lock from reading through merging to writing, so
 * that two programs syncing one file take turns. Only these two outer calls take the lock; the
 * reading and saving steps beneath them take none. The keys and format marks written here must
 * stay in step with the ones the reader looks for.
 */
#include "history/quilt_history_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "io/byte_source.h"
#include "io/file_replacement.h"
#include "io/file_sink.h"
#include "params/shortest_real.h"

namespace mosaikon {

namespace {

using Json = nlohmann::json;

// FormatHistory writes this name and the version below, and ReadEntries compares both: changing
// either makes existing files refused and set aside.
constexpr const char* kFormatName = "mosaikon quilt history";
constexpr int kFormatVersion = 1;
constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kPngSignatureBytes = 8;

// A digit's place here is its value, so the order must agree with the ranges in Base64Value.
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(const std::string& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t k = 0; k < bytes.size(); k += 3) {
        // The last group may hold one or two bytes; the missing ones count as zero bits. The
        // single byte 0x4D gives n = 1 and the group 0x4D0000.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - k);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = (group << 8) | (j < n ? static_cast<unsigned char>(bytes[k + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // n bytes need n + 1 digits, and the rest of the four is padding: 0x4D0000 gives the
            // digits 19 and 16, then two signs, so "TQ==".
            text += j <= n ? kBase64Digits[(group >> (18 - 6 * j)) & 63] : '=';
        }
    }
    return text;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // The padding sign ends here too, so DecodeBase64 refuses it anywhere but in the places it has
    // counted as padding.
    return -1;
}

// Strict: whole groups of four, padding only at the end.
std::optional<std::string> DecodeBase64(const std::string& text) {
    // An empty text passes and decodes to no bytes, which is how an entry without a picture is
    // stored.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t k = 0; k < text.size(); k += 4) {
        const bool last = k + 4 == text.size();
        // A sign in the third place counts only when the fourth is one too. "TQ==" has a pad of 2;
        // "TQ=A" has 0, and its third character is then refused as a digit.
        const int pad =
            last ? (text[k + 3] == '=') + (text[k + 2] == '=' && text[k + 3] == '=') : 0;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int v = j >= 4 - static_cast<std::size_t>(pad) ? 0 : Base64Value(text[k + j]);
            if (v < 0) {
                return std::nullopt;
            }
            group = (group << 6) | static_cast<std::uint32_t>(v);
        }
        // The group holds 24 bits, first byte on top, and each padding sign takes one byte off the
        // end: "TQ==" gives back 0x4D alone.
        for (int j = 0; j < 3 - pad; ++j) {
            bytes += static_cast<char>((group >> (16 - 8 * j)) & 0xFF);
        }
    }
    return bytes;
}

// Names are printable ASCII: only the quote and the backslash need escaping.
void AppendString(std::string& text, const std::string& value) {
    // A control character would go out unescaped and make the JSON invalid, so the value must
    // already be limited as HistoryEntryOf and ReadName limit names.
    text += '"';
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    text += '"';
}

// Written by hand rather than through a JSON document: a full history is megabytes of
// thumbnails, and the window waits for the text of each change.
void AppendEntry(std::string& text, const HistoryEntry& e) {
    // The entry is stored as form values, and ReadEntry turns them back with QuiltOfForm. Use
    // Random is not written, because the reader sets it off itself.
    const QuiltFormValues v = EntryForm(e);
    const std::pair<const char*, double> reals[] = {{"alpha", v.m_alpha},
                                                    {"beta", v.m_beta},
                                                    {"gamma", v.m_gamma},
                                                    {"lambda", v.m_lambda},
                                                    {"omega", v.m_omega}};
    text += "  {";
    for (const auto& [key, value] : reals) {
        text += '"';
        text += key;
        text += "\": ";
        text += ShortestReal(value);
        text += ", ";
    }
    text += v.m_offset != 0 ? "\"offset\": true, " : "\"offset\": false, ";
    text += "\"size\": " + std::to_string(v.m_size) + ", \"emm\": " + std::to_string(v.m_emm);
    text += ", \"name\": ";
    AppendString(text, e.name);
    text += ", \"number\": " + std::to_string(e.number) + ", \"when\": " + std::to_string(e.when);
    text += e.favourite ? ", \"favourite\": true" : ", \"favourite\": false";
    // Base64 has neither quotes nor backslashes, so the thumbnail can skip AppendString.
    text += ", \"thumbnail\": \"" + EncodeBase64(e.thumbnail) + "\"}";
}

bool ReadReal(const Json& object, const char* key, double& value) {
    const auto it = object.find(key);
    // Whole numbers are taken as well, so a parameter written as 1 reads the same as 1.0.
    if (it == object.end() || !it->is_number()) {
        return false;
    }
    value = it->get<double>();
    return true;
}

// A whole number in [low, high]; reals such as 2.5 are refused, not truncated.
bool ReadWhole(const Json& object, const char* key, std::int64_t low, std::int64_t high,
               std::int64_t& value) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return false;
    }
    // The parser keeps whole numbers without a minus sign as unsigned. They are compared before
    // the cast, since 18446744073709551615 would otherwise turn into -1 and pass as an entry's
    // number.
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return false;
        }
        value = static_cast<std::int64_t>(u);
    } else {
        value = it->get<std::int64_t>();
    }
    // The value has been stored even when it is out of range, so a caller must not use it after
    // false.
    return value >= low && value <= high;
}

bool ReadFlag(const Json& object, const char* key, bool& value) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) {
        return false;
    }
    value = it->get<bool>();
    return true;
}

bool ReadName(const Json& object, std::string& name) {
    const auto it = object.find("name");
    if (it == object.end() || !it->is_string()) {
        return false;
    }
    name = it->get<std::string>();
    if (name.size() > kMaxHistoryNameBytes) {
        return false;
    }
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned, they fail the second.
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

bool ReadThumbnail(const Json& object, std::string& png) {
    const auto it = object.find("thumbnail");
    // The text's length is checked before anything is copied or decoded. For 16384 bytes the bound
    // is 5462 groups, or 21848 characters.
    if (it == object.end() || !it->is_string() ||
        it->get_ref<const std::string&>().size() > (QuiltHistory::kMaxThumbnailBytes + 2) / 3 * 4) {
        return false;
    }
    std::optional<std::string> bytes = DecodeBase64(it->get<std::string>());
    // The length of the text alone is not enough: 21848 characters without padding decode to 16386
    // bytes, two past the bound.
    if (!bytes || bytes->size() > QuiltHistory::kMaxThumbnailBytes) {
        return false;
    }
    // No bytes means that the picture has not been composed yet. Anything else must begin with the
    // PNG signature; data shorter than its eight bytes compares unequal and is refused.
    if (!bytes->empty() &&
        bytes->compare(0, kPngSignatureBytes, kPngSignature, kPngSignatureBytes) != 0) {
        return false;
    }
    png = std::move(*bytes);
    return true;
}

// One entry, or a reason.
std::string ReadEntry(const Json& object, HistoryEntry& e) {
    if (!object.is_object()) {
        return "an entry is not an object";
    }
    QuiltFormValues v;
    if (!ReadReal(object, "alpha", v.m_alpha) || !ReadReal(object, "beta", v.m_beta) ||
        !ReadReal(object, "gamma", v.m_gamma) || !ReadReal(object, "lambda", v.m_lambda) ||
        !ReadReal(object, "omega", v.m_omega)) {
        return "an entry's parameters are missing or not numbers";
    }
    bool offset = false;
    std::int64_t size = 0;
    std::int64_t emm = 0;
    // Size and Emm are checked while still 64 bits wide. Narrowed first, a size of 65537 would
    // become 1 and could pass for a real one.
    if (!ReadFlag(object, "offset", offset) ||
        !ReadWhole(object, "size", kSizeMin, kSizeMax, size) ||
        !ReadWhole(object, "emm", kEmmMin, kEmmMax, emm)) {
        return "an entry's offset, size or Emm is missing or out of range";
    }
    v.m_offset = offset ? 1 : 0;
    v.m_size = static_cast<std::uint16_t>(size);
    v.m_emm = static_cast<std::int16_t>(emm);
    v.m_useRandom = 0;
    // Needs every form value set, Use Random included, so it comes after the single fields and
    // before the quilt is made from them.
    if (!QuiltValuesAccepted(v)) {
        return "an entry's parameters are out of range";
    }
    e.quilt = QuiltOfForm(v);
    e.size = v.m_size;
    std::int64_t number = 0;
    if (!ReadName(object, e.name) ||
        !ReadWhole(object, "number", std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::max(), number) ||
        !ReadWhole(object, "when", 0, std::numeric_limits<std::int64_t>::max(), e.when) ||
        !ReadFlag(object, "favourite", e.favourite)) {
        return "an entry's name, number, time or favourite mark is missing or wrong";
    }
    e.number = static_cast<std::int32_t>(number);
    if (!ReadThumbnail(object, e.thumbnail)) {
        return "an entry's thumbnail is not a small PNG";
    }
    return {};
}

// On a failure the list may already hold the entries before the bad one; ReadHistory then discards
// it and passes on only the reason.
std::string ReadEntries(const Json& document, std::vector<HistoryEntry>& entries) {
    if (!document.is_object()) {
        return "the file is not a JSON object";
    }
    const auto format = document.find("format");
    const auto version = document.find("version");
    // A format that is not a string compares unequal rather than throwing, so it gets the same
    // answer as a wrong name.
    if (format == document.end() || *format != kFormatName || version == document.end() ||
        *version != kFormatVersion) {
        return "the file is not a quilt history of this version";
    }
    const auto list = document.find("entries");
    if (list == document.end() || !list->is_array()) {
        return "the file has no list of entries";
    }
    // This admits up to 750 entries, more than the 500 that trimming aims at; the QuiltHistory
    // made from the list trims it.
    if (list->size() > QuiltHistory::kMaxEntries + QuiltHistory::kMaxFavourites) {
        return "the file has too many entries";
    }
    std::size_t favourites = 0;
    for (const Json& item : *list) {
        HistoryEntry e;
        if (std::string why = ReadEntry(item, e); !why.empty()) {
            return why;
        }
        favourites += e.favourite;
        entries.push_back(std::move(e));
    }
    // Trimming never drops a favourite, so too many of them could not be put right later and are
    // refused here.
    if (favourites > QuiltHistory::kMaxFavourites) {
        return "the file has too many favourites";
    }
    return {};
}

// An exclusive lock on the history's folder itself, held while the object lives: it leaves no
// file of its own beside the history. Where the folder cannot be made or opened there is no
// lock, and the write that follows fails as it would have.
class HistoryLock {
  public:
    explicit HistoryLock(const std::string& path) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        // The lock belongs to the open descriptor. Close-on-exec keeps a program started meanwhile
        // from inheriting it and holding the lock on. A lock on the history file itself would go
        // along with it when it is renamed aside.
        m_fd = ::open(HistoryLockPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Waits until the lock is free, and starts again when a signal interrupts the wait. Any
        // other error ends the loop, and the work goes on without the lock.
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~HistoryLock() {
        if (m_fd >= 0) {
            ::close(m_fd);  // closing lets the lock go
        }
    }
    // A copy would close the same descriptor a second time, and with it end the lock early.
    HistoryLock(const HistoryLock&) = delete;
    HistoryLock& operator=(const HistoryLock&) = delete;

  private:
    int m_fd = -1;
};

// The file's entries, or nothing with the load's damage noted; the caller holds the lock.
std::optional<std::vector<HistoryEntry>> ReadHistoryFile(const std::string& path,
                                                         HistoryLoad& load) {
    FileSource source(path);
    // A file that cannot be opened, as on a first run, counts as an empty history and is not noted
    // as damaged.
    if (!source.openStatus().ok()) {
        return std::vector<HistoryEntry>{};
    }
    std::vector<std::uint8_t> bytes;
    // One byte past the bound tells a file that is too large without reading all of it.
    if (!ReadAtMost(source, kMaxHistoryFileBytes + 1, bytes).ok()) {
        return std::vector<HistoryEntry>{};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (std::optional<std::vector<HistoryEntry>> entries = ReadHistory(text, load.why)) {
        return entries;
    }
    load.damaged = true;
    const std::string aside = path + ".bad";
    // The rename replaces an earlier file of that name. The new path is noted only on success, and
    // HistoryDamagedMessage chooses its wording by it.
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        load.setAside = aside;
    }
    return std::nullopt;
}

}  // namespace

std::string HistoryLockPath(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no folder part and lies in the working directory, so "history.json"
    // gives "." and "/a/b/history.json" gives "/a/b".
    return folder.empty() ? std::string(".") : folder.string();
}

std::string DefaultHistoryPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    // Only an absolute path counts; an unset, empty or relative one falls through to HOME, where
    // /home/u gives /home/u/.local/share/mosaikon/history.json. With neither, the path is empty.
    if (data != nullptr && data[0] == '/') {
        folder = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    return folder + "/mosaikon/history.json";
}

std::string FormatHistory(const QuiltHistory& history) {
    std::string text = "{\n \"format\": \"";
    text += kFormatName;
    text += "\",\n \"version\": " + std::to_string(kFormatVersion) + ",\n \"entries\": [";
    const std::vector<HistoryEntry>& entries = history.Entries();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        text += k == 0 ? "\n" : ",\n";
        AppendEntry(text, entries[k]);
    }
    text += entries.empty() ? "]\n}\n" : "\n ]\n}\n";
    return text;
}

std::optional<std::vector<HistoryEntry>> ReadHistory(std::string_view text, std::string& why) {
    if (text.size() > kMaxHistoryFileBytes) {
        why = "the file is too large";
        return std::nullopt;
    }
    // The last argument turns exceptions off: bad text gives a discarded value, which is tested
    // next.
    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) {
        why = "the file is not valid JSON";
        return std::nullopt;
    }
    std::vector<HistoryEntry> entries;
    why = ReadEntries(document, entries);
    if (!why.empty()) {
        return std::nullopt;
    }
    return entries;
}

HistoryLoad LoadHistory(const std::string& path) {
    HistoryLoad load;
    const HistoryLock lock(path);
    if (std::optional<std::vector<HistoryEntry>> entries = ReadHistoryFile(path, load)) {
        // The constructor trims the entries and leaves the cursor at -1, so a loaded history has
        // no current entry.
        load.history = QuiltHistory(std::move(*entries));
    }
    return load;
}

std::string HistoryDamagedMessage(const std::string& path, const HistoryLoad& load) {
    // The reasons are clauses without a full stop, since the sentence is closed here.
    std::string text = "The quilt history " + path + " could not be read: " + load.why + ".\n";
    if (!load.setAside.empty()) {
        text += "It has been set aside as " + load.setAside + ", and a new history begins.";
    } else {
        text += "It could not be set aside; the history of this session will not be kept.";
    }
    return text;
}

IoStatus SaveHistory(const std::string& path, const QuiltHistory& history) {
    // SyncHistory's lock has already tried to make the folder, but a direct call has not. An error
    // is ignored here, because the write reports its own status.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const std::string text = FormatHistory(history);
    return ReplaceFile(path, [&text](ByteSink& sink) {
        const IoStatus written = sink.Write(text.data(), text.size());
        // The sink is closed here only after a full write, and the first status that is not ok is
        // the one handed on.
        return written.ok() ? sink.Close() : written;
    });
}

HistorySync SyncHistory(const std::string& path, const QuiltHistory& base,
                        const QuiltHistory& ours) {
    const HistoryLock lock(path);
    HistoryLoad load;
    std::optional<std::vector<HistoryEntry>> entries = ReadHistoryFile(path, load);
    HistorySync sync;
    if (entries && !entries->empty()) {
        sync.merged = MergeHistories(base, QuiltHistory(std::move(*entries)), ours);
    } else {
        // With no entries in the file, merging against the real base would read as the other side
        // having dropped them all, and only the current entry and newly starred ones would stay.
        // Against an empty base each of ours counts as new and is kept.
        sync.merged = MergeHistories(QuiltHistory(), QuiltHistory(), ours);
    }
    // The lock is still held here. The merged history is returned even when the write fails, with
    // the status beside it.
    sync.status = SaveHistory(path, sync.merged);
    return sync;
}

}  // namespace mosaikon
