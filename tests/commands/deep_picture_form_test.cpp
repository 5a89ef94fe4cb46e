/*
 * Tests the way from a deep picture's typed texts to the job that grows it. Default values are
 * formatted into a DeepPictureText, a test edits its strings, and ReadDeepPictureForm turns them
 * into DeepPictureValues or gives back a FieldFailure; an empty optional means the form was
 * accepted. DeepPictureJob then makes the renderer's job from the values, while
 * DeepPictureSizeText works straight on the texts. The last tests check paths against real files
 * and folders, and two of them may change the process's effective user, which must be put back
 * before other tests run.
 */
#include "commands/deep_picture_form.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "engine/quilt_state.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

// A form that reads without failure: the defaults plus a file name, as a blank name is refused. A
// test can therefore spoil one field and know that the failure comes from it.
DeepPictureText Filled() {
    DeepPictureValues v;
    v.file = "/tmp/quilt.png";
    return FormatDeepPictureForm(v);
}

TEST(DeepPictureForm, OpensWithTheRenderersDefaults) {
    const DeepPictureText t = Filled();
    EXPECT_EQ(t.cells, "1024");
    EXPECT_EQ(t.iterations, "1000000000");
    EXPECT_EQ(t.period, "1");
    EXPECT_EQ(t.tone, Tone::Log);
    EXPECT_EQ(t.gamma, "1");
    EXPECT_EQ(t.dpi, "300");
}

// Both ends of the ranges are accepted. The period's upper end depends on the cells, since a tile
// is 2 x cells pixels wide and the side may have 65535: 8192 cells give 65535 / 16384 = 3, and 20
// cells give 65535 / 40 = 1638.
TEST(DeepPictureForm, ReadsTheBoundsThemselves) {
    DeepPictureText t = Filled();
    t.cells = "8192";
    t.iterations = "10000000000000";
    t.period = "3";  // 49152 pixels a side
    t.gamma = "10";
    t.dpi = "100000";
    DeepPictureValues v;
    ASSERT_FALSE(ReadDeepPictureForm(t, v));
    EXPECT_EQ(v.cells, 8192u);
    EXPECT_EQ(v.iterations, 10'000'000'000'000u);
    EXPECT_EQ(v.period, 3u);
    EXPECT_EQ(v.gamma, 10.0);
    EXPECT_EQ(v.dpi, 100000u);
    // The same values are read into again, so the lower bounds must replace the upper ones left by
    // the first read.
    t.cells = "20";
    t.iterations = "1";
    t.period = "1638";  // 65520 pixels a side
    t.gamma = "0.1";
    t.dpi = "1";
    ASSERT_FALSE(ReadDeepPictureForm(t, v));
    EXPECT_EQ(v.cells, 20u);
    EXPECT_EQ(v.period, 1638u);
    // Compared exactly: the text must parse to the same double as the literal, so the lower bound
    // itself is not lost to rounding.
    EXPECT_EQ(v.gamma, 0.1);
}

// The first refused field, in the dialog's order, with its message; the values stay as they
// were.
TEST(DeepPictureForm, RefusesAFieldWithItsMessage) {
    // Each row spoils a fresh form through a lambda without captures, which converts to the plain
    // function pointer. A whole number out of range is a kRange failure even when it is negative
    // or too long for 64 bits; kNotInteger and kNotNumber are for text that is no number.
    const struct {
        const char* what;
        void (*edit)(DeepPictureText&);
        int control;
        FieldFailureKind kind;
        const char* message;
    } cases[] = {
        {"cells below", [](DeepPictureText& t) { t.cells = "19"; }, kIdcDeepCells,
         FieldFailureKind::kRange, "Please enter an integer between 20 and 8192."},
        {"cells above", [](DeepPictureText& t) { t.cells = "8193"; }, kIdcDeepCells,
         FieldFailureKind::kRange, "Please enter an integer between 20 and 8192."},
        {"cells no number", [](DeepPictureText& t) { t.cells = "1k"; }, kIdcDeepCells,
         FieldFailureKind::kNotInteger, "Please enter an integer."},
        {"steps none", [](DeepPictureText& t) { t.iterations = "0"; }, kIdcDeepSteps,
         FieldFailureKind::kRange, "Please enter an integer between 1 and 10000000000000."},
        {"steps above", [](DeepPictureText& t) { t.iterations = "10000000000001"; }, kIdcDeepSteps,
         FieldFailureKind::kRange, "Please enter an integer between 1 and 10000000000000."},
        {"steps negative", [](DeepPictureText& t) { t.iterations = "-5"; }, kIdcDeepSteps,
         FieldFailureKind::kRange, "Please enter an integer between 1 and 10000000000000."},
        {"steps beyond 64 bits", [](DeepPictureText& t) { t.iterations = "99999999999999999999"; },
         kIdcDeepSteps, FieldFailureKind::kRange,
         "Please enter an integer between 1 and 10000000000000."},
        // 1024 cells make a tile of 2048 pixels: 31 of them fit 65535.
        {"period beyond the side", [](DeepPictureText& t) { t.period = "32"; }, kIdcDeepPeriod,
         FieldFailureKind::kRange, "Please enter an integer between 1 and 31."},
        {"period of the largest grid",
         [](DeepPictureText& t) {
             // A tile of 8192 cells is 16384 pixels wide, and four of them make 65536, one more
             // than the side may have. The range in the message shrinks with the cells typed, here
             // to 3.
             t.cells = "8192";
             t.period = "4";
         },
         kIdcDeepPeriod, FieldFailureKind::kRange, "Please enter an integer between 1 and 3."},
        {"period zero", [](DeepPictureText& t) { t.period = "0"; }, kIdcDeepPeriod,
         FieldFailureKind::kRange, "Please enter an integer between 1 and 31."},
        {"gamma below", [](DeepPictureText& t) { t.gamma = "0.09"; }, kIdcDeepGamma,
         FieldFailureKind::kRange, "Please enter a number between 0.1 and 10."},
        {"gamma no number", [](DeepPictureText& t) { t.gamma = "one"; }, kIdcDeepGamma,
         FieldFailureKind::kNotNumber, "Please enter a number."},
        {"gamma of the linear tone",
         [](DeepPictureText& t) {
             // The gamma is checked for the linear tone as well as for the default log tone; only
             // the palette's tone skips it, as a later test shows.
             t.tone = Tone::Linear;
             t.gamma = "11";
         },
         kIdcDeepGamma, FieldFailureKind::kRange, "Please enter a number between 0.1 and 10."},
        {"dpi zero", [](DeepPictureText& t) { t.dpi = "0"; }, kIdcDeepDpi, FieldFailureKind::kRange,
         "Please enter an integer between 1 and 100000."},
        {"file blank", [](DeepPictureText& t) { t.file = "  "; }, kIdcDeepFile,
         FieldFailureKind::kRange, "Please enter the name of the picture's file."},
        {"cells before steps",
         [](DeepPictureText& t) {
             // Two fields are wrong at once; the failure must name the cells, which come first in
             // the dialog.
             t.cells = "7";
             t.iterations = "0";
         },
         kIdcDeepCells, FieldFailureKind::kRange, "Please enter an integer between 20 and 8192."},
    };
    for (const auto& c : cases) {
        DeepPictureText t = Filled();
        c.edit(t);
        DeepPictureValues v;
        // Neither the default nor a number typed in the table. In rows that fail at a later field
        // the cells text is good, so 77 surviving shows that nothing is stored until the whole
        // form has been accepted.
        v.cells = 77;
        const std::optional<FieldFailure> f = ReadDeepPictureForm(t, v);
        // Must stop the test here, as the lines below dereference the optional.
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(f->nControlId, c.control) << c.what;
        EXPECT_EQ(f->kind, c.kind) << c.what;
        EXPECT_EQ(f->message, c.message) << c.what;
        EXPECT_EQ(v.cells, 77u) << c.what;
    }
}

// The gamma text is one that the log tone would refuse as no number. With Tone::ProgramRule it is
// not read at all, and the value keeps what it held before.
TEST(DeepPictureForm, ThePaletteToneTakesNoGamma) {
    DeepPictureText t = Filled();
    t.tone = Tone::ProgramRule;
    t.gamma = "what";
    t.colour.colours = {DeepColours::Kind::Quilt, "quilt"};
    t.colour.background = Background{};
    DeepPictureValues v;
    // Differs from the default of 1, so a gamma that was reset would not pass for one that was
    // kept.
    v.gamma = 2.5;
    ASSERT_FALSE(ReadDeepPictureForm(t, v));
    EXPECT_EQ(v.tone, Tone::ProgramRule);
    EXPECT_EQ(v.gamma, 2.5);
}

// Only the last part of the path counts: the dot in the folder a.b is no extension of the file. An
// extension in capitals is kept as typed, with nothing added.
TEST(DeepPictureForm, ANameWithoutExtensionBecomesAPng) {
    EXPECT_EQ(DeepPictureFilePath("/a/quilt"), "/a/quilt.png");
    EXPECT_EQ(DeepPictureFilePath("/a.b/quilt"), "/a.b/quilt.png");
    EXPECT_EQ(DeepPictureFilePath("/a/quilt.png"), "/a/quilt.png");
    EXPECT_EQ(DeepPictureFilePath("/a/quilt.PNG"), "/a/quilt.PNG");
    // The form's reader completes the name too, so the values already hold the path that will be
    // written.
    DeepPictureText t = Filled();
    t.file = "/a/quilt";
    DeepPictureValues v;
    ASSERT_FALSE(ReadDeepPictureForm(t, v));
    EXPECT_EQ(v.file, "/a/quilt.png");
}

// The counts take 8 bytes a cell: 1024 x 1024 x 8 is 8 MB. The period repeats the tile without
// more counts, so 20 cells at period 2 give 80 pixels but still 3200 bytes. The printed size is
// pixels / dpi x 2.54, as 2048 / 300 x 2.54 = 17.3 cm, and is left out when the dpi is blank or
// zero. Cells or a period that cannot be used give an empty text.
TEST(DeepPictureForm, TheSizeFollowsTheTexts) {
    const struct {
        const char* cells;
        const char* period;
        const char* dpi;
        const char* size;
    } cases[] = {
        {"1024", "1", "300",
         "2048 x 2048 pixels, 17.3 x 17.3 cm at 300 DPI\n"
         "The counts take 8 MB of memory."},
        {"20", "2", "", "80 x 80 pixels\nThe counts take 3 kB of memory."},
        {"8192", "3", "0", "49152 x 49152 pixels\nThe counts take 512 MB of memory."},
        {"3544", "1", "300",
         "7088 x 7088 pixels, 60.0 x 60.0 cm at 300 DPI\n"
         "The counts take 96 MB of memory."},
        {"8192", "4", "300", "65536 x 65536 pixels: more than 65535 a side"},
        {"19", "1", "300", ""},
        {"1024", "", "300", ""},
        {"abc", "1", "300", ""},
    };
    for (const auto& c : cases) {
        DeepPictureText t = Filled();
        t.cells = c.cells;
        t.period = c.period;
        t.dpi = c.dpi;
        EXPECT_EQ(DeepPictureSizeText(t), c.size) << c.cells << " " << c.period << " " << c.dpi;
    }
}

// A region's picture is its own shape, 2 cells pixels its longer side, at no period, and its
// counts only the cells it needs: a wide half of a quarter of the tile at 1024 cells is grown
// in a grid of 2048, of which it keeps 1024 x 512.
TEST(DeepPictureForm, ARegionsSizeIsItsOwn) {
    // Regions are left, top, right, bottom as parts of the tile. The first is centred, so its 2048
    // x 1024 pixels need only 1024 x 512 counts. The second lies in one quarter and shares none:
    // 20 x 40 x 8 = 6400 bytes, shown as 6 kB. The third needs 16384 x 16384 counts, four times
    // the limit of 8192 x 8192.
    const struct {
        TileRegion region;
        const char* cells;
        const char* dpi;
        const char* size;
    } cases[] = {
        {{0.25, 0.375, 0.75, 0.625},
         "1024",
         "300",
         "2048 x 1024 pixels, 17.3 x 8.7 cm at 300 DPI\nThe counts take 4 MB of memory."},
        {{0.0, 0.0, 0.25, 0.5}, "20", "", "20 x 40 pixels\nThe counts take 6 kB of memory."},
        {{0.0, 0.0, 0.5, 0.5},
         "8192",
         "300",
         "16384 x 16384 pixels: the region would count 268435456 cells; at most 67108864"},
        {{0.0, 0.0, 0.5, 0.5}, "abc", "300", ""},
    };
    // These values have no file name either, which the size text does not need.
    DeepPictureValues sevenfold;
    sevenfold.period = 7;  // a region's picture takes none
    for (const auto& c : cases) {
        DeepPictureText t = FormatDeepPictureForm(sevenfold);
        t.cells = c.cells;
        t.dpi = c.dpi;
        t.region = c.region;
        EXPECT_EQ(DeepPictureSizeText(t), c.size) << c.cells;
    }
}

// With a region the period is not read (it keeps its value for the next whole picture), and
// cells too many for the region's grid are refused at the cells.
TEST(DeepPictureForm, ARegionTakesNoPeriodAndFewEnoughCells) {
    // The blank period would be refused for a whole picture, so acceptance shows that it was
    // skipped. The value of 3 differs from the default, so keeping it can be told from resetting
    // it.
    DeepPictureText t = Filled();
    t.period = "";
    t.region = TileRegion{0.0, 0.0, 0.5, 0.25};
    DeepPictureValues v;
    v.period = 3;
    ASSERT_FALSE(ReadDeepPictureForm(t, v));
    EXPECT_EQ(v.period, 3u);
    EXPECT_EQ(v.region, t.region);
    // The same blank text is refused once the region is gone.
    t.region.reset();
    EXPECT_EQ(ReadDeepPictureForm(t, v)->nControlId, kIdcDeepPeriod);
    t.period = "2";
    ASSERT_FALSE(ReadDeepPictureForm(t, v));
    // A whole picture clears the region that the earlier read had stored in the same values.
    EXPECT_EQ(v.region, std::nullopt);

    // Half the tile on each side at 8192 cells is 16384 pixels, hence 16384 x 16384 = 268435456
    // counts. The refusal carries the same reason as the size text and is put at the cells, the
    // field that can mend it.
    t.cells = "8192";
    t.region = TileRegion{0.0, 0.0, 0.5, 0.5};
    const std::optional<FieldFailure> refused = ReadDeepPictureForm(t, v);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->nControlId, kIdcDeepCells);
    EXPECT_EQ(refused->message,
              "The shown region cannot be grown at 8192 cells: the region would count 268435456 "
              "cells; at most 67108864. Please enter fewer cells.");
}

// The cells and iterations come from the form, while the seed, the trajectories and the whole
// range are not in it and must have these fixed values. An empty text from CheckDeepJob means that
// the renderer accepts the job.
TEST(DeepPictureForm, TheJobGrowsTheQuiltFromSeedZero) {
    QuiltState s{0.0};
    testing::FillDistinct(s, 40, 0.001);
    DeepPictureValues v;
    v.cells = 64;
    v.iterations = 5000;
    const DeepJob job = DeepPictureJob(QuiltOf(s), v);
    EXPECT_TRUE(job.quilt.SameAs(QuiltOf(s)));
    EXPECT_EQ(job.seed, 0.0);
    EXPECT_EQ(job.cells, 64u);
    EXPECT_EQ(job.iterations, 5000u);
    EXPECT_EQ(job.trajectories, 1024u);
    EXPECT_TRUE(job.WholeRange());
    EXPECT_EQ(CheckDeepJob(job), "");
}

// An empty text means that the quilt can be grown.
TEST(DeepPictureForm, AQuiltTheRendererCannotGrowIsRefused) {
    QuiltState s{0.0};
    testing::FillDistinct(s, 40, 0.001);
    EXPECT_EQ(DeepQuiltRefusal(QuiltOf(s)), "");
    s.m_dEmm = 2000.0;
    EXPECT_EQ(DeepQuiltRefusal(QuiltOf(s)),
              "This quilt cannot be grown as a deep picture: the quilt's parameters are too "
              "large for the deep renderer (their sizes sum to more than 1000).");
    // Back to a small size, so that the NaN alone causes the next refusal. A NaN compares false
    // with every limit, so a test for a sum above 1000 would let it through.
    s.m_dEmm = 1.0;
    s.m_dLambda = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(DeepQuiltRefusal(QuiltOf(s)), "");
}

// gtest builds the fixture anew for each test, so the files of one are not seen by the next. In()
// gives full paths, which the expected messages repeat word for word.
class DeepPictureFolderTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    testing::ScratchDir scratch{"mosaikon_deep_form_"};
};

TEST_F(DeepPictureFolderTest, AFileGoesOnlyWhereItCanBeWritten) {
    EXPECT_FALSE(CheckDeepPictureFolder(In("new.png")));
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // check looks.
    std::ofstream(In("old.png")) << "old";
    EXPECT_FALSE(CheckDeepPictureFolder(In("old.png")));
    // The message names the folder that is missing, not the file asked for, yet the failure
    // belongs to the file's field.
    const std::optional<FieldFailure> missing = CheckDeepPictureFolder(In("gone/new.png"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->nControlId, kIdcDeepFile);
    EXPECT_EQ(missing->message, "The folder " + In("gone") + " does not exist.");
    std::filesystem::create_directory(In("sub"));
    const std::optional<FieldFailure> folder = CheckDeepPictureFolder(In("sub"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->message, In("sub") + " is a folder. Please enter the name of a file.");
}

TEST_F(DeepPictureFolderTest, AFolderWithoutTheRightToWriteIsRefused) {
    std::filesystem::create_directory(In("locked"));
    ::chmod(In("locked").c_str(), 0555);
    // Root writes every folder: the check is made as an ordinary user ("nobody") then.
    const bool switched = ::geteuid() == 0 && ::seteuid(65534) == 0;
    // The result is only stored here: a failed ASSERT would return at once and leave the process
    // as the other user and the folder locked. The expectations wait until both are restored.
    const std::optional<FieldFailure> f = CheckDeepPictureFolder(In("locked/new.png"));
    if (switched) {
        // Going back works because seteuid leaves the real and saved user as root.
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::chmod(In("locked").c_str(), 0755);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, "No file can be written in the folder " + In("locked") + ".");
}

// The file itself is checked as its write will find it, not its folder alone: a file there
// that may not be replaced is refused before anything grows, whoever runs the test.
TEST_F(DeepPictureFolderTest, AFileThatMayNotBeReplacedIsRefused) {
    std::ofstream(In("old.png")) << "old";
    // A link to itself can be resolved by no user, root included, so this refusal needs no change
    // of user.
    std::filesystem::create_symlink(In("loop.png"), In("loop.png"));
    // A link to an ordinary file that exists is accepted.
    std::filesystem::create_symlink(In("old.png"), In("link.png"));
    EXPECT_FALSE(CheckDeepPictureFile(In("new.png")));
    EXPECT_FALSE(CheckDeepPictureFile(In("old.png")));
    EXPECT_FALSE(CheckDeepPictureFile(In("link.png")));
    const std::optional<FieldFailure> loop = CheckDeepPictureFile(In("loop.png"));
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->nControlId, kIdcDeepFile);
    // rfind from position 0 tests for a beginning. What follows the bracket is left open and
    // printed on failure.
    EXPECT_EQ(loop->message.rfind(In("loop.png") + " cannot be replaced: too many links (", 0), 0u)
        << loop->message;
    const std::optional<FieldFailure> missing = CheckDeepPictureFile(In("gone/new.png"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "The folder " + In("gone") + " does not exist.");

    // A file this user may not write, and one in a sticky folder that another user owns.
    std::ofstream(In("locked.png")) << "old";
    ::chmod(In("locked.png").c_str(), 0444);
    // In a sticky folder a file can be removed or renamed only by its owner, the folder's owner or
    // root. The file inside gets mode 0666, so a refusal there comes from the folder and not from
    // the file's own rights.
    std::filesystem::create_directory(In("sticky"));
    ::chmod(In("sticky").c_str(), 01777);
    std::ofstream(In("sticky/theirs.png")) << "old";
    ::chmod(In("sticky/theirs.png").c_str(), 0666);
    ::chmod(scratch.path.c_str(), 0777);  // the folder takes new files: only the file is refused
    const bool switched = ::geteuid() == 0 && ::seteuid(65534) == 0;
    // All three checks run under the switched user and are judged after the switch back, for the
    // same reason as in the test above.
    const std::optional<FieldFailure> locked = CheckDeepPictureFile(In("locked.png"));
    const std::optional<FieldFailure> theirs = CheckDeepPictureFile(In("sticky/theirs.png"));
    const std::optional<FieldFailure> mine = CheckDeepPictureFile(In("sticky/new.png"));
    if (switched) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->message.rfind(In("locked.png") + " cannot be replaced: access denied (", 0),
              0u)
        << locked->message;
    // The sticky bit guards only files that are already there, so a new name in the same folder is
    // accepted.
    EXPECT_FALSE(mine);
    // Without the switch the user running the test owns both the folder and the file and may
    // replace it, so the refusal is expected only after a switch.
    if (switched) {
        ASSERT_TRUE(theirs);
        EXPECT_EQ(theirs->message, In("sticky/theirs.png") +
                                       " cannot be replaced: its folder does not let this user "
                                       "replace it.");
    }
}

}  // namespace
}  // namespace mosaikon
