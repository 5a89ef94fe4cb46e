// PngBand: one band of a PNG picture's filtered rows, deflated apart from the others.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mosaikon {

// The bytes a band's compressor may match against: the decoder's window when it reaches the
// band, the last 32 KB of the filtered rows before it.
constexpr std::size_t kPngWindowBytes = 32768;

// A band's filtered rows and, once deflated, its piece of the picture's one zlib stream: every
// piece but the last ends its last block with a sync flush, on a byte boundary, so the pieces
// join end to end.
struct PngBand {
    std::vector<std::uint8_t> dictionary;  // the filtered bytes just before the band, at most 32 KB
    std::vector<std::uint8_t> filtered;    // each row behind its filter byte
    bool first = false;                    // starts the zlib stream with its header
    bool last = false;                     // ends the deflate stream; the Adler-32 follows it
    int level = 1;                         // zlib's compression level
    // Rows the thread that deflates the band composes first (see ComposeBand); none when the
    // filtered rows and the dictionary were given.
    std::uint64_t firstRow = 0;
    std::size_t composeRows = 0;

    // Eight bytes left for the chunk's length and type ("IDAT"), then the compressed bytes.
    std::vector<std::uint8_t> chunk;
    std::uint32_t crc = 0;    // of the type and the compressed bytes
    std::uint32_t adler = 0;  // of the filtered rows
    // The filtered rows' bytes: once deflated the band lets its rows and dictionary go, so
    // that the bands waiting to be written hold only their compressed bytes.
    std::uint64_t filteredBytes = 0;
    int error = 0;  // 0: deflated; else an errno value (ENOMEM), or -1 for zlib's own failure
    bool deflated = false;  // set, under their lock, by the workers that deflate it
};

// Composes any row of a picture, on one thread at a time: a picture composed on many threads
// gives each its own.
class PngRowComposer {
  public:
    virtual ~PngRowComposer() = default;
    // Writes the `rowBytes` bytes of row y.
    virtual void ComposeRow(std::uint64_t y, std::uint8_t* out) = 0;
};

// Fills the band's filtered rows and its dictionary from rows the composer writes: the band's
// own, and those just before it whose last 32 KB the decoder holds when it reaches the band,
// so the band is the one WriteRow would have filled. Each row is composed once `cancel`
// (when given) has been looked at; once it holds true the band ends with ECANCELED.
void ComposeBand(PngBand& band, PngRowComposer& composer, std::size_t rowBytes,
                 const std::atomic<bool>* cancel);

// Deflates the band's rows into its chunk, with the chunk's CRC and the rows' Adler-32.
void DeflateBand(PngBand& band);

}  // namespace mosaikon
