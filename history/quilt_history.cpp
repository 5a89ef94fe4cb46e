#include "history/quilt_history.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "params/dialog_text.h"

namespace mosaikon {

namespace {

// The value a real takes when typed as Set Quilt shows it.
double AsTyped(double value) {
    return ParseReal(FormatReal(value)).value_or(value);
}

// What matches an entry across two histories: all of it but the mark and the picture, with the
// count of equal entries before it, so that two equal entries match two. A zero keeps no sign,
// as in the file's text.
std::string EntryKey(const HistoryEntry& e, std::map<std::string, int>& seen) {
    std::string key;
    const auto add = [&key](const auto& value) {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    for (const QuiltMember& m : kQuiltMembers) {
        add(e.quilt.*m.field + 0.0);
    }
    add(e.size);
    add(e.number);
    add(e.when);
    key += e.name;
    key += '#' + std::to_string(seen[key]++);
    return key;
}

// Each entry's key, in the history's order.
std::vector<std::string> KeysOf(const QuiltHistory& h) {
    std::map<std::string, int> seen;
    std::vector<std::string> keys;
    keys.reserve(h.Entries().size());
    for (const HistoryEntry& e : h.Entries()) {
        keys.push_back(EntryKey(e, seen));
    }
    return keys;
}

// Where each key stands in the history.
std::unordered_map<std::string, std::size_t> IndexOf(const std::vector<std::string>& keys) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        index.emplace(keys[k], k);
    }
    return index;
}

// The bytes an entry adds to the file besides its thumbnail, which goes out in base64.
constexpr std::size_t kEntryOverheadBytes = 320;

}  // namespace

QuiltFormValues EntryForm(const HistoryEntry& e) {
    return FormOfQuilt(e.quilt, e.size);
}

bool SameQuilt(const HistoryEntry& a, const HistoryEntry& b) {
    for (const QuiltMember& m : kQuiltMembers) {
        if (a.quilt.*m.field != b.quilt.*m.field) {
            return false;
        }
    }
    return a.size == b.size;
}

bool SameQuiltAsTyped(const HistoryEntry& a, const HistoryEntry& b) {
    for (const QuiltMember& m : kQuiltMembers) {
        if (AsTyped(a.quilt.*m.field) != AsTyped(b.quilt.*m.field)) {
            return false;
        }
    }
    return a.size == b.size;
}

HistoryEntry HistoryEntryOf(const QuiltFormValues& values, std::string_view name,
                            std::int32_t number, std::int64_t when) {
    HistoryEntry entry;
    entry.quilt = QuiltOfForm(values);
    entry.size = values.m_size;
    entry.name = name.substr(0, kMaxHistoryNameBytes);
    for (char& c : entry.name) {
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    entry.number = number;
    entry.when = when;
    return entry;
}

QuiltHistory::QuiltHistory(std::vector<HistoryEntry> entries) : m_entries(std::move(entries)) {
    Trim();
}

QuiltHistory::QuiltHistory(std::vector<HistoryEntry> entries, int cursor)
    : m_entries(std::move(entries)), m_nCursor(cursor) {
    Trim();
}

const HistoryEntry* QuiltHistory::Current() const {
    return m_nCursor >= 0 ? &m_entries[static_cast<std::size_t>(m_nCursor)] : nullptr;
}

void QuiltHistory::Record(HistoryEntry quilt) {
    const int same = m_nCursor >= 0 ? m_nCursor : 0;
    if (same < static_cast<int>(m_entries.size())) {
        HistoryEntry& there = m_entries[static_cast<std::size_t>(same)];
        if (SameQuiltAsTyped(there, quilt)) {
            // Opened again from the entry, the quilt is the one the program has now.
            there.quilt = quilt.quilt;
            there.size = quilt.size;
            there.name = std::move(quilt.name);
            there.number = quilt.number;
            there.when = quilt.when;
            m_nCursor = same;
            return;
        }
    }
    quilt.favourite = false;
    if (quilt.thumbnail.size() > kMaxThumbnailBytes) {
        quilt.thumbnail.clear();
    }
    m_entries.insert(m_entries.begin(), std::move(quilt));
    m_nCursor = 0;
    Trim();
}

bool QuiltHistory::CanGoBack() const {
    return static_cast<std::size_t>(m_nCursor + 1) < m_entries.size();
}

bool QuiltHistory::CanGoForward() const {
    return m_nCursor > 0;
}

const HistoryEntry* QuiltHistory::Back() {
    if (!CanGoBack()) {
        return nullptr;
    }
    ++m_nCursor;
    return Current();
}

const HistoryEntry* QuiltHistory::Forward() {
    if (!CanGoForward()) {
        return nullptr;
    }
    --m_nCursor;
    return Current();
}

const HistoryEntry* QuiltHistory::Open(std::size_t index) {
    if (index >= m_entries.size()) {
        return nullptr;
    }
    m_nCursor = static_cast<int>(index);
    return Current();
}

std::size_t QuiltHistory::Favourites() const {
    return static_cast<std::size_t>(std::count_if(
        m_entries.begin(), m_entries.end(), [](const HistoryEntry& e) { return e.favourite; }));
}

bool QuiltHistory::ToggleFavourite(std::size_t index) {
    if (index >= m_entries.size()) {
        return false;
    }
    HistoryEntry& entry = m_entries[index];
    if (!entry.favourite && Favourites() >= kMaxFavourites) {
        return false;
    }
    entry.favourite = !entry.favourite;
    // Unmarked, an old entry may now be past the bounds.
    Trim();
    return true;
}

bool QuiltHistory::SetThumbnail(std::string png) {
    if (m_nCursor < 0 || png.size() > kMaxThumbnailBytes) {
        return false;
    }
    m_entries[static_cast<std::size_t>(m_nCursor)].thumbnail = std::move(png);
    Trim();
    return true;
}

std::size_t QuiltHistory::Bytes() const {
    std::size_t bytes = 0;
    for (const HistoryEntry& e : m_entries) {
        bytes += kEntryOverheadBytes + (e.thumbnail.size() + 2) / 3 * 4;
    }
    return bytes;
}

void QuiltHistory::Trim() {
    std::size_t bytes = Bytes();
    for (std::size_t k = m_entries.size(); k-- > 0;) {
        if (m_entries.size() <= kMaxEntries && bytes <= kMaxBytes) {
            return;
        }
        const HistoryEntry& entry = m_entries[k];
        if (entry.favourite || static_cast<int>(k) == m_nCursor) {
            continue;
        }
        bytes -= kEntryOverheadBytes + (entry.thumbnail.size() + 2) / 3 * 4;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(k));
        if (static_cast<int>(k) < m_nCursor) {
            --m_nCursor;
        }
    }
}

namespace {

// One entry of `ours` as the merge keeps it, or nothing when `theirs` dropped it.
std::optional<HistoryEntry> MergedEntry(const HistoryEntry& mine, const HistoryEntry* was,
                                        const HistoryEntry* now, bool current, bool& starred) {
    HistoryEntry entry = mine;
    starred = false;
    if (was == nullptr) {
        // New here: new there too only when both made the very same entry.
        starred = mine.favourite && (now == nullptr || !now->favourite);
        if (now != nullptr) {
            entry.favourite = mine.favourite || now->favourite;
            if (entry.thumbnail.empty()) {
                entry.thumbnail = now->thumbnail;
            }
        }
        return entry;
    }
    const bool markChanged = mine.favourite != was->favourite;
    if (now == nullptr) {
        // Dropped there: trimmed, which only an unmarked entry is, or renamed, and the mark
        // went with the new name.
        if (markChanged && mine.favourite) {
            starred = true;
            return entry;
        }
        if (!current) {
            return std::nullopt;
        }
        entry.favourite = false;
        return entry;
    }
    entry.favourite = markChanged ? mine.favourite : now->favourite;
    starred = markChanged && mine.favourite && !now->favourite;
    if (mine.thumbnail == was->thumbnail || mine.thumbnail.empty()) {
        entry.thumbnail = now->thumbnail;
    }
    return entry;
}

}  // namespace

QuiltHistory MergeHistories(const QuiltHistory& base, const QuiltHistory& theirs,
                            const QuiltHistory& ours) {
    const std::vector<std::string> baseKeys = KeysOf(base);
    const std::vector<std::string> theirKeys = KeysOf(theirs);
    const std::vector<std::string> ourKeys = KeysOf(ours);
    const auto inBase = IndexOf(baseKeys);
    const auto inTheirs = IndexOf(theirKeys);
    const auto find = [](const auto& index, const QuiltHistory& h,
                         const std::string& key) -> const HistoryEntry* {
        const auto it = index.find(key);
        return it == index.end() ? nullptr : &h.Entries()[it->second];
    };

    // Ours as kept, with the stars made here that the bound may take back.
    std::vector<HistoryEntry> mine;
    std::vector<std::string> mineKeys;
    std::vector<bool> starredHere;
    int current = -1;
    for (std::size_t k = 0; k < ourKeys.size(); ++k) {
        const bool isCurrent = static_cast<int>(k) == ours.Cursor();
        bool starred = false;
        std::optional<HistoryEntry> kept =
            MergedEntry(ours.Entries()[k], find(inBase, base, ourKeys[k]),
                        find(inTheirs, theirs, ourKeys[k]), isCurrent, starred);
        if (kept) {
            if (isCurrent) {
                current = static_cast<int>(mine.size());
            }
            mine.push_back(std::move(*kept));
            mineKeys.push_back(ourKeys[k]);
            starredHere.push_back(starred);
        }
    }
    // What they added goes where it stood among the entries both keep: before the next entry
    // of theirs that is kept here too. What they had from the base and we dropped stays out.
    const auto keptAt = IndexOf(mineKeys);
    std::vector<std::vector<const HistoryEntry*>> before(mine.size() + 1);
    std::size_t anchor = mine.size();
    std::size_t favourites = 0;
    for (std::size_t k = theirKeys.size(); k-- > 0;) {
        if (const auto it = keptAt.find(theirKeys[k]); it != keptAt.end()) {
            anchor = it->second;
        } else if (!inBase.contains(theirKeys[k])) {
            before[anchor].push_back(&theirs.Entries()[k]);
            favourites += theirs.Entries()[k].favourite;
        }
    }
    for (const HistoryEntry& e : mine) {
        favourites += e.favourite;
    }
    for (std::size_t k = mine.size(); k-- > 0 && favourites > QuiltHistory::kMaxFavourites;) {
        if (starredHere[k]) {
            mine[k].favourite = false;
            --favourites;
        }
    }

    std::vector<HistoryEntry> merged;
    merged.reserve(mine.size() + theirKeys.size());
    int cursor = -1;
    const auto keep = [&](std::size_t m) {
        if (static_cast<int>(m) == current) {
            cursor = static_cast<int>(merged.size());
        }
        merged.push_back(std::move(mine[m]));
    };
    // Entries only we have, waiting for the next entry both have; with what they added before
    // that entry, newest first by time, ours first at the same time.
    std::vector<std::size_t> ownRun;
    const auto slot = [&](std::size_t m) {
        std::vector<const HistoryEntry*>& group = before[m];
        std::reverse(group.begin(), group.end());
        std::size_t r = 0;
        std::size_t a = 0;
        while (r < ownRun.size() || a < group.size()) {
            if (a < group.size() && (r == ownRun.size() || group[a]->when > mine[ownRun[r]].when)) {
                merged.push_back(*group[a++]);
            } else {
                keep(ownRun[r++]);
            }
        }
        ownRun.clear();
        if (m < mine.size()) {
            keep(m);
        }
    };
    for (std::size_t m = 0; m < mine.size(); ++m) {
        if (inTheirs.contains(mineKeys[m])) {
            slot(m);
        } else {
            ownRun.push_back(m);
        }
    }
    slot(mine.size());
    // Whatever came of the marks, the file must stay one the reader takes.
    for (std::size_t k = merged.size(); k-- > 0 && favourites > QuiltHistory::kMaxFavourites;) {
        if (merged[k].favourite) {
            merged[k].favourite = false;
            --favourites;
        }
    }
    return QuiltHistory(std::move(merged), cursor);
}

}  // namespace mosaikon
