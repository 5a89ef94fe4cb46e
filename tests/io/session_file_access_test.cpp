/*
 * Saves sessions to real files in a scratch directory and checks what is left on disk, after
 * success and after failure. The fixture supplies a 100 x 100 quilt, and the tests put files,
 * folders or symbolic links in the way before calling SaveSessionFile or LoadSessionFile.
 * Entries() lists the directory afterwards, so a temporary left behind shows up as an extra name.
 * A saved quilt of this size takes 1152 bytes of fields plus 2 * 100 * 100 bytes of counts, the
 * 21152 that the size checks expect.
 */
#include "io/session_file_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/bmp_writer.h"
#include "io/memory_sink.h"
#include "support/file_size_limit.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const fs::path& path) {
    // A file that cannot be opened gives an empty vector and no error, so a comparison with
    // non-empty bytes still fails.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

using testing::FileSizeLimit;

class SessionFileAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::FillDistinct(s, 100, 0.001);
        testing::FillPatternCounts(s);
    }

    std::vector<std::string> Entries() const { return scratch.Entries(); }

    testing::ScratchDir scratch{"mosaikon_session_"};
    // Refers into scratch, so it must stay declared after it: members are initialised in the order
    // of declaration.
    const fs::path& dir = scratch.path;
    QuiltState s{0.0};
};

TEST_F(SessionFileAccessTest, SavesTheStoredBytesAndLoadsThemBack) {
    const fs::path path = dir / "QUILT.QLT";
    WriteFile(path, "previous session");
    ASSERT_TRUE(SaveSessionFile(s, path.string()).ok());
    EXPECT_EQ(Entries(), std::vector<std::string>{"QUILT.QLT"});

    // A second, equal quilt supplies the expected bytes, because the save has already normalised
    // the grid of s and storing s again would write a different maximum.
    QuiltState copy{0.0};
    testing::FillDistinct(copy, 100, 0.001);
    testing::FillPatternCounts(copy);
    MemorySink memory;
    ASSERT_TRUE(StoreSession(copy, memory).ok());
    EXPECT_EQ(ReadFile(path), memory.bytes());

    QuiltState loaded{1.0};
    AllocGrid(loaded, kGridCapacity);
    ASSERT_TRUE(LoadSessionFile(loaded, path.string()).ok());
    EXPECT_EQ(loaded.m_dLambda, s.m_dLambda);
    EXPECT_EQ(GetCell(loaded, 7, 9), GetCell(s, 7, 9));
}

TEST_F(SessionFileAccessTest, AFailedSaveKeepsThePreviousFileAndLeavesNoTemporary) {
    const fs::path path = dir / "keep.qlt";
    WriteFile(path, "previous session");
    const Bytes before = ReadFile(path);
    SessionOutcome outcome;
    {
        // The session needs 21152 bytes and cannot fit into 5000. The inner block ends the limit's
        // life before the checks look at the directory.
        FileSizeLimit limit(5000);
        outcome = SaveSessionFile(s, path.string());
    }
    EXPECT_FALSE(outcome.io.ok());
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.qlt"});
}

TEST_F(SessionFileAccessTest, AFailedSaveIntoANewFileLeavesNoFile) {
    {
        FileSizeLimit limit(5000);
        EXPECT_FALSE(SaveSessionFile(s, (dir / "new.qlt").string()).ok());
    }
    EXPECT_TRUE(Entries().empty());
}

// The longest legal name saves, and opens again, new or over an old session.
TEST_F(SessionFileAccessTest, ANameAtTheLengthLimitSavesAndOpens) {
    // The name has 248 + 4 = 252 characters. Common file systems allow 255 bytes, so a temporary
    // named after this file with more than three characters added could not be created.
    const fs::path path = dir / (std::string(248, 's') + ".qlt");
    for (int save = 0; save < 2; ++save) {
        const SessionOutcome saved = SaveSessionFile(s, path.string());
        EXPECT_TRUE(saved.ok()) << save << " " << DescribeStatus(saved.io);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{path.filename().string()});
    QuiltState copy{0.0};
    EXPECT_TRUE(LoadSessionFile(copy, path.string()).ok());
    EXPECT_EQ(copy.m_nGridSize, 100);
}

TEST_F(SessionFileAccessTest, FailuresToReachTheFileCarryTheirCause) {
    EXPECT_EQ(SaveSessionFile(s, (dir / "missing" / "a.qlt").string()).io.cause, IoCause::NotFound);
    fs::create_directory(dir / "folder.qlt");
    EXPECT_EQ(SaveSessionFile(s, (dir / "folder.qlt").string()).io.cause, IoCause::AccessDenied);
    EXPECT_TRUE(fs::is_directory(dir / "folder.qlt"));

    // Taken after the failed saves, so that the comparison below judges the two failed loads
    // alone.
    const std::vector<std::uint8_t> before = testing::Snapshot(s);
    EXPECT_EQ(LoadSessionFile(s, (dir / "absent.qlt").string()).io.cause, IoCause::NotFound);
    EXPECT_EQ(LoadSessionFile(s, (dir / "folder.qlt").string()).io.cause, IoCause::AccessDenied);
    EXPECT_EQ(testing::Snapshot(s), before);
}

TEST_F(SessionFileAccessTest, ReplacingKeepsPermissionsAndLinks) {
    const fs::path real = dir / "real.qlt";
    WriteFile(real, "old");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink("real.qlt", dir / "link.qlt");
    // The session must land in real.qlt, which grows from the 3 bytes of the old text to 21152,
    // while link.qlt stays a link.
    ASSERT_TRUE(SaveSessionFile(s, (dir / "link.qlt").string()).ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.qlt"));
    EXPECT_EQ(fs::file_size(real), 21152u);
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A link that points to nothing yet: a session saved through it, like a picture saved through
// it, creates the file it points to and leaves the link a link. Replacing the link by a plain
// file would leave its target missing and the link's other users pointing nowhere.
TEST_F(SessionFileAccessTest, ALinkToNothingYetGetsItsTargetCreatedAsAnImageSaveDoes) {
    fs::create_directory(dir / "elsewhere");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it says
        fs::path target;
    } cases[] = {
        {"beside it", {{"beside", "beside.target"}}, dir / "beside.target"},
        {"in another folder, by its full path",
         {{"far", (dir / "elsewhere" / "far.target").string()}},
         dir / "elsewhere" / "far.target"},
        {"through a second link, relative to the folder of each",
         {{"first", "elsewhere/second"}, {"elsewhere/second", "../chained.target"}},
         dir / "chained.target"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, says] : c.links) {
            fs::create_symlink(says, dir / link);
        }
        // The first link of each row is the one saved through. In the third row it leads to
        // elsewhere/second, whose ../chained.target counts from elsewhere and so ends in dir;
        // counted from dir it would leave the scratch directory.
        const fs::path link = dir / c.links.front().first;
        for (bool session : {true, false}) {
            SCOPED_TRACE(session ? "session" : "image");
            const IoStatus saved = session ? SaveSessionFile(s, link.string()).io
                                           : WriteBmpFile(s, link.string(), 100, 1);
            ASSERT_TRUE(saved.ok());
            for (const auto& [name, says] : c.links) {
                EXPECT_TRUE(fs::is_symlink(dir / name));
                EXPECT_EQ(fs::read_symlink(dir / name).string(), says);
            }
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
            EXPECT_EQ(fs::file_size(c.target), session ? 21152u : BmpFileBytes(200, 200));
            // Leaves the link pointing to nothing again, so the image pass starts from the same
            // state as the session pass.
            fs::remove(c.target);
        }
    }
}

TEST_F(SessionFileAccessTest, ALinkIntoAMissingFolderFailsAndCreatesNothing) {
    fs::create_symlink("missing/target.qlt", dir / "link.qlt");
    EXPECT_EQ(SaveSessionFile(s, (dir / "link.qlt").string()).io.cause, IoCause::NotFound);
    EXPECT_EQ(Entries(), std::vector<std::string>{"link.qlt"});
    EXPECT_TRUE(fs::is_symlink(dir / "link.qlt"));
}

}  // namespace
}  // namespace mosaikon
