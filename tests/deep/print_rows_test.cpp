/*
 * Composes print pictures row by row and compares their bytes with pictures got another way: from
 * the plain 8-bit rows, from a coarser grid, from a file read back through libpng, or from a cut
 * of the whole picture. Scattered and Blown make the counts, Settings the colours, and Picture
 * gathers the rows into one buffer. In each comparison of pictures both sides draw on the same
 * DeepTone, so a difference comes from layout, filtering or writing and not from the tone. A
 * PrintTone is built on that tone, PrintCells on the PrintTone with the supersampling factor, and
 * the row classes on those.
 */
#include "deep/print_rows.h"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "deep/deep_picture_rows.h"
#include "deep/region_picture_rows.h"
#include "io/memory_sink.h"
#include "support/in_order_rows.h"

namespace mosaikon {
namespace {

// Cell (x, y) counts a value of its own (cell (0, 0) none), mixed so that neighbours differ.
DeepCounts Scattered(std::uint32_t cells) {
    DeepCounts counts(cells);
    for (std::uint32_t x = 0; x < cells; ++x) {
        for (std::uint32_t y = 0; y < cells; ++y) {
            // One step in x adds 2919 modulo 5000 and one in y adds 4729: cell (1, 0) counts 2919,
            // (0, 1) 4729 and (1, 1) 2648. A swap of the axes or a shift by a cell therefore shows
            // in the picture.
            counts.data()[std::uint64_t{x} * cells + y] = (x * 7919u + y * 104729u) % 5000u;
        }
    }
    return counts;
}

// Each cell of `coarse` as a block of s x s cells of its count.
DeepCounts Blown(const DeepCounts& coarse, std::uint32_t s) {
    const std::uint32_t n = coarse.cells() * s;
    DeepCounts fine(n);
    for (std::uint32_t x = 0; x < n; ++x) {
        for (std::uint32_t y = 0; y < n; ++y) {
            // The integer division picks the block: with s = 3 the fine cells 3, 4 and 5 all read
            // coarse cell 1.
            fine.data()[std::uint64_t{x} * n + y] = coarse.At(x / s, y / s);
        }
    }
    return fine;
}

// Red falls and blue rises by one with each ramp entry, from (255, 0, 0) to (0, 127, 255), so no
// two entries are alike. The opaque background (9, 8, 7) is no ramp entry either: the one with
// blue 7 is (248, 3, 7).
ToneSettings Settings(bool transparent) {
    ToneSettings settings(Tone::Log, 1.0);
    // The ramp is optional and must hold a value before the loop writes through it.
    settings.ramp.emplace();
    for (int k = 0; k < 256; ++k) {
        (*settings.ramp)[static_cast<std::size_t>(k)] =
            Rgb{static_cast<std::uint8_t>(255 - k), static_cast<std::uint8_t>(k / 2),
                static_cast<std::uint8_t>(k)};
    }
    settings.background = transparent ? Background{Background::Kind::Transparent, {}}
                                      : Background{Background::Kind::Colour, Rgb{9, 8, 7}};
    return settings;
}

// Works for any class with ComposeRow(y, out). rowBytes must be that object's own RowBytes(),
// since it sets both the buffer's size and the distance between rows.
template <class Rows>
std::vector<std::uint8_t> Picture(Rows& rows, std::uint64_t height, std::size_t rowBytes) {
    std::vector<std::uint8_t> pixels(height * rowBytes);
    for (std::uint64_t y = 0; y < height; ++y) {
        rows.ComposeRow(y, pixels.data() + y * rowBytes);
    }
    return pixels;
}

// Unsupersampled at 8 bits, the rows are the counts' own picture: the tile mirrored and
// repeated as the program lays it out.
TEST(PrintRowsTest, OneCellAPixelAtEightBitsIsTheCountsOwnPicture) {
    const DeepCounts counts = Scattered(21);
    for (const bool transparent : {false, true}) {
        const DeepTone tone(counts, Settings(transparent), PaletteTable{});
        const PrintTone print(tone, kDeepDepth8);
        const PrintCells cells(print, 1);
        PrintPictureRows mine(counts, cells, 3);
        DeepPictureRows its(counts, tone, 3);
        // Stops here on different sides, as the pixel comparison below would then say nothing
        // useful.
        ASSERT_EQ(mine.side(), its.side());
        EXPECT_EQ(Picture(mine, mine.side(), mine.RowBytes()),
                  Picture(its, its.side(), its.RowBytes()));
    }
}

// A grid S times finer whose blocks of S x S cells each hold one count makes, filtered down,
// the picture of the coarse grid: every pixel lands where its block's cell does, in its
// colour, at 8 and 16 bits.
TEST(PrintRowsTest, ASupersampledPictureShowsEachBlockWhereItsCellIs) {
    const DeepCounts coarse = Scattered(17);
    for (const std::uint32_t s : {2u, 3u, 4u}) {
        const DeepCounts fine = Blown(coarse, s);
        for (const unsigned depth : {kDeepDepth8, kDeepDepth16}) {
            for (const bool transparent : {false, true}) {
                // The tone comes from the fine counts and serves both pictures. Each block holds a
                // single count, so filtering s x s equal colours has to give that colour back.
                const DeepTone tone(fine, Settings(transparent), PaletteTable{});
                const PrintTone print(tone, depth);
                const PrintCells filtered(print, s), plain(print, 1);
                PrintPictureRows down(fine, filtered, 2);
                PrintPictureRows own(coarse, plain, 2);
                // Two periods of a mirrored tile of 17 pixels: 68 a side for each s, though the
                // fine grid has 34, 51 or 68 cells.
                ASSERT_EQ(down.side(), 2u * 17u * 2u);
                EXPECT_EQ(Picture(down, down.side(), down.RowBytes()),
                          Picture(own, own.side(), own.RowBytes()))
                    << s << " x " << s << ", " << depth << " bits";
            }
        }
    }
}

// The rows composed on many threads write the bytes of the rows composed in order, and the
// 16-bit file reads back through libpng, sample by sample, as composed.
std::vector<std::uint8_t> ReadWithLibpng(const std::vector<std::uint8_t>& file, int& bitDepth,
                                         int& colourType, std::uint32_t& width,
                                         std::uint32_t& height) {
    // A read position in the caller's bytes, which it does not own; libpng hands it back to the
    // read callback through png_get_io_ptr.
    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } reader{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> pixels;
    // With no error callback given, libpng's default handler jumps back here on an error. The
    // pixels are declared above this line, so the jump does not leave their scope. The empty
    // result matches no composed picture, so a failed read fails the test.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t size) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        // png_error does not return but jumps to the setjmp above, so the copy below never reads
        // past the end of the bytes.
        if (r->at + size > r->bytes->size()) {
            png_error(p, "short file");
        }
        std::copy_n(r->bytes->data() + r->at, size, out);
        r->at += size;
    });
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    bitDepth = png_get_bit_depth(png, info);
    colourType = png_get_color_type(png, info);
    // No transform is asked for, so 16-bit samples arrive as PNG stores them, high byte first; the
    // composed rows must use that order to compare equal.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        png_read_row(png, pixels.data() + y * rowBytes, nullptr);
    }
    // Reads on to the end chunk, so that a file cut off after its last row fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

TEST(PrintRowsTest, SixteenBitAndSupersampledFilesAreTheSameOnAnyThreadsAndReadBackInLibpng) {
    const DeepCounts fine = Scattered(2 * 151);
    for (const std::uint32_t s : {1u, 2u}) {
        for (const bool transparent : {false, true}) {
            const DeepTone tone(fine, Settings(transparent), PaletteTable{});
            const PrintTone print(tone, kDeepDepth16);
            const PrintCells cells(print, s);
            PrintPngRows rows(fine, print, cells, 2);
            // The rows must offer a composer, or the comparison with the in-order file would tell
            // nothing about composing on threads.
            ASSERT_NE(rows.NewComposer(), nullptr);
            MemorySink composed, inOrder;
            ASSERT_TRUE(WritePngRows(composed, rows, {300, {}}).ok());
            // A fresh object for the second write, so nothing the first write left in its rows can
            // affect it.
            PrintPngRows again(fine, print, cells, 2);
            testing::InOrderRows plain(again);
            ASSERT_TRUE(WritePngRows(inOrder, plain, {300, {}}).ok());
            EXPECT_EQ(composed.bytes(), inOrder.bytes()) << s << " " << transparent;

            int bitDepth = 0, colourType = 0;
            std::uint32_t width = 0, height = 0;
            const std::vector<std::uint8_t> read =
                ReadWithLibpng(composed.bytes(), bitDepth, colourType, width, height);
            EXPECT_EQ(bitDepth, 16);
            EXPECT_EQ(colourType, transparent ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
            // 1208 pixels for s = 1 and 604 for s = 2, from the same 302 cells.
            EXPECT_EQ(width, 2u * 302u * 2u / s);  // two periods
            EXPECT_EQ(height, width);
            PrintPictureRows meant(fine, cells, 2);
            EXPECT_EQ(read, Picture(meant, meant.side(), meant.RowBytes())) << s;
        }
    }
}

// A region's supersampled rows: of the whole tile, the whole grid's picture at one period;
// of a part, that picture's pixels of the part.
TEST(PrintRowsTest, ASupersampledRegionShowsThePartOfTheWholePicture) {
    const std::uint32_t n = 19;
    for (const std::uint32_t s : {1u, 3u}) {
        const DeepCounts fine = Scattered(n * s);
        // The picture is 38 pixels a side and its tile is mirrored at 19. The second part, 5 to 25
        // by 11 to 20, crosses that line both ways; the last ends at 17 + 21 = 38 and 20 + 18 =
        // 38, on the far edges.
        const DeepRegion parts[] = {WholeTileRegion(n), DeepRegion{n, 5, 11, 20, 9},
                                    DeepRegion{n, 0, 0, 7, 30}, DeepRegion{n, 17, 20, 21, 18}};
        for (const DeepRegion& part : parts) {
            RegionCounts counts(SupersampledRegion(part, s));
            const RegionGrid& grid = counts.grid();
            for (std::uint32_t i = 0; i < n * s; ++i) {
                for (std::uint32_t j = 0; j < n * s; ++j) {
                    // A cell the region does not hold gets an index not below size(). It must be
                    // dropped, or the write would land past the counters.
                    if (const std::uint64_t k = grid.CounterOfCell(i, j); k < counts.size()) {
                        counts.data()[k] = fine.At(i, j);
                    }
                }
            }
            // Both pictures in the tone of the whole grid, so that only the layout differs.
            const DeepTone tone(fine, Settings(false), PaletteTable{});
            const PrintTone print(tone, kDeepDepth16);
            const PrintCells cells(print, s);
            PrintRegionRows region(counts, print, cells);
            ASSERT_EQ(region.width(), part.width);
            ASSERT_EQ(region.height(), part.height);
            // One period is enough, since each part lies within it.
            PrintPictureRows whole(fine, cells, 1);
            const std::size_t bpp = print.BytesPerPixel();
            const std::vector<std::uint8_t> all = Picture(whole, whole.side(), whole.RowBytes());
            std::vector<std::uint8_t> row(part.width * bpp);
            for (std::uint32_t y = 0; y < part.height; ++y) {
                region.ComposeRow(y, row.data());
                // The part's row y starts at its own top and left in the whole picture. With top
                // 11, left 5, y = 2 and 6 bytes a pixel, a whole row is 228 bytes and the offset
                // 13 * 228 + 30 = 2994.
                const auto from =
                    all.begin() + static_cast<std::ptrdiff_t>((part.top + y) * whole.RowBytes() +
                                                              part.left * bpp);
                ASSERT_EQ(row, std::vector<std::uint8_t>(
                                   from, from + static_cast<std::ptrdiff_t>(row.size())))
                    << s << " row " << y << " of " << part.left << "," << part.top;
            }
        }
    }
}

}  // namespace
}  // namespace mosaikon
