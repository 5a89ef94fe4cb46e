/*
 * Turns the grid's hit counts into an 8-bit indexed picture held in one block: a 40-byte header, a
 * colour table of 256 four-byte entries, then the pixel rows. RebuildImage normalises the grid,
 * has ComposeImage check the block's size and write the three parts, and refreshes the display
 * palette last. Each count is scaled by the state's maximum to a palette index, and the grid is
 * mirrored into a tile twice as wide and twice as high.
 */
#include "display/image_composition.h"

#include <algorithm>

#include "display/update_display_palette.h"
#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "records/byte_order.h"

namespace mosaikon {

namespace {

constexpr std::size_t kColourTableOffset = kImageHeaderBytes;

void WriteHeader(std::uint8_t* block, std::uint32_t width, std::uint32_t height) {
    le::Put32(block + 0, 40);
    le::Put32(block + 4, width);
    le::Put32(block + 8, height);
    le::Put16(block + 12, 1);
    le::Put16(block + 14, 8);
    le::Put32(block + 16, 0);
    le::Put32(block + 20, RowStride(width) * height);
    le::Put32(block + 24, 0);
    le::Put32(block + 28, 0);
    le::Put32(block + 32, 256);
    le::Put32(block + 36, 256);
}

// Entries are stored blue, green, red, zero; 256 of them fill the 1024 bytes between the header
// and the pixels.
void WriteColourTable(std::uint8_t* block, const PaletteTable& table) {
    std::uint8_t* at = block + kColourTableOffset;
    for (const PaletteEntry& e : table.entries) {
        at[0] = e.blue;
        at[1] = e.green;
        at[2] = e.red;
        at[3] = 0;
        at += 4;
    }
}

template <class ToIndex>
void ComposeRow(const QuiltState& s, std::uint32_t y, std::uint32_t halfWidth,
                const ToIndex& toIndex, std::uint8_t* row) {
    for (std::uint32_t x = 0; x < halfWidth; ++x) {
        const std::uint16_t count =
            GetCell(s, static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x));
        const std::uint8_t v = toIndex(count);
        // Column x lands on both sides of the middle: with halfWidth 4, x = 0 fills columns 4 and
        // 3, and x = 3 fills columns 7 and 0.
        row[halfWidth + x] = v;
        row[halfWidth - 1 - x] = v;
    }
}

void WriteRows(const QuiltState& s, std::uint8_t* block, std::uint32_t h, std::uint32_t w) {
    const std::uint32_t stride = RowStride(2 * w);
    const CountIndexTable indices(s.m_nMaxHits);
    std::uint8_t* pixels = block + kImagePixelsOffset;
    for (std::uint32_t r = 0; r < 2 * h; ++r) {
        std::uint8_t* row = pixels + std::size_t{r} * stride;
        // The upper rows must be complete by now: with h = 4, row 4 copies row 3 and row 7 copies
        // row 0.
        if (r >= h) {
            // The lower half of the tile is the upper half upside down, row for row.
            std::copy_n(pixels + std::size_t{TileGridRow(r, h)} * stride, stride, row);
            continue;
        }
        // For odd w the stride exceeds 2 * w by two bytes that composing does not write; clearing
        // first keeps that padding zero.
        std::fill_n(row, stride, std::uint8_t{0});
        ComposeTileRow(s, TileGridRow(r, h), w, indices, row);
    }
}

}  // namespace

// The loop counter is 32 bits wide because a 16-bit one could never pass a maximum of 65535.
CountIndexTable::CountIndexTable(std::uint16_t maxHits)
    : m_dScale(CountToIndexScale(maxHits)), m_nTop(maxHits) {
    // Only the entries up to the top are ever read.
    for (std::uint32_t count = 0; count <= maxHits; ++count) {
        m_indices[count] = CountToIndex(static_cast<std::uint16_t>(count), m_dScale);
    }
}

void ComposeTileRow(const QuiltState& s, std::uint32_t y, std::uint32_t halfWidth, double scale,
                    std::uint8_t* row) {
    ComposeRow(
        s, y, halfWidth, [scale](std::uint16_t count) { return CountToIndex(count, scale); }, row);
}

void ComposeTileRow(const QuiltState& s, std::uint32_t y, std::uint32_t halfWidth,
                    const CountIndexTable& indices, std::uint8_t* row) {
    ComposeRow(s, y, halfWidth, indices, row);
}

double CountToIndexScale(std::uint16_t maxHits) {
    return maxHits == 0 ? 1.0 : 256.0 / static_cast<double>(maxHits);
}

std::uint8_t CountToIndex(std::uint16_t count, double scale) {
    // The product keeps a 64-bit significand: for maxima such as 3 a count at the maximum
    // then lands just below 256 (index 255), where a double product would round up to 256.
    const long double product = static_cast<long double>(count) * static_cast<long double>(scale);
    // The negated comparison also catches NaN, and the upper bound keeps the conversion to 32 bits
    // defined.
    if (!(product >= 0.0L) || product >= 4294967296.0L) {
        return 0;
    }
    // The low 8 bits wrap: with a maximum of 4 the scale is 64, so count 3 gives index 192 and
    // count 4 gives 256, which becomes index 0.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(product) & 0xFF);
}

bool QuiltImageFits(std::size_t blockBytes, std::uint32_t halfHeight, std::uint32_t halfWidth) {
    // 64-bit arithmetic throughout, so that no size a session may carry can wrap into a fit.
    const std::uint64_t width = 2 * std::uint64_t{halfWidth};
    const std::uint64_t height = 2 * std::uint64_t{halfHeight};
    // RowStride's rounding, repeated in 64 bits. Halves of 512 give 1024 x 1024 pixels, so the
    // block needs 1064 + 1048576 = 1049640 bytes.
    const std::uint64_t stride = ((8 * width + 31) / 32) * 4;
    if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) {
        return false;
    }
    return kImagePixelsOffset + stride * height <= blockBytes;
}

void ComposeImage(QuiltState& s, std::uint32_t halfHeight, std::uint32_t halfWidth) {
    if (s.m_hImage.empty() || !QuiltImageFits(s.m_hImage.size(), halfHeight, halfWidth)) {
        return;
    }
    std::uint8_t* block = s.m_hImage.data();
    WriteHeader(block, 2 * halfWidth, 2 * halfHeight);
    WriteColourTable(block, s.m_palette);
    WriteRows(s, block, halfHeight, halfWidth);
}

int RebuildImage(QuiltState& s) {
    NormalizeGrid(s);
    const std::uint32_t n = s.m_nRunSize;
    ComposeImage(s, n, n);
    if (s.m_hImage.empty()) {
        return 0;
    }
    // ComposeImage reports nothing, so the same size test tells whether it wrote the picture; the
    // palette is updated even when it did not.
    const bool composed = QuiltImageFits(s.m_hImage.size(), n, n);
    const int updated = UpdateDisplayPalette(s);
    return composed && updated == 1 ? 1 : 0;
}

}  // namespace mosaikon
