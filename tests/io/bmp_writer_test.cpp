/*
 * Writes grown quilts as 8-bit BMP files into memory and compares the bytes with sizes, colours
 * and pixels worked out separately. The tests share the layout of 14 bytes of file header, 40 of
 * info header and 1024 of colour table, so pixel rows begin at byte 1078. Limited sinks cut the
 * writing short at chosen bytes to show what has been stored by then and how far the random
 * generator has moved. That generator is shared by the whole program, so tests that compare draws
 * seed it again before each write.
 */
#include "io/bmp_writer.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "display/image_composition.h"
#include "display/palette_builders.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "records/crt_rand.h"
#include "support/expected_picture.h"
#include "support/quilt_fixture.h"
#include "writer_draws.h"

namespace mosaikon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads four bytes, lowest first: 76 A0 00 00 in hex gives 41078. The top byte is widened to
// unsigned before the shift, as a byte of 0x80 or more would otherwise be shifted into the sign
// bit of an int.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The picture is square with a side of 2 * n * period, so n = 100 with period 3 gives 600. The
// expectations here do not stop the caller, which still gets whatever bytes were written.
Bytes WriteBmp(const QuiltState& s, std::uint32_t n, std::uint32_t period) {
    MemorySink sink;
    const std::uint32_t side = 2 * n * period;
    CBmpWriter writer(sink, side, side, s.m_palette);
    writer.WriteImage(s, n, period);
    EXPECT_TRUE(writer.status().ok());
    EXPECT_TRUE(sink.closed());
    return sink.bytes();
}

class BmpWriterTest : public ::testing::Test {
  protected:
    QuiltState s{0.0};
};

TEST_F(BmpWriterTest, HeadersHoldTheSizesOfTheTiledPicture) {
    // Rows are padded to a multiple of four bytes. For n = 101 the width 202 becomes 204, 204 *
    // 202 rows give 41208 bytes of image, and the 1078 bytes before them make a file of 42286.
    const struct {
        std::uint16_t n;
        std::uint32_t period, width, rowBytes, imageBytes, fileBytes;
    } cases[] = {
        {100, 1, 200, 200, 40000, 41078},
        {101, 1, 202, 204, 41208, 42286},
        {100, 3, 600, 600, 360000, 361078},
    };
    for (const auto& c : cases) {
        testing::GrowQuilt(s, c.n, 20000);
        const Bytes b = WriteBmp(s, c.n, c.period);
        ASSERT_EQ(b.size(), c.fileBytes);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(U32(b, 2), c.fileBytes);
        EXPECT_EQ(U32(b, 6), 0u);
        EXPECT_EQ(U32(b, 10), 1078u);
        // The fourth word holds two 16-bit fields read as one: 1 plane in the low half and 8 bits
        // per pixel in the high half.
        const std::uint32_t info[] = {40,           c.width, c.width, 0x00080001, 0,
                                      c.imageBytes, 0,       0,       256,        0};
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(U32(b, 14 + 4 * k), info[k]) << "info word " << k;
        }
        // Only the case with width 202 has padding, two bytes a row; for the others the inner loop
        // does not run.
        for (std::uint32_t row = 0; row < c.width; ++row) {
            for (std::uint32_t pad = c.width; pad < c.rowBytes; ++pad) {
                ASSERT_EQ(b[1078 + row * c.rowBytes + pad], 0);
            }
        }
    }
}

TEST_F(BmpWriterTest, AtOnePeriodTheRowsAndColoursAreThoseOfTheQuiltImage) {
    for (std::uint16_t n : {100, 101}) {
        testing::GrowQuilt(s, n, 60000);
        s.m_hImage.assign(kQuiltImageBytes, 0);
        ASSERT_EQ(RebuildImage(s), 1);
        const Bytes b = WriteBmp(s, n, 1);
        // The image in memory has no file header, so everything in it lies 14 bytes earlier than
        // in the file: the colour table at 40 instead of 54, the rows at 1064 instead of 1078.
        const std::uint8_t* image = s.m_hImage.data();
        // The last word of the info header is left out of the comparison and checked by itself in
        // the file, where it must be 0.
        EXPECT_EQ(0, std::memcmp(&b[14], image, 36)) << "info header up to biClrImportant";
        EXPECT_EQ(U32(b, 50), 0u);
        EXPECT_EQ(0, std::memcmp(&b[54], image + 40, 1024)) << "colour table";
        EXPECT_EQ(0, std::memcmp(&b[1078], image + 1064, b.size() - 1078)) << "pixel rows";
    }
}

TEST_F(BmpWriterTest, RowsRepeatTheTilePeriodTimesEachWay) {
    testing::GrowQuilt(s, 23, 60000);
    NormalizeGrid(s);
    const Bytes b = WriteBmp(s, 23, 3);
    const Bytes expected = testing::ExpectedRows(s, 23, 3);
    // The side is 2 * 23 * 3 = 138, padded to 140 in the file. The expected rows carry no padding,
    // so the two buffers are indexed with different strides.
    const std::uint32_t side = 138, rowBytes = 140;
    bool anyNonZero = false;
    for (std::uint32_t row = 0; row < side; ++row) {
        for (std::uint32_t col = 0; col < side; ++col) {
            ASSERT_EQ(b[1078 + row * rowBytes + col], expected[row * side + col])
                << row << "," << col;
            anyNonZero |= expected[row * side + col] != 0;
        }
    }
    // Without this, a picture of nothing but zeros on both sides would pass.
    EXPECT_TRUE(anyNonZero);
}

TEST_F(BmpWriterTest, AnEmptyGridGivesIndexZeroEverywhere) {
    AllocGrid(s, kGridCapacity);
    // No quilt is grown here, so both sizes are set by hand to match the 50 passed to the writer.
    s.m_nGridSize = s.m_nRunSize = 50;
    const Bytes b = WriteBmp(s, 50, 2);
    for (std::size_t k = 1078; k < b.size(); ++k) {
        ASSERT_EQ(b[k], 0);
    }
}

TEST_F(BmpWriterTest, ColoursAreTheCurrentTableAfterTheWritersOwnDraws) {
    testing::GrowQuilt(s, 40, 20000);
    // Building a table and running RandomPalette by hand gives the draw that must come next after
    // a whole save from the same seed.
    crt::srand(1234);
    {
        PaletteTable own;
        RandomPalette(own, 256);
    }
    const int next = crt::rand();
    crt::srand(1234);
    const Bytes b = WriteBmp(s, 40, 1);
    EXPECT_EQ(crt::rand(), next);
    // The file stores each colour as blue, green, red and a zero byte. The values must be those of
    // the quilt's current palette, not of the one drawn on the way.
    for (int k = 0; k < 256; ++k) {
        const PaletteEntry& e = s.m_palette.entries[k];
        ASSERT_EQ(b[54 + 4 * k], e.blue);
        ASSERT_EQ(b[54 + 4 * k + 1], e.green);
        ASSERT_EQ(b[54 + 4 * k + 2], e.red);
        ASSERT_EQ(b[54 + 4 * k + 3], 0);
    }
}

TEST_F(BmpWriterTest, AFailingSinkEndsTheWritingAtThatByte) {
    testing::GrowQuilt(s, 30, 20000);
    crt::srand(5);
    const Bytes full = WriteBmp(s, 30, 1);
    // The limits fall before the first byte, inside the file header, right after both headers,
    // inside the colour table, right before the rows, five bytes into the eighth row of 60, and
    // one byte short of the end.
    for (std::size_t limit : {std::size_t{0}, std::size_t{13}, std::size_t{54}, std::size_t{600},
                              std::size_t{1078}, std::size_t{1078 + 60 * 7 + 5}, full.size() - 1}) {
        crt::srand(5);
        MemorySink memory;
        LimitedSink sink(memory, limit, IoCause::DiskFull);
        CBmpWriter writer(sink, 60, 60, s.m_palette);
        writer.WriteImage(s, 30, 1);
        EXPECT_EQ(writer.status().cause, IoCause::DiskFull) << limit;
        EXPECT_EQ(memory.bytes(), Bytes(full.begin(), full.begin() + limit)) << limit;
        EXPECT_FALSE(memory.closed());
    }
}

// The table is built before the file is opened, RandomPalette runs only after both headers are
// out: a save that fails earlier leaves rand where those steps that ran put it.
TEST_F(BmpWriterTest, AFailedSaveDrawsOnlyWhatRanBeforeTheFailure) {
    using testing::WriterDraws;
    testing::GrowQuilt(s, 30, 20000);
    // The pair 53 and 54 marks the border: with 53 bytes the headers are not complete and
    // RandomPalette must not run, with 54 they are, and the failure comes after its draws.
    const struct {
        std::size_t limit;
        WriterDraws draws;
    } cases[] = {
        {0, WriterDraws::TableOnly},
        {13, WriterDraws::TableOnly},
        {53, WriterDraws::TableOnly},
        {54, WriterDraws::TableAndRandomPalette},
        {1078 + 60 * 7, WriterDraws::TableAndRandomPalette},
    };
    for (const auto& c : cases) {
        crt::srand(31);
        MemorySink memory;
        LimitedSink sink(memory, c.limit, IoCause::DiskFull);
        CBmpWriter writer(sink, 60, 60, s.m_palette);
        writer.WriteImage(s, 30, 1);
        EXPECT_FALSE(writer.status().ok()) << c.limit;
        // The draw is taken in a statement of its own, because the order in which a call's
        // arguments are evaluated is not fixed and RandAfter starts from a seed too.
        const int next = crt::rand();
        EXPECT_EQ(next, testing::RandAfter(31, c.draws)) << c.limit;
    }
    crt::srand(31);
    // Here the open itself fails, which must still leave the draws of the table behind.
    const IoStatus missing = WriteBmpFile(s, "/nonexistent-mosaikon-dir/q.bmp", 30, 1);
    EXPECT_EQ(missing.cause, IoCause::NotFound);
    const int next = crt::rand();
    EXPECT_EQ(next, testing::RandAfter(31, WriterDraws::TableOnly));
}

// The composition writes 2 S P indices into a row sized for the writer's own width.
TEST_F(BmpWriterTest, ARunSizeAndPeriodThatDoNotGiveTheWidthAreRefused) {
    testing::GrowQuilt(s, 30, 20000);
    // The width has to equal 2 * runSize * period. The first three cases ask for 120, 62 and 58 in
    // a picture 60 wide; the last fits the width but not the height of 120.
    const struct {
        std::uint32_t width, height, runSize, period;
    } cases[] = {
        {60, 60, 30, 2},
        {60, 60, 31, 1},
        {60, 60, 29, 1},
        {60, 120, 30, 1},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        CBmpWriter writer(sink, c.width, c.height, s.m_palette);
        writer.WriteImage(s, c.runSize, c.period);
        EXPECT_FALSE(writer.status().ok()) << c.runSize << " " << c.period;
        // The headers and the colour table are already out when the sizes are refused, hence 1078
        // bytes and not 0.
        EXPECT_EQ(sink.bytes().size(), 1078u) << "no row is written";
        EXPECT_FALSE(sink.closed());
    }
}

TEST_F(BmpWriterTest, RowsAfterTheLastAreIgnored) {
    AllocGrid(s, kGridCapacity);
    // A run size of 2 gives four rows of four bytes, with no padding: the 16 bytes expected after
    // the colour table.
    s.m_nGridSize = s.m_nRunSize = 2;
    MemorySink sink;
    CBmpWriter writer(sink, 4, 4, s.m_palette);
    writer.WriteImage(s, 2, 1);
    writer.WriteRow();  // the sink is closed: writing into it would fail
    EXPECT_TRUE(writer.status().ok());
    EXPECT_EQ(sink.bytes().size(), 1078u + 16u);
}

}  // namespace
}  // namespace mosaikon
