#include "io/gif_loop_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using testing::FileSizeLimit;
using testing::ScratchDir;

// Every index appears, entry 0 among them, in a picture wider than high so that rows and
// columns cannot be swapped unseen; the colours are all different.
IndexedPicture Pattern(std::uint32_t width, std::uint32_t height) {
    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.row = [width](std::uint32_t top, std::uint8_t* out) {
        for (std::uint32_t x = 0; x < width; ++x) {
            out[x] = static_cast<std::uint8_t>((x * 7 + top * 31 + x * top) % 256);
        }
    };
    for (std::uint32_t k = 0; k < 256; ++k) {
        picture.colours[k] =
            0xFF000000u | ((k * 97 + 13) % 256) << 16 | (255 - k) << 8 | ((k * 41) % 256);
    }
    return picture;
}

// The picture as the check script reads it: sizes, colours, rows of indices from the top.
void WritePictureFile(const std::filesystem::path& path, const IndexedPicture& picture) {
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t sides[] = {picture.width, picture.height};
    out.write(reinterpret_cast<const char*>(sides), sizeof sides);
    for (std::uint32_t c : picture.colours) {
        const char rgb[] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                            static_cast<char>(c)};
        out.write(rgb, 3);
    }
    std::string row(picture.width, '\0');
    for (std::uint32_t top = 0; top < picture.height; ++top) {
        picture.row(top, reinterpret_cast<std::uint8_t*>(row.data()));
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GifLoopWriter, PillowSeesEveryFrameThroughItsTurnedColours) {
    const ScratchDir dir("gif_loop_");
    const struct {
        std::uint32_t width;
        std::uint32_t height;
        int frames;
    } cases[] = {{37, 23, 255}, {37, 23, 2}, {37, 23, 3}, {1, 1, 7}, {300, 5, 100}, {16, 40, 128}};
    std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_GIF_LOOP_CHECK;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const IndexedPicture picture = Pattern(cases[k].width, cases[k].height);
        const auto gif = dir.path / ("loop" + std::to_string(k) + ".gif");
        const auto raw = dir.path / ("loop" + std::to_string(k) + ".raw");
        ASSERT_TRUE(WriteGifLoopFile(gif.string(), picture, cases[k].frames).ok()) << k;
        WritePictureFile(raw, picture);
        command.append(" ").append(gif.string()).append(" ").append(raw.string());
        command.append(" ").append(std::to_string(cases[k].frames));
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Each frame asks for the picture's rows again, top to bottom: nothing is held whole.
TEST(GifLoopWriter, MakesEachFramesRowsAsItEncodesThem) {
    IndexedPicture picture = Pattern(9, 4);
    std::vector<std::uint32_t> asked;
    const auto rows = picture.row;
    picture.row = [&](std::uint32_t top, std::uint8_t* out) {
        asked.push_back(top);
        rows(top, out);
    };
    MemorySink sink;
    ASSERT_TRUE(WriteGifLoop(sink, picture, 5).ok());
    ASSERT_EQ(asked.size(), 5u * 4u);
    for (std::size_t k = 0; k < asked.size(); ++k) {
        EXPECT_EQ(asked[k], k % 4) << k;
    }
    const std::vector<std::uint8_t>& bytes = sink.bytes();
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes.back(), 0x3B);  // the trailer
    EXPECT_LE(bytes.size(), GifLoopFormat::LoopBytes(9, 4, 5));
}

TEST(GifLoopWriter, RefusesWhatNoLoopCanHold) {
    const struct {
        std::uint32_t width;
        std::uint32_t height;
        int frames;
    } cases[] = {{8, 8, 1},  {8, 8, 0},  {8, 8, -3},     {8, 8, 256},
                 {0, 8, 10}, {8, 0, 10}, {65536, 1, 10}, {1, 65536, 10}};
    for (const auto& c : cases) {
        const IndexedPicture picture = Pattern(c.width, c.height);
        MemorySink sink;
        EXPECT_FALSE(WriteGifLoop(sink, picture, c.frames).ok())
            << c.width << " x " << c.height << ", " << c.frames;
        EXPECT_TRUE(sink.bytes().empty());
    }
}

// A sink that fails part-way is heard with its own cause, wherever it fails: in the header,
// in a frame, or at the trailer.
TEST(GifLoopWriter, ReportsTheSinksFailureWhereverItFalls) {
    const IndexedPicture picture = Pattern(40, 30);
    MemorySink whole;
    ASSERT_TRUE(WriteGifLoop(whole, picture, 4).ok());
    const std::size_t size = whole.bytes().size();
    for (std::size_t limit :
         {std::size_t{0}, std::size_t{5}, std::size_t{900}, size / 2, size - 1}) {
        MemorySink memory;
        LimitedSink sink(memory, limit, IoCause::DiskFull);
        EXPECT_EQ(WriteGifLoop(sink, picture, 4).cause, IoCause::DiskFull) << limit;
    }
}

// The file is replaced only by a complete loop: a write that fails leaves the old file as it
// was, or no file at all, and no temporary beside it.
TEST(GifLoopWriter, AFailedFileLeavesTheOldOneWholeAndNothingElse) {
    const ScratchDir dir("gif_loop_fail_");
    const IndexedPicture picture = Pattern(200, 150);
    const auto kept = dir.path / "kept.gif";
    const auto absent = dir.path / "absent.gif";
    std::ofstream(kept, std::ios::binary) << "the old loop";
    {
        const FileSizeLimit limit(4096);
        EXPECT_FALSE(WriteGifLoopFile(kept.string(), picture, 255).ok());
        EXPECT_FALSE(WriteGifLoopFile(absent.string(), picture, 255).ok());
    }
    EXPECT_EQ(ReadAll(kept), "the old loop");
    EXPECT_FALSE(std::filesystem::exists(absent));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(GifLoopFormat, RefusesPicturesTooWideForAGif) {
    const GifLoopFormat format(255);
    EXPECT_EQ(format.CheckSize(65535, 65535), "");
    EXPECT_EQ(format.CheckSize(65536, 100),
              "The picture of 65536 x 100 pixels is too large for a GIF file. Choose a smaller "
              "view period.");
    EXPECT_NE(format.CheckSize(100, 65536), "");
}

}  // namespace
}  // namespace mosaikon
