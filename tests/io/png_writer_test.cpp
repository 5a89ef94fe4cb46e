/*
 * Checks the picture writer at its two ends: WritePng into a sink, and WritePngFile onto disk. The
 * sink tests look at the failure cause passed on and at the size estimate against the bytes really
 * written. The file tests make saves fail in a scratch folder and then compare its contents and
 * entries.
 */
#include "io/png_writer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/hit_grid.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

TEST(PngWriterTest, AFailingSinkReportsItsCause) {
    QuiltState s{0.0};
    AllocGrid(s, kGridCapacity);
    s.m_nGridSize = s.m_nRunSize = 20;
    MemorySink memory;
    // Room for the 8-byte signature and two bytes more, so the sink fails inside the first chunk.
    LimitedSink sink(memory, 10, IoCause::DiskFull);
    EXPECT_EQ(WritePng(s, sink, 20, 1).cause, IoCause::DiskFull);
    MemorySink whole;
    ASSERT_TRUE(WritePng(s, whole, 20, 1).ok());
    // The signature's first byte is 0x89; the letters follow at 1 to 3.
    EXPECT_EQ(std::string(whole.bytes().begin() + 1, whole.bytes().begin() + 4), "PNG");
}

// Counts that defeat the compressor: the free-space check must still ask for enough.
TEST(PngWriterTest, TheFreeSpaceNeedBoundsANoisyPicture) {
    QuiltState s{0.0};
    AllocGrid(s, kGridCapacity);
    s.m_nGridSize = s.m_nRunSize = 299;
    std::uint32_t h = 12345;
    for (std::uint16_t y = 0; y < 299; ++y) {
        for (std::uint16_t x = 0; x < 299; ++x) {
            // The multiplication wraps at 32 bits, giving the same noise on every run. The upper
            // half is used because the low bits of such a generator repeat quickly.
            h = h * 1103515245u + 12345u;
            SetCell(s, y, x, static_cast<std::uint16_t>(h >> 16));
        }
    }
    s.m_nMaxHits = 0xFFFF;
    MemorySink sink;
    ASSERT_TRUE(WritePng(s, sink, 299, 2).ok());
    // The sides are 2 x 299 x 2 = 1196 pixels, matching the grid size and the 2 passed to
    // WritePng.
    const TiledGeometry g{299, 2, 1196, 1196};
    EXPECT_GE(PngFormat().FileBytes(s, g), sink.bytes().size());
}

class PngFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AllocGrid(s, kGridCapacity);
        s.m_nGridSize = s.m_nRunSize = 50;
        for (std::uint16_t k = 0; k < 50; ++k) {
            // As 7 and 50 share no factor, each column is used once: row 8 fills column 56 % 50 =
            // 6. Row 0 gets a count of 0.
            SetCell(s, k, static_cast<std::uint16_t>(k * 7 % 50), static_cast<std::uint16_t>(k));
        }
    }

    std::vector<std::string> Entries() const { return scratch.Entries(); }
    std::string Content(const char* name) const { return testing::FileContent(dir / name); }

    testing::ScratchDir scratch{"mosaikon_png_"};
    // Refers into scratch, so it must stay declared after it.
    const fs::path& dir = scratch.path;
    QuiltState s{0.0};
};

// The new picture replaces a file only when it is complete.
TEST_F(PngFileTest, AFailedSaveLeavesAnExistingFileAsItWasAndNoNewFile) {
    std::ofstream(dir / "keep.png", std::ios::binary) << "previous picture";
    const std::string keep = (dir / "keep.png").string();
    // A picture too large to be made (2 x 299 x 4000000 pixels a side).
    EXPECT_FALSE(WritePngFile(s, keep, 299, 4000000).ok());
    // A side of 2392000000 pixels exceeds 2^31 - 1, the longest PNG allows.
    EXPECT_FALSE(WritePngFile(s, (dir / "huge.png").string(), 299, 4000000).ok());
    {
        // Holds only within this block, as the last save needs the room.
        testing::FileSizeLimit limit(100);  // the disk fills while the picture goes out
        EXPECT_FALSE(WritePngFile(s, keep, 50, 1).ok());
        EXPECT_FALSE(WritePngFile(s, (dir / "new.png").string(), 50, 1).ok());
    }
    EXPECT_EQ(Content("keep.png"), "previous picture");
    // Also shows that no partly written file stays behind under another name.
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});

    ASSERT_TRUE(WritePngFile(s, keep, 50, 1).ok());
    EXPECT_EQ(Content("keep.png").substr(1, 3), "PNG");
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});
}

}  // namespace
}  // namespace mosaikon
