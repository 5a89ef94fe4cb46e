/*
 * Saves a grown quilt through SaveImage and RunImageSave and checks what is asked, written, shown
 * and changed in the state. The ports are fakes: a test presets the answers of the two dialogs,
 * runs the command, then reads the logged calls, while the real BMP and PCX formats write into a
 * scratch directory. The fixture grows a fresh quilt for each test. The picture widths expected
 * here are twice the run size times the period in force.
 */
#include "commands/image_save.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/notice_port.h"
#include "display/tiled_composition.h"
#include "engine/hit_grid.h"
#include "io/png_writer.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// Both answers start empty, which stands for Cancel, so a test that sets nothing ends at the file
// dialog. The log in calls grows across saves until a test clears it.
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
        // 2^62 bytes is more than a disk has free, so the space check has to refuse it whatever
        // machine runs the test.
        return 1ull << 62;
    }
    IoStatus Write(const QuiltState&, const std::string&, std::uint32_t,
                   std::uint32_t) const override {
        written = true;
        return {};
    }
    mutable bool written = false;
};

// Reads the 32-bit little-endian width at offset 18 of the BMP header. For 600 the bytes are 58 02
// 00 00 in hex, that is 88 + 2 * 256. A file that is absent or ends before byte 22 gives 0, which
// no case expects, so a missing picture fails the comparison.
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
    // A reference into scratch, so scratch has to be declared first: members are built in
    // declaration order.
    const fs::path& dir = scratch.path;
    QuiltState s{0.0};
    FakeSavePort port;
    BmpFormat bmp;
    PcxFormat pcx;
    PngFormat png;
};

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
    // The wait is not begun and the period not asked once the file dialog is cancelled.
    EXPECT_EQ(port.calls, std::vector<std::string>{"file"});
    EXPECT_EQ(testing::Snapshot(s), before);
}

TEST_F(ImageSaveTest, ASaveNormalisesAsksThePeriodWritesAndTakesTheTitleAsName) {
    s.m_nViewPeriod = 2;
    const std::uint16_t lowest = FindMinHits(s);
    const std::uint16_t cell = GetCell(s, 40, 60);
    // With a minimum of 0, normalising would subtract nothing and the cell check below would prove
    // little.
    ASSERT_GT(lowest, 0);
    port.file = (dir / "MYQUILT.BMP").string();
    port.period = 3;
    const ImageSaveOutcome outcome = SaveImage(s, port, bmp);
    ASSERT_EQ(outcome.status, ImageSaveStatus::Saved);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"file", "begin", "period", "end"}));
    EXPECT_EQ(port.periodShown, 2);
    EXPECT_EQ(s.m_nViewPeriod, 3);
    EXPECT_EQ(GetCell(s, 40, 60), cell - lowest);
    // 2 * 100 * 3 = 600: the new period is already in force when the picture is written, not the 2
    // shown in the dialog.
    EXPECT_EQ(BmpWidthOf(dir / "MYQUILT.BMP"), 600u);
    EXPECT_STREQ(s.m_szQuiltName, "MYQUILT");
    port.file.reset();
    SaveImage(s, port, pcx);
    EXPECT_EQ(port.request.defaultName, "MYQUILT.pcx");
}

TEST_F(ImageSaveTest, ThePeriodInForceDecidesTheSize) {
    // A period of zero or below is drawn as 1, giving 2 * 100 * 1 = 200. The answer is unsigned
    // but the state holds it signed: 40000 becomes 40000 - 65536 = -25536 and 32768 becomes
    // -32768, so both end at width 200.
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
    // The directory is never created, so opening the file fails; no period is preset, and the save
    // still goes on to the write.
    port.file = (dir / "missing" / "x.pcx").string();
    const ImageSaveOutcome outcome = SaveImage(s, port, pcx);
    EXPECT_EQ(outcome.status, ImageSaveStatus::Failed);
    EXPECT_EQ(outcome.io.cause, IoCause::NotFound);
    EXPECT_EQ(s.m_szQuiltName, name);
    EXPECT_EQ(port.calls.back(), "end");
}

TEST_F(ImageSaveTest, TooLargePicturesAreRefusedBeforeAnythingIsWritten) {
    const std::string name = s.m_szQuiltName;
    s.m_nRunSize = 299;
    port.file = (dir / "wide.pcx").string();
    // 299 * 110 * 2 = 65780, more than the 16-bit fields of a PCX header can describe.
    port.period = 110;  // 65780 pixels
    ImageSaveOutcome outcome = SaveImage(s, port, pcx);
    EXPECT_EQ(outcome.status, ImageSaveStatus::Refused);
    EXPECT_NE(outcome.message.find("65780"), std::string::npos) << outcome.message;
    EXPECT_FALSE(fs::exists(dir / "wide.pcx"));

    HugeFormat huge;
    port.file = (dir / "huge.bmp").string();
    // Now the picture is only 598 pixels wide, so the refusal can come only from the reported file
    // size.
    port.period = 1;
    outcome = SaveImage(s, port, huge);
    EXPECT_EQ(outcome.status, ImageSaveStatus::Refused);
    EXPECT_NE(outcome.message.find("bytes are free on the disk"), std::string::npos);
    EXPECT_FALSE(huge.written);
    EXPECT_EQ(s.m_szQuiltName, name);
}

// Notes what the command tells the user, and each repaint.
class FakeNotices : public NoticePort {
  public:
    void ShowNotice(const std::string& text, NoticeKind kind) override {
        shown.push_back({text, kind});
    }
    void RepaintView() override { ++repaints; }

    std::vector<std::pair<std::string, NoticeKind>> shown;
    int repaints = 0;
};

// What the program shows after a save, and whether the view must be painted again: only a
// changed period changes the picture on the screen.
TEST_F(ImageSaveTest, TheRunCommandTellsRefusalsAndFailuresAndRepaintsForANewPeriod) {
    using Shown = std::vector<std::pair<std::string, NoticeKind>>;
    // The refused row repaints because the period has moved from 1 to 110 before the size is
    // rejected; the failed row cancels the period dialog and so leaves the view as it is. The
    // empty text in the refused row is not compared: that message is searched for the width
    // instead.
    const struct {
        const char* name;
        std::optional<std::string> file;
        std::optional<std::uint16_t> period;
        std::uint16_t runSize;
        Shown shown;
        int repaints;
    } cases[] = {
        {"cancelled", std::nullopt, std::nullopt, 100, {}, 0},
        {"saved, same period", "a.pcx", 1, 100, {}, 0},
        {"saved, new period", "b.pcx", 2, 100, {}, 1},
        {"failed", "missing/c.pcx", std::nullopt, 100, {{kCommandFailed, NoticeKind::Failure}}, 0},
        {"refused", "d.pcx", 110, 299, {{"", NoticeKind::Warning}}, 1},
    };
    for (const auto& c : cases) {
        // Each row starts from period 1 again, or the period of the row before would decide
        // whether a repaint is due.
        s.m_nViewPeriod = 1;
        s.m_nRunSize = c.runSize;
        port.file = c.file ? std::optional<std::string>((dir / *c.file).string()) : std::nullopt;
        port.period = c.period;
        port.calls.clear();
        FakeNotices notices;
        RunImageSave(s, port, notices, pcx);
        ASSERT_EQ(notices.shown.size(), c.shown.size()) << c.name;
        for (std::size_t k = 0; k < c.shown.size(); ++k) {
            EXPECT_EQ(notices.shown[k].second, c.shown[k].second) << c.name;
            if (c.shown[k].second == NoticeKind::Failure) {
                EXPECT_EQ(notices.shown[k].first, c.shown[k].first) << c.name;
            } else {
                EXPECT_NE(notices.shown[k].first.find("65780"), std::string::npos)
                    << notices.shown[k].first;
            }
        }
        EXPECT_EQ(notices.repaints, c.repaints) << c.name;
        if (c.file) {
            EXPECT_EQ(port.calls.back(), "end") << c.name;
        }
    }
}

TEST(ImageFileTitleTest, TheNameWithoutDirectoryAndExtension) {
    // Only the last dot after the last slash starts the extension: b.c.pcx keeps b.c, the dot in
    // /d.x/ is ignored, and .pcx leaves an empty title.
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
    // "short" takes bytes 0 to 4 and its terminator byte 5; byte 6 is left alone.
    EXPECT_EQ(s.m_szQuiltName[6], 'z');

    SetQuiltNameFromTitle(s, std::string(100, 'a'));
    EXPECT_EQ(std::string(s.m_szQuiltName), std::string(79, 'a'));

    // 78 ASCII bytes, then a two-byte character that would be split at byte 79.
    SetQuiltNameFromTitle(s, std::string(78, 'b') + "\xC3\xA9" + "cd");
    EXPECT_EQ(std::string(s.m_szQuiltName), std::string(78, 'b'));
}

}  // namespace
}  // namespace mosaikon
