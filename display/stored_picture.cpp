/*
 * Reads the header of a stored picture block and finds its rows and colours. The field readers
 * give 0 when the block is too short, and StoredPicture turns such values, and any layout that
 * leaves the block, into an empty result. PictureColour relies on a layout that has passed those
 * checks.
 */
#include "display/stored_picture.h"

#include "display/image_composition.h"
#include "engine/quilt_state.h"
#include "records/byte_order.h"

namespace mosaikon {

namespace {

std::uint32_t Read32(const std::vector<std::uint8_t>& block, std::size_t at) {
    if (block.size() < at + 4) {
        return 0;
    }
    return le::Get32(block.data() + at);
}

std::uint16_t Read16(const std::vector<std::uint8_t>& block, std::size_t at) {
    if (block.size() < at + 2) {
        return 0;
    }
    return le::Get16(block.data() + at);
}

}  // namespace

std::int32_t ImageWidth(const std::vector<std::uint8_t>& block) {
    return static_cast<std::int32_t>(Read32(block, 4));
}

std::int32_t ImageHeight(const std::vector<std::uint8_t>& block) {
    // Read as signed, so a negative height reaches StoredPicture as such and is refused.
    return static_cast<std::int32_t>(Read32(block, 8));
}

std::uint32_t ColorCount(const std::vector<std::uint8_t>& block) {
    if (const std::uint32_t used = Read32(block, 32); used != 0) {
        return used;
    }
    switch (Read16(block, 14)) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

std::uint32_t ColorTableSize(const std::vector<std::uint8_t>& block) {
    return ColorCount(block) * 4;
}

std::size_t ImagePixelsOffset(const std::vector<std::uint8_t>& block) {
    return std::size_t{Read32(block, 0)} + ColorTableSize(block);
}

std::optional<StoredPictureLayout> StoredPicture(const std::vector<std::uint8_t>& block) {
    const std::int32_t w = ImageWidth(block);
    const std::int32_t h = ImageHeight(block);
    // The limit on the colour count also keeps the 32-bit table size from wrapping when the pixel
    // offset is worked out below.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || Read16(block, 14) != 8 ||
        ColorCount(block) > 256 || Read32(block, 0) < kImageHeaderBytes) {
        return std::nullopt;
    }
    StoredPictureLayout layout{w, h, RowStride(static_cast<std::uint32_t>(w)),
                               ImagePixelsOffset(block), Read32(block, 0)};
    // The offset is compared first because the unsigned subtraction after it would wrap if the
    // pixels began past the end. The table must have room for all 256 entries of 4 bytes even when
    // the header counts fewer, since PictureColour may be asked for any of them.
    if (layout.pixelsOffset > block.size() ||
        layout.stride * static_cast<std::size_t>(h) > block.size() - layout.pixelsOffset ||
        layout.tableOffset + 1024 > block.size()) {
        return std::nullopt;
    }
    return layout;
}

std::uint32_t PictureColour(const QuiltState& s, const StoredPictureLayout& layout, int k) {
    // `k` must be 0 to 255; neither branch checks it.
    if (s.m_pPalette) {
        return s.m_pPalette->colours[static_cast<std::size_t>(k)];
    }
    const std::uint8_t* q = s.m_hImage.data() + layout.tableOffset + 4 * k;
    // A stored entry is blue, green, red and a spare byte: read as one little-endian word, it
    // is the lookup's 0x00RRGGBB.
    return 0xFF000000u | (le::Get32(q) & 0x00FFFFFFu);
}

}  // namespace mosaikon
