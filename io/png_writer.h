// The PNG format of the image saves: the same 8-bit palette picture the BMP file holds.
#pragma once

#include <cstdint>
#include <string>

#include "engine/quilt_state.h"
#include "io/byte_sink.h"
#include "io/image_format.h"

namespace mosaikon {

// Encodes the tiled picture (top row first, as the BMP shows it) with the colours of the
// current palette table into `sink`, each row as it is composed. The picture carries the
// quilt's session in its own chunk, so that opening it brings the quilt back.
IoStatus WritePng(const QuiltState& s, ByteSink& sink, std::uint32_t runSize, std::uint32_t period);

// Writes the picture to a new file that replaces `path` only when complete (ReplaceFile): a
// failure leaves an existing file as it was and no new file behind.
IoStatus WritePngFile(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                      std::uint32_t period);

class PngFormat : public ImageFormat {
  public:
    std::string Extension() const override { return ".png"; }
    std::string FilterDescription() const override { return "PNG FILES (*.png)"; }
    std::string CheckSize(std::uint64_t width, std::uint64_t height) const override;
    std::uint64_t FileBytes(const QuiltState& s, const TiledGeometry& g) const override;
    IoStatus Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                   std::uint32_t period) const override;
};

}  // namespace mosaikon
