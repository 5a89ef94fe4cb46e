// Opening files as sessions: a damaged or huge picture is refused after a few reads, other
// kinds of file are named in their refusal, and a file of no bytes holds no session.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "io/bmp_writer.h"
#include "io/file_sink.h"
#include "io/gif_loop_writer.h"
#include "io/image_export.h"
#include "io/image_format.h"
#include "io/memory_sink.h"
#include "io/png_session_chunk.h"
#include "io/png_writer.h"
#include "io/session_file.h"
#include "io/session_file_access.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kTwoGiB = std::uint64_t{2} << 30;

void PutBig32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// A chunk's head: its length (which need not be the data's) and type.
void PutHead(Bytes& out, std::uint32_t length, const char* type) {
    PutBig32(out, length);
    out.insert(out.end(), type, type + 4);
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutHead(out, static_cast<std::uint32_t>(data.size()), type);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc =
        crc32(0L, out.data() + out.size() - data.size() - 4, static_cast<uInt>(4 + data.size()));
    PutBig32(out, static_cast<std::uint32_t>(crc));
}

// The start of a picture: the signature, the header and a palette.
Bytes PictureStart() {
    Bytes png(kPngSignature.begin(), kPngSignature.end());
    PutChunk(png, "IHDR", {0, 0, 0, 4, 0, 0, 0, 4, 8, 3, 0, 0, 0});
    PutChunk(png, "PLTE", Bytes(768, 7));
    return png;
}

Bytes StoredSession(double salt) {
    QuiltState s{0.0};
    testing::FillDistinct(s, 40, salt);
    testing::FillPatternCounts(s);
    MemorySink sink;
    EXPECT_TRUE(StoreSession(s, sink).ok());
    return sink.bytes();
}

// A file of `size` bytes that holds its pieces at their offsets and zeros elsewhere, as a file
// extended with truncate does. It counts the calls made on it and fails once there have been
// too many, so that a search that reads through it ends at once instead of taking minutes.
class SparseSource : public ByteSource {
  public:
    static constexpr int kCallBudget = 20000;

    explicit SparseSource(std::uint64_t size) : m_size(size) {}
    SparseSource& Put(std::uint64_t at, Bytes bytes) {
        m_pieces.emplace_back(at, std::move(bytes));
        return *this;
    }

    IoStatus Read(void* data, std::size_t size, std::size_t& got) override {
        got = 0;
        if (++m_calls > kCallBudget) {
            return IoStatus::Failed(IoCause::Other, EIO);
        }
        got = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - m_at));
        auto* out = static_cast<std::uint8_t*>(data);
        std::memset(out, 0, got);
        for (const auto& [at, bytes] : m_pieces) {
            const std::uint64_t from = std::max(at, m_at);
            const std::uint64_t to = std::min(at + bytes.size(), m_at + got);
            if (from < to) {
                std::memcpy(out + (from - m_at), bytes.data() + (from - at), to - from);
            }
        }
        m_at += got;
        m_bytesRead += got;
        return {};
    }
    IoStatus Skip(std::uint64_t size, std::uint64_t& skipped) override {
        skipped = 0;
        if (++m_calls > kCallBudget) {
            return IoStatus::Failed(IoCause::Other, EIO);
        }
        skipped = std::min(size, m_size - m_at);
        m_at += skipped;
        return {};
    }

    int calls() const { return m_calls; }
    std::uint64_t bytesRead() const { return m_bytesRead; }

  private:
    std::uint64_t m_size;
    std::vector<std::pair<std::uint64_t, Bytes>> m_pieces;
    std::uint64_t m_at = 0;
    int m_calls = 0;
    std::uint64_t m_bytesRead = 0;
};

// Counts the calls made on another source.
class CountingSource : public ByteSource {
  public:
    explicit CountingSource(ByteSource& inner) : m_inner(inner) {}
    IoStatus Read(void* data, std::size_t size, std::size_t& got) override {
        ++m_calls;
        return m_inner.Read(data, size, got);
    }
    IoStatus Skip(std::uint64_t size, std::uint64_t& skipped) override {
        ++m_calls;
        return m_inner.Skip(size, skipped);
    }
    int calls() const { return m_calls; }

  private:
    ByteSource& m_inner;
    int m_calls = 0;
};

// A picture extended to 2 GiB of zero bytes after its palette, and pictures whose chunk
// bodies are huge: each search ends after a handful of calls, reading a few bytes.
TEST(SessionChunkSearch, EndsAfterAFewCallsHoweverLargeTheFile) {
    const Bytes start = PictureStart();
    Bytes hugeText;
    PutHead(hugeText, 0x60000000u, "zTXt");  // 1.5 GiB of text, skipped
    const std::uint64_t afterText = start.size() + 8 + 0x60000000u + 4;
    Bytes rest;
    const Bytes session = StoredSession(0.001);
    PutChunk(rest, "moSk", session);
    PutChunk(rest, "IDAT", Bytes(20, 1));
    Bytes pastTheEnd;
    PutHead(pastTheEnd, 0x40000000u, "tEXt");
    Bytes flood;  // empty chunks of a lawful type, one after another, to the end
    for (int k = 0; k < 3000; ++k) {
        PutChunk(flood, "teXt", {});
    }

    const struct {
        const char* what;
        std::uint64_t size;
        std::vector<std::pair<std::uint64_t, Bytes>> pieces;
        SessionChunkStatus status;
        int calls;
    } cases[] = {
        {"zeros after the palette", kTwoGiB, {{0, start}}, SessionChunkStatus::Malformed, 6},
        {"a huge chunk before the session",
         kTwoGiB,
         {{0, start}, {start.size(), hugeText}, {afterText, rest}},
         SessionChunkStatus::Found,
         10},
        {"a chunk longer than the rest of the file",
         start.size() + pastTheEnd.size() + 100,
         {{0, start}, {start.size(), pastTheEnd}},
         SessionChunkStatus::Malformed,
         7},
        {"thousands of chunks before any image data",
         kTwoGiB,
         {{0, start}, {start.size(), flood}, {start.size() + flood.size(), flood}},
         SessionChunkStatus::Missing,
         2 * 4096 + 6},
    };
    for (const auto& c : cases) {
        SparseSource source(c.size);
        for (const auto& [at, bytes] : c.pieces) {
            source.Put(at, bytes);
        }
        const SessionChunkSearch search = FindSessionChunk(source);
        EXPECT_EQ(search.status, c.status) << c.what;
        EXPECT_LE(source.calls(), c.calls) << c.what;
        EXPECT_LE(source.bytesRead(), 32 * 1024 + session.size() + 16) << c.what;
        if (c.status == SessionChunkStatus::Found) {
            EXPECT_EQ(search.session, session) << c.what;
        }
    }
}

TEST(SessionChunkSearch, AChunkTypeOfOtherThanLettersEndsIt) {
    for (const char* type : {"\0\0\0\0", "IH R", "tEX1", "\xC9HDR"}) {
        Bytes png = PictureStart();
        PutChunk(png, type, Bytes(4, 0));
        PutChunk(png, "moSk", StoredSession(0.002));
        MemorySource source(png);
        EXPECT_EQ(FindSessionChunk(source).status, SessionChunkStatus::Malformed) << type;
    }
}

class SessionReadTest : public ::testing::Test {
  protected:
    fs::path Write(const char* name, const Bytes& bytes) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Loads `path` into a quilt and checks that a refusal changed nothing; the refusal.
    std::string Refusal(const fs::path& path) {
        QuiltState s{0.0};
        testing::FillDistinct(s, 50, 0.004);
        const Bytes before = testing::Snapshot(s);
        const SessionOutcome outcome = LoadSessionFile(s, path.string());
        EXPECT_TRUE(outcome.io.ok()) << path;
        EXPECT_EQ(testing::Snapshot(s), before) << path;
        return outcome.refusal;
    }

    testing::ScratchDir scratch{"mosaikon_session_read_"};
    const fs::path& dir = scratch.path;
};

// The 2 GiB file is sparse: it takes no room on the disk.
TEST_F(SessionReadTest, ASparsePictureOfTwoGibibytesIsRefusedAfterAFewCalls) {
    const fs::path path = Write("sparse.png", PictureStart());
    fs::resize_file(path, kTwoGiB);
    FileSource file(path.string());
    ASSERT_TRUE(file.openStatus().ok());
    CountingSource counted(file);
    const SessionRead read = ReadSession(counted);
    EXPECT_EQ(read.failure.refusal, SessionChunkRefusal(SessionChunkStatus::Malformed));
    EXPECT_LE(counted.calls(), 6);
    EXPECT_EQ(Refusal(path), SessionChunkRefusal(SessionChunkStatus::Malformed));
}

// A picture whose session sits after a huge chunk opens through seeks, byte for byte as its
// session file.
TEST_F(SessionReadTest, ASessionAfterAHugeChunkOpensAsItsFileDoes) {
    const Bytes session = StoredSession(0.003);
    Bytes start = PictureStart();
    const std::uint32_t textLength = 0x50000000u;  // 1.25 GiB, sparse
    PutHead(start, textLength, "zTXt");
    const fs::path path = Write("huge.png", start);
    Bytes rest;
    PutChunk(rest, "moSk", session);
    PutChunk(rest, "IDAT", Bytes(20, 1));
    PutChunk(rest, "IEND", {});
    fs::resize_file(path, start.size() + textLength + 4);
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(rest.data()),
               static_cast<std::streamsize>(rest.size()));
    QuiltState fromPicture{0.0}, fromFile{0.0};
    ASSERT_TRUE(LoadSessionFile(fromPicture, path.string()).ok());
    ASSERT_TRUE(LoadSessionFile(fromFile, Write("q.qlt", session).string()).ok());
    EXPECT_EQ(EncodeSession(fromPicture), EncodeSession(fromFile));
    EXPECT_EQ(testing::Snapshot(fromPicture), testing::Snapshot(fromFile));
}

// Other kinds of picture, and the counts' array files, are named in their refusal: none of
// them begins as a session does (its first field is a flag, 0 or 1).
TEST_F(SessionReadTest, OtherKindsOfFileAreNamedInTheirRefusal) {
    QuiltState quilt{0.0};
    testing::GrowQuilt(quilt, 40, 20000);
    ASSERT_EQ(ExportImage(quilt, BmpFormat(), (dir / "q.bmp").string()).status,
              ImageSaveStatus::Saved);
    ASSERT_EQ(ExportImage(quilt, PcxFormat(), (dir / "q.pcx").string()).status,
              ImageSaveStatus::Saved);
    ASSERT_EQ(ExportImage(quilt, GifLoopFormat(4), (dir / "q.gif").string()).status,
              ImageSaveStatus::Saved);
    Bytes plainPng;
    {
        MemorySink sink;
        ASSERT_TRUE(WritePng(quilt, sink, quilt.m_nRunSize, 1).ok());
        plainPng = sink.bytes();
        // The session chunk's type made unknown: the picture carries no session.
        const auto at = std::search(plainPng.begin(), plainPng.end(), kSessionChunkType.begin(),
                                    kSessionChunkType.end());
        ASSERT_NE(at, plainPng.end());
        at[0] = 'x';
    }
    const auto bytes = [](const char* text, std::size_t size) { return Bytes(text, text + size); };
    const struct {
        fs::path path;
        std::string refusal;
    } cases[] = {
        {dir / "q.bmp", "it is a BMP picture, which holds no quilt session"},
        {dir / "q.pcx", "it is a PCX picture, which holds no quilt session"},
        {dir / "q.gif", "it is a GIF picture, which holds no quilt session"},
        {Write("old.gif", bytes("GIF87a\x01\x00\x01\x00", 10)),
         "it is a GIF picture, which holds no quilt session"},
        {Write("q.jpg", bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)),
         "it is a JPEG picture, which holds no quilt session"},
        {Write("q.tif", bytes("II*\x00\x08\x00\x00\x00", 8)),
         "it is a TIFF picture, which holds no quilt session"},
        {Write("q.webp", bytes("RIFF\x24\x00\x00\x00WEBPVP8 ", 16)),
         "it is a WebP picture, which holds no quilt session"},
        {Write("c.npy", bytes("\x93NUMPY\x01\x00v\x00{'descr'", 18)),
         "it is a NumPy array file, which holds no quilt session"},
        {Write("plain.png", plainPng), "it is a PNG picture that carries no quilt session"},
        {Write("empty.qlt", {}), "the file is empty and holds no session"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Refusal(c.path), c.refusal) << c.path;
    }
}

// A file that holds at least a part of a session still loads without a word, keeping the
// fields beyond its end; a session that starts with a finished flag of 1 is no picture.
TEST_F(SessionReadTest, APartOfASessionStillLoads) {
    Bytes session = StoredSession(0.005);
    session[0] = 1;
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{2}, std::size_t{16}, session.size()}) {
        QuiltState s{0.0};
        testing::FillDistinct(s, 50, 0.004);
        s.m_bFinished = 0;
        const Bytes part(session.begin(), session.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_TRUE(LoadSessionFile(s, Write("part.qlt", part).string()).ok()) << length;
        EXPECT_EQ(s.m_bFinished, 1) << length;
    }
}

}  // namespace
}  // namespace mosaikon
