/*
 * Tests how a quilt session travels inside a PNG: found in the chunk sequence, checked, and loaded
 * back into a state. Small helpers frame chunks by hand, so a test can misplace, cut or corrupt
 * one part and see which status the search gives. The fixture tests put such pictures on disk and
 * load them through LoadSessionFile, comparing the result with a plain session file or with the
 * state before a refused load. States are mostly compared by their encoded bytes, with the grid or
 * the shift compared separately where the encoding does not settle it.
 */
#include "io/png_session_chunk.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/memory_sink.h"
#include "io/png_writer.h"
#include "io/session_file.h"
#include "io/session_file_access.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, as PNG stores its integers: 0x00000100 becomes 0, 0, 1, 0.
void PutBig32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// One chunk as the PNG rules frame it: length, type, data, CRC of type and data.
void PutChunk(Bytes& out, const char* type, const Bytes& data, std::uint32_t crcFlip = 0) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC leaves out the length, so the position of the type is kept. It is an index and not a
    // pointer because the inserts below may move the buffer.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    // With crcFlip 0 the CRC stays right; a nonzero value inverts those bits and makes the chunk
    // fail its check.
    PutBig32(out, static_cast<std::uint32_t>(crc) ^ crcFlip);
}

Bytes Signature() {
    return Bytes(kPngSignature.begin(), kPngSignature.end());
}

// A picture's chunk sequence around the session chunk (whose data is `session`).
Bytes Picture(const Bytes& session, bool chunkAfterImageData = false, std::uint32_t crcFlip = 0) {
    Bytes png = Signature();
    // The chunks around the session have plausible lengths, 13 bytes for the header and 3 * 256 =
    // 768 for the palette, but filler for content. The search therefore has to go by the framing
    // and not by what they say.
    PutChunk(png, "IHDR", Bytes(13, 1));
    PutChunk(png, "PLTE", Bytes(768, 7));
    if (!chunkAfterImageData) {
        PutChunk(png, "moSk", session, crcFlip);
    }
    PutChunk(png, "IDAT", Bytes(40, 9));
    if (chunkAfterImageData) {
        PutChunk(png, "moSk", session, crcFlip);
    }
    PutChunk(png, "IEND", {});
    return png;
}

SessionChunkSearch Search(const Bytes& bytes) {
    MemorySource source(bytes);
    return FindSessionChunk(source);
}

// The state is local because StoreSession may change the grid of the state it is given. Different
// salts give sessions that can be told apart.
Bytes StoredSession(double salt, std::uint16_t gridSize = 40) {
    QuiltState s{0.0};
    testing::FillDistinct(s, gridSize, salt);
    testing::FillPatternCounts(s);
    MemorySink sink;
    EXPECT_TRUE(StoreSession(s, sink).ok());
    return sink.bytes();
}

TEST(SessionChunk, TypeIsPrivateAncillaryAndSafeToCopy) {
    // The case of each letter in a chunk type is bit 5 of its byte, which PNG uses as a flag: 'o'
    // is 0x6F with the bit set, 'O' is 0x4F without it.
    const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    EXPECT_TRUE(isLower(kSessionChunkType[0]));   // ancillary: viewers may skip it
    EXPECT_TRUE(isLower(kSessionChunkType[1]));   // private
    EXPECT_FALSE(isLower(kSessionChunkType[2]));  // the reserved bit stays clear
    EXPECT_TRUE(isLower(kSessionChunkType[3]));   // safe to copy
}

TEST(SessionChunk, FindsTheDataBeforeTheImageData) {
    const Bytes session = StoredSession(0.001);
    const SessionChunkSearch found = Search(Picture(session));
    ASSERT_EQ(found.status, SessionChunkStatus::Found);
    EXPECT_EQ(found.session, session);
}

// The bound on the chunk's length is the largest session's size, which itself must pass.
TEST(SessionChunk, FindsTheLargestSession) {
    const Bytes session = StoredSession(0.002, kSessionMaxGridSize);
    // Without this check the test could pass on a session that falls short of the bound.
    ASSERT_EQ(session.size(), kSessionMaxBytes);
    const SessionChunkSearch found = Search(Picture(session));
    ASSERT_EQ(found.status, SessionChunkStatus::Found);
    EXPECT_EQ(found.session, session);
}

TEST(SessionChunk, RefusesWhatIsNoIntactChunk) {
    const Bytes session = StoredSession(0.001);
    Bytes cut = Picture(session);
    // 8 bytes of signature, 25 of IHDR (12 of framing and 13 of data), 780 of PLTE (12 and 768),
    // then the session chunk's length and type, and half its data.
    cut.resize(8 + 25 + 780 + 8 + session.size() / 2);  // ends inside the session chunk
    Bytes tooLong = Signature();
    PutBig32(tooLong, static_cast<std::uint32_t>(kSessionMaxBytes + 1));
    tooLong.insert(tooLong.end(), {'m', 'o', 'S', 'k'});
    tooLong.resize(tooLong.size() + 64);
    Bytes beyondPng = Signature();
    // 2^31 is one more than the longest length PNG allows. The chunk is not the session's, so the
    // fault lies with the picture and the status is Malformed, not Damaged.
    PutBig32(beyondPng, 0x80000000u);
    beyondPng.insert(beyondPng.end(), {'t', 'E', 'X', 't'});
    Bytes cutSignature = Signature();
    cutSignature.resize(5);

    // Missing means the picture reads as PNG but has no session chunk before the image data, and
    // Damaged that the chunk is there but cannot be used. NotPng is for input that lacks the whole
    // signature, even when it is empty.
    const struct {
        const char* what;
        Bytes bytes;
        SessionChunkStatus status;
    } cases[] = {
        {"no chunk at all",
         [] {
             Bytes png = Signature();
             PutChunk(png, "IHDR", Bytes(13, 1));
             PutChunk(png, "IDAT", Bytes(40, 9));
             PutChunk(png, "IEND", {});
             return png;
         }(),
         SessionChunkStatus::Missing},
        {"after the image data", Picture(session, true), SessionChunkStatus::Missing},
        {"a wrong CRC", Picture(session, false, 0x00000100u), SessionChunkStatus::Damaged},
        {"cut inside the chunk", cut, SessionChunkStatus::Damaged},
        {"longer than any session", tooLong, SessionChunkStatus::Damaged},
        {"a length beyond the PNG rules", beyondPng, SessionChunkStatus::Malformed},
        {"only the signature", Signature(), SessionChunkStatus::Missing},
        {"a cut signature", cutSignature, SessionChunkStatus::NotPng},
        {"a session file", session, SessionChunkStatus::NotPng},
        {"nothing", {}, SessionChunkStatus::NotPng},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Search(c.bytes).status, c.status) << c.what;
    }
}

// Gives out its bytes and then fails with error 5 where another source would report the end, so a
// test can tell a read error from a file that is merely short.
class FailingSource : public ByteSource {
  public:
    explicit FailingSource(Bytes bytes) : m_bytes(std::move(bytes)) {}
    IoStatus Read(void* data, std::size_t size, std::size_t& got) override {
        if (m_at >= m_bytes.size()) {
            return IoStatus::Failed(IoCause::Other, 5);
        }
        // A read across the end returns the bytes that are left; only the next one fails.
        got = std::min(size, m_bytes.size() - m_at);
        std::memcpy(data, m_bytes.data() + m_at, got);
        m_at += got;
        return {};
    }

  private:
    Bytes m_bytes;
    std::size_t m_at = 0;
};

TEST(SessionChunk, AReadFailureKeepsItsCause) {
    Bytes png = Picture(StoredSession(0.001));
    // 100 bytes of the PLTE chunk remain: 8 of length and type and 92 of its 768 data bytes.
    png.resize(8 + 25 + 100);  // the read fails inside the palette
    FailingSource source(png);
    const SessionChunkSearch search = FindSessionChunk(source);
    EXPECT_EQ(search.status, SessionChunkStatus::ReadFailed);
    EXPECT_EQ(search.io.cause, IoCause::Other);
    EXPECT_EQ(search.io.error, 5);
}

TEST(EncodeSession, GivesTheStoredBytesAndLeavesTheStateAlone) {
    // Both states are filled alike, so one can go through StoreSession and the other through
    // EncodeSession and their bytes be compared.
    QuiltState stored{0.0}, encoded{0.0};
    for (QuiltState* s : {&stored, &encoded}) {
        testing::FillDistinct(*s, 60, 0.002);
        testing::FillPatternCounts(*s);  // every count at least 1000: the store takes it off
    }
    const std::vector<std::uint16_t> gridBefore = encoded.m_hGrid;
    MemorySink sink;
    ASSERT_TRUE(StoreSession(stored, sink).ok());
    EXPECT_EQ(EncodeSession(encoded), sink.bytes());
    EXPECT_EQ(encoded.m_hGrid, gridBefore);
    // Storing does change the grid, which shows that the unchanged grid above is a property of
    // EncodeSession and not of the data.
    EXPECT_NE(stored.m_hGrid, gridBefore);
}

class PictureOpenTest : public ::testing::Test {
  protected:
    fs::path Write(const char* name, const Bytes& bytes) {
        const fs::path path = scratch.path / name;
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    testing::ScratchDir scratch{"mosaikon_picture_open_"};
};

TEST_F(PictureOpenTest, APictureOpensAsTheSessionItCarries) {
    const Bytes session = StoredSession(0.003);
    QuiltState fromFile{0.0}, fromPicture{0.0};
    ASSERT_TRUE(LoadSessionFile(fromFile, Write("q.qlt", session).string()).ok());
    ASSERT_TRUE(LoadSessionFile(fromPicture, Write("q.png", Picture(session)).string()).ok());
    EXPECT_EQ(EncodeSession(fromPicture), EncodeSession(fromFile));
    // Storing alters the grid, so equal encodings alone would not prove equal grids.
    EXPECT_EQ(fromPicture.m_hGrid, fromFile.m_hGrid);
}

TEST_F(PictureOpenTest, APictureWithoutAnIntactQuiltIsRefusedAndChangesNothing) {
    const Bytes session = StoredSession(0.003);
    const struct {
        Bytes bytes;
        const char* refusal;
    } cases[] = {
        {Picture(session, true), "it is a PNG picture that carries no quilt session"},
        {Picture(session, false, 1), "the quilt the picture carries is damaged"},
    };
    for (const auto& c : cases) {
        QuiltState s{0.0};
        // Grid size and salt differ from those of the session in the picture (50 and 0.001 against
        // 40 and 0.003), so even a partly applied load would show in the encoding.
        testing::FillDistinct(s, 50, 0.001);
        const Bytes before = EncodeSession(s);
        const SessionOutcome outcome = LoadSessionFile(s, Write("p.png", c.bytes).string());
        // A refusal is about the content: the file was read without error, so the I/O status stays
        // ok and only the refusal text is set.
        EXPECT_TRUE(outcome.io.ok());
        EXPECT_EQ(outcome.refusal, c.refusal);
        EXPECT_EQ(EncodeSession(s), before);
    }
}

TEST_F(PictureOpenTest, APngSavedFromAQuiltBringsItBackAsItsSessionFileWould) {
    QuiltState s{0.0};
    testing::GrowQuilt(s, 64, 200000);
    const fs::path picture = scratch.path / "grown.png";
    const fs::path session = scratch.path / "grown.qlt";
    ASSERT_TRUE(WritePngFile(s, picture.string(), s.m_nRunSize, 2).ok());
    ASSERT_TRUE(SaveSessionFile(s, session.string()).ok());
    // The two states start from different values, and neither from that of the saved quilt, so
    // agreement has to come from the files.
    QuiltState fromPicture{1.0}, fromSession{2.0};
    ASSERT_TRUE(LoadSessionFile(fromPicture, picture.string()).ok());
    ASSERT_TRUE(LoadSessionFile(fromSession, session.string()).ok());
    EXPECT_EQ(EncodeSession(fromPicture), EncodeSession(fromSession));
    EXPECT_EQ(fromPicture.m_hGrid, fromSession.m_hGrid);
    EXPECT_EQ(fromPicture.m_lIteration, s.m_lIteration);
}

}  // namespace
}  // namespace mosaikon

namespace mosaikon {
namespace {

// A session followed by a shift as the chunk carries one.
Bytes WithShift(Bytes session, double x, double y, const char* tag = "shft") {
    // The shift is a tag of 4 bytes, then x at offset 4 and y at offset 12 as doubles in the
    // machine's byte order. The last write ends at offset 20, so kShiftBytes must be at least
    // that.
    const std::size_t at = session.size();
    session.resize(at + kShiftBytes);
    std::memcpy(&session[at], tag, 4);
    std::memcpy(&session[at + 4], &x, 8);
    std::memcpy(&session[at + 12], &y, 8);
    return session;
}

// The chunk carries the quilt's shift after its session, whose bytes stay those of a session
// file; even the largest session takes its shift.
TEST(SessionChunk, CarriesTheShiftAfterTheSession) {
    for (const std::uint16_t grid : {std::uint16_t{40}, kSessionMaxGridSize}) {
        QuiltState s{0.0};
        testing::FillDistinct(s, grid, 0.001);
        // Zero is the lowest shift allowed and must still count as present; the different y would
        // reveal swapped coordinates.
        s.m_dShiftX = 0.0;
        s.m_dShiftY = 0.25;
        const PngChunk chunk = SessionChunk(s);
        EXPECT_EQ(chunk.data, WithShift(EncodeSession(s), 0.0, 0.25)) << grid;
        const SessionChunkSearch found = Search(Picture(chunk.data));
        ASSERT_EQ(found.status, SessionChunkStatus::Found) << grid;
        EXPECT_EQ(found.session, EncodeSession(s)) << grid;
        ASSERT_TRUE(found.shift) << grid;
        EXPECT_EQ(found.shift->x, 0.0);
        EXPECT_EQ(found.shift->y, 0.25);
    }
}

// A shift that is no number in [0, 1) damages the chunk; data after a session that is no
// shift stays what it was before pictures carried one: part of the session's chunk.
TEST(SessionChunk, ReadsOnlyAShiftThatCanBeOne) {
    const Bytes session = StoredSession(0.001);
    // One value below the range, its excluded upper end, a NaN, for which every ordered comparison
    // is false, and infinity. Each is tried as x and as y beside a valid 0.5, so both coordinates
    // must be checked.
    for (const double bad : {-0.25, 1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(Search(Picture(WithShift(session, bad, 0.5))).status, SessionChunkStatus::Damaged)
            << bad;
        EXPECT_EQ(Search(Picture(WithShift(session, 0.5, bad))).status, SessionChunkStatus::Damaged)
            << bad;
    }
    // Only the case of the tag's last letter differs. The chunk is still Found, and the trailing
    // bytes come back as part of the session.
    const Bytes untagged = WithShift(session, 0.5, 0.5, "shfT");
    const SessionChunkSearch found = Search(Picture(untagged));
    ASSERT_EQ(found.status, SessionChunkStatus::Found);
    EXPECT_EQ(found.session, untagged);
    EXPECT_FALSE(found.shift);
    // With one byte added, the tag no longer stands kShiftBytes before the end of the data, and no
    // shift is reported.
    Bytes tooLong = WithShift(session, 0.5, 0.5);
    tooLong.push_back(0);
    EXPECT_FALSE(Search(Picture(tooLong)).shift);
}

// Opened, a picture gives the quilt its shift; a picture written before the chunk carried
// one leaves the shift as it was, as a session file does.
TEST_F(PictureOpenTest, APictureBringsBackItsShiftAndAnOlderOneLeavesItAlone) {
    QuiltState quilt{0.0};
    testing::FillDistinct(quilt, 40, 0.003);
    quilt.m_dShiftX = quilt.m_dShiftY = 0.0;
    const Bytes session = EncodeSession(quilt);
    const struct {
        const char* name;
        Bytes chunk;
        double shift;
    } cases[] = {
        {"new.png", SessionChunk(quilt).data, 0.0},
        {"old.png", session, 0.5},
    };
    for (const auto& c : cases) {
        QuiltState opened{1.0};
        // 0.5 differs from the 0.0 that the new picture carries, so the final values tell a shift
        // that was read from one left alone.
        opened.m_dShiftX = opened.m_dShiftY = 0.5;
        ASSERT_TRUE(LoadSessionFile(opened, Write(c.name, Picture(c.chunk)).string()).ok());
        EXPECT_EQ(EncodeSession(opened), session) << c.name;
        EXPECT_EQ(opened.m_dShiftX, c.shift) << c.name;
        EXPECT_EQ(opened.m_dShiftY, c.shift) << c.name;
    }
}

}  // namespace
}  // namespace mosaikon
