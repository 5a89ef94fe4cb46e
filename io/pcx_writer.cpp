#include "io/pcx_writer.h"

#include <cerrno>

#include "display/palette_builders.h"
#include "display/tiled_composition.h"
#include "io/file_replacement.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "io/pcx_encoding.h"
#include "records/byte_order.h"

namespace mosaikon {

std::uint64_t PcxFileBytes(const QuiltState& s, std::uint32_t runSize, std::uint32_t period) {
    const std::uint64_t width = TiledSide(runSize, period);
    const TiledRows rows(s, runSize, period);
    std::vector<std::uint8_t> line(width);
    std::vector<std::uint8_t> encoded(PcxEncodedBound(width));
    // Tile rows r and 2S - 1 - r show the same grid row and every tile row comes back P times
    // down the picture: S different lines, each written 2P times.
    std::uint64_t tileLineBytes = 0;
    for (std::uint32_t r = 0; r < runSize; ++r) {
        rows.Compose(r, line.data());
        tileLineBytes += EncodePcxLine(line.data(), width, encoded.data());
    }
    return kPcxHeaderBytes + 2 * std::uint64_t{period} * tileLineBytes + kPcxTrailerBytes;
}

CPcxWriter::CPcxWriter(ByteSink& sink, std::uint16_t width, std::uint16_t height)
    : m_sink(sink),
      m_width(width),
      m_height(height),
      m_line(std::size_t{width} + 1, 0),
      m_encoded(PcxEncodedBound(width)) {
    std::uint8_t* h = m_header.data();
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    le::Put16(h + 8, static_cast<std::uint16_t>(width - 1));
    le::Put16(h + 10, static_cast<std::uint16_t>(height - 1));
    for (int k = 0; k < 16; ++k) {
        h[16 + k] = m_palette.entries[k].red;
        h[32 + k] = m_palette.entries[k].green;
        h[48 + k] = m_palette.entries[k].blue;
    }
    h[65] = 1;
    le::Put16(h + 66, width);
    Put(m_header.data(), m_header.size());
}

void CPcxWriter::Put(const void* data, std::size_t size) {
    if (m_status.ok()) {
        m_status = m_sink.Write(data, size);
    }
}

void CPcxWriter::WriteImage(const QuiltState& s, std::uint32_t runSize, std::uint32_t period) {
    // Every composed line is 2 S P bytes long and the line buffer is sized by the width.
    const std::uint64_t side = TiledSide(runSize, period);
    if (side != m_width || side != m_height) {
        if (m_status.ok()) {
            m_status = IoStatus::Failed(IoCause::Other, EINVAL);
        }
        return;
    }
    // The save ends at its first failure: after a failed header the random palette's draws,
    // which would move rand on for every later user, are not made.
    if (!m_status.ok()) {
        return;
    }
    RandomPalette(m_palette, 256);
    CopyPaletteTable(m_palette, s.m_palette);
    const TiledRows rows(s, runSize, period);
    for (std::uint64_t r = 0; r < side && m_status.ok(); ++r) {
        rows.Compose(r, m_line.data());
        WriteLine();
    }
}

void CPcxWriter::WriteLine() {
    if (m_linesWritten >= m_height || !m_status.ok()) {
        return;
    }
    const std::size_t length = EncodePcxLine(m_line.data(), m_width, m_encoded.data());
    Put(m_encoded.data(), length);
    ++m_linesWritten;
    if (m_linesWritten == m_height && m_status.ok()) {
        WritePalette();
        if (m_status.ok()) {
            m_status = m_sink.Close();
        }
    }
}

void CPcxWriter::WritePalette() {
    const std::uint8_t marker = 12;
    Put(&marker, 1);
    std::array<std::uint8_t, 768> colours;
    for (std::size_t k = 0; k < 256; ++k) {
        colours[3 * k] = m_palette.entries[k].red;
        colours[3 * k + 1] = m_palette.entries[k].green;
        colours[3 * k + 2] = m_palette.entries[k].blue;
    }
    Put(colours.data(), colours.size());
}

IoStatus WritePcxFile(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                      std::uint32_t period) {
    const auto side = static_cast<std::uint16_t>(TiledSide(runSize, period));
    bool begun = false;
    const IoStatus status = ReplaceFile(path, [&](ByteSink& sink) {
        begun = true;
        CPcxWriter writer(sink, side, side);
        writer.WriteImage(s, runSize, period);
        return writer.status();
    });
    // A file that cannot be made fails the writer's first write, after its table is built:
    // rand moves on as it does for any save that fails there.
    if (!begun) {
        MemorySink discarded;
        LimitedSink nowhere(discarded, 0, status.cause);
        CPcxWriter writer(nowhere, side, side);
        writer.WriteImage(s, runSize, period);
    }
    return status;
}

}  // namespace mosaikon
