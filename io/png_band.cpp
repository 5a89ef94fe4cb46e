/*
 * Turns one band of picture rows into an IDAT chunk that needs only its length and CRC filled in.
 * ComposeBand, for bands whose rows are not given, fills the filtered rows and the dictionary;
 * DeflateBand then takes the checksums and compresses. Each band has its own z_stream and shares
 * no state with the others, so bands can be worked on in parallel. Failures, running out of memory
 * included, are left in band.error.
 */
#include "io/png_band.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace mosaikon {

namespace {

// zlib counts its input and output in 32-bit sizes.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

// The zlib header: deflate with a 32 KB window, no dictionary, the level's hint.
void PutStreamHeader(std::vector<std::uint8_t>& out, int level) {
    const unsigned hint = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const unsigned cmf = 0x78;
    unsigned flg = hint << 6;
    // Raises the low five bits until the two bytes, read as one big-endian number, divide by 31,
    // as zlib requires. Level 1 gives 78 01 and level 6 gives 78 9C; the hint in the top two bits
    // is not disturbed.
    flg += 31 - (cmf * 256 + flg) % 31;
    out.push_back(static_cast<std::uint8_t>(cmf));
    out.push_back(static_cast<std::uint8_t>(flg));
}

// Deflates `in` onto the end of `out`, ending with a sync flush or, for the last band, the
// final block. False on zlib's failure.
bool Deflate(z_stream& z, const std::vector<std::uint8_t>& in, bool last,
             std::vector<std::uint8_t>& out) {
    // given counts the input handed to zlib, used the bytes of out that hold real data; the rest
    // of out is room to write into.
    std::size_t given = 0, used = out.size();
    for (;;) {
        if (z.avail_in == 0 && given < in.size()) {
            const std::size_t piece = std::min(in.size() - given, kMaxPiece);
            z.next_in = const_cast<Bytef*>(in.data() + given);
            z.avail_in = static_cast<uInt>(piece);
            given += piece;
        }
        // Room is kept well above the few bytes of a flush marker, as a sync flush resumed with
        // too little space can repeat its marker.
        if (out.size() - used < 65536) {
            out.resize(std::max(out.size() + out.size() / 2, used + (std::size_t{1} << 20)));
        }
        // Set again each round, because the resize may have moved the buffer.
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(std::min(out.size() - used, kMaxPiece));
        const bool allIn = given == in.size();
        const int flush = !allIn ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        const uInt room = z.avail_out;
        const int result = deflate(&z, flush);
        used += room - z.avail_out;
        // Z_BUF_ERROR is not a failure here: it only says that a repeated flush had nothing left
        // to do.
        if (result == Z_STREAM_ERROR) {
            return false;
        }
        // A sync flush is complete only when deflate leaves output space unused; if the space was
        // filled exactly, another round with the same flush is needed. The last band waits for
        // Z_STREAM_END instead.
        const bool ended = last ? result == Z_STREAM_END : z.avail_out != 0;
        if (allIn && z.avail_in == 0 && ended) {
            out.resize(used);
            return true;
        }
    }
}

bool DeflateInto(PngBand& band) {
    z_stream z{};
    // Raw deflate: the stream's one header and Adler-32 are written around the bands.
    if (deflateInit2(&z, band.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    const std::vector<std::uint8_t>& d = band.dictionary;
    bool ok = d.empty() || deflateSetDictionary(&z, d.data(), static_cast<uInt>(d.size())) == Z_OK;
    ok = ok && Deflate(z, band.filtered, band.last, band.chunk);
    deflateEnd(&z);
    return ok;
}

// Composes rows [first, first + count) behind their filter bytes (type 0, the row as it is)
// at `out`.
bool ComposeFiltered(PngRowComposer& composer, std::uint64_t first, std::size_t count,
                     std::size_t rowBytes, const std::atomic<bool>* cancel, std::uint8_t* out) {
    for (std::size_t k = 0; k < count; ++k) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return false;
        }
        std::uint8_t* const row = out + k * (rowBytes + 1);
        row[0] = 0;
        composer.ComposeRow(first + k, row + 1);
    }
    return true;
}

}  // namespace

void ComposeBand(PngBand& band, PngRowComposer& composer, std::size_t rowBytes,
                 const std::atomic<bool>* cancel) {
    try {
        const std::size_t stride = rowBytes + 1;
        // Rounds up to the rows that cover the window: with a stride of 3001, 11 rows give 33011
        // bytes, of which the last 32768 are kept. Near the top there may be fewer rows, and at
        // row 0 there are none, which leaves the dictionary empty.
        const std::uint64_t before =
            std::min<std::uint64_t>(band.firstRow, (kPngWindowBytes + stride - 1) / stride);
        std::vector<std::uint8_t> window(static_cast<std::size_t>(before) * stride);
        bool goOn =
            ComposeFiltered(composer, band.firstRow - before, static_cast<std::size_t>(before),
                            rowBytes, cancel, window.data());
        const std::size_t kept = std::min(window.size(), kPngWindowBytes);
        band.dictionary.assign(window.end() - static_cast<std::ptrdiff_t>(kept), window.end());
        band.filtered.resize(band.composeRows * stride);
        goOn = goOn && ComposeFiltered(composer, band.firstRow, band.composeRows, rowBytes, cancel,
                                       band.filtered.data());
        // The rows may be incomplete after a cancel; the error keeps PngBandWorkers from deflating
        // them.
        if (!goOn) {
            band.error = ECANCELED;
        }
    } catch (const std::bad_alloc&) {
        band.error = ENOMEM;
    }
}

void DeflateBand(PngBand& band) {
    try {
        const std::vector<std::uint8_t>& in = band.filtered;
        // The inner call with a null buffer yields the checksum's starting value, 1 for Adler-32.
        band.adler =
            static_cast<std::uint32_t>(adler32_z(adler32_z(0, nullptr, 0), in.data(), in.size()));
        // The four zeros hold the place of the chunk length, which is known only after deflating.
        band.chunk.assign({0, 0, 0, 0, 'I', 'D', 'A', 'T'});
        band.chunk.reserve(8 + 2 + in.size() + in.size() / 1000 + 64);
        if (band.first) {
            PutStreamHeader(band.chunk, band.level);
        }
        if (!DeflateInto(band)) {
            band.error = -1;
            return;
        }
        // Starts at offset 4, since a PNG chunk's CRC covers the type and data but not the length.
        band.crc = static_cast<std::uint32_t>(
            crc32_z(crc32_z(0, nullptr, 0), band.chunk.data() + 4, band.chunk.size() - 4));
        // Read before the rows are cleared, as in refers to band.filtered.
        band.filteredBytes = in.size();
        band.filtered = {};
        band.dictionary = {};
        band.chunk.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        band.error = ENOMEM;
    }
}

}  // namespace mosaikon
