#include "io/session_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/hit_grid.h"
#include "records/byte_order.h"

namespace mosaikon {

namespace {

using HeaderBytes = std::array<std::uint8_t, kSessionHeaderBytes>;

constexpr std::size_t kNameOffset = 104;
constexpr std::size_t kPaletteOffset = 124;

// The stored fields as read, before anything of the state is touched. The palette stays as
// bytes: building a PaletteTable would draw from rand.
struct SessionFields {
    std::int16_t flags[4];
    double reals[8];  // x, y, lambda, alpha, beta, gamma, omega, Emm
    std::int32_t counters[4];
    double scale;
    std::uint16_t sizes[4];  // run size, grid size, highest and lowest count
    std::uint8_t name[kSessionNameBytes];
    std::uint8_t palette[kPaletteTableBytes];
    std::int16_t viewPeriod;
};

// The stored fields of each width in file order, for the store (const) and the load alike.
template <class State>
auto* FlagField(State& s, std::size_t k) {
    const std::array fields{&s.m_bFinished, &s.m_bIterating, &s.m_bRestarting, &s.m_bUseRandom};
    return fields[k];
}

template <class State>
auto* RealField(State& s, std::size_t k) {
    const std::array fields{&s.m_dX,    &s.m_dY,     &s.m_dLambda, &s.m_dAlpha,
                            &s.m_dBeta, &s.m_dGamma, &s.m_dOmega,  &s.m_dEmm};
    return fields[k];
}

template <class State>
auto* CounterField(State& s, std::size_t k) {
    const std::array fields{&s.m_lHitCells, &s.m_lMinHitCells, &s.m_lIteration,
                            &s.m_lMaxIterations};
    return fields[k];
}

template <class State>
auto* SizeField(State& s, std::size_t k) {
    const std::array fields{&s.m_nRunSize, &s.m_nGridSize, &s.m_nMaxHits, &s.m_nMinHits};
    return fields[k];
}

void EncodePalette(const PaletteTable& table, std::uint8_t* p) {
    for (const PaletteEntry& e : table.entries) {
        *p++ = e.red;
        *p++ = e.green;
        *p++ = e.blue;
        *p++ = e.flags;
    }
    le::Put16(p, table.reserved);
}

void DecodePalette(const std::uint8_t* p, PaletteTable& table) {
    for (PaletteEntry& e : table.entries) {
        e.red = *p++;
        e.green = *p++;
        e.blue = *p++;
        e.flags = *p++;
    }
    table.reserved = le::Get16(p);
}

HeaderBytes EncodeHeader(const QuiltState& s) {
    HeaderBytes h{};
    for (std::size_t k = 0; k < 4; ++k) {
        le::Put16(&h[2 * k], static_cast<std::uint16_t>(*FlagField(s, k)));
        le::Put32(&h[72 + 4 * k], static_cast<std::uint32_t>(*CounterField(s, k)));
        le::Put16(&h[96 + 2 * k], *SizeField(s, k));
    }
    for (std::size_t k = 0; k < 8; ++k) {
        le::PutDouble(&h[8 + 8 * k], *RealField(s, k));
    }
    le::PutDouble(&h[88], s.m_dScale);
    std::memcpy(&h[kNameOffset], s.m_szQuiltName, kSessionNameBytes);
    EncodePalette(s.m_palette, &h[kPaletteOffset]);
    le::Put16(&h[1150], static_cast<std::uint16_t>(s.m_nViewPeriod));
    return h;
}

SessionFields DecodeHeader(const HeaderBytes& h) {
    SessionFields f{};
    for (std::size_t k = 0; k < 4; ++k) {
        f.flags[k] = static_cast<std::int16_t>(le::Get16(&h[2 * k]));
        f.counters[k] = static_cast<std::int32_t>(le::Get32(&h[72 + 4 * k]));
        f.sizes[k] = le::Get16(&h[96 + 2 * k]);
    }
    for (std::size_t k = 0; k < 8; ++k) {
        f.reals[k] = le::GetDouble(&h[8 + 8 * k]);
    }
    f.scale = le::GetDouble(&h[88]);
    std::memcpy(f.name, &h[kNameOffset], kSessionNameBytes);
    std::memcpy(f.palette, &h[kPaletteOffset], kPaletteTableBytes);
    f.viewPeriod = static_cast<std::int16_t>(le::Get16(&h[1150]));
    return f;
}

std::string CheckSize(const char* what, std::uint16_t size) {
    if (size >= 1 && size <= kSessionMaxGridSize) {
        return {};
    }
    return std::string("the ") + what + " " + std::to_string(size) + " lies outside 1 to " +
           std::to_string(kSessionMaxGridSize);
}

// Empty when the fields can be used safely, else the reason they cannot.
std::string Validate(const SessionFields& f) {
    static const char* const kRealNames[] = {"x of the point", "y of the point", "lambda", "alpha",
                                             "beta",           "gamma",          "omega",  "Emm"};
    for (std::string why :
         {CheckSize("grid size", f.sizes[1]), CheckSize("run size", f.sizes[0])}) {
        if (!why.empty()) {
            return why;
        }
    }
    for (std::size_t k = 0; k < 8; ++k) {
        if (!std::isfinite(f.reals[k])) {
            return std::string(kRealNames[k]) + " is not a finite number";
        }
    }
    if (!std::isfinite(f.scale)) {
        return "the scale is not a finite number";
    }
    return {};
}

// `nameRead`: the file reaches into the name field. A file that ends before it leaves the whole
// name as it was, however long (an image save can leave up to 79 bytes).
void ApplyHeader(const SessionFields& f, bool nameRead, QuiltState& s) {
    for (std::size_t k = 0; k < 4; ++k) {
        *FlagField(s, k) = f.flags[k];
        *CounterField(s, k) = f.counters[k];
        *SizeField(s, k) = f.sizes[k];
    }
    for (std::size_t k = 0; k < 8; ++k) {
        *RealField(s, k) = f.reals[k];
    }
    s.m_dScale = f.scale;
    std::memcpy(s.m_szQuiltName, f.name, kSessionNameBytes);
    if (nameRead && std::memchr(f.name, 0, kSessionNameBytes) == nullptr) {
        s.m_szQuiltName[kSessionNameBytes] = '\0';  // the name ends with its 20 stored bytes
    }
    DecodePalette(f.palette, s.m_palette);
    s.m_nViewPeriod = f.viewPeriod;
}

// A count cut by the end takes its low byte from the file and keeps the high byte of the
// count before it, as a read into the same two bytes would.
void LoadCounts(QuiltState& s, const std::uint8_t* counts, std::size_t available) {
    ClearGrid(s);
    const std::uint16_t n = s.m_nGridSize;
    std::uint16_t last = 0;
    std::size_t at = 0;
    for (std::uint16_t y = 0; y < n; ++y) {
        for (std::uint16_t x = 0; x < n; ++x, at += 2) {
            if (at + 1 < available) {
                last = le::Get16(counts + at);
            } else if (at < available) {
                last = static_cast<std::uint16_t>((last & 0xFF00) | counts[at]);
            }
            SetCell(s, y, x, last);
        }
    }
}

// The counts in file order, rows of equal y, each less `low`: the lowest count the grid's
// normalisation takes off the cells in use (the first n * n counters).
std::vector<std::uint8_t> EncodeCounts(const QuiltState& s, std::uint16_t low) {
    const std::uint16_t n = s.m_nGridSize;
    const std::int64_t inUse =
        std::min<std::int64_t>(std::int64_t{n} * n, static_cast<std::int64_t>(s.m_hGrid.size()));
    std::vector<std::uint8_t> counts(2 * std::size_t{n} * n);
    std::uint8_t* p = counts.data();
    for (std::uint16_t y = 0; y < n; ++y) {
        for (std::uint16_t x = 0; x < n; ++x, p += 2) {
            const std::int32_t index = GridIndex(s, y, x);
            const std::uint16_t count = index < 0 ? 0 : s.m_hGrid[static_cast<std::size_t>(index)];
            const bool normalised = index >= 0 && index < inUse;
            le::Put16(p, static_cast<std::uint16_t>(normalised ? count - low : count));
        }
    }
    return counts;
}

}  // namespace

SessionOutcome LoadSessionBytes(QuiltState& s, const std::vector<std::uint8_t>& bytes) {
    // A file cut short keeps the fields beyond its end; one of no bytes at all would keep
    // every field and report a load that loaded nothing.
    if (bytes.empty()) {
        return {{}, kEmptySessionRefusal};
    }
    HeaderBytes header = EncodeHeader(s);
    std::copy_n(bytes.begin(), std::min(bytes.size(), header.size()), header.begin());
    const SessionFields fields = DecodeHeader(header);
    std::string refusal = Validate(fields);
    if (!refusal.empty()) {
        return {{}, std::move(refusal)};
    }
    ApplyHeader(fields, bytes.size() > kNameOffset, s);
    const std::size_t countBytes =
        bytes.size() > kSessionHeaderBytes
            ? std::min(bytes.size(), SessionBytes(s.m_nGridSize)) - kSessionHeaderBytes
            : 0;
    // No pointer past the end of a file that ends before its counts.
    LoadCounts(s, countBytes > 0 ? bytes.data() + kSessionHeaderBytes : nullptr, countBytes);
    return {};
}

SessionOutcome StoreSession(QuiltState& s, ByteSink& sink) {
    const HeaderBytes header = EncodeHeader(s);
    if (IoStatus status = sink.Write(header.data(), header.size()); !status.ok()) {
        return {status, {}};
    }
    NormalizeGrid(s);
    const std::vector<std::uint8_t> counts = EncodeCounts(s, 0);
    return {sink.Write(counts.data(), counts.size()), {}};
}

std::vector<std::uint8_t> EncodeSession(const QuiltState& s) {
    const HeaderBytes header = EncodeHeader(s);
    const std::vector<std::uint8_t> counts = EncodeCounts(s, LowestCount(s));
    std::vector<std::uint8_t> bytes(header.size() + counts.size());
    std::memcpy(bytes.data(), header.data(), header.size());
    std::memcpy(bytes.data() + header.size(), counts.data(), counts.size());
    return bytes;
}

SessionOutcome LoadSession(QuiltState& s, ByteSource& source) {
    std::vector<std::uint8_t> bytes;
    if (IoStatus status = ReadAtMost(source, kSessionMaxBytes, bytes); !status.ok()) {
        return {status, {}};
    }
    return LoadSessionBytes(s, bytes);
}

SessionOutcome SerializeSession(QuiltState& s, SessionArchive& archive) {
    return archive.IsLoading() ? LoadSession(s, archive.source()) : StoreSession(s, archive.sink());
}

}  // namespace mosaikon
