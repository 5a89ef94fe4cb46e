#include "io/bmp_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "display/image_composition.h"
#include "display/palette_builders.h"
#include "display/tiled_composition.h"
#include "io/file_replacement.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "records/byte_order.h"

namespace mosaikon {

namespace {

std::array<std::uint8_t, 14> FileHeader(std::uint32_t fileBytes) {
    std::array<std::uint8_t, 14> h{};
    h[0] = 'B';
    h[1] = 'M';
    le::Put32(&h[2], fileBytes);
    le::Put32(&h[10], kBmpPixelsOffset);
    return h;
}

std::array<std::uint8_t, 40> InfoHeader(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t imageBytes) {
    std::array<std::uint8_t, 40> h{};
    le::Put32(&h[0], 40);
    le::Put32(&h[4], width);
    le::Put32(&h[8], height);
    le::Put16(&h[12], 1);
    le::Put16(&h[14], 8);
    le::Put32(&h[20], imageBytes);
    le::Put32(&h[32], 256);  // biClrUsed; biClrImportant stays 0
    return h;
}

}  // namespace

std::uint64_t BmpFileBytes(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t rowBytes = ((8 * width + 31) / 32) * 4;
    return kBmpPixelsOffset + rowBytes * height;
}

CBmpWriter::CBmpWriter(ByteSink& sink, std::uint32_t width, std::uint32_t height,
                       const PaletteTable& current)
    : m_sink(sink),
      m_width(width),
      m_height(height),
      m_rowBytes(RowStride(width)),
      m_row(std::size_t{m_rowBytes} + 1, 0) {
    const std::uint32_t imageBytes = m_rowBytes * height;
    const auto fileHeader = FileHeader(kBmpPixelsOffset + imageBytes);
    const auto infoHeader = InfoHeader(width, height, imageBytes);
    Put(fileHeader.data(), fileHeader.size());
    Put(infoHeader.data(), infoHeader.size());
    // The save ends at its first failure: a file that could not take its headers never gets
    // to the random palette, whose draws would move rand on for every later user.
    if (m_status.ok()) {
        WriteColourTable(current);
    }
}

void CBmpWriter::WriteColourTable(const PaletteTable& current) {
    RandomPalette(m_palette, 256);
    CopyPaletteTable(m_palette, current);
    std::array<std::uint8_t, 1024> colours;
    for (std::size_t k = 0; k < 256; ++k) {
        const PaletteEntry& e = m_palette.entries[k];
        colours[4 * k] = e.blue;
        colours[4 * k + 1] = e.green;
        colours[4 * k + 2] = e.red;
        colours[4 * k + 3] = 0;
    }
    Put(colours.data(), colours.size());
}

void CBmpWriter::Put(const void* data, std::size_t size) {
    if (m_status.ok()) {
        m_status = m_sink.Write(data, size);
    }
}

void CBmpWriter::WriteImage(const QuiltState& s, std::uint32_t runSize, std::uint32_t period) {
    // Every composed row is 2 S P bytes long and the row buffer is sized by the width.
    const std::uint64_t side = TiledSide(runSize, period);
    if (side != m_width || side != m_height) {
        if (m_status.ok()) {
            m_status = IoStatus::Failed(IoCause::Other, EINVAL);
        }
        return;
    }
    const TiledRows rows(s, runSize, period);
    for (std::uint64_t r = 0; r < side && m_status.ok(); ++r) {
        std::fill_n(m_row.begin(), m_rowBytes, std::uint8_t{0});
        rows.Compose(r, m_row.data());
        WriteRow();
    }
}

void CBmpWriter::WriteRow() {
    if (m_rowsWritten >= m_height || !m_status.ok()) {
        return;
    }
    Put(m_row.data(), m_rowBytes);
    ++m_rowsWritten;
    if (m_rowsWritten == m_height && m_status.ok()) {
        m_status = m_sink.Close();
    }
}

IoStatus WriteBmpFile(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                      std::uint32_t period) {
    const auto side = static_cast<std::uint32_t>(TiledSide(runSize, period));
    bool begun = false;
    const IoStatus status = ReplaceFile(path, [&](ByteSink& sink) {
        begun = true;
        CBmpWriter writer(sink, side, side, s.m_palette);
        writer.WriteImage(s, runSize, period);
        return writer.status();
    });
    // A file that cannot be made fails the writer's first write, after its table is built:
    // rand moves on as it does for any save that fails there.
    if (!begun) {
        MemorySink discarded;
        LimitedSink nowhere(discarded, 0, status.cause);
        CBmpWriter writer(nowhere, side, side, s.m_palette);
        writer.WriteImage(s, runSize, period);
    }
    return status;
}

}  // namespace mosaikon
