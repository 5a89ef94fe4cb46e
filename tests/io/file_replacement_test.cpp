#include "io/file_replacement.h"
#include "io/write_abandon.h"
#include "support/scratch_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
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
    void TearDown() override { UseNamedTemporaries(false); }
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

// What the folder holds while the new file is written, before and after the write (the old
// file is "keep.png").
std::vector<std::string> EntriesWhileWriting(const fs::path& path,
                                             const testing::ScratchDir& scratch) {
    std::vector<std::string> seen;
    EXPECT_TRUE(ReplaceFile(path.string(), [&](ByteSink& sink) {
                    const IoStatus written = WriteText(sink, "new");
                    seen = scratch.Entries();
                    return written;
                }).ok());
    EXPECT_EQ(testing::FileContent(path), "new");
    return seen;
}

// Where the file system makes unnamed files, the temporary has no name while it is written;
// elsewhere it is named after the target, the process and an attempt number.
TEST_F(FileReplacementTest, TheTemporaryHasNoNameUnlessTheNamedOneIsAskedFor) {
    const fs::path path = dir / "keep.png";
    std::ofstream(path, std::ios::binary) << "old";
    EXPECT_EQ(EntriesWhileWriting(path, scratch), std::vector<std::string>{"keep.png"});
    UseNamedTemporaries(true);
    const std::string named = "keep.png.tmp" + std::to_string(::getpid()) + "-0";
    EXPECT_EQ(EntriesWhileWriting(path, scratch), (std::vector<std::string>{"keep.png", named}));
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});
}

// Both ways keep the old file's permissions, make a new one as a created file is made, and
// replace a link's target rather than the link.
TEST_F(FileReplacementTest, BothWaysKeepPermissionsAndLinks) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        UseNamedTemporaries(named);
        const fs::path old = dir / "old.qlt";
        std::ofstream(old) << "old";
        ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
        fs::create_symlink("old.qlt", dir / "link.qlt");
        const auto write = [](ByteSink& sink) { return WriteText(sink, "new"); };
        ASSERT_TRUE(ReplaceFile((dir / "link.qlt").string(), write).ok());
        ASSERT_TRUE(ReplaceFile((dir / "fresh.qlt").string(), write).ok());
        EXPECT_TRUE(fs::is_symlink(dir / "link.qlt"));
        EXPECT_EQ(testing::FileContent(old), "new");
        EXPECT_EQ(testing::FileContent(dir / "fresh.qlt"), "new");
        struct stat st;
        ASSERT_EQ(::stat(old.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ASSERT_EQ(::stat((dir / "fresh.qlt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.qlt", "link.qlt", "old.qlt"}));
        fs::remove(dir / "fresh.qlt");
        fs::remove(dir / "link.qlt");
    }
}

// Runs `write` in a child process with named or unnamed temporaries; `write` calls its
// argument once it has written what it should, and the child is killed there. The child's pid.
pid_t KillWhileWriting(bool named, const std::function<void(const std::function<void()>&)>& write) {
    int written[2];
    EXPECT_EQ(::pipe(written), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        UseNamedTemporaries(named);
        write([&] {
            char done = 1;
            (void)!::write(written[1], &done, 1);
            ::pause();
        });
        ::_exit(1);
    }
    ::close(written[1]);
    char done = 0;
    EXPECT_EQ(::read(written[0], &done, 1), 1);
    ::close(written[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    return child;
}

// A process killed once the new file's last byte is written: an unnamed temporary goes with
// it, a named one stays until the next write of the file clears it. The old file stays whole
// either way.
TEST_F(FileReplacementTest, AKilledSaveLeavesNoTemporaryWhereItHadNoName) {
    const fs::path path = dir / "keep.png";
    std::ofstream(path, std::ios::binary) << "old";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        KillWhileWriting(named, [&](const std::function<void()>& kill) {
            ReplaceFile(path.string(), [&](ByteSink& sink) {
                const IoStatus status = WriteText(sink, "the whole new picture");
                kill();
                return status;
            });
        });
        EXPECT_EQ(testing::FileContent(path), "old");
        EXPECT_EQ(Entries().size(), named ? 2u : 1u);
    }
    ASSERT_TRUE(
        ReplaceFile(path.string(), [](ByteSink& sink) { return WriteText(sink, "new"); }).ok());
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});
}

// A write of a target clears the temporaries of that target which writers killed before they
// could remove them (no process holds them), under any process's number, for a single file
// and for a pair, both ways. What is not such a temporary stays: a temporary a living writer
// holds, another file's, a link or a folder under such a name, and names that only look alike.
TEST_F(FileReplacementTest, LeftOverTemporariesOfTheTargetAreClearedAndNothingElse) {
    const std::vector<std::string> leftOver = {"c.npy.tmp4194303-0", "c.npy.tmp1-12",
                                               "c.npy.json.tmp77-3"};
    const std::vector<std::string> kept = {"c.npy.tmp5-0",  // held by a living writer (this test)
                                           "c.npy.tmp6-0",  // a link, to a file of its own
                                           "c.npy.tmp7-0",  // a folder
                                           "c.npy.tmpx-0",     "c.npy.tmp1-",  "c.npy.tmp-1",
                                           "c.npy.tmp1-2.old", "d.npy.tmp1-0", "c.npy.tmp",
                                           "xc.npy.tmp1-0",    "victim"};
    for (const bool pair : {false, true}) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(pair ? "pair" : "single") + (named ? ", named" : ""));
            UseNamedTemporaries(named);
            for (const std::string& name : leftOver) {
                std::ofstream(dir / name) << "left over";
            }
            std::ofstream(dir / "c.npy.tmp5-0") << "being written";
            std::ofstream(dir / "victim") << "someone's";
            fs::create_symlink("victim", dir / "c.npy.tmp6-0");
            fs::create_directory(dir / "c.npy.tmp7-0");
            for (const std::string& name : kept) {
                if (!fs::exists(dir / name) && !fs::is_symlink(dir / name)) {
                    std::ofstream(dir / name) << "another";
                }
            }
            const int held = ::open((dir / "c.npy.tmp5-0").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
            const std::string target = (dir / "c.npy").string();
            const auto write = [](ByteSink& sink) { return WriteText(sink, "new"); };
            const IoStatus status = pair
                                        ? ReplaceFiles({{target, write}, {target + ".json", write}})
                                        : ReplaceFile(target, write);
            ::close(held);
            ASSERT_TRUE(status.ok()) << DescribeStatus(status);
            std::vector<std::string> want = kept;
            want.push_back("c.npy");
            if (pair) {
                want.push_back("c.npy.json");
            } else {
                want.push_back("c.npy.json.tmp77-3");  // another file's, for a single file
            }
            std::sort(want.begin(), want.end());
            EXPECT_EQ(Entries(), want);
            EXPECT_EQ(testing::FileContent(dir / "victim"), "someone's");
            EXPECT_EQ(testing::FileContent(dir / "c.npy.tmp5-0"), "being written");
            fs::remove_all(dir);
            fs::create_directories(dir);
        }
    }
}

// A process killed while it writes a pair: unnamed temporaries go with it; named ones stay
// until the next write of the pair clears them.
TEST_F(FileReplacementTest, AKilledPairWriteLeavesNothingTheNextWriteKeeps) {
    const std::string target = (dir / "c.npy").string();
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
        const pid_t child = KillWhileWriting(named, [&](const std::function<void()>& kill) {
            const auto first = [](ByteSink& sink) { return WriteText(sink, "counts"); };
            ReplaceFiles({{target, first}, {target + ".json", [&](ByteSink& sink) {
                                                const IoStatus status = WriteText(sink, "{}");
                                                kill();
                                                return status;
                                            }}});
        });
        const std::string pid = std::to_string(child);
        EXPECT_EQ(Entries(), named ? (std::vector<std::string>{"c.npy.json.tmp" + pid + "-0",
                                                               "c.npy.tmp" + pid + "-0"})
                                   : std::vector<std::string>{});
        const auto write = [](ByteSink& sink) { return WriteText(sink, "new"); };
        ASSERT_TRUE(ReplaceFiles({{target, write}, {target + ".json", write}}).ok());
        EXPECT_EQ(Entries(), (std::vector<std::string>{"c.npy", "c.npy.json"}));
        fs::remove(target);
        fs::remove(target + ".json");
    }
}

// The longest names a folder takes still fit once a temporary's suffix is added: the name is
// shortened (at a character's start) for the temporary, never for the file.
TEST_F(FileReplacementTest, NamesAtTheLengthLimitAreReplaced) {
    std::string accents;  // eight two-byte characters, where the cut falls
    for (int k = 0; k < 8; ++k) {
        accents += "\xc3\xa9";
    }
    const std::vector<std::string> names = {
        std::string(248, 'p') + ".png", std::string(248, 'q') + ".qlt",
        std::string(248, 'n') + ".npy", std::string(236, 'u') + accents,
        std::string(255, 'm'),
    };
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        UseNamedTemporaries(named);
        for (const std::string& name : names) {
            for (const bool existing : {false, true}) {
                std::vector<std::string> seen;
                const IoStatus status = ReplaceFile((dir / name).string(), [&](ByteSink& sink) {
                    seen = Entries();
                    return WriteText(sink, existing ? "second" : "first");
                });
                ASSERT_TRUE(status.ok()) << name.size() << " " << DescribeStatus(status);
                EXPECT_EQ(testing::FileContent(dir / name), existing ? "second" : "first");
                EXPECT_EQ(Entries(), std::vector<std::string>{name});
                for (const std::string& entry : seen) {
                    EXPECT_LE(entry.size(), 255u);
                    // Cut at a character's start: the last byte before the suffix begins none.
                    const std::size_t suffix = entry.find(".tmp" + std::to_string(::getpid()));
                    if (suffix != std::string::npos && entry != name) {
                        EXPECT_EQ(name.compare(0, suffix, entry, 0, suffix), 0) << entry;
                        EXPECT_NE(static_cast<unsigned char>(entry[suffix - 1]) & 0xC0, 0xC0u);
                    }
                }
            }
            fs::remove(dir / name);
        }
    }
}

}  // namespace
}  // namespace mosaikon
