#include "io/image_export.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/tiled_composition.h"
#include "engine/hit_grid.h"
#include "io/file_replacement.h"
#include "io/png_writer.h"
#include "support/file_size_limit.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

class ImageExportTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::GrowQuilt(s, 100, 20000); }

    testing::ScratchDir scratch{"mosaikon_export_"};
    const fs::path& dir = scratch.path;
    QuiltState s{0.0};
    BmpFormat bmp;
    PcxFormat pcx;
    PngFormat png;
};

// A format that only notes what it was asked to write: a picture at the bound is 256 MB.
class RecordingFormat : public BmpFormat {
  public:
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
TEST_F(ImageExportTest, PicturesLargerThanTheBoundAreRefusedInEveryFormat) {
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
TEST_F(ImageExportTest, TheFreeSpaceCheckAsksForTheBytesTheFileWillTake) {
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

TEST(ImageFormatTest, SizeLimitsFollowTheHeaderFields) {
    EXPECT_EQ(PcxFormat().CheckSize(65535, 65535), "");
    EXPECT_NE(PcxFormat().CheckSize(65536, 65536), "");
    EXPECT_EQ(BmpFormat().CheckSize(65520, 65520), "");  // 4292871478 bytes
    EXPECT_NE(BmpFormat().CheckSize(65536, 65536), "");
}

// A save that fails half-way (here at the file-size limit, as under `ulimit -f 20`) leaves an
// old picture whole and makes no new one, in every format and with either kind of temporary.
TEST_F(ImageExportTest, AFailedSaveLeavesTheOldPictureWhole) {
    const std::string old(30000, 'o');
    for (const bool named : {false, true}) {
        UseNamedTemporaries(named);
        for (const auto& [name, format] : std::vector<std::pair<std::string, const ImageFormat*>>{
                 {"q.bmp", &bmp}, {"q.pcx", &pcx}, {"q.png", &png}}) {
            SCOPED_TRACE(name + (named ? ", named temporary" : ", unnamed temporary"));
            std::ofstream(dir / name, std::ios::binary) << old;
            ImageSaveOutcome outcome;
            {
                testing::FileSizeLimit limit(20480);
                outcome = ExportImage(s, *format, (dir / name).string());
                EXPECT_EQ(ExportImage(s, *format, (dir / "new.img").string()).status,
                          ImageSaveStatus::Failed);
            }
            EXPECT_EQ(outcome.status, ImageSaveStatus::Failed);
            EXPECT_EQ(outcome.io.error, EFBIG);
            EXPECT_EQ(testing::FileContent(dir / name), old);
            EXPECT_EQ(scratch.Entries(), std::vector<std::string>{name});
            // Without the limit the same save replaces it.
            EXPECT_EQ(ExportImage(s, *format, (dir / name).string()).status,
                      ImageSaveStatus::Saved);
            EXPECT_GT(fs::file_size(dir / name), 20480u);
            fs::remove(dir / name);
        }
    }
    UseNamedTemporaries(false);
}

// The longest legal name saves in every format, new or over an old file.
TEST_F(ImageExportTest, ANameAtTheLengthLimitSavesInEveryFormat) {
    for (const auto& [extension, format] : std::vector<std::pair<std::string, const ImageFormat*>>{
             {".bmp", &bmp}, {".pcx", &pcx}, {".png", &png}}) {
        const std::string name = std::string(248, 'l') + extension;
        for (int save = 0; save < 2; ++save) {
            const ImageSaveOutcome outcome = ExportImage(s, *format, (dir / name).string());
            EXPECT_EQ(outcome.status, ImageSaveStatus::Saved) << extension << " " << save;
        }
        EXPECT_EQ(scratch.Entries(), std::vector<std::string>{name});
        fs::remove(dir / name);
    }
}

}  // namespace
}  // namespace mosaikon
