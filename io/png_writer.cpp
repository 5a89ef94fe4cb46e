#include "io/png_writer.h"

#include <array>
#include <cerrno>
#include <climits>
#include <new>
#include <vector>

#include "display/palette_rgb.h"
#include "display/tiled_composition.h"
#include "io/file_replacement.h"
#include "io/png_encoder.h"
#include "io/png_session_chunk.h"
#include "io/session_file.h"

namespace mosaikon {

namespace {

// Composes each row into the one buffer and hands it to the encoder at once.
IoStatus EncodeRows(const QuiltState& s, PngEncoder& encoder, std::uint32_t runSize,
                    std::uint32_t period, std::vector<std::uint8_t>& row) {
    const std::uint64_t side = TiledSide(runSize, period);
    IoStatus status = encoder.Begin();
    const TiledRows rows(s, runSize, period);
    // The BMP's first stored row is its bottom row; PNG rows run from the top.
    for (std::uint64_t top = 0; top < side && status.ok(); ++top) {
        rows.Compose(side - 1 - top, row.data());
        status = encoder.WriteRow(row.data());
    }
    return status.ok() ? encoder.Finish() : status;
}

}  // namespace

IoStatus WritePng(const QuiltState& s, ByteSink& sink, std::uint32_t runSize,
                  std::uint32_t period) {
    const std::uint64_t side = TiledSide(runSize, period);
    if (side > INT_MAX) {
        return IoStatus::Failed(IoCause::Other, EFBIG);
    }
    std::vector<std::uint8_t> row;
    try {
        row.resize(side);
    } catch (const std::bad_alloc&) {
        return IoStatus::Failed(IoCause::Other, ENOMEM);
    }
    PngHeader header;
    header.width = header.height = static_cast<std::uint32_t>(side);
    header.colour = PngColour::Indexed8;
    const std::array<Rgb, 256> palette = PaletteColours(s.m_palette);
    header.palette.assign(palette.begin(), palette.end());
    header.chunks.push_back(SessionChunk(s));
    PngEncoder encoder(sink, header);
    return EncodeRows(s, encoder, runSize, period, row);
}

IoStatus WritePngFile(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                      std::uint32_t period) {
    // A picture that cannot be made is refused before the file is touched.
    if (TiledSide(runSize, period) > INT_MAX) {
        return IoStatus::Failed(IoCause::Other, EFBIG);
    }
    return ReplaceFile(path, [&](ByteSink& sink) { return WritePng(s, sink, runSize, period); });
}

std::string PngFormat::CheckSize(std::uint64_t width, std::uint64_t height) const {
    if (width > INT_MAX || height > INT_MAX) {
        return "The picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is too large for a PNG file. Choose a smaller view period.";
    }
    return {};
}

std::uint64_t PngFormat::FileBytes(const QuiltState& s, const TiledGeometry& g) const {
    // Filtered rows stored without compression at worst, 5 bytes per deflate block of up to
    // 65535 bytes, the chunks' own bytes and the palette, and the session the picture carries.
    const std::uint64_t raw = (g.width + 1) * g.height;
    return raw + 5 * (raw / 65535 + 1) + 12 * (raw / 8192 + 1) + 2048 + 12 +
           SessionBytes(s.m_nGridSize);
}

IoStatus PngFormat::Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                          std::uint32_t period) const {
    return WritePngFile(s, path, runSize, period);
}

}  // namespace mosaikon
