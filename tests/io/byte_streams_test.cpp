#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "io/file_sink.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "io/write_abandon.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// Each cause picks its own row of the session messages, so the sorting decides what the
// user reads.
TEST(IoCauseTest, ErrnoValuesSortIntoTheCausesTheMessagesTellApart) {
    const struct {
        int error;
        IoCause cause;
    } cases[] = {
        // file not found, bad path
        {ENOENT, IoCause::NotFound},
        {ENOTDIR, IoCause::NotFound},
        {ENAMETOOLONG, IoCause::NotFound},
        {ELOOP, IoCause::NotFound},
        // access denied
        {EACCES, IoCause::AccessDenied},
        {EPERM, IoCause::AccessDenied},
        {EROFS, IoCause::AccessDenied},
        {EISDIR, IoCause::AccessDenied},
        // disk full
        {ENOSPC, IoCause::DiskFull},
        {EDQUOT, IoCause::DiskFull},
        // generic error, too many open files, invalid file, bad seek, hardware error
        {EIO, IoCause::Other},
        {EFBIG, IoCause::Other},
        {EMFILE, IoCause::Other},
        {ENFILE, IoCause::Other},
        {EBADF, IoCause::Other},
        {ESPIPE, IoCause::Other},
        {ENXIO, IoCause::Other},
        // any other cause: the file is in use
        {EBUSY, IoCause::InUse},
        {ETXTBSY, IoCause::InUse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CauseFromErrno(c.error), c.cause) << c.error;
        EXPECT_EQ(StatusFromErrno(c.error).error, c.error);
    }
    // A failed call must never read as success, whatever errno says.
    EXPECT_EQ(StatusFromErrno(0).cause, IoCause::Other);
    EXPECT_EQ(DescribeStatus(StatusFromErrno(EBUSY)).rfind("in use (", 0), 0u);
}

// A command line names what the system said, though the program's messages group several
// errors under one cause.
TEST(IoStatusTest, TheDescriptionNamesWhatTheSystemSaid) {
    const struct {
        IoStatus status;
        const char* text;
    } cases[] = {
        {StatusFromErrno(ENOENT), "not found (No such file or directory)"},
        {StatusFromErrno(ENAMETOOLONG), "name too long (File name too long)"},
        {StatusFromErrno(EISDIR), "is a folder (Is a directory)"},
        {StatusFromErrno(EACCES), "access denied (Permission denied)"},
        {StatusFromErrno(ENOSPC), "disk full (No space left on device)"},
        {StatusFromErrno(EFBIG), "file too large (File too large)"},
        {StatusFromErrno(EIO), "input/output error (Input/output error)"},
        {StatusFromErrno(EINVAL), "failed (Invalid argument)"},
        {StatusFromErrno(ENXIO), "failed (No such device or address)"},
        {IoStatus::Failed(IoCause::Other, kNotAPlainFile), "not a plain file"},
        {IoStatus::Failed(IoCause::DiskFull), "disk full"},
        {IoStatus::Failed(IoCause::Other), "input/output error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeStatus(c.status), c.text);
    }
}

TEST(LimitedSinkTest, StoresWhatFitsThenFailsEveryWrite) {
    MemorySink memory;
    LimitedSink sink(memory, 5, IoCause::DiskFull);
    EXPECT_TRUE(sink.Write("abc", 3).ok());
    const IoStatus crossing = sink.Write("defg", 4);
    EXPECT_EQ(crossing.cause, IoCause::DiskFull);
    EXPECT_EQ(sink.Write("h", 1).cause, IoCause::DiskFull);
    EXPECT_EQ(std::string(memory.bytes().begin(), memory.bytes().end()), "abcde");
}

TEST(LimitedSourceTest, HandsOutTheLimitThenFailsButAnEarlierEndIsNoFailure) {
    MemorySource memory({1, 2, 3, 4, 5, 6});
    LimitedSource source(memory, 4, IoCause::AccessDenied);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadAtMost(source, 100, bytes).cause, IoCause::AccessDenied);
    EXPECT_TRUE(bytes.empty());

    MemorySource shortData({1, 2});
    LimitedSource generous(shortData, 4);
    EXPECT_TRUE(ReadAtMost(generous, 100, bytes).ok());
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2}));
}

TEST(ReadAtMostTest, StopsAtTheLimit) {
    MemorySource memory({1, 2, 3, 4, 5, 6});
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadAtMost(memory, 4, bytes).ok());
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(ReadAtMostTest, ReadsEveryLengthAroundItsPiecesWhole) {
    struct Case {
        std::size_t size, limit;
    };
    for (const Case c : {Case{0, 50000}, Case{1, 50000}, Case{4095, 50000}, Case{4096, 50000},
                         Case{4097, 50000}, Case{8192, 50000}, Case{20000, 50000},
                         Case{20000, 4096}, Case{20000, 8193}, Case{20000, 20000}}) {
        std::vector<std::uint8_t> data(c.size);
        for (std::size_t k = 0; k < c.size; ++k) {
            data[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
        }
        MemorySource memory(data);
        std::vector<std::uint8_t> bytes{9, 9, 9};
        ASSERT_TRUE(ReadAtMost(memory, c.limit, bytes).ok());
        data.resize(std::min(c.size, c.limit));
        EXPECT_EQ(bytes, data) << c.size << " bytes, limit " << c.limit;
    }
}

TEST(ReadAtMostTest, AFailurePastTheFirstPieceLeavesNothing) {
    MemorySource memory(std::vector<std::uint8_t>(10000, 1));
    LimitedSource source(memory, 6000);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadAtMost(source, 50000, bytes).cause, IoCause::Other);
    EXPECT_TRUE(bytes.empty());
}

// A history may be 16 MiB: reading a small one must not cost that much memory.
TEST(ReadAtMostTest, ASmallFileCostsAboutItsSizeWhateverTheLimit) {
    MemorySource memory({1, 2, 3});
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadAtMost(memory, std::size_t{16} << 20, bytes).ok());
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_LE(bytes.capacity(), std::size_t{65536});
}

class FileStreamTest : public ::testing::Test {
  protected:
    testing::ScratchDir scratch{"mosaikon_streams_"};
    const fs::path& dir = scratch.path;
};

TEST_F(FileStreamTest, WritesReplaceAnExistingFileAndReadBack) {
    const std::string path = (dir / "a.bin").string();
    {
        FileSink old = FileSink::Create(path);
        ASSERT_TRUE(old.Write("a longer old content", 20).ok());
    }
    FileSink sink = FileSink::Create(path);
    ASSERT_TRUE(sink.openStatus().ok());
    ASSERT_TRUE(sink.Write("new", 3).ok());
    ASSERT_TRUE(sink.Finish(true).ok());
    EXPECT_FALSE(sink.Write("x", 1).ok());

    FileSource source(path);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadAtMost(source, 100, bytes).ok());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
}

TEST_F(FileStreamTest, OpenFailuresCarryTheirCause) {
    FileSink missingDir = FileSink::Create((dir / "no" / "such.bmp").string());
    EXPECT_EQ(missingDir.openStatus().cause, IoCause::NotFound);
    EXPECT_EQ(missingDir.Write("x", 1).cause, IoCause::NotFound);

    FileSink directory = FileSink::Create(dir.string());
    EXPECT_EQ(directory.openStatus().cause, IoCause::AccessDenied);

    FileSource missing((dir / "absent.qlt").string());
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadAtMost(missing, 10, bytes).cause, IoCause::NotFound);

    FileSource folder(dir.string());
    EXPECT_EQ(ReadAtMost(folder, 10, bytes).cause, IoCause::AccessDenied);
}

TEST_F(FileStreamTest, PipesAndDevicesNeitherBlockNorStream) {
    const std::string fifo = (dir / "pipe.qlt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> bytes;
    // Nobody writes into the pipe: a blocking open would never return.
    FileSource pipe(fifo);
    EXPECT_EQ(ReadAtMost(pipe, 10, bytes).cause, IoCause::Other);
    EXPECT_EQ(DescribeStatus(pipe.openStatus()), "not a plain file");
    FileSource zeros("/dev/zero");
    EXPECT_EQ(ReadAtMost(zeros, 10, bytes).cause, IoCause::Other);
    // Nobody reads from it either: an image written there fails instead of hanging.
    FileSink sink = FileSink::Create(fifo);
    EXPECT_FALSE(sink.openStatus().ok());
}

// A pipe's two ends, the writing one not blocking, as a save opens a pipe it writes in place.
class PipeEnds {
  public:
    PipeEnds() {
        if (::pipe2(m_fds, O_CLOEXEC) == 0) {
            ::fcntl(m_fds[1], F_SETFL, O_NONBLOCK);
        }
    }
    ~PipeEnds() {
        ::close(m_fds[0]);
        if (m_fds[1] >= 0) {
            ::close(m_fds[1]);
        }
    }
    PipeEnds(const PipeEnds&) = delete;
    PipeEnds& operator=(const PipeEnds&) = delete;

    int reader() const { return m_fds[0]; }
    // The writing end, for a FileSink to own.
    int TakeWriter() { return std::exchange(m_fds[1], -1); }
    // Returns once the writer has filled the pipe, so the writer has met a full pipe.
    void WaitUntilFull() const {
        const int capacity = ::fcntl(m_fds[0], F_GETPIPE_SZ);
        int queued = 0;
        while (::ioctl(m_fds[0], FIONREAD, &queued) == 0 && queued < capacity) {
            std::this_thread::yield();
        }
    }

  private:
    int m_fds[2] = {-1, -1};
};

// A reader slower than the writer is no failure: a full pipe refuses a non-blocking write
// until the reader has taken some, and the sink waits for that.
TEST(PipeSinkTest, AReaderSlowerThanTheWriterGetsEverything) {
    PipeEnds pipe;
    const std::vector<std::uint8_t> picture(1 << 20, 0x5A);
    std::size_t received = 0;
    std::thread reader([&] {
        pipe.WaitUntilFull();
        std::vector<std::uint8_t> chunk(65536);
        for (ssize_t got; (got = ::read(pipe.reader(), chunk.data(), chunk.size())) > 0;) {
            received += static_cast<std::size_t>(got);
        }
    });
    FileSink sink(pipe.TakeWriter());
    const IoStatus written = sink.Write(picture.data(), picture.size());
    const IoStatus closed = sink.Close();
    reader.join();
    EXPECT_TRUE(written.ok()) << DescribeStatus(written);
    EXPECT_TRUE(closed.ok());
    EXPECT_EQ(received, picture.size());
}

class AbandonScope {
  public:
    AbandonScope() { AbandonWritesOn(&flag); }
    ~AbandonScope() { AbandonWritesOn(nullptr); }
    AbandonScope(const AbandonScope&) = delete;
    AbandonScope& operator=(const AbandonScope&) = delete;

    std::atomic<bool> flag{false};
};

// Asked to stop, a write that waits for a reader who never reads gives up.
TEST(PipeSinkTest, AWriteWaitingForAReaderGivesUpOnceWritesAreAbandoned) {
    PipeEnds pipe;
    AbandonScope abandon;
    std::thread stopper([&] {
        pipe.WaitUntilFull();
        abandon.flag = true;
    });
    FileSink sink(pipe.TakeWriter());
    const std::vector<std::uint8_t> picture(1 << 20, 0x5A);
    const IoStatus written = sink.Write(picture.data(), picture.size());
    stopper.join();
    EXPECT_EQ(written.cause, IoCause::Other);
    EXPECT_EQ(written.error, EINTR);
    // Once abandoned, not even a write that would fit is made.
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    FileSink null(fd);
    EXPECT_EQ(null.Write("abc", 3).error, EINTR);
}

TEST_F(FileStreamTest, AFullDeviceReportsDiskFull) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    FileSink sink(fd);
    const IoStatus status = sink.Write("abc", 3);
    EXPECT_EQ(status.cause, IoCause::DiskFull);
    EXPECT_EQ(status.error, ENOSPC);
}

}  // namespace
}  // namespace mosaikon
