/*
 * Exercises writing a PNG from a row source, into a sink and into a named file. The noise source
 * derives each row from its index alone, so the writer and a test can compose the same row
 * separately and compare bytes. Failed and cancelled writes are judged by what remains in the
 * fixture's scratch directory, complete ones by the row counter and by Pillow, run as a child
 * process.
 */
#include "io/png_row_writer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

// A picture of `side` rows of RGB noise, which no compressor shrinks much; `width` x
// `height` pixels when given a shape.
class Noise : public PngRowSource {
  public:
    explicit Noise(std::uint64_t side) : m_width(side), m_height(side) {}
    Noise(std::uint64_t width, std::uint64_t height) : m_width(width), m_height(height) {}

    std::uint64_t side() const override { return m_width; }
    std::uint64_t width() const override { return m_width; }
    std::uint64_t height() const override { return m_height; }
    PngColour colour() const override { return PngColour::Rgb8; }
    std::vector<Rgb> palette() const override { return {}; }
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override {
        EXPECT_LT(y, m_height);
        // The generator restarts from the row index, so rows may be composed in any order, and
        // again, with the same bytes. The arithmetic wraps modulo 2^64, and the top byte is taken
        // because the low bits of such a sequence repeat after short periods.
        std::uint64_t v = y + 1;
        for (std::uint64_t k = 0; k < 3 * m_width; ++k) {
            v = v * 6364136223846793005u + 1442695040888963407u;
            out[k] = static_cast<std::uint8_t>(v >> 56);
        }
    }

  private:
    std::uint64_t m_width;
    std::uint64_t m_height;
};

class PngRowWriterTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    testing::ScratchDir scratch{"mosaikon_png_rows_"};
    Noise rows{46};
};

TEST_F(PngRowWriterTest, StoresTheDensityInPixelsPerMetre) {
    // An inch is 0.0254 m, and the result is rounded to nearest: 72 / 0.0254 = 2834.6 gives 2835,
    // while 300 / 0.0254 = 11811.02 gives 11811.
    EXPECT_EQ(PixelsPerMetreOfDpi(300), 11811u);
    EXPECT_EQ(PixelsPerMetreOfDpi(72), 2835u);
    EXPECT_EQ(PixelsPerMetreOfDpi(100000), 3937008u);
}

TEST_F(PngRowWriterTest, AFailedOrCancelledWriteLeavesNoFile) {
    MemorySink memory;
    // The 46 rows hold 46 * 3 * 46 = 6348 bytes of noise, so the limit of 200 is reached before
    // the file is complete.
    LimitedSink full(memory, 200, IoCause::DiskFull);
    EXPECT_EQ(WritePngRows(full, rows, {}).cause, IoCause::DiskFull);
    const std::atomic<bool> cancel{true};
    const PngWriteOutcome cancelled = WritePngRowsFile(In("c.png"), rows, {}, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    // This has to come before the directory below is created, which would itself be an entry.
    EXPECT_TRUE(scratch.Entries().empty());
    std::filesystem::create_directory(In("d.png"));
    EXPECT_FALSE(WritePngRowsFile(In("d.png"), rows, {}).ok());
}

TEST_F(PngRowWriterTest, CountsEveryRowItEncodes) {
    std::atomic<std::uint64_t> written{0};
    ASSERT_TRUE(WritePngRowsFile(In("a.png"), rows, {300, {}}, nullptr, &written).ok());
    EXPECT_EQ(written.load(), 46u);
}

// Pictures wider than high and higher than wide: Pillow reads each at its width and height
// with the rows as composed, every row encoded once.
TEST_F(PngRowWriterTest, WritesAPictureOfAnyWidthAndHeight) {
    const std::pair<std::uint64_t, std::uint64_t> shapes[] = {{37, 5}, {5, 37}, {1, 9}, {9, 1}};
    for (const auto& [width, height] : shapes) {
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        Noise shaped(width, height);
        std::atomic<std::uint64_t> written{0};
        ASSERT_TRUE(WritePngRowsFile(In(name + ".png"), shaped, {}, nullptr, &written).ok());
        EXPECT_EQ(written.load(), height) << name;
        std::vector<std::uint8_t> expected(3 * width * height);
        for (std::uint64_t y = 0; y < height; ++y) {
            shaped.ComposeRow(y, expected.data() + 3 * width * y);
        }
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // Python opens it.
        std::ofstream(In(name + ".rgb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(expected.data()),
                   static_cast<std::streamsize>(expected.size()));
        // Image.open reads lazily, so load() forces the decoding. sys.exit(True) ends with status
        // 1 and sys.exit(False) with 0, so a zero result means that size, mode and pixels all
        // agree.
        const std::string command =
            std::string(MOSAIKON_PYTHON) + " -c \"import sys; from PIL import Image; " +
            "im = Image.open(sys.argv[1]); im.load(); " +
            "sys.exit(im.size != (int(sys.argv[3]), int(sys.argv[4])) or im.mode != 'RGB' or " +
            "im.tobytes() != open(sys.argv[2], 'rb').read())\" " + In(name + ".png") + " " +
            In(name + ".rgb") + " " + std::to_string(width) + " " + std::to_string(height);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

}  // namespace
}  // namespace mosaikon
