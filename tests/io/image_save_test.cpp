/*
 * Drives quilt saves from the dialogs down to the bytes on disk. SaveImage runs against a fake
 * port that plays back preset answers and logs the order of its calls; ExportImage is called
 * directly where no dialog is needed. The BMP, PCX and PNG formats write into a scratch folder,
 * while two test formats report invented file sizes and note whether they were asked to write. The
 * last tests need no files: they check the size limits of the formats and how a path becomes the
 * quilt's name.
 */
#include "io/image_save.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/tiled_composition.h"
#include "engine/hit_grid.h"
#include "io/png_writer.h"
#include "quilt_fixture.h"
#include "scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// Both answers start empty, which stands for Cancel, and an answer stays in force for later saves
// until a test changes or resets it. The request is kept even on Cancel, so it can be checked
// without saving.
class FakeSavePort : public ImageSavePort {
  public:
    std::optional<std::string> ChooseImageFile(const ImageFileRequest& r) override {
        calls.push_back("file");
        request = r;
        return file;
    }
    std::optional<std::uint16_t> ChooseViewPeriod(std::uint16_t shown) override {
        calls.push_back("period");
        periodShown = shown;
        return period;
    }
    void BeginWait() override { calls.push_back("begin"); }
    void EndWait() override { calls.push_back("end"); }

    std::optional<std::string> file;
    std::optional<std::uint16_t> period;
    std::vector<std::string> calls;
    ImageFileRequest request;
    std::uint16_t periodShown = 0;
};

// A format whose file would never fit, and that notes whether it was asked to write.
class HugeFormat : public BmpFormat {
  public:
    std::uint64_t FileBytes(const QuiltState&, const TiledGeometry&) const override {
        // 2^62 bytes are more than a disk has free, so the free-space check has to refuse.
        return 1ull << 62;
    }
    IoStatus Write(const QuiltState&, const std::string&, std::uint32_t,
                   std::uint32_t) const override {
        written = true;
        return {};
    }
    mutable bool written = false;
};

// The width is a little-endian 32-bit field at offsets 18 to 21. A missing or short file yields
// fewer than 22 bytes and returns 0, which matches no expected width, so the test fails instead of
// reading past the end.
std::uint32_t BmpWidthOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    return b.size() < 22 ? 0 : b[18] | b[19] << 8 | b[20] << 16 | b[21] << 24;
}

class ImageSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::GrowQuilt(s, 100, 20000);
        for (std::uint16_t x = 0; x < 100; ++x) {
            for (std::uint16_t y = 0; y < 100; ++y) {
                IncrementCell(s, y, x);  // every cell at least 1, so normalising shows
            }
        }
    }

    testing::ScratchDir scratch{"mosaikon_save_"};
    // A reference into scratch, which therefore has to be declared, and so constructed, first.
    const fs::path& dir = scratch.path;
    QuiltState s{0.0};
    FakeSavePort port;
    BmpFormat bmp;
    PcxFormat pcx;
    PngFormat png;
};

// port.file is empty, so both saves end at the file dialog and only the request it received is
// checked.
TEST_F(ImageSaveTest, TheFileDialogOffersTheQuiltNameAndTheFormatsFilter) {
    const std::string name = s.m_szQuiltName;
    SaveImage(s, port, bmp);
    EXPECT_EQ(port.request.defaultName, name + ".bmp");
    EXPECT_EQ(port.request.defaultExtension, ".bmp");
    EXPECT_EQ(port.request.filter, "BMP FILES (*.bmp) | *.bmp ||");
    EXPECT_EQ(port.request.filterDescription, "BMP FILES (*.bmp)");
    EXPECT_EQ(port.request.filterPattern, "*.bmp");
    SaveImage(s, port, pcx);
    EXPECT_EQ(port.request.defaultName, name + ".pcx");
    EXPECT_EQ(port.request.filter, "PCX FILES (*.pcx) | *.pcx ||");
}

TEST_F(ImageSaveTest, CancellingTheFileDialogChangesNothing) {
    const auto before = testing::Snapshot(s);
    const ImageSaveOutcome outcome = SaveImage(s, port, bmp);
    EXPECT_EQ(outcome.status, ImageSaveStatus::Cancelled);
    EXPECT_EQ(port.calls, std::vector<std::string>{"file"});
    EXPECT_EQ(testing::Snapshot(s), before);
}

TEST_F(ImageSaveTest, ASaveNormalisesAsksThePeriodWritesAndTakesTheTitleAsName) {
    s.m_nViewPeriod = 2;
    // Read before the save, because normalising subtracts the lowest count from the cells. With a
    // lowest of 0 the later check of cell - lowest would prove nothing, hence the assertion below.
    const std::uint16_t lowest = FindMinHits(s);
    const std::uint16_t cell = GetCell(s, 40, 60);
    ASSERT_GT(lowest, 0);
    port.file = (dir / "MYQUILT.BMP").string();
    port.period = 3;
    const ImageSaveOutcome outcome = SaveImage(s, port, bmp);
    ASSERT_EQ(outcome.status, ImageSaveStatus::Saved);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"file", "begin", "period", "end"}));
    EXPECT_EQ(port.periodShown, 2);
    EXPECT_EQ(s.m_nViewPeriod, 3);
    EXPECT_EQ(GetCell(s, 40, 60), cell - lowest);
    // The side is 2 * run size * period = 2 * 100 * 3, so the answer 3 was used and not the 2
    // shown in the dialog.
    EXPECT_EQ(BmpWidthOf(dir / "MYQUILT.BMP"), 600u);
    EXPECT_STREQ(s.m_szQuiltName, "MYQUILT");
    // With no file the second save is cancelled, but its request already carries the name taken
    // from the first.
    port.file.reset();
    SaveImage(s, port, pcx);
    EXPECT_EQ(port.request.defaultName, "MYQUILT.pcx");
}

TEST_F(ImageSaveTest, ThePeriodInForceDecidesTheSize) {
    // Widths are 2 * 100 * period. An answer of 0, or one that turns negative in 16 bits such as
    // 40000 - 65536 = -25536, draws as period 1 and gives 200; a stored -5 does the same when the
    // dialog is cancelled.
    const struct {
        std::int16_t before;
        std::optional<std::uint16_t> answer;
        std::uint32_t width;
    } cases[] = {
        {2, std::nullopt, 400},  // Cancel in the period dialog still saves
        {1, 0, 200},
        {1, 40000, 200},  // reads back negative as a signed period
        {-5, std::nullopt, 200},
        {1, 32768, 200},
    };
    for (const auto& c : cases) {
        s.m_nViewPeriod = c.before;
        port.file = (dir / "p.bmp").string();
        port.period = c.answer;
        ASSERT_EQ(SaveImage(s, port, bmp).status, ImageSaveStatus::Saved);
        EXPECT_EQ(BmpWidthOf(dir / "p.bmp"), c.width) << c.before;
    }
}

TEST_F(ImageSaveTest, AFailedWriteKeepsTheNameAndEndsTheWait) {
    const std::string name = s.m_szQuiltName;
    // The folder "missing" does not exist, so the write fails after the wait has begun, and
    // EndWait must still be the last call.
    port.file = (dir / "missing" / "x.pcx").string();
    const ImageSaveOutcome outcome = SaveImage(s, port, pcx);
    EXPECT_EQ(outcome.status, ImageSaveStatus::Failed);
    EXPECT_EQ(outcome.io.cause, IoCause::NotFound);
    EXPECT_EQ(s.m_szQuiltName, name);
    EXPECT_EQ(port.calls.back(), "end");
}

TEST_F(ImageSaveTest, TooLargePicturesAreRefusedBeforeAnythingIsWritten) {
    const std::string name = s.m_szQuiltName;
    // Only the run size is changed and the quilt is not regrown: the refusal rests on the computed
    // side, 2 * 299 * 110 = 65780.
    s.m_nRunSize = 299;
    port.file = (dir / "wide.pcx").string();
    port.period = 110;  // 65780 pixels
    ImageSaveOutcome outcome = SaveImage(s, port, pcx);
    EXPECT_EQ(outcome.status, ImageSaveStatus::Refused);
    EXPECT_NE(outcome.message.find("65780"), std::string::npos) << outcome.message;
    EXPECT_FALSE(fs::exists(dir / "wide.pcx"));

    HugeFormat huge;
    port.file = (dir / "huge.bmp").string();
    // At period 1 the side is only 2 * 299 = 598, so this refusal comes from the free-space check.
    port.period = 1;
    outcome = SaveImage(s, port, huge);
    EXPECT_EQ(outcome.status, ImageSaveStatus::Refused);
    EXPECT_NE(outcome.message.find("bytes are free on the disk"), std::string::npos);
    EXPECT_FALSE(huge.written);
    EXPECT_EQ(s.m_szQuiltName, name);
}

// A format that only notes what it was asked to write: a picture at the bound is 256 MB.
class RecordingFormat : public BmpFormat {
  public:
    // A single byte passes the free-space check, which leaves the side as the ground for refusal.
    std::uint64_t FileBytes(const QuiltState&, const TiledGeometry&) const override { return 1; }
    IoStatus Write(const QuiltState&, const std::string&, std::uint32_t runSize,
                   std::uint32_t period) const override {
        written = TiledSide(runSize, period);
        return {};
    }
    mutable std::uint64_t written = 0;
};

// A save composes in the window's thread: every format stops at the same side, checked before
// anything is written.
TEST_F(ImageSaveTest, PicturesLargerThanTheBoundAreRefusedInEveryFormat) {
    // Sides are 2 * run size * period: 2 * 128 * 64 = 16384 lies exactly on the bound, and 2 * 3 *
    // 2731 = 16386 is the next even side above it.
    const struct {
        std::uint16_t runSize;
        std::int16_t period;
        std::uint64_t side;
        bool saved;
    } cases[] = {{128, 64, 16384, true}, {3, 2731, 16386, false}, {100, 82, 16400, false}};
    for (const auto& c : cases) {
        s.m_nRunSize = c.runSize;
        s.m_nViewPeriod = c.period;
        RecordingFormat recorder;
        const ImageSaveOutcome outcome = ExportImage(s, recorder, (dir / "r.bmp").string());
        EXPECT_EQ(outcome.status == ImageSaveStatus::Saved, c.saved) << c.side;
        EXPECT_EQ(recorder.written, c.saved ? c.side : 0u);
        // The real formats are tried on refused sizes only; at the bound each would write 16384 *
        // 16384 pixels.
        if (c.saved) {
            continue;
        }
        const std::string side = std::to_string(c.side);
        const std::string expected = "The picture of " + side + " x " + side +
                                     " pixels is too large to save: a picture may be at most "
                                     "16384 x 16384 pixels. Choose a smaller view period.";
        EXPECT_EQ(outcome.message, expected);
        for (const ImageFormat* format :
             {static_cast<const ImageFormat*>(&pcx), static_cast<const ImageFormat*>(&bmp),
              static_cast<const ImageFormat*>(&png)}) {
            const fs::path file = dir / ("big" + format->Extension());
            const ImageSaveOutcome refused = ExportImage(s, *format, file.string());
            EXPECT_EQ(refused.status, ImageSaveStatus::Refused);
            EXPECT_EQ(refused.message, expected);
            EXPECT_FALSE(fs::exists(file));
        }
    }
    EXPECT_EQ(CheckPictureSide(16384, 16384), "");
    EXPECT_NE(CheckPictureSide(16384, 16385), "");
}

// A PCX file is usually far smaller than its worst case; the check must not refuse a save
// that fits, so it asks for the bytes the file will really take.
TEST_F(ImageSaveTest, TheFreeSpaceCheckAsksForTheBytesTheFileWillTake) {
    // Run size 101 at period 3 gives rows of 606 pixels, which BMP pads to 608 bytes; the other
    // sides, 200, 148 and 40, need no padding.
    const struct {
        std::uint16_t n;
        std::int16_t period;
        std::int64_t steps;
    } cases[] = {{100, 1, 60000}, {101, 3, 60000}, {37, 2, 200000}, {20, 1, 0}};
    for (const auto& c : cases) {
        QuiltState q{0.0};
        testing::GrowQuilt(q, c.n, c.steps);
        NormalizeGrid(q);
        q.m_nViewPeriod = c.period;
        const TiledGeometry g = TiledGeometryOf(q);
        for (const ImageFormat* format :
             {static_cast<const ImageFormat*>(&pcx), static_cast<const ImageFormat*>(&bmp)}) {
            fs::path file = dir / "f";
            file.replace_extension(format->Extension());
            ASSERT_EQ(ExportImage(q, *format, file.string()).status, ImageSaveStatus::Saved);
            EXPECT_EQ(format->FileBytes(q, g), fs::file_size(file))
                << format->Extension() << " " << c.n << " " << c.period;
        }
        // A PNG's size is known only once it is compressed: the check asks for its worst case.
        ASSERT_EQ(ExportImage(q, png, (dir / "f.png").string()).status, ImageSaveStatus::Saved);
        EXPECT_GE(png.FileBytes(q, g), fs::file_size(dir / "f.png")) << c.n << " " << c.period;
    }
}

// PCX keeps its bytes per line in 16 bits, so 65535 is the last side that fits. BMP keeps its file
// size in 32 bits: 65520 * 65520 pixels plus 1078 bytes of headers and colour table stay below
// 2^32, which 65536 * 65536 pixels reach on their own.
TEST(ImageFormatTest, SizeLimitsFollowTheHeaderFields) {
    EXPECT_EQ(PcxFormat().CheckSize(65535, 65535), "");
    EXPECT_NE(PcxFormat().CheckSize(65536, 65536), "");
    EXPECT_EQ(BmpFormat().CheckSize(65520, 65520), "");  // 4292871478 bytes
    EXPECT_NE(BmpFormat().CheckSize(65536, 65536), "");
}

// Only the last dot of the last path component starts an extension: the dot in "/d.x" is ignored,
// "b.c.pcx" keeps "b.c", and ".pcx" leaves an empty title.
TEST(ImageFileTitleTest, TheNameWithoutDirectoryAndExtension) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/home/q/MYQUILT.BMP", "MYQUILT"},
        {"MYQUILT.bmp", "MYQUILT"},
        {"/d.x/noext", "noext"},
        {"/a/b.c.pcx", "b.c"},
        {"/a/.pcx", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageFileTitle(c.path), c.title) << c.path;
    }
}

TEST(ImageFileTitleTest, TheNameIsCutTo79BytesAndKeepsTheBufferTail) {
    QuiltState s{0.0};
    std::memset(s.m_szQuiltName, 'z', sizeof s.m_szQuiltName);
    SetQuiltNameFromTitle(s, "short");
    EXPECT_STREQ(s.m_szQuiltName, "short");
    // "short" and its terminator take bytes 0 to 5, so byte 6 is the first that must be untouched.
    EXPECT_EQ(s.m_szQuiltName[6], 'z');

    SetQuiltNameFromTitle(s, std::string(100, 'a'));
    EXPECT_EQ(std::string(s.m_szQuiltName), std::string(79, 'a'));

    // 78 ASCII bytes, then a two-byte character that would be split at byte 79.
    SetQuiltNameFromTitle(s, std::string(78, 'b') + "\xC3\xA9" + "cd");
    // The split character goes whole, along with the "cd" behind it, so 78 bytes remain and not
    // 79.
    EXPECT_EQ(std::string(s.m_szQuiltName), std::string(78, 'b'));
}

}  // namespace
}  // namespace mosaikon
