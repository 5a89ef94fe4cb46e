/*
 * Turns a square grid of 64-bit counts into the bytes of a NumPy .npy file and back. Reading
 * checks the fixed preamble first, then walks the header's dictionary text, then judges the values
 * found; a refusal returns empty and leaves a sentence in `why`. Writing sends the header and then
 * the cells in slices through one reused buffer. The checksum covers the cells' bytes alone, so it
 * can be taken from a grid in memory or carried over a file piece by piece.
 */
#include "io/counts_npy.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "records/byte_order.h"
#include "records/deep_job.h"

namespace mosaikon {

namespace {

constexpr std::uint8_t kMagic[6] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
constexpr std::size_t kPreambleV1 = 10;  // magic, version, 16-bit header length
constexpr std::size_t kPreambleV2 = 12;  // magic, version, 32-bit header length
// One slice is 65536 * 8 = 524288 bytes, which bounds the write buffer and is also the distance
// between two looks at `cancel`.
constexpr std::size_t kSliceCells = 65536;

// A cursor over the header's Python literal: {'descr': '<u8', 'fortran_order': False,
// 'shape': (N, N), } with any spacing and key order.
class HeaderText {
  public:
    // Keeps a view, not a copy: the text must outlive this cursor and the strings QuotedString
    // returns. m_at never passes the text's end, so substr(m_at, ...) cannot throw.
    explicit HeaderText(std::string_view text) : m_text(text) {}

    void SkipSpaces() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) {
            ++m_at;
        }
    }
    bool Take(char c) {
        SkipSpaces();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // A mismatch moves the cursor past spaces only, so another word can be tried at the same
    // place.
    bool TakeWord(std::string_view word) {
        SkipSpaces();
        if (m_text.substr(m_at, word.size()) == word) {
            m_at += word.size();
            return true;
        }
        return false;
    }
    std::optional<std::string_view> QuotedString() {
        SkipSpaces();
        if (m_at >= m_text.size() || (m_text[m_at] != '\'' && m_text[m_at] != '"')) {
            return std::nullopt;
        }
        const char quote = m_text[m_at];
        const std::size_t end = m_text.find(quote, m_at + 1);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view s = m_text.substr(m_at + 1, end - m_at - 1);
        m_at = end + 1;
        return s;
    }
    // A whole number of at most 9 digits.
    std::optional<std::uint32_t> Number() {
        SkipSpaces();
        std::uint32_t v = 0;
        std::size_t digits = 0;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            // Refusing a tenth digit keeps v at most 999999999, so the 32-bit arithmetic below
            // cannot overflow. Leading zeros count as digits.
            if (++digits > 9) {
                return std::nullopt;
            }
            v = v * 10 + static_cast<std::uint32_t>(m_text[m_at++] - '0');
        }
        return digits > 0 ? std::optional<std::uint32_t>(v) : std::nullopt;
    }
    bool AtEnd() {
        SkipSpaces();
        return m_at == m_text.size();
    }

  private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

// An empty field means its key has not been seen, which lets ReadEntry refuse a repeat and
// CheckFields notice a gap.
struct HeaderFields {
    std::optional<std::string_view> descr;
    std::optional<bool> fortranOrder;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> shape;
};

bool ReadShape(HeaderText& t, HeaderFields& f) {
    if (!t.Take('(')) {
        return false;
    }
    const std::optional<std::uint32_t> rows = t.Number();
    if (!rows || !t.Take(',')) {
        return false;
    }
    const std::optional<std::uint32_t> columns = t.Number();
    if (!columns) {
        return false;
    }
    // The comma after the second number is optional: "(20, 20)" and "(20, 20,)" both pass, while
    // "(20,)" has already failed for want of a second number.
    t.Take(',');
    f.shape.emplace(*rows, *columns);
    return t.Take(')');
}

// One "'key': value" of the dictionary; false on anything else or a key given twice.
bool ReadEntry(HeaderText& t, HeaderFields& f) {
    const std::optional<std::string_view> key = t.QuotedString();
    if (!key || !t.Take(':')) {
        return false;
    }
    if (*key == "descr" && !f.descr) {
        f.descr = t.QuotedString();
        return f.descr.has_value();
    }
    if (*key == "fortran_order" && !f.fortranOrder) {
        if (t.TakeWord("False")) {
            f.fortranOrder = false;
        } else if (t.TakeWord("True")) {
            f.fortranOrder = true;
        }
        return f.fortranOrder.has_value();
    }
    if (*key == "shape" && !f.shape) {
        return ReadShape(t, f);
    }
    return false;
}

std::optional<HeaderFields> ReadDictionary(std::string_view text) {
    HeaderText t(text);
    HeaderFields f;
    if (!t.Take('{')) {
        return std::nullopt;
    }
    // After a comma this condition takes a closing brace or lets another entry follow; without a
    // comma the brace must come at once. "{}" passes here and is refused by CheckFields.
    while (!t.Take('}')) {
        if (!ReadEntry(t, f)) {
            return std::nullopt;
        }
        if (!t.Take(',')) {
            if (!t.Take('}')) {
                return std::nullopt;
            }
            break;
        }
    }
    if (!t.AtEnd()) {
        return std::nullopt;
    }
    return f;
}

std::string CheckFields(const HeaderFields& f) {
    // Must come first: the tests below read the optionals without checking them.
    if (!f.descr || !f.fortranOrder || !f.shape) {
        return "its header lacks the dtype, the order or the shape";
    }
    if (*f.descr != "<u8") {
        return "its cells are not little-endian unsigned 64-bit ('<u8')";
    }
    if (*f.fortranOrder) {
        return "its cells are in Fortran order";
    }
    if (f.shape->first != f.shape->second) {
        return "its grid is not square";
    }
    if (f.shape->first < kDeepMinCells || f.shape->first > kDeepMaxCells) {
        return "its grid is not 20 to 8192 cells a side";
    }
    return {};
}

}  // namespace

std::vector<std::uint8_t> CountsNpyHeader(std::uint32_t cells) {
    std::string dict = "{'descr': '<u8', 'fortran_order': False, 'shape': (" +
                       std::to_string(cells) + ", " + std::to_string(cells) + "), }";
    // The 1 is for the newline. For 20 cells the dictionary is 61 characters, so unpadded is 10 +
    // 61 + 1 = 72, 56 spaces follow and the whole header is 128 bytes. The outer % 64 adds nothing
    // when the length is already a multiple.
    const std::size_t unpadded = kPreambleV1 + dict.size() + 1;
    dict.append((64 - unpadded % 64) % 64, ' ');
    dict += '\n';
    std::vector<std::uint8_t> header(std::begin(kMagic), std::end(kMagic));
    header.push_back(1);
    header.push_back(0);
    header.resize(header.size() + 2);
    le::Put16(header.data() + header.size() - 2, static_cast<std::uint16_t>(dict.size()));
    header.insert(header.end(), dict.begin(), dict.end());
    return header;
}

std::optional<CountsNpyLayout> ParseCountsNpyHeader(const std::uint8_t* bytes, std::size_t size,
                                                    std::string& why) {
    if (size < kPreambleV1 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        why = "it is not a NumPy .npy file";
        return std::nullopt;
    }
    const std::uint8_t major = bytes[6];
    if (major < 1 || major > 3 || bytes[7] != 0) {
        why = "its .npy version is not 1.0, 2.0 or 3.0";
        return std::nullopt;
    }
    const std::size_t preamble = major == 1 ? kPreambleV1 : kPreambleV2;
    // Versions 2 and 3 keep their length in bytes 8 to 11, past the 10 bytes proved so far.
    if (size < preamble) {
        why = "its header is cut short";
        return std::nullopt;
    }
    const std::uint64_t length = major == 1 ? le::Get16(bytes + 8) : le::Get32(bytes + 8);
    // The subtraction cannot wrap, as size is at least preamble here. Refusing 0 keeps text.back()
    // below valid.
    if (length == 0 || length > kCountsNpyMaxHeader || length > size - preamble) {
        why = "its header is cut short or too long";
        return std::nullopt;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes + preamble), length);
    // The explicit 3 keeps the leading NUL in the set; read as a C string it would be empty. The
    // first such character must also be the last of the text, so no NUL or line break stands
    // inside the header.
    if (text.back() != '\n' || text.find_first_of(std::string_view("\0\r\n", 3)) != length - 1) {
        why = "its header is not one line";
        return std::nullopt;
    }
    // HeaderText does not skip newlines, so one left here would fail AtEnd.
    text.remove_suffix(1);
    const std::optional<HeaderFields> fields = ReadDictionary(text);
    if (!fields) {
        why = "its header is not a dictionary of the dtype, the order and the shape";
        return std::nullopt;
    }
    if (std::string problem = CheckFields(*fields); !problem.empty()) {
        why = problem;
        return std::nullopt;
    }
    return CountsNpyLayout{fields->shape->first, static_cast<std::size_t>(preamble + length)};
}

std::uint64_t CountsNpyView::Cell(std::uint64_t k) const {
    return le::Get64(data + 8 * k);
}

std::optional<CountsNpyView> ReadCountsNpy(const std::uint8_t* bytes, std::size_t size,
                                           std::string& why) {
    const std::optional<CountsNpyLayout> layout = ParseCountsNpyHeader(bytes, size, why);
    if (!layout) {
        return std::nullopt;
    }
    // The parser has proved that dataOffset is at most size, so this cannot wrap. Missing and
    // extra bytes are both refused: a grid of 20 needs exactly 20 * 20 * 8 = 3200 bytes after the
    // header.
    if (size - layout->dataOffset != layout->DataBytes()) {
        why = "its size is not that of its header's grid";
        return std::nullopt;
    }
    return CountsNpyView{layout->cells, bytes + layout->dataOffset};
}

IoStatus WriteCountsNpy(ByteSink& sink, const DeepCounts& counts, const std::atomic<bool>* cancel) {
    const std::vector<std::uint8_t> header = CountsNpyHeader(counts.cells());
    if (IoStatus st = sink.Write(header.data(), header.size()); !st.ok()) {
        return st;
    }
    std::vector<std::uint8_t> slice(kSliceCells * 8);
    for (std::uint64_t k = 0; k < counts.size(); k += kSliceCells) {
        // A stop here leaves the header and the slices already sent in the sink, so the output is
        // incomplete.
        if (cancel != nullptr && cancel->load()) {
            return IoStatus::Failed(IoCause::Other);
        }
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kSliceCells, counts.size() - k));
        for (std::size_t i = 0; i < n; ++i) {
            le::Put64(slice.data() + 8 * i, counts.data()[k + i]);
        }
        if (IoStatus st = sink.Write(slice.data(), n * 8); !st.ok()) {
            return st;
        }
    }
    return {};
}

std::uint32_t CarryCountsCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    // Starting from 0 and carrying the value over the pieces in order gives the same result as one
    // pass over all of them.
    return static_cast<std::uint32_t>(crc32_z(crc, bytes, size));
}

std::uint32_t CountsDataCrc(const DeepCounts& counts) {
    std::uint32_t crc = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // The cells in memory are already the file's bytes.
        return CarryCountsCrc(crc, reinterpret_cast<const std::uint8_t*>(counts.data()),
                              static_cast<std::size_t>(counts.size() * 8));
    }
    // On other machines the cells are encoded first, so that the checksum is of the file's byte
    // order and not the machine's.
    std::vector<std::uint8_t> slice(kSliceCells * 8);
    for (std::uint64_t k = 0; k < counts.size(); k += kSliceCells) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kSliceCells, counts.size() - k));
        for (std::size_t i = 0; i < n; ++i) {
            le::Put64(slice.data() + 8 * i, counts.data()[k + i]);
        }
        crc = CarryCountsCrc(crc, slice.data(), n * 8);
    }
    return crc;
}

bool AddCountsCells(const std::uint8_t* bytes, std::size_t count, std::uint64_t* counts,
                    std::uint64_t& budget) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t v = le::Get64(bytes + 8 * k);
        // Compared before the subtraction so that budget cannot wrap. With 10 left, cells 4 and 5
        // leave 1, and a following 3 is refused with the first two already added to `counts`. The
        // budget carries over to the next call for the same file; what remains at the end is for
        // the caller to judge.
        if (v > budget) {
            return false;
        }
        budget -= v;
        counts[k] += v;
    }
    return true;
}

}  // namespace mosaikon
