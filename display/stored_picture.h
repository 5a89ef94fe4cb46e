// The stored picture as the view reads it: the block's header, and where its rows and colours lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mosaikon {

struct QuiltState;

// The picture block's header fields; each gives 0 for a block too short.
std::int32_t ImageWidth(const std::vector<std::uint8_t>& block);
std::int32_t ImageHeight(const std::vector<std::uint8_t>& block);
// biClrUsed when not 0, else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0.
std::uint32_t ColorCount(const std::vector<std::uint8_t>& block);
std::uint32_t ColorTableSize(const std::vector<std::uint8_t>& block);
// Offset of the pixels: the header's size plus the colour table's.
std::size_t ImagePixelsOffset(const std::vector<std::uint8_t>& block);

// Where an 8-bit picture lies in its block. The block stores its rows bottom-up, `stride`
// bytes apart from `pixelsOffset`; the 256 colours (blue, green, red, unused) at `tableOffset`.
struct StoredPictureLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    std::size_t pixelsOffset = 0;
    std::size_t tableOffset = 0;
};

// Nothing when there is no block or its header does not describe an 8-bit picture that lies
// wholly inside the block, colour table included: whatever the header says, nothing outside
// the block is read.
std::optional<StoredPictureLayout> StoredPicture(const std::vector<std::uint8_t>& block);

// Colour k of the shown picture, 0xFFRRGGBB: the display palette's, or the block's own colour
// table's while there is none.
std::uint32_t PictureColour(const QuiltState& s, const StoredPictureLayout& layout, int k);

}  // namespace mosaikon
