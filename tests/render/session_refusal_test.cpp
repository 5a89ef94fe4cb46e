// What the renderer says of a file it cannot continue or write: the kind of file, or what to
// do; a huge damaged picture is refused at once.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/png_session_chunk.h"
#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using testing::Render;
using testing::RenderRun;
using Bytes = std::vector<std::uint8_t>;

// Appends v with its highest byte first, the byte order of PNG lengths and checksums: 768 (0x300)
// goes out as 00 00 03 00.
void PutBig32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// Appends one PNG chunk: length, four-letter type, data, checksum. The length counts the data
// alone, while the checksum covers type and data. So typeAt is noted after the length is written,
// and the CRC runs over 4 + data.size() bytes from there.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, static_cast<std::uint32_t>(
                      crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

class SessionRefusalTest : public ::testing::Test {
  protected:
    // The stream is a temporary, so it is flushed and closed at the end of its statement. The file
    // is therefore complete before its path reaches a renderer run or a resize.
    std::string Write(const char* name, const Bytes& bytes) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    testing::ScratchDir scratch{"mosaikon_render_refusal_"};
    // Refers into scratch, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const fs::path& dir = scratch.path;
};

// A picture's signature, header and palette, then zeros to 2 GiB (a sparse file): refused
// after a few reads, not after minutes of them.
TEST_F(SessionRefusalTest, ASparseDamagedPictureOfTwoGibibytesIsRefusedAtOnce) {
    Bytes png(kPngSignature.begin(), kPngSignature.end());
    // A sound header of a 4 by 4 picture, 8 bits deep with a palette (colour type 3), so the
    // damage begins only after the palette.
    PutChunk(png, "IHDR", {0, 0, 0, 4, 0, 0, 0, 4, 8, 3, 0, 0, 0});
    PutChunk(png, "PLTE", Bytes(768, 0));
    const std::string path = Write("f.png", png);
    // The 64-bit operand matters: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
    fs::resize_file(path, std::uint64_t{2} << 30);
    const RenderRun run = Render({"--session", path, "-o", (dir / "x.bmp").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "mosaikon-render: cannot read " + path +
                           ": not a usable session: it is a PNG picture damaged before its image "
                           "data, and no quilt session was found in it\n");
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
}

TEST_F(SessionRefusalTest, AFileThatHoldsNoSessionIsNamedForWhatItIs) {
    // The size is passed by hand because the samples hold zero bytes, at which a length taken from
    // the string would stop.
    const auto text = [](const char* bytes, std::size_t size) {
        return Bytes(bytes, bytes + size);
    };
    const struct {
        const char* name;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"empty.qlt", {}, "the file is empty and holds no session"},
        {"q.gif", text("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13),
         "it is a GIF picture, which holds no quilt session"},
        {"q.bmp", text("BM\x3A\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14),
         "it is a BMP picture, which holds no quilt session"},
        {"q.pcx", text("\x0A\x05\x01\x08\x00\x00\x00\x00", 8),
         "it is a PCX picture, which holds no quilt session"},
        {"q.jpg", text("\xFF\xD8\xFF\xDB\x00\x43\x00", 7),
         "it is a JPEG picture, which holds no quilt session"},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.name, c.bytes);
        const RenderRun run = Render({"--session", path, "--info", "--steps", "0"});
        EXPECT_EQ(run.code, 1) << c.name;
        // Although --info is asked for, nothing may reach standard output before the refusal.
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err, "mosaikon-render: cannot read " + path +
                               ": not a usable session: " + c.says + "\n")
            << c.name;
    }
}

// Opened without blocking, a pipe nobody reads fails at once, and the message says so.
TEST_F(SessionRefusalTest, APipeThatNothingReadsIsToldAsSuch) {
    const std::string pipe = (dir / "p.bmp").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The pipe is made once for both options, so the first refused run has to leave it in place
    // for the second.
    for (const char* option : {"-o", "--save-session"}) {
        const RenderRun run = Render({"--seed", "1", "--steps", "0", option, pipe});
        EXPECT_EQ(run.code, 1) << option;
        EXPECT_EQ(run.err, "mosaikon-render: cannot write " + pipe +
                               ": is a named pipe that nothing reads: start its reader first, or "
                               "name a regular file\n")
            << option;
    }
}

}  // namespace
}  // namespace mosaikon
