/*
 * Checks whole PCX files written into memory: a 128-byte header, the encoded lines, then a
 * 769-byte trailer with the colours. The writer also draws from the shared crt::rand sequence, so
 * tests seed it before a write and compare the next value afterwards to see which steps ran. Sinks
 * that fail after a set number of bytes show what is left behind and how far the drawing got.
 */
#include "io/pcx_writer.h"

#include <vector>

#include <gtest/gtest.h>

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

std::uint16_t U16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The side must fit 16 bits, as the cast would silently cut a larger one. Each call advances
// crt::rand, so a caller that compares bytes or draws has to seed first.
Bytes WritePcx(const QuiltState& s, std::uint32_t n, std::uint32_t period) {
    MemorySink sink;
    const auto side = static_cast<std::uint16_t>(2 * n * period);
    CPcxWriter writer(sink, side, side);
    writer.WriteImage(s, n, period);
    EXPECT_TRUE(writer.status().ok());
    EXPECT_TRUE(sink.closed());
    return sink.bytes();
}

// Decodes `lines` lines from offset 128; each must come out exactly `width` bytes long.
// Returns the decoded rows and leaves `end` at the first byte after the last line.
Bytes DecodeLines(const Bytes& b, std::size_t width, std::size_t lines, std::size_t& end) {
    Bytes rows;
    std::size_t at = 128;
    for (std::size_t line = 0; line < lines; ++line) {
        std::size_t got = 0;
        // A run that crossed the end of a line would push got past width, and the check after the
        // loop reports it.
        while (got < width) {
            if (b.at(at) >= 0xC0) {
                const std::size_t count = b[at] & 0x3F;
                rows.insert(rows.end(), count, b.at(at + 1));
                got += count;
                at += 2;
            } else {
                rows.push_back(b[at++]);
                ++got;
            }
        }
        EXPECT_EQ(got, width) << "line " << line;
    }
    end = at;
    return rows;
}

class PcxWriterTest : public ::testing::Test {
  protected:
    QuiltState s{0.0};
};

TEST_F(PcxWriterTest, HeaderHoldsTheSizesAndTheFreshTablesFirstColours) {
    testing::GrowQuilt(s, 100, 20000);
    crt::srand(77);
    const PaletteTable fresh;
    // The same seed again makes the table the writer builds for itself equal to fresh, whose
    // colours the header must hold.
    crt::srand(77);
    const Bytes b = WritePcx(s, 100, 1);
    // The 199s are the last column and row, 2 * 100 * 1 - 1, stored low byte first; the line
    // length at offset 66 is the full 200.
    const Bytes start = {10, 5, 1, 8, 0, 0, 0, 0, 199, 0, 199, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 16), start);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(b[16 + k], fresh.entries[k].red);
        EXPECT_EQ(b[32 + k], fresh.entries[k].green);
        EXPECT_EQ(b[48 + k], fresh.entries[k].blue);
    }
    EXPECT_EQ(b[64], 0);
    EXPECT_EQ(b[65], 1);
    EXPECT_EQ(U16(b, 66), 200);
    EXPECT_EQ(U16(b, 68), 0);
    EXPECT_EQ(Bytes(b.begin() + 70, b.begin() + 128), Bytes(58, 0));
}

TEST_F(PcxWriterTest, AnEmptyGridWritesEightBytesALineAndTheTrailer) {
    AllocGrid(s, kGridCapacity);
    s.m_nGridSize = s.m_nRunSize = 100;
    const Bytes b = WritePcx(s, 100, 1);
    // 200 zeros encode as 63 + 63 + 63 + 11, four pairs or 8 bytes. The trailer is one marker byte
    // and 256 * 3 colour bytes, 769 in all.
    ASSERT_EQ(b.size(), 128u + 200u * 8u + 769u);
    const Bytes line = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xCB, 0x00};
    for (std::size_t k = 0; k < 200; ++k) {
        ASSERT_EQ(Bytes(b.begin() + 128 + 8 * k, b.begin() + 136 + 8 * k), line) << k;
    }
}

TEST_F(PcxWriterTest, LinesDecodeToTheTiledPictureAndTheTrailerToTheCurrentColours) {
    for (std::uint32_t period : {1u, 2u}) {
        testing::GrowQuilt(s, 37, 60000);
        NormalizeGrid(s);
        const Bytes b = WritePcx(s, 37, period);
        const std::size_t side = 74 * period;
        std::size_t end = 0;
        const Bytes rows = DecodeLines(b, side, side, end);
        EXPECT_EQ(rows, testing::ExpectedRows(s, 37, period));
        // The trailer must start right where the last line ended, so stray or lacking bytes
        // between them show up here.
        ASSERT_EQ(b.size(), end + 769);
        EXPECT_EQ(b[end], 12);
        // These colours come from the quilt's own palette, unlike the header's, which come from
        // the table the writer builds.
        for (int k = 0; k < 256; ++k) {
            const PaletteEntry& e = s.m_palette.entries[k];
            ASSERT_EQ(b[end + 1 + 3 * k], e.red);
            ASSERT_EQ(b[end + 2 + 3 * k], e.green);
            ASSERT_EQ(b[end + 3 + 3 * k], e.blue);
        }
    }
}

// The same two steps are run by hand from the same seed. If the writer drew more or fewer numbers,
// the next value would differ, and so would whatever draws from the sequence after a save.
TEST_F(PcxWriterTest, TheWriterDrawsATableAndARandomPaletteFromRand) {
    testing::GrowQuilt(s, 40, 20000);
    crt::srand(4321);
    {
        PaletteTable own;
        RandomPalette(own, 256);
    }
    const int next = crt::rand();
    crt::srand(4321);
    WritePcx(s, 40, 1);
    EXPECT_EQ(crt::rand(), next);
}

// The table is built before the file is opened, RandomPalette runs in WriteImage after the
// header is out: a save that fails earlier leaves rand where those steps that ran put it.
TEST_F(PcxWriterTest, AFailedSaveDrawsOnlyWhatRanBeforeTheFailure) {
    using testing::WriterDraws;
    testing::GrowQuilt(s, 30, 20000);
    // The limit is the count of bytes the sink accepts. At 127 the header fails and the random
    // palette is not reached; at 128 the header just fits, so the palette is drawn before the
    // first line fails.
    const struct {
        std::size_t limit;
        WriterDraws draws;
    } cases[] = {
        {0, WriterDraws::TableOnly},
        {127, WriterDraws::TableOnly},
        {128, WriterDraws::TableAndRandomPalette},
        {400, WriterDraws::TableAndRandomPalette},
    };
    for (const auto& c : cases) {
        crt::srand(47);
        MemorySink memory;
        LimitedSink sink(memory, c.limit, IoCause::DiskFull);
        CPcxWriter writer(sink, 60, 60);
        writer.WriteImage(s, 30, 1);
        EXPECT_FALSE(writer.status().ok()) << c.limit;
        const int next = crt::rand();
        EXPECT_EQ(next, testing::RandAfter(47, c.draws)) << c.limit;
    }
    crt::srand(47);
    // The file cannot be opened in a folder that does not exist, yet the table has been drawn by
    // then.
    const IoStatus missing = WritePcxFile(s, "/nonexistent-mosaikon-dir/q.pcx", 30, 1);
    EXPECT_EQ(missing.cause, IoCause::NotFound);
    const int next = crt::rand();
    EXPECT_EQ(next, testing::RandAfter(47, WriterDraws::TableOnly));
}

// The composition writes 2 S P indices into a line sized for the writer's own width.
TEST_F(PcxWriterTest, ARunSizeAndPeriodThatDoNotGiveTheWidthAreRefused) {
    testing::GrowQuilt(s, 30, 20000);
    // The picture's side is 2 * run size * period: 120, 62 and 58 miss the width of 60, and the
    // last case gives 60 but misses the height of 120.
    const struct {
        std::uint16_t width, height;
        std::uint32_t runSize, period;
    } cases[] = {
        {60, 60, 30, 2},
        {60, 60, 31, 1},
        {60, 60, 29, 1},
        {60, 120, 30, 1},
    };
    for (const auto& c : cases) {
        crt::srand(47);
        MemorySink sink;
        CPcxWriter writer(sink, c.width, c.height);
        writer.WriteImage(s, c.runSize, c.period);
        EXPECT_FALSE(writer.status().ok()) << c.runSize << " " << c.period;
        // The header is already out when the sizes are refused, so exactly its 128 bytes remain,
        // and the sink stays open.
        EXPECT_EQ(sink.bytes().size(), 128u) << "no line is written";
        EXPECT_FALSE(sink.closed());
        const int next = crt::rand();
        EXPECT_EQ(next, testing::RandAfter(47, testing::WriterDraws::TableOnly));
    }
}

TEST_F(PcxWriterTest, AFailingSinkLeavesTheBytesBeforeItAndNoTrailer) {
    testing::GrowQuilt(s, 30, 20000);
    crt::srand(9);
    const Bytes full = WritePcx(s, 30, 1);
    // The last two limits stop the file just before the trailer and one byte short of complete.
    for (std::size_t limit : {std::size_t{0}, std::size_t{127}, std::size_t{128}, std::size_t{300},
                              full.size() - 769, full.size() - 1}) {
        // The seed used for full is set again, because the header's colours depend on it and the
        // bytes are compared with the start of full.
        crt::srand(9);
        MemorySink memory;
        LimitedSink sink(memory, limit, IoCause::AccessDenied);
        CPcxWriter writer(sink, 60, 60);
        writer.WriteImage(s, 30, 1);
        EXPECT_EQ(writer.status().cause, IoCause::AccessDenied) << limit;
        EXPECT_EQ(memory.bytes(), Bytes(full.begin(), full.begin() + limit)) << limit;
        EXPECT_FALSE(memory.closed());
    }
}

}  // namespace
}  // namespace mosaikon
