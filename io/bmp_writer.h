// CBmpWriter: writes the tiled picture as an uncompressed 8-bit BMP file with 256 colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/quilt_state.h"
#include "io/byte_sink.h"
#include "records/palette_table.h"

namespace mosaikon {

constexpr std::uint32_t kBmpFileHeaderBytes = 14;
constexpr std::uint32_t kBmpInfoAndColoursBytes = 1064;
constexpr std::uint32_t kBmpPixelsOffset = kBmpFileHeaderBytes + kBmpInfoAndColoursBytes;

// The size of the file for a W x H picture; the format's 32-bit fields must hold it.
std::uint64_t BmpFileBytes(std::uint64_t width, std::uint64_t height);

class CBmpWriter {
  public:
    // Builds its own palette table (768 draws from rand), writes the file and information
    // headers, runs RandomPalette over its table and then replaces the colours by a copy of
    // `current` (the draws still move rand on), and writes the colour table. A failing sink
    // ends this at its first failing write, before the random palette when that is a header.
    // Every width the caller passes must give a file BmpFileBytes can describe.
    CBmpWriter(ByteSink& sink, std::uint32_t width, std::uint32_t height,
               const PaletteTable& current);

    // Composes the H rows from the grid (tiles of run size S, P of them each way), each handed
    // to WriteRow. Nothing more is written after the first failure. Sizes whose 2 S P is not
    // the writer's width and height write nothing and fail the writer.
    void WriteImage(const QuiltState& s, std::uint32_t runSize, std::uint32_t period);
    // Writes the R bytes of the row buffer as the next row; after row H closes the sink, and
    // from then on does nothing.
    void WriteRow();

    std::uint8_t* row() { return m_row.data(); }
    const IoStatus& status() const { return m_status; }
    const PaletteTable& palette() const { return m_palette; }

  private:
    void WriteColourTable(const PaletteTable& current);
    void Put(const void* data, std::size_t size);

    ByteSink& m_sink;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_rowBytes;
    PaletteTable m_palette;
    std::vector<std::uint8_t> m_row;
    std::uint32_t m_rowsWritten = 0;
    IoStatus m_status;
};

// The BMP file of the picture of `s` at the given sizes, written to `path` as ReplaceFile
// writes: a save that fails leaves the old file (or none) as it was.
IoStatus WriteBmpFile(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                      std::uint32_t period);

}  // namespace mosaikon
