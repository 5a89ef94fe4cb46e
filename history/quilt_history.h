// QuiltHistory: the quilts the user has had, newest first, with favourites and a cursor for Back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/quilt_form.h"

namespace mosaikon {

// One quilt of the history: what Set Quilt's OK needs to make it again, and how it is shown.
struct HistoryEntry {
    Quilt quilt;             // one Set Quilt's OK makes (QuiltValuesAccepted of EntryForm)
    std::uint16_t size = 0;  // the grid size it was had at
    std::string name;        // printable ASCII, at most kMaxHistoryNameBytes
    std::int32_t number = 0;
    std::int64_t when = 0;  // seconds since 1970-01-01 UTC
    bool favourite = false;
    std::string thumbnail;  // PNG bytes, empty until the quilt's picture has been composed
};

inline constexpr std::size_t kMaxHistoryNameBytes = 19;

// The Set Quilt values that make the entry's quilt again, Use Random off: an entry is one
// quilt, not a draw.
QuiltFormValues EntryForm(const HistoryEntry& e);
// Equal parameters, offset, size and Emm: the same quilt, whatever its name.
bool SameQuilt(const HistoryEntry& a, const HistoryEntry& b);
// The same quilt as Set Quilt shows it: the parameters equal at the 15 significant digits of
// the dialog's fields. An OK without a change gives back the parameters as read from those
// fields, which may differ from the ones shown in their last bits.
bool SameQuiltAsTyped(const HistoryEntry& a, const HistoryEntry& b);
// The quilt of Set Quilt's values (ReopenableForm's) as an entry taken at `when`. Bytes of the
// name that are not printable ASCII become '?', so that the file stays text; it is cut to
// kMaxHistoryNameBytes.
HistoryEntry HistoryEntryOf(const QuiltFormValues& values, std::string_view name,
                            std::int32_t number, std::int64_t when);

// The cursor is the entry the program's quilt is, or -1 when it is none of them: Back goes to
// the entry after the cursor (older), Forward to the one before it. A quilt recorded after Back
// goes on top and the cursor with it; nothing is dropped, so the quilts passed on the way back
// stay in the history, one Back further each.
class QuiltHistory {
  public:
    static constexpr std::size_t kMaxEntries = 500;
    // Favourites outlive trimming, so they have a bound of their own.
    static constexpr std::size_t kMaxFavourites = 250;
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;
    static constexpr std::size_t kMaxThumbnailBytes = 16384;

    QuiltHistory() = default;
    // Entries as read from a file, newest first, trimmed; the cursor is -1.
    explicit QuiltHistory(std::vector<HistoryEntry> entries);

    const std::vector<HistoryEntry>& Entries() const { return m_entries; }
    int Cursor() const { return m_nCursor; }
    const HistoryEntry* Current() const;

    // The program's quilt is now `quilt`: the same quilt as the current entry (or, with no
    // cursor, as the newest), as Set Quilt shows it, only takes the new name, time and exact
    // parameters; any other goes on top.
    void Record(HistoryEntry quilt);
    // The program's quilt is none of the entries.
    void Detach() { m_nCursor = -1; }

    bool CanGoBack() const;
    bool CanGoForward() const;
    // Each moves the cursor and returns the entry to open, or null (and moves nothing).
    const HistoryEntry* Back();
    const HistoryEntry* Forward();
    const HistoryEntry* Open(std::size_t index);

    // False when nothing changed: no such entry, or a mark beyond kMaxFavourites.
    bool ToggleFavourite(std::size_t index);
    std::size_t Favourites() const;
    // The current entry's picture; false when there is no current entry or it is too big.
    bool SetThumbnail(std::string png);
    // What the entries take in the file, near enough to bound it.
    std::size_t Bytes() const;

  private:
    friend QuiltHistory MergeHistories(const QuiltHistory& base, const QuiltHistory& theirs,
                                       const QuiltHistory& ours);
    QuiltHistory(std::vector<HistoryEntry> entries, int cursor);

    // Drops the oldest entries that are neither favourites nor current until the bounds hold.
    void Trim();

    std::vector<HistoryEntry> m_entries;
    int m_nCursor = -1;
};

// What another program wrote since `base` (`theirs`: the file as it is now), merged with what
// this one made of `base` (`ours`). Entries are matched by everything but their favourite mark
// and thumbnail. An entry either side added is kept: one of theirs where it stood among the
// entries both have, entries only one side has between two that both have newest first by
// time (ours first at the same time), so each side's order stays. An entry one side dropped
// (trimmed, or renamed by the same quilt again) is dropped, except the entry `ours` is on and one
// that `ours` starred since `base`. A favourite mark or a thumbnail is the one of the side that
// changed it since `base`, `ours` where both did. Stars `ours` made that would pass kMaxFavourites
// together with those of `theirs` are taken back, as ToggleFavourite refuses one past the bound.
// The result is on the entry `ours` is on, trimmed.
QuiltHistory MergeHistories(const QuiltHistory& base, const QuiltHistory& theirs,
                            const QuiltHistory& ours);

}  // namespace mosaikon
