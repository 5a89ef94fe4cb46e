// CPcxWriter: writes the tiled picture as a version 5, 8-bit, run-length encoded PCX file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/quilt_state.h"
#include "io/byte_sink.h"
#include "records/palette_table.h"

namespace mosaikon {

constexpr std::uint32_t kPcxHeaderBytes = 128;
constexpr std::uint32_t kPcxTrailerBytes = 769;
// Xmax and the bytes per line are 16-bit fields.
constexpr std::uint64_t kPcxMaxWidth = 65535;

// The size of the PCX file of the picture of `s` at run size S and period P, found by
// composing and encoding its lines without writing them.
std::uint64_t PcxFileBytes(const QuiltState& s, std::uint32_t runSize, std::uint32_t period);

class CPcxWriter {
  public:
    // Builds its own palette table (768 draws from rand) and writes the 128-byte header, whose
    // 16-colour palette holds the first 16 colours of that new table.
    CPcxWriter(ByteSink& sink, std::uint16_t width, std::uint16_t height);

    // Runs RandomPalette over its table, replaces the colours by a copy of the current table
    // of `s`, then composes the H lines and hands each to WriteLine. After a failed header it
    // does nothing; sizes whose 2 S P is not the writer's width and height write nothing and
    // fail the writer.
    void WriteImage(const QuiltState& s, std::uint32_t runSize, std::uint32_t period);
    // Encodes and writes the line buffer as the next line; after line H appends the palette
    // trailer and closes the sink; from then on does nothing.
    void WriteLine();
    // The marker byte 12 and the 768 colour bytes of its table.
    void WritePalette();

    std::uint8_t* line() { return m_line.data(); }
    const IoStatus& status() const { return m_status; }

  private:
    void Put(const void* data, std::size_t size);

    ByteSink& m_sink;
    std::uint16_t m_width;
    std::uint16_t m_height;
    std::array<std::uint8_t, kPcxHeaderBytes> m_header{};
    std::uint16_t m_linesWritten = 0;
    PaletteTable m_palette;
    std::vector<std::uint8_t> m_line;
    std::vector<std::uint8_t> m_encoded;
    IoStatus m_status;
};

// The PCX file of the picture of `s`, written to `path`; the width must not exceed
// kPcxMaxWidth. Written as ReplaceFile writes: a save that fails leaves the old file (or none)
// as it was.
IoStatus WritePcxFile(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                      std::uint32_t period);

}  // namespace mosaikon
