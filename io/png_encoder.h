// PngEncoder: writes a PNG file to a byte sink row by row, with palette, pHYs and private chunks,
// its rows compressed in bands on many threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "display/rgb.h"
#include "io/byte_sink.h"
#include "io/png_band.h"

namespace mosaikon {

// Rgb16 and Rgba16 hold 16 bits a sample, each sample's high byte first as PNG stores it.
enum class PngColour { Indexed8, Rgb8, Rgba8, Rgb16, Rgba16 };

// The bytes of one pixel of a row: 1, 3, 4, 6 or 8.
std::size_t PngPixelBytes(PngColour colour);

// A private ancillary chunk, written before the first IDAT. Its type must say so: first letter
// lower case (ancillary), second lower case (private), third upper case (the reserved bit).
struct PngChunk {
    std::array<char, 4> type;  // e.g. {'q','l','T','s'}
    std::vector<std::uint8_t> data;
};

struct PngHeader {
    std::uint32_t width = 0, height = 0;
    PngColour colour = PngColour::Indexed8;
    std::vector<Rgb> palette;          // Indexed8: the entries (256 for the program's pictures)
    std::uint32_t pixelsPerMetre = 0;  // 0: no pHYs chunk; else pHYs with unit metre, x = y
    std::vector<PngChunk> chunks;
};

// The rows are cut into bands of about a megabyte, fixed by the picture's width and colour;
// each band is deflated on its own thread into a piece of the one zlib stream, so the file's
// bytes are the same for any number of threads. The encoder holds a few bands per thread,
// never the picture, so a picture's size is bounded by the format alone (2^31 - 1 pixels a
// side). Every failure, of the header, of the calls' order or of the sink, comes back as an
// IoStatus: a sink's failure with that sink's cause. After the first failure every call
// returns it again and writes nothing. The sink is written on the caller's thread only, and
// not closed: its owner does that.
class PngEncoder {
  public:
    // `threads`: the threads that deflate the bands, 0 for one per usable CPU; with 1 the caller's
    // own thread deflates them.
    PngEncoder(ByteSink& sink, const PngHeader& header, unsigned threads = 0);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The signature, IHDR, PLTE, pHYs and the chunks. A header the format cannot describe (no
    // pixels, a side beyond 2^31 - 1, an Indexed8 palette of none or more than 256 entries, a
    // chunk type that is not private and ancillary) fails with EINVAL before anything is
    // written.
    IoStatus Begin();
    // The next row, top row first: width bytes (Indexed8), 3 x width (Rgb8, red green blue) or
    // 4 x width (Rgba8, then alpha); twice as many for Rgb16 and Rgba16.
    // A row beyond the height fails with EINVAL.
    IoStatus WriteRow(const std::uint8_t* row);
    // Every row instead, each band's composed on the thread that deflates it, by a composer of
    // that thread's own: `newComposer` gives one per thread, on the caller's thread, before
    // any row. The file's bytes are those WriteRow gives. `written`, when given, is told on the
    // caller's thread how many rows are in the sink, after each band, then and in Finish. Once
    // `cancel` (when given) holds true, the write fails (cause Other). Right after Begin only;
    // Finish follows.
    IoStatus WriteComposedRows(const std::function<std::unique_ptr<PngRowComposer>()>& newComposer,
                               const std::atomic<bool>* cancel = nullptr,
                               const std::function<void(std::uint64_t)>& written = {});
    // The rest of the compressed data and IEND; fails with EINVAL while rows are missing.
    IoStatus Finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace mosaikon
