/*
 * Joins the BMP and PCX writers to the ImageFormat interface, so that the export can check,
 * measure and write either without knowing which it has. The sizes and the encoding come from the
 * writers' own functions; what is added here is each format's size limit and its message.
 */
#include "io/image_format.h"

#include "io/bmp_writer.h"
#include "io/pcx_writer.h"

namespace mosaikon {

std::string BmpFormat::CheckSize(std::uint64_t width, std::uint64_t height) const {
    // bfSize and biSizeImage are 32-bit: a larger picture could not be described.
    if (BmpFileBytes(width, height) > 0xFFFFFFFFu) {
        return "The picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is too large for a BMP file. Choose a smaller view period.";
    }
    return {};
}

std::uint64_t BmpFormat::FileBytes(const QuiltState&, const TiledGeometry& g) const {
    return BmpFileBytes(g.width, g.height);
}

IoStatus BmpFormat::Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                          std::uint32_t period) const {
    return WriteBmpFile(s, path, runSize, period);
}

// Only the width is limited here; the height is left to the program's own bound. The message
// spells the limit out, so it must change together with kPcxMaxWidth.
std::string PcxFormat::CheckSize(std::uint64_t width, std::uint64_t) const {
    if (width > kPcxMaxWidth) {
        return "The picture is " + std::to_string(width) +
               " pixels wide, wider than a PCX file can hold (65535 pixels). Choose a smaller "
               "view period.";
    }
    return {};
}

std::uint64_t PcxFormat::FileBytes(const QuiltState& s, const TiledGeometry& g) const {
    return PcxFileBytes(s, g.runSize, g.period);
}

IoStatus PcxFormat::Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                          std::uint32_t period) const {
    return WritePcxFile(s, path, runSize, period);
}

}  // namespace mosaikon
