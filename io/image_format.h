// ImageFormat: what the save command needs to know of a picture format, and the BMP and PCX ones.
#pragma once

#include <cstdint>
#include <string>

#include "display/tiled_composition.h"
#include "engine/quilt_state.h"
#include "io/io_status.h"

namespace mosaikon {

class ImageFormat {
  public:
    virtual ~ImageFormat() = default;
    // ".bmp": the default extension, appended to the quilt name for the default file name.
    virtual std::string Extension() const = 0;
    // "BMP FILES (*.bmp)": the file dialog's one filter entry, described so, with pattern "*.bmp".
    virtual std::string FilterDescription() const = 0;
    std::string FilterPattern() const { return std::string(1, '*').append(Extension()); }
    // The filter as one string: "BMP FILES (*.bmp) | *.bmp ||".
    std::string Filter() const { return FilterDescription() + " | " + FilterPattern() + " ||"; }
    // Why a picture of this size cannot be saved in the format; empty when it can.
    virtual std::string CheckSize(std::uint64_t width, std::uint64_t height) const = 0;
    // The bytes the file of the picture of `s` at the sizes `g` will take (at most, for a
    // format that cannot know it before encoding), for the free-space check.
    virtual std::uint64_t FileBytes(const QuiltState& s, const TiledGeometry& g) const = 0;
    // Composes and writes the picture of `s`: tiles of run size S, `period` of them each way.
    virtual IoStatus Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                           std::uint32_t period) const = 0;
};

class BmpFormat : public ImageFormat {
  public:
    std::string Extension() const override { return ".bmp"; }
    std::string FilterDescription() const override { return "BMP FILES (*.bmp)"; }
    std::string CheckSize(std::uint64_t width, std::uint64_t height) const override;
    std::uint64_t FileBytes(const QuiltState& s, const TiledGeometry& g) const override;
    IoStatus Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                   std::uint32_t period) const override;
};

class PcxFormat : public ImageFormat {
  public:
    std::string Extension() const override { return ".pcx"; }
    std::string FilterDescription() const override { return "PCX FILES (*.pcx)"; }
    std::string CheckSize(std::uint64_t width, std::uint64_t height) const override;
    std::uint64_t FileBytes(const QuiltState& s, const TiledGeometry& g) const override;
    IoStatus Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                   std::uint32_t period) const override;
};

}  // namespace mosaikon
