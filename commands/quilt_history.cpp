/*
 * Keeps a bounded list of quilts, new ones at the front, with a cursor on the one that is open; a
 * negative cursor means none. HistoryEntryOf makes an entry from a state, Record stores it, Back,
 * Forward and Open move the cursor, and ApplyHistoryEntry puts an entry back into a state. The
 * pointers returned lead into the vector, so they must not be kept across a call that adds or
 * trims entries.
 */
#include "commands/quilt_history.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mosaikon {

namespace {

bool Within(double value, double low, double high) {
    return value >= low && value <= high;  // false for NaN
}

// The bytes an entry adds to the file besides its thumbnail, which goes out in base64.
constexpr std::size_t kEntryOverheadBytes = 320;

}  // namespace

bool QuiltValuesAccepted(const QuiltFormValues& v) {
    return Within(v.m_alpha, kAlphaMin, kAlphaMax) && Within(v.m_beta, kBetaMin, kBetaMax) &&
           Within(v.m_gamma, kGammaMin, kGammaMax) && Within(v.m_lambda, kLambdaMin, kLambdaMax) &&
           Within(v.m_omega, kOmegaMin, kOmegaMax) && (v.m_offset == 0 || v.m_offset == 1) &&
           v.m_size >= kSizeMin && v.m_size <= kSizeMax && v.m_emm >= kEmmMin && v.m_emm <= kEmmMax;
}

std::optional<QuiltFormValues> HistoryValuesOf(const QuiltState& s) {
    // Checked before LoadQuiltForm, which would hide the loss: the form has one box for both
    // shifts and a whole Emm, so a shift of 0.25 would come back as 0.5 and an Emm of 1.5 as 1.
    const bool shiftsKnown =
        s.m_dShiftX == s.m_dShiftY && (s.m_dShiftX == 0.0 || s.m_dShiftX == 0.5);
    if (!shiftsKnown || !Within(s.m_dEmm, kEmmMin, kEmmMax) || std::trunc(s.m_dEmm) != s.m_dEmm) {
        return std::nullopt;
    }
    QuiltFormValues v = LoadQuiltForm(s);
    // An entry stands for these exact values; with the flag on, applying it would run
    // RandomNewQuilt.
    v.m_useRandom = 0;
    if (!QuiltValuesAccepted(v)) {
        return std::nullopt;
    }
    return v;
}

bool SameQuilt(const QuiltFormValues& a, const QuiltFormValues& b) {
    // Reals are compared exactly, so the smallest change makes another quilt. m_useRandom takes no
    // part.
    return a.m_alpha == b.m_alpha && a.m_beta == b.m_beta && a.m_gamma == b.m_gamma &&
           a.m_lambda == b.m_lambda && a.m_omega == b.m_omega && a.m_offset == b.m_offset &&
           a.m_size == b.m_size && a.m_emm == b.m_emm;
}

std::optional<HistoryEntry> HistoryEntryOf(const QuiltState& s, std::int64_t when) {
    const std::optional<QuiltFormValues> values = HistoryValuesOf(s);
    if (!values) {
        return std::nullopt;
    }
    HistoryEntry entry;
    entry.values = *values;
    const std::size_t length =
        ::strnlen(s.m_szQuiltName, std::min<std::size_t>(kNameBufferBytes, kMaxHistoryNameBytes));
    entry.name.assign(s.m_szQuiltName, length);
    for (char& c : entry.name) {
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    entry.number = s.m_lQuiltNumber;
    entry.when = when;
    return entry;
}

void ApplyHistoryEntry(const HistoryEntry& entry, QuiltState& s) {
    QuiltFormValues values = entry.values;
    values.m_useRandom = 0;
    const std::int16_t useRandom = s.m_bUseRandom;
    ApplyQuiltForm(values, s);
    // ApplyQuiltForm has just cleared the flag because m_useRandom is 0; the user's own setting is
    // put back.
    s.m_bUseRandom = useRandom;
    s.m_lQuiltNumber = entry.number;
    const std::size_t length = std::min(entry.name.size(), kMaxHistoryNameBytes);
    // Has to come after ApplyQuiltForm, whose NameQuilt would replace the name. The zero needs
    // kMaxHistoryNameBytes to be less than the buffer's size.
    std::memcpy(s.m_szQuiltName, entry.name.data(), length);
    s.m_szQuiltName[length] = '\0';
}

QuiltHistory::QuiltHistory(std::vector<HistoryEntry> entries) : m_entries(std::move(entries)) {
    Trim();
}

const HistoryEntry* QuiltHistory::Current() const {
    return m_nCursor >= 0 ? &m_entries[static_cast<std::size_t>(m_nCursor)] : nullptr;
}

void QuiltHistory::Record(HistoryEntry quilt) {
    quilt.values.m_useRandom = 0;
    // Without a cursor the newest entry is compared, so recording the same quilt again refreshes
    // that entry, which keeps its mark and thumbnail.
    const int same = m_nCursor >= 0 ? m_nCursor : 0;
    if (same < static_cast<int>(m_entries.size())) {
        HistoryEntry& there = m_entries[static_cast<std::size_t>(same)];
        if (SameQuilt(there.values, quilt.values)) {
            there.name = std::move(quilt.name);
            there.number = quilt.number;
            there.when = quilt.when;
            m_nCursor = same;
            return;
        }
    }
    // A new entry starts unmarked; a mark brought along would get round the limit in
    // ToggleFavourite.
    quilt.favourite = false;
    if (quilt.thumbnail.size() > kMaxThumbnailBytes) {
        quilt.thumbnail.clear();
    }
    m_entries.insert(m_entries.begin(), std::move(quilt));
    // Set before Trim, which spares the entry at the cursor. Entries in front of the old cursor
    // stay: recording C while on B in A, B gives C, A, B.
    m_nCursor = 0;
    Trim();
}

bool QuiltHistory::CanGoBack() const {
    // The 1 is added as an int, so a cursor of -1 gives 0 and Back opens the newest entry.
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
    // The limit stops only marking; a mark can be taken off at any count.
    if (!entry.favourite && Favourites() >= kMaxFavourites) {
        return false;
    }
    entry.favourite = !entry.favourite;
    // Unmarked, an old entry may now be past the bounds.
    Trim();
    return true;
}

bool QuiltHistory::SetThumbnail(std::string png) {
    // Too large a picture is refused and the old one stays, whereas Record drops the picture and
    // keeps the entry.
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
        // Base64 writes 4 characters for every 3 bytes begun: 100 bytes become 136, and 456 with
        // the overhead.
        bytes += kEntryOverheadBytes + (e.thumbnail.size() + 2) / 3 * 4;
    }
    return bytes;
}

void QuiltHistory::Trim() {
    std::size_t bytes = Bytes();
    // Goes from the oldest entry to the front, so an erase never moves an entry still to be
    // visited.
    for (std::size_t k = m_entries.size(); k-- > 0;) {
        if (m_entries.size() <= kMaxEntries && bytes <= kMaxBytes) {
            return;
        }
        const HistoryEntry& entry = m_entries[k];
        // Both kinds are spared even if the list then stays over its bounds.
        if (entry.favourite || static_cast<int>(k) == m_nCursor) {
            continue;
        }
        // Subtracted before the erase, which ends the reference; the sum must match the one in
        // Bytes.
        bytes -= kEntryOverheadBytes + (entry.thumbnail.size() + 2) / 3 * 4;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(k));
        if (static_cast<int>(k) < m_nCursor) {
            // Keeps the cursor on the same quilt: with the cursor at 5, erasing entry 3 moves it
            // to 4.
            --m_nCursor;
        }
    }
}

}  // namespace mosaikon
