/*
 * Turns a row source into a PNG, written to a sink or, through ReplaceFile, to a path. The header
 * is filled from the source and goes out first. The source's answer to NewComposer then picks the
 * route: a composer hands the rows to the encoder's band threads, while null has them composed one
 * at a time on the caller's thread. Both routes share the caller's cancel flag and progress
 * counter.
 */
#include "io/png_row_writer.h"

#include <cmath>
#include <vector>

#include "io/file_replacement.h"

namespace mosaikon {

std::uint32_t PixelsPerMetreOfDpi(std::uint32_t dpi) {
    // An inch is 0.0254 m. Rounding matters: 72 / 0.0254 is 2834.6, which gives 2835 where a plain
    // cast would give 2834.
    return static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
}

namespace {

IoStatus WriteRowsInOrder(PngEncoder& encoder, PngRowSource& rows, std::size_t bytesPerPixel,
                          const std::atomic<bool>* cancel,
                          std::atomic<std::uint64_t>* rowsWritten) {
    // One buffer serves every row, because WriteRow copies the bytes into its band before it
    // returns.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rows.width()) * bytesPerPixel);
    for (std::uint64_t y = 0; y < rows.height(); ++y) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return IoStatus::Failed(IoCause::Other);
        }
        rows.ComposeRow(y, row.data());
        if (IoStatus st = encoder.WriteRow(row.data()); !st.ok()) {
            return st;
        }
        if (rowsWritten != nullptr) {
            // Counts rows the encoder has accepted; the latest may still sit in a band that has
            // not reached the sink.
            rowsWritten->fetch_add(1, std::memory_order_relaxed);
        }
    }
    return encoder.Finish();
}

// The composers' rows, counted as the encoder writes them. The first composer, had to learn
// that there are any, is the first thread's. Each way of writing the rows ends with Finish.
IoStatus WriteComposedRows(PngEncoder& encoder, PngRowSource& rows,
                           std::unique_ptr<PngRowComposer> first, const std::atomic<bool>* cancel,
                           std::atomic<std::uint64_t>* rowsWritten) {
    std::uint64_t counted = 0;
    // The encoder asks once per thread: the first call moves `first` out and leaves it null, so
    // later calls go to the source.
    const IoStatus st = encoder.WriteComposedRows(
        [&] { return first != nullptr ? std::move(first) : rows.NewComposer(); }, cancel,
        [&](std::uint64_t encoded) {
            if (rowsWritten != nullptr) {
                // `encoded` is a running total, so only the growth is added: reports of 100 and
                // then 250 add 100 and 150.
                rowsWritten->fetch_add(encoded - counted, std::memory_order_relaxed);
            }
            counted = encoded;
            rows.RowsEncoded(encoded);
        });
    // Finish writes the last bands, and tells of them, while the count above lives.
    return st.ok() ? encoder.Finish() : st;
}

}  // namespace

IoStatus WritePngRows(ByteSink& sink, PngRowSource& rows, const PngExtras& extras,
                      const std::atomic<bool>* cancel, std::atomic<std::uint64_t>* rowsWritten) {
    PngHeader header;
    header.width = static_cast<std::uint32_t>(rows.width());
    header.height = static_cast<std::uint32_t>(rows.height());
    header.colour = rows.colour();
    if (header.colour == PngColour::Indexed8) {
        // Begin rejects a palette on any other colour type.
        header.palette = rows.palette();
    }
    header.pixelsPerMetre = extras.dpi > 0 ? PixelsPerMetreOfDpi(extras.dpi) : 0;
    header.chunks = extras.chunks;
    PngEncoder encoder(sink, header);
    if (IoStatus st = encoder.Begin(); !st.ok()) {
        return st;
    }
    const std::size_t bytesPerPixel = PngPixelBytes(header.colour);
    std::unique_ptr<PngRowComposer> first = rows.NewComposer();
    return first != nullptr
               ? WriteComposedRows(encoder, rows, std::move(first), cancel, rowsWritten)
               : WriteRowsInOrder(encoder, rows, bytesPerPixel, cancel, rowsWritten);
}

PngWriteOutcome WritePngRowsFile(const std::string& path, PngRowSource& rows,
                                 const PngExtras& extras, const std::atomic<bool>* cancel,
                                 std::atomic<std::uint64_t>* rowsWritten) {
    PngWriteOutcome outcome;
    outcome.io = ReplaceFile(path, [&](ByteSink& sink) {
        return WritePngRows(sink, rows, extras, cancel, rowsWritten);
    });
    // The status alone does not tell a cancel from other failures, so any failure with the flag
    // set counts as cancelled.
    outcome.cancelled = !outcome.io.ok() && cancel != nullptr && cancel->load();
    return outcome;
}

}  // namespace mosaikon
