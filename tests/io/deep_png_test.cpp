/*
 * Writes a small noise picture as a PNG to check the density conversion, the row counter, and that
 * a full sink, a cancelled write or an unusable target is reported. Noise supplies the rows, and
 * the fixture's scratch folder shows what a write leaves behind.
 */
#include "io/deep_png.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

// A picture of `side` rows of RGB noise, which no compressor shrinks much.
class Noise : public PngRowSource {
  public:
    explicit Noise(std::uint64_t side) : m_side(side) {}

    std::uint64_t side() const override { return m_side; }
    PngColour colour() const override { return PngColour::Rgb8; }
    std::vector<Rgb> palette() const override { return {}; }
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override {
        // Seeding from the row number alone makes a row the same whenever it is composed.
        std::uint64_t v = y + 1;
        for (std::uint64_t k = 0; k < 3 * m_side; ++k) {
            v = v * 6364136223846793005u + 1442695040888963407u;
            out[k] = static_cast<std::uint8_t>(v >> 56);
        }
    }

  private:
    std::uint64_t m_side;
};

class DeepPngTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    testing::ScratchDir scratch{"mosaikon_deep_png_"};
    Noise rows{46};
};

TEST_F(DeepPngTest, StoresTheDensityInPixelsPerMetre) {
    // Dots per inch over 0.0254, rounded to nearest: 72 gives 2834.6, so 2835.
    EXPECT_EQ(PixelsPerMetreOfDpi(300), 11811u);
    EXPECT_EQ(PixelsPerMetreOfDpi(72), 2835u);
    EXPECT_EQ(PixelsPerMetreOfDpi(100000), 3937008u);
}

TEST_F(DeepPngTest, AFailedOrCancelledWriteLeavesNoFile) {
    MemorySink memory;
    // The picture is 46 rows of 138 noise bytes, 6348 in all, far more than 200 even when
    // compressed.
    LimitedSink full(memory, 200, IoCause::DiskFull);
    EXPECT_EQ(WriteDeepPng(full, rows, {}).cause, IoCause::DiskFull);
    const std::atomic<bool> cancel{true};
    const DeepPngOutcome cancelled = WriteDeepPngFile(In("c.png"), rows, {}, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(scratch.Entries().empty());
    // A folder already under the target's name makes the write fail.
    std::filesystem::create_directory(In("d.png"));
    EXPECT_FALSE(WriteDeepPngFile(In("d.png"), rows, {}).ok());
}

TEST_F(DeepPngTest, CountsEveryRowItEncodes) {
    std::atomic<std::uint64_t> written{0};
    ASSERT_TRUE(WriteDeepPngFile(In("a.png"), rows, {300, {}}, nullptr, &written).ok());
    EXPECT_EQ(written.load(), 46u);
}

}  // namespace
}  // namespace mosaikon
