/*
 * Follows hit counts on their way into an 8-bit bitmap block: a count is scaled to a colour index,
 * the grid's tile is mirrored into four quarters, and a header and colour table go in front. The
 * composition tests share one QuiltState, which UseSize prepares before cells, maximum and palette
 * are set and ComposeImage or RebuildImage is called. The block is filled with 0xEE beforehand, so
 * bytes that a call should write or leave alone can be told apart. Sizes that do not fit, a lost
 * block and a lost grid are tried as well.
 */
#include "display/image_composition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/palette_builders.h"
#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "support/palette_fixture.h"

namespace mosaikon {
namespace {

struct IndexCase {
    std::uint16_t maxHits;
    std::uint16_t count;
    int index;
};

class CountToIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(CountToIndexTest, MapsACountThroughTheScaleOfTheMaximum) {
    const IndexCase c = GetParam();
    // The expected index is the low byte of the truncated product. With a maximum of 0 the scale
    // is 1 and a count of 300 gives 300 - 256 = 44; with a maximum of 2 the scale is 128, so 1
    // gives 128 and 2 gives 256, which becomes 0.
    EXPECT_EQ(CountToIndex(c.count, CountToIndexScale(c.maxHits)), c.index)
        << "max " << c.maxHits << " count " << c.count;
}

// At the maximum, a product just below 256 gives 255 where an exact or upward-rounded
// quotient gives 256, kept as 0; the wide product decides for 3, 6, 7, 9 and 65535.
INSTANTIATE_TEST_SUITE_P(
    Maxima, CountToIndexTest,
    ::testing::Values(IndexCase{0, 0, 0}, IndexCase{0, 7, 7}, IndexCase{0, 300, 44},
                      IndexCase{1, 0, 0}, IndexCase{1, 1, 0}, IndexCase{2, 1, 128},
                      IndexCase{2, 2, 0}, IndexCase{3, 1, 85}, IndexCase{3, 2, 170},
                      IndexCase{3, 3, 255}, IndexCase{5, 5, 0}, IndexCase{6, 3, 127},
                      IndexCase{6, 6, 255}, IndexCase{7, 7, 255}, IndexCase{9, 9, 255},
                      IndexCase{10, 10, 0}, IndexCase{49, 48, 250}, IndexCase{49, 49, 255},
                      IndexCase{4, 4, 0}, IndexCase{256, 255, 255}, IndexCase{256, 256, 0},
                      IndexCase{1024, 512, 128}, IndexCase{32768, 32768, 0},
                      IndexCase{32768, 32767, 255}, IndexCase{40000, 40000, 0},
                      IndexCase{65535, 65535, 255}, IndexCase{65535, 1, 0}));

TEST(CountToIndexTest, ScaleIsTheDoubleQuotientOrOneForAnEmptyGrid) {
    EXPECT_EQ(CountToIndexScale(0), 1.0);
    EXPECT_EQ(CountToIndexScale(3), 256.0 / 3.0);
    EXPECT_EQ(CountToIndexScale(256), 1.0);
}

// Converting a double to an integer type that cannot hold it is undefined in C++, so such products
// need an answer of their own. The second, -10, must give 0 and not 246, its low byte.
TEST(CountToIndexTest, ScalesThatNoMaximumGivesStillGiveAnIndex) {
    EXPECT_EQ(CountToIndex(65535, 1e300), 0);
    EXPECT_EQ(CountToIndex(5, -2.0), 0);
}

// The table gives CountToIndex for every count, the maximum's own and those above it alike.
TEST(CountIndexTableTest, GivesCountToIndexForEveryCount) {
    for (const std::uint16_t maxHits : {0, 1, 3, 7, 255, 256, 3149, 40000, 65535}) {
        SCOPED_TRACE(maxHits);
        const CountIndexTable indices(maxHits);
        const double scale = CountToIndexScale(maxHits);
        // The counter is wider than a count: a 16-bit one would wrap from 65535 to 0 and the loop
        // would not end.
        for (std::uint32_t count = 0; count <= 65535; ++count) {
            const auto c = static_cast<std::uint16_t>(count);
            ASSERT_EQ(indices(c), CountToIndex(c, scale)) << "count " << count;
        }
    }
}

// Bitmap rows start on 4-byte boundaries, so a picture 598 pixels wide takes 600 bytes a row.
TEST(RowStrideTest, RoundsTheWidthUpToAMultipleOfFour) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {0, 0}, {1, 4}, {4, 4}, {5, 8}, {40, 40}, {200, 200}, {598, 600}, {600, 600}};
    for (const auto& [width, stride] : cases) {
        EXPECT_EQ(RowStride(width), stride) << width;
    }
}

// Reads a little-endian value. The top byte is widened before its shift because a byte is promoted
// to int, where 128 or more moved up by 24 bits would not fit.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// A state with the grid allocated for n, the block filled with a pattern that no
// composition writes, so that every byte a composition leaves alone shows.
class ComposeImageTest : public ::testing::Test {
  protected:
    // The grid gets its full capacity whatever n is; n is only recorded, as both the grid size and
    // the run size. ComposeImage is handed its sizes, while RebuildImage gets none and works from
    // the state.
    void UseSize(std::uint16_t n) {
        AllocGrid(s, kGridCapacity);
        s.m_nGridSize = n;
        s.m_nRunSize = n;
        s.m_hImage.assign(kQuiltImageBytes, 0xEE);
    }

    // Takes the width from the block's own header at offset 4, so it means something only after a
    // composition. Row 0 is the first row stored, which a bottom-up bitmap shows at the bottom.
    std::uint8_t Pixel(std::uint32_t column, std::uint32_t row) const {
        const std::uint32_t stride = RowStride(Read32(s.m_hImage, 4));
        return s.m_hImage[kImagePixelsOffset + std::size_t{row} * stride + column];
    }

    QuiltState s{0.0};
};

struct HeaderCase {
    std::uint16_t n;
    std::uint32_t stride;
    std::uint32_t sizeImage;
};

// Side 200 needs no padding, while 598 and 42 each need two bytes a row. The image size counts the
// padding: 600 x 598 = 358800 and 44 x 42 = 1848.
TEST_F(ComposeImageTest, WritesTheHeaderLittleEndianAndZeroesEachRowsPadding) {
    for (const HeaderCase c :
         {HeaderCase{100, 200, 40000}, HeaderCase{299, 600, 358800}, HeaderCase{21, 44, 1848}}) {
        SCOPED_TRACE(c.n);
        UseSize(c.n);
        ComposeImage(s, c.n, c.n);
        const std::uint32_t side = 2u * c.n;
        const std::vector<std::uint8_t> head(s.m_hImage.begin(), s.m_hImage.begin() + 40);
        // These are the 40 bytes of a BITMAPINFOHEADER: one plane, 8 bits a pixel, no compression.
        // Its last two fields are 256 each, stored as 0, 1, 0, 0.
        const std::vector<std::uint8_t> want = {40,
                                                0,
                                                0,
                                                0,  // biSize
                                                static_cast<std::uint8_t>(side),
                                                static_cast<std::uint8_t>(side >> 8),
                                                0,
                                                0,  // width
                                                static_cast<std::uint8_t>(side),
                                                static_cast<std::uint8_t>(side >> 8),
                                                0,
                                                0,  // height
                                                1,
                                                0,
                                                8,
                                                0,
                                                0,
                                                0,
                                                0,
                                                0,  // planes..
                                                static_cast<std::uint8_t>(c.sizeImage),
                                                static_cast<std::uint8_t>(c.sizeImage >> 8),
                                                static_cast<std::uint8_t>(c.sizeImage >> 16),
                                                0,  // size
                                                0,
                                                0,
                                                0,
                                                0,
                                                0,
                                                0,
                                                0,
                                                0,  // pels
                                                0,
                                                1,
                                                0,
                                                0,
                                                0,
                                                1,
                                                0,
                                                0};  // colours
        EXPECT_EQ(head, want);
        EXPECT_EQ(RowStride(side), c.stride);
        for (std::uint32_t r = 0; r < side; ++r) {
            // The padding held 0xEE before, so a zero here was written by the composition.
            for (std::uint32_t col = side; col < c.stride; ++col) {
                ASSERT_EQ(s.m_hImage[kImagePixelsOffset + r * c.stride + col], 0);
            }
        }
        const std::size_t end = kImagePixelsOffset + c.sizeImage;
        EXPECT_EQ(s.m_hImage[end - 1], 0);
        if (end < kQuiltImageBytes) {
            EXPECT_EQ(s.m_hImage[end], 0xEE) << "wrote past the picture";
        }
    }
}

// Grid coordinates, column first; SetCell and GetCell take the row first.
struct CellCase {
    std::uint16_t x;
    std::uint16_t y;
};

// One cell of count 2 under a maximum of 4 lights exactly four pixels with 128: the grid
// column mirrored about the vertical centre, the grid row about the horizontal one.
TEST_F(ComposeImageTest, EachCellFillsFourMirroredPixels) {
    const std::uint32_t n = 30;
    for (const CellCase c :
         {CellCase{0, 0}, CellCase{3, 7}, CellCase{7, 3}, CellCase{29, 29}, CellCase{29, 0}}) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        // Each round relies on this giving a grid of zeros, or the cell lit in the round before
        // would light pixels here too.
        UseSize(n);
        SetCell(s, c.y, c.x, 2);
        SetCell(s, 0, 1, 0);
        // Set after the cells, so the scale is 256 / 4 = 64 and the count of 2 gives 128.
        s.m_nMaxHits = 4;
        ComposeImage(s, n, n);
        for (std::uint32_t r = 0; r < 2 * n; ++r) {
            for (std::uint32_t col = 0; col < 2 * n; ++col) {
                // For x 3 and y 7 with n 30 the lit columns are 33 and 26 and the lit rows 7 and
                // 52. The cases (3, 7) and (7, 3) together would show exchanged axes.
                const bool lit =
                    (col == n + c.x || col == n - 1 - c.x) && (r == c.y || r == 2 * n - 1 - c.y);
                ASSERT_EQ(Pixel(col, r), lit ? 128 : 0) << "column " << col << " row " << r;
            }
        }
    }
}

TEST_F(ComposeImageTest, PictureIsMirroredBothWaysAndIndexedByCountToIndex) {
    const std::uint32_t n = 37;
    UseSize(n);
    for (std::uint16_t x = 0; x < n; ++x) {
        for (std::uint16_t y = 0; y < n; ++y) {
            // Neighbouring cells differ, by 8 along x and by 17 along y modulo 23, so a picture
            // shifted by one cell or turned on its side does not pass.
            SetCell(s, y, x, static_cast<std::uint16_t>((x * 31 + y * 17) % 23));
        }
    }
    ComposeImage(s, n, n);
    // Read from the state after composing, so the comparison uses the maximum that the state now
    // holds.
    const double scale = CountToIndexScale(s.m_nMaxHits);
    const std::uint32_t side = 2 * n;
    for (std::uint32_t r = 0; r < side; ++r) {
        for (std::uint32_t col = 0; col < side; ++col) {
            ASSERT_EQ(Pixel(col, r), Pixel(side - 1 - col, r));
            ASSERT_EQ(Pixel(col, r), Pixel(col, side - 1 - r));
        }
    }
    for (std::uint16_t x = 0; x < n; ++x) {
        for (std::uint16_t y = 0; y < n; ++y) {
            // The quarter with the higher columns and the lower stored rows holds the grid
            // unmirrored; the loops above tie the other three to it.
            ASSERT_EQ(Pixel(n + x, y), CountToIndex(GetCell(s, y, x), scale));
        }
    }
}

// A tile higher than it is wide, and counts above the grid's recorded maximum (a session may
// carry them): every pixel is still CountToIndex of its mirrored cell.
TEST_F(ComposeImageTest, EveryPixelIsItsMirroredCellsIndex) {
    // Unequal sides show a height used for a width. The picture is 46 pixels wide with a stride of
    // 48, so rows are padded here too.
    const std::uint32_t h = 41, w = 23;
    UseSize(static_cast<std::uint16_t>(h));
    for (std::uint16_t x = 0; x < w; ++x) {
        for (std::uint16_t y = 0; y < h; ++y) {
            SetCell(s, y, x, static_cast<std::uint16_t>((x * 131 + y * 71) % 400));
        }
    }
    // The cells go up to 399. Such a count wraps like any other: 399 x 256 / 300 is cut to 340,
    // which gives index 340 - 256 = 84.
    s.m_nMaxHits = 300;
    ComposeImage(s, h, w);
    const double scale = CountToIndexScale(300);
    for (std::uint32_t r = 0; r < 2 * h; ++r) {
        // Picture rows r and 2h - 1 - r come from the same grid row: 0 and 81 both show grid row
        // 0.
        const auto y = static_cast<std::uint16_t>(TileGridRow(r, h));
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t index =
                CountToIndex(GetCell(s, y, static_cast<std::uint16_t>(x)), scale);
            ASSERT_EQ(Pixel(w + x, r), index) << "row " << r << " column " << w + x;
            ASSERT_EQ(Pixel(w - 1 - x, r), index) << "row " << r << " column " << w - 1 - x;
        }
    }
}

// Without a grid the composition still has to write a whole picture, header included; leaving the
// block as it was would show 0xEE.
TEST_F(ComposeImageTest, AnEmptyGridOrNoGridGivesIndexZeroEverywhere) {
    for (bool withGrid : {true, false}) {
        UseSize(50);
        if (!withGrid) {
            FreeGrid(s);
        }
        s.m_nMaxHits = 0;
        ComposeImage(s, 50, 50);
        EXPECT_EQ(Read32(s.m_hImage, 4), 100u);
        for (std::uint32_t r = 0; r < 100; ++r) {
            for (std::uint32_t col = 0; col < 100; ++col) {
                ASSERT_EQ(Pixel(col, r), 0);
            }
        }
    }
}

TEST_F(ComposeImageTest, ColourTableComesFromThePaletteOnlyAtComposition) {
    UseSize(20);
    s.m_palette = testing_support::UniformTable(Rgb{10, 20, 30});
    ComposeImage(s, 20, 20);
    for (int k = 0; k < 256; ++k) {
        const std::size_t at = kImageHeaderBytes + 4 * k;
        // A bitmap's colour table stores blue, green, red and a zero byte, the reverse of Rgb's
        // order.
        ASSERT_EQ(std::vector<std::uint8_t>(s.m_hImage.begin() + at, s.m_hImage.begin() + at + 4),
                  (std::vector<std::uint8_t>{30, 20, 10, 0}))
            << k;
    }
    s.m_palette = testing_support::UniformTable(Rgb{1, 2, 3});
    // The palette has changed but the block still holds the old red: a new palette does not show
    // until the next composition.
    EXPECT_EQ(s.m_hImage[kImageHeaderBytes + 2], 10);
    ComposeImage(s, 20, 20);
    EXPECT_EQ(s.m_hImage[kImageHeaderBytes + 2], 1);
    EXPECT_EQ(s.m_hImage[kImageHeaderBytes + 0], 3);
}

// ComposeImage does not create the block. Whoever wants a picture has to provide one of sufficient
// size first.
TEST_F(ComposeImageTest, NoBlockChangesNothing) {
    UseSize(20);
    s.m_hImage.clear();
    SetCell(s, 1, 1, 5);
    ComposeImage(s, 20, 20);
    EXPECT_TRUE(s.m_hImage.empty());
}

struct FitCase {
    std::size_t block;
    std::uint32_t halfHeight;
    std::uint32_t halfWidth;
    bool fits;
};

TEST(QuiltImageFitsTest, OnlyPicturesInsideTheBlock) {
    // The sizes are halves, since the picture is twice the tile each way. In 32 bits 0x80000000
    // doubled is 0 and would pass for an empty picture, so the sum has to be done wider. Header
    // and colour table take 40 + 4 x 256 = 1064 bytes, hence 1063 fails even with no pixels.
    // Halves of 1 and 2 make two rows of 4 bytes, so 8 more bytes are enough and 7 are not.
    for (const FitCase c :
         {FitCase{kQuiltImageBytes, 300, 300, true}, FitCase{kQuiltImageBytes, 299, 299, true},
          FitCase{kQuiltImageBytes, 301, 300, false}, FitCase{kQuiltImageBytes, 300, 301, false},
          FitCase{kQuiltImageBytes, 0, 0, true}, FitCase{kQuiltImageBytes, 0xFFFFFFFFu, 1, false},
          FitCase{kQuiltImageBytes, 1, 0xFFFFFFFFu, false},
          FitCase{kQuiltImageBytes, 0x80000000u, 0x80000000u, false}, FitCase{1063, 0, 0, false},
          FitCase{1064 + 8, 1, 2, true}, FitCase{1064 + 7, 1, 2, false}}) {
        EXPECT_EQ(QuiltImageFits(c.block, c.halfHeight, c.halfWidth), c.fits)
            << c.block << " " << c.halfHeight << " " << c.halfWidth;
    }
}

// A damaged session can carry any run size: nothing outside the block may be written.
TEST_F(ComposeImageTest, SizesThatDoNotFitTheBlockAreRefused) {
    UseSize(100);
    const std::vector<std::uint8_t> untouched = s.m_hImage;
    // The first two pairs are just over the limit, 65535 is the most a 16-bit run size can hold,
    // and the last two overflow when doubled in 32 bits.
    for (const auto& [h, w] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{301, 301},
                                                              {300, 301},
                                                              {65535, 65535},
                                                              {0xFFFFFFFFu, 0xFFFFFFFFu},
                                                              {0x80000000u, 1}}) {
        ComposeImage(s, h, w);
        ASSERT_EQ(s.m_hImage, untouched) << h << " x " << w;
    }
    // What counts is the length the block really has: 100 x 100 needs 1064 + 40000 bytes and would
    // fit a full block, but not this one.
    s.m_hImage.assign(5000, 0xEE);
    ComposeImage(s, 100, 100);
    EXPECT_EQ(s.m_hImage, std::vector<std::uint8_t>(5000, 0xEE));
}

// Normalising takes the lowest count off every cell: 3 becomes 0 and the single 5 becomes 2, which
// is then the new maximum. It has to come before composing, because the scale depends on that
// maximum.
TEST_F(ComposeImageTest, RebuildNormalisesComposesAndUpdatesTheDisplayPalette) {
    UseSize(40);
    for (std::uint16_t x = 0; x < 40; ++x) {
        for (std::uint16_t y = 0; y < 40; ++y) {
            SetCell(s, y, x, 3);
        }
    }
    SetCell(s, 2, 5, 5);
    EXPECT_EQ(RebuildImage(s), 1);
    EXPECT_EQ(GetCell(s, 2, 5), 2);
    EXPECT_EQ(s.m_nMaxHits, 2);
    EXPECT_EQ(Read32(s.m_hImage, 4), 80u);
    EXPECT_EQ(Pixel(40 + 5, 2), 0);  // 2 x 256 / 2 = 256, kept as 0
    ASSERT_NE(s.m_pPalette, nullptr);
    // PC_RESERVED is the Windows flag for a palette entry that may be animated, so other windows
    // do not map their colours to it.
    EXPECT_EQ(s.m_pPalette->flags[0], PC_RESERVED);
}

TEST_F(ComposeImageTest, RebuildWithoutABlockStillNormalisesAndFails) {
    UseSize(40);
    s.m_hImage.clear();
    for (std::uint16_t x = 0; x < 40; ++x) {
        for (std::uint16_t y = 0; y < 40; ++y) {
            SetCell(s, y, x, 4);
        }
    }
    EXPECT_EQ(RebuildImage(s), 0);
    // The 4s are gone although the call returned 0. A failed rebuild can leave changed counts
    // behind, so a caller must not take failure to mean that nothing happened.
    EXPECT_EQ(GetCell(s, 0, 0), 0);
    EXPECT_EQ(s.m_pPalette, nullptr);
}

TEST_F(ComposeImageTest, RebuildOfARunSizeBeyondTheBlockFailsAndLeavesThePicture) {
    UseSize(100);
    ComposeImage(s, 100, 100);
    const std::vector<std::uint8_t> before = s.m_hImage;
    // A run size of 400 asks for 800 x 800 pixels, more than the block holds. The old header and
    // pixels stay together, so the block still describes a proper 200 x 200 picture.
    s.m_nRunSize = 400;
    s.m_nGridSize = 400;
    EXPECT_EQ(RebuildImage(s), 0);
    EXPECT_EQ(s.m_hImage, before);
}

// The block with a file header in front is a BMP file; an independent decoder must read
// the size, the bottom-up row order and the colours as composed.
TEST_F(ComposeImageTest, BlockReadsBackThroughAnIndependentDecoder) {
    // The interpreter's path is set by the build. It needs the Pillow library: if the import
    // fails, the script exits with an error and the test fails.
    const std::string python = MOSAIKON_PYTHON;
    const std::uint32_t n = 30;
    UseSize(n);
    SetCell(s, 0, 4, 9);  // stored rows 0 and 59: the bottom and top rows on display
    // Count 9 under a maximum of 9 gives index 255, not 0, because the rounded product falls just
    // short of 256. That is why entry 255 gets the bright colour below.
    s.m_nMaxHits = 9;
    s.m_palette = testing_support::UniformTable(Rgb{0, 0, 0});
    SetEntryColour(s.m_palette.entries[255], Rgb{250, 100, 50});
    ComposeImage(s, n, n);
    // Only the part of the block in use goes into the file, 1064 + 60 x 60 = 4664 bytes; what
    // follows is still the 0xEE filling.
    const std::size_t size = kImagePixelsOffset + RowStride(2 * n) * 2 * n;
    const auto path = std::filesystem::temp_directory_path() /
                      ("quilt_image_" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".bmp");
    std::ofstream out(path, std::ios::binary);
    // A BMP file header is 14 bytes, so the file has 4678 bytes and its pixels start at 1078. Both
    // are stored low byte first.
    const std::uint32_t fileSize = static_cast<std::uint32_t>(14 + size);
    const std::uint32_t pixelsAt = 14 + kImagePixelsOffset;
    const char fileHeader[14] = {'B',
                                 'M',
                                 static_cast<char>(fileSize),
                                 static_cast<char>(fileSize >> 8),
                                 static_cast<char>(fileSize >> 16),
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 static_cast<char>(pixelsAt),
                                 static_cast<char>(pixelsAt >> 8),
                                 0,
                                 0};
    out.write(fileHeader, 14);
    out.write(reinterpret_cast<const char*>(s.m_hImage.data()), static_cast<std::streamsize>(size));
    // Closed before the script runs, since bytes still in the stream's buffer would be missing
    // from the file that the other process opens.
    out.close();
    // Pillow counts rows from the top, so its row 59 is stored row 0. The cell at column 4 lights
    // columns 30 + 4 = 34 and 29 - 4 = 25; column 30 and row 1 must stay black.
    const std::string script =
        "from PIL import Image; im = Image.open('" + path.string() +
        "'); "
        "assert im.size == (60, 60), im.size; assert im.mode == 'P', im.mode; "
        "rgb = im.convert('RGB'); "
        "assert [rgb.getpixel((c, 59)) for c in (25, 34, 30)] == [(250, 100, 50)] * 2 + [(0, 0, "
        "0)]; "
        "assert rgb.getpixel((25, 0)) == (250, 100, 50); assert rgb.getpixel((25, 1)) == (0, 0, 0)";
    const int rc = std::system((python + " -c \"" + script + "\"").c_str());
    // Removed before the result is checked, so the file goes whether or not the script succeeded.
    std::filesystem::remove(path);
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace mosaikon
