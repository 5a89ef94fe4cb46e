/*
 * Builds a 3 by 2 eight-bit picture block and checks what StoredPicture reads from its header,
 * then damages one field at a time to see the block refused. PictureColour takes the layout found
 * this way and looks a pixel value up in the display palette, or in the block's own table while
 * there is no palette.
 */
#include "display/stored_picture.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/image_composition.h"
#include "engine/quilt_state.h"
#include "support/small_picture_block.h"

namespace mosaikon {
namespace {

using testing::Put32;
using testing::SmallBlock;

TEST(StoredPictureTest, TheLayoutAndColoursOfAnEightBitPicture) {
    QuiltState s(1.0);
    s.m_hImage = SmallBlock();
    const std::optional<StoredPictureLayout> layout = StoredPicture(s.m_hImage);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->width, 3);
    EXPECT_EQ(layout->height, 2);
    // Rows are padded to a multiple of four bytes, so 3 one-byte pixels take 4.
    EXPECT_EQ(layout->stride, 4u);
    EXPECT_EQ(layout->pixelsOffset, kImagePixelsOffset);
    EXPECT_EQ(layout->tableOffset, 40u);
    // Without a display palette the block's own table colours it.
    EXPECT_EQ(PictureColour(s, *layout, 5), 0xFF000005u);
    s.m_pPalette = std::make_unique<DisplayPalette>();
    s.m_pPalette->colours[5] = 0xFF123456u;
    EXPECT_EQ(PictureColour(s, *layout, 5), 0xFF123456u);
}

TEST(StoredPictureTest, AHeaderThatDoesNotFitTheBlockGivesNoPicture) {
    const struct {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {"zero width", 4, 0},
        {"negative height", 8, 0xFFFFFFFEu},
        {"taller than the block", 8, 3},
        {"huge width", 4, 0x40000000u},
        {"4 bits per pixel", 14, 4},
        {"header size past the block", 0, 0x7FFFFFFFu},
        {"header shorter than its fields", 0, 39},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> block = SmallBlock();
        // The bit count is a 16-bit field; a four-byte write at 14 would spill into the field at
        // 16 and blur which value caused the refusal.
        if (c.at == 14) {
            block[14] = static_cast<std::uint8_t>(c.value);
        } else {
            Put32(block, c.at, c.value);
        }
        EXPECT_FALSE(StoredPicture(block)) << c.what;
    }
    // Two colours in use put the pixels early, but all 256 colours are read from the table.
    std::vector<std::uint8_t> block = SmallBlock();
    // The pixels start at 60 + 2 * 4 = 68, but a full table from offset 60 needs 256 * 4 = 1024
    // bytes.
    Put32(block, 0, 60);
    Put32(block, 32, 2);
    EXPECT_EQ(ImagePixelsOffset(block), 68u);
    EXPECT_FALSE(StoredPicture(block));
    EXPECT_FALSE(StoredPicture({}));
    EXPECT_EQ(ImageWidth({}), 0);
}

}  // namespace
}  // namespace mosaikon
