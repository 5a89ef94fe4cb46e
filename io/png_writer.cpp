#include "io/png_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <cerrno>
#include <climits>

#include "io/file_replacement.h"
#include "io/tiled_composition.h"

namespace mosaikon {

namespace {

QList<QRgb> ColourTable(const PaletteTable& table) {
    QList<QRgb> colours;
    colours.reserve(256);
    for (const PaletteEntry& e : table.entries) {
        colours.append(qRgb(e.red, e.green, e.blue));
    }
    return colours;
}

// The whole file in memory, so nothing is written before the encoding has succeeded.
IoStatus EncodePng(const QuiltState& s, std::uint32_t runSize, std::uint32_t period,
                   QByteArray& encoded) {
    const std::uint64_t side = TiledSide(runSize, period);
    if (side > INT_MAX) {
        return IoStatus::Failed(IoCause::Other, EFBIG);
    }
    QImage image(static_cast<int>(side), static_cast<int>(side), QImage::Format_Indexed8);
    if (image.isNull() && side > 0) {
        return IoStatus::Failed(IoCause::Other, ENOMEM);
    }
    image.setColorTable(ColourTable(s.m_palette));
    const TiledRows rows(s, runSize, period);
    // The BMP's first stored row is its bottom row; PNG rows run from the top.
    for (std::uint64_t top = 0; top < side; ++top) {
        rows.Compose(side - 1 - top, image.scanLine(static_cast<int>(top)));
    }
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        return IoStatus::Failed(IoCause::Other, 0);
    }
    return {};
}

}  // namespace

IoStatus WritePng(const QuiltState& s, ByteSink& sink, std::uint32_t runSize,
                  std::uint32_t period) {
    QByteArray encoded;
    if (IoStatus status = EncodePng(s, runSize, period, encoded); !status.ok()) {
        return status;
    }
    return sink.Write(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

IoStatus WritePngFile(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                      std::uint32_t period) {
    // Encoded whole first: a picture that cannot be made leaves an existing file untouched.
    QByteArray encoded;
    if (IoStatus status = EncodePng(s, runSize, period, encoded); !status.ok()) {
        return status;
    }
    return ReplaceFile(path, [&](ByteSink& sink) {
        return sink.Write(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    });
}

std::string PngFormat::CheckSize(std::uint64_t width, std::uint64_t height) const {
    if (width > INT_MAX || height > INT_MAX) {
        return "The picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is too large for a PNG file. Choose a smaller view period.";
    }
    return {};
}

std::uint64_t PngFormat::FileBytes(const QuiltState&, const TiledGeometry& g) const {
    // Filtered rows stored without compression at worst, 5 bytes per deflate block of up to
    // 65535 bytes, the chunks' own bytes and the palette.
    const std::uint64_t raw = (g.width + 1) * g.height;
    return raw + 5 * (raw / 65535 + 1) + 12 * (raw / 8192 + 1) + 2048;
}

IoStatus PngFormat::Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                          std::uint32_t period) const {
    return WritePngFile(s, path, runSize, period);
}

}  // namespace mosaikon
