// PNG files of any picture a row source composes, row by row or in bands on many threads, with
// their density and private chunks, cancel and progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/rgb.h"
#include "io/byte_sink.h"
#include "io/png_encoder.h"

namespace mosaikon {

// Pixels per metre of a density in dots per inch, to the nearest: 300 DPI is 11811.
std::uint32_t PixelsPerMetreOfDpi(std::uint32_t dpi);

// What a picture's file holds besides its pixels.
struct PngExtras {
    std::uint32_t dpi = 0;         // 0: no physical size
    std::vector<PngChunk> chunks;  // private chunks, such as the quilt's session
};

// A picture that composes any row on request: the writer asks for each row once, top row
// first, so the source needs to hold no more than a row's worth of the picture.
class PngRowSource {
  public:
    virtual ~PngRowSource() = default;
    // A square picture's side: its width and height unless a source of another shape says.
    virtual std::uint64_t side() const = 0;
    virtual std::uint64_t width() const { return side(); }
    virtual std::uint64_t height() const { return side(); }
    virtual PngColour colour() const = 0;
    // Indexed8: the colour table.
    virtual std::vector<Rgb> palette() const = 0;
    // Writes row y (0 to height - 1): width bytes of indices (Indexed8), 3 width of red,
    // green and blue (Rgb8), or 4 width of red, green, blue and alpha (Rgba8); twice as many
    // for Rgb16 and Rgba16, each sample's high byte first.
    virtual void ComposeRow(std::uint64_t y, std::uint8_t* out) = 0;
    // A composer of the same rows for another thread, so that many threads compose the
    // picture at once, each its own bands; null (as here) when every row must be composed by
    // ComposeRow, in order, on the writer's thread.
    virtual std::unique_ptr<PngRowComposer> NewComposer() const { return nullptr; }
    // Told, on the writer's thread, how many rows are encoded, as they are when other threads
    // compose them.
    virtual void RowsEncoded(std::uint64_t /*rows*/) {}
};

// Encodes the picture row by row as `rows` composes them, or band by band on many threads as
// its composers do, so memory holds a few bands and never the picture. `cancel`, when given, is
// looked at before every row; once it holds true the write ends with a failure (cause Other).
// `rowsWritten`, when given, counts the rows encoded, for another thread to poll.
IoStatus WritePngRows(ByteSink& sink, PngRowSource& rows, const PngExtras& extras,
                      const std::atomic<bool>* cancel = nullptr,
                      std::atomic<std::uint64_t>* rowsWritten = nullptr);

struct PngWriteOutcome {
    IoStatus io;
    bool cancelled = false;

    bool ok() const { return io.ok() && !cancelled; }
};

// The picture written through ReplaceFile: a failed or cancelled write leaves an existing file
// as it was and no new one. A cancel that comes once the file is complete does not undo it:
// the outcome says written.
PngWriteOutcome WritePngRowsFile(const std::string& path, PngRowSource& rows,
                                 const PngExtras& extras, const std::atomic<bool>* cancel = nullptr,
                                 std::atomic<std::uint64_t>* rowsWritten = nullptr);

}  // namespace mosaikon
