// The colour loop file: a GIF that shows one picture through one full turn of its palette.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/quilt_state.h"
#include "io/byte_sink.h"
#include "io/image_format.h"

namespace mosaikon {

// A picture of 8-bit palette indices whose rows are made when they are asked for, top row
// first, as often as they are asked for: a loop writes every row once per frame and never holds
// the picture whole.
struct IndexedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Writes the `width` indices of row `top` (0 is the top row) to `out`.
    std::function<void(std::uint32_t top, std::uint8_t* out)> row;
    // The colours of the first frame, 0xFFRRGGBB per entry.
    std::array<std::uint32_t, 256> colours{};
};

// A frame waits 5 hundredths of a second for each palette step it stands for: the loop turns
// at 20 steps a second, the speed Cycle Colours starts with, and a whole turn lasts 12.75 s
// whatever the number of frames.
inline constexpr int kLoopCentisecondsPerStep = 5;
// The most frames a loop has: one per step of a turn.
inline constexpr int kMaxLoopFrames = 255;
inline constexpr int kMinLoopFrames = 2;
// A GIF stores its sides in 16 bits.
inline constexpr std::uint64_t kGifMaxSide = 65535;

// Writes `frames` frames (kMinLoopFrames to kMaxLoopFrames), frame j showing the picture through
// its colours turned LoopFrameStep(j, frames) steps (RotatedColours), each in a local colour
// table; the global table holds the unturned colours. The file plays forever (its NETSCAPE2.0
// block) and every frame covers the whole picture. Each frame's rows are encoded as they are
// made.
IoStatus WriteGifLoop(ByteSink& sink, const IndexedPicture& picture, int frames);

// The same into a new file that replaces `path` only when complete (ReplaceFile).
IoStatus WriteGifLoopFile(const std::string& path, const IndexedPicture& picture, int frames);

// The tiled picture the image saves write (TiledRows), with the palette table's colours.
IndexedPicture TiledPicture(const QuiltState& s, const TiledRows& rows, std::uint64_t side);

// The colour loop as a format of the image export, for the tiled picture of a quilt.
class GifLoopFormat : public ImageFormat {
  public:
    explicit GifLoopFormat(int frames) : m_frames(frames) {}
    std::string Extension() const override { return ".gif"; }
    std::string FilterDescription() const override { return "GIF FILES (*.gif)"; }
    std::string CheckSize(std::uint64_t width, std::uint64_t height) const override;
    std::uint64_t FileBytes(const QuiltState& s, const TiledGeometry& g) const override;
    IoStatus Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                   std::uint32_t period) const override;

    // The bytes a loop of `frames` frames of a picture of these sizes takes at most.
    static std::uint64_t LoopBytes(std::uint64_t width, std::uint64_t height, int frames);

  private:
    int m_frames;
};

}  // namespace mosaikon
