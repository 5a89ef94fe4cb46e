#include "io/file_replacement.h"
#include "io/write_abandon.h"
#include "support/scratch_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

IoStatus WriteText(ByteSink& sink, const std::string& text) {
    return sink.Write(text.data(), text.size());
}

class FileReplacementTest : public ::testing::Test {
  protected:
    std::vector<std::string> Entries() const { return scratch.Entries(); }

    testing::ScratchDir scratch{"mosaikon_replace_"};
    const fs::path& dir = scratch.path;
};

TEST_F(FileReplacementTest, AWriterThatFailsLeavesTheOldFileAndNoTemporary) {
    const fs::path path = dir / "keep.png";
    std::ofstream(path, std::ios::binary) << "old";
    const IoStatus status = ReplaceFile(path.string(), [](ByteSink& sink) {
        WriteText(sink, "half of the new");
        return IoStatus::Failed(IoCause::DiskFull);
    });
    EXPECT_EQ(status.cause, IoCause::DiskFull);
    EXPECT_EQ(testing::FileContent(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});

    ASSERT_TRUE(
        ReplaceFile(path.string(), [](ByteSink& sink) { return WriteText(sink, "new"); }).ok());
    EXPECT_EQ(testing::FileContent(path), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});
}

// A renamed temporary would take the place of the pipe (or, for a link to /dev/null, of the
// device); a special file is written in place instead.
TEST_F(FileReplacementTest, APipeIsWrittenInPlaceAndStaysAPipe) {
    const fs::path pipe = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("pipe.png", dir / "link.png");
    EXPECT_FALSE(ReplaceFile(pipe.string(), [](ByteSink& sink) {
                     return WriteText(sink, "nobody reads");
                 }).ok());
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(ReplaceFile((dir / "link.png").string(), [](ByteSink& sink) {
                    return WriteText(sink, "picture");
                }).ok());
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    ::close(reader);
    EXPECT_EQ(std::string(got), "picture");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.png", "pipe.png"}));
}

// The renderer abandons its writes on SIGINT or SIGTERM: whether the request comes while the
// new file goes out or after its last byte, the old file stays and no temporary is left.
TEST_F(FileReplacementTest, AnAbandonedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    std::atomic<bool> stop{false};
    AbandonWritesOn(&stop);
    const fs::path path = dir / "keep.qlt";
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a file" : "into a new file");
        if (existing) {
            std::ofstream(path, std::ios::binary) << "old";
        }
        for (bool afterTheLastByte : {false, true}) {
            stop = false;
            const IoStatus status = ReplaceFile(path.string(), [&](ByteSink& sink) {
                IoStatus written = WriteText(sink, "first half, ");
                stop = stop || !afterTheLastByte;
                if (written.ok()) {
                    written = WriteText(sink, "second half");
                }
                stop = true;
                return written;
            });
            EXPECT_EQ(status.cause, IoCause::Other);
            EXPECT_EQ(status.error, EINTR);
            EXPECT_EQ(Entries(),
                      existing ? std::vector<std::string>{"keep.qlt"} : std::vector<std::string>{});
            if (existing) {
                EXPECT_EQ(testing::FileContent(path), "old");
            }
        }
    }
    AbandonWritesOn(nullptr);
    ASSERT_TRUE(
        ReplaceFile(path.string(), [](ByteSink& sink) { return WriteText(sink, "new"); }).ok());
    EXPECT_EQ(testing::FileContent(path), "new");
}

TEST_F(FileReplacementTest, ADirectoryOrAMissingFolderIsRefusedWithItsCause) {
    fs::create_directory(dir / "folder.png");
    bool called = false;
    const auto write = [&](ByteSink&) {
        called = true;
        return IoStatus{};
    };
    EXPECT_EQ(ReplaceFile((dir / "folder.png").string(), write).cause, IoCause::AccessDenied);
    EXPECT_EQ(ReplaceFile((dir / "no" / "a.png").string(), write).cause, IoCause::NotFound);
    EXPECT_FALSE(called);
    EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
}

// Save asks for a file only when the replacement would be refused: the probe must agree with
// what ReplaceFile does.
TEST_F(FileReplacementTest, CanReplaceFileAgreesWithTheReplacement) {
    std::ofstream(dir / "plain.qlt") << "old";
    fs::create_directory(dir / "folder.qlt");
    fs::create_symlink(dir / "plain.qlt", dir / "link.qlt");
    fs::create_symlink(dir / "nowhere.qlt", dir / "dangling.qlt");
    const struct {
        fs::path path;
        bool replaceable;
    } cases[] = {
        {dir / "plain.qlt", true},     {dir / "link.qlt", true},    {dir / "absent.qlt", false},
        {dir / "dangling.qlt", false}, {dir / "folder.qlt", false}, {dir / "no" / "a.qlt", false},
        {"/dev/null", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanReplaceFile(c.path.string()), c.replaceable) << c.path;
    }
    EXPECT_EQ(testing::FileContent(dir / "plain.qlt"), "old");
}

}  // namespace
}  // namespace mosaikon
