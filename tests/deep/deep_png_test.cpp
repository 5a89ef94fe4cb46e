/*
 * Writes deep pictures of made-up counts as PNG and checks the files by independent routes. For
 * decoding, a test writes the PNG and a raw dump of the same counts, tone, period and dpi, then
 * hands both paths to a Python script run as a separate process, so both files must be complete
 * before that call. For threading, two in-memory PNGs of the same rows are compared byte for byte.
 * For the session chunk, the finished file is searched, then opened as a session and compared with
 * one loaded from the bare bytes.
 */
#include "deep/deep_png.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "io/memory_sink.h"
#include "io/png_session_chunk.h"
#include "io/session_file.h"
#include "io/session_file_access.h"
#include "support/in_order_rows.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

// Cell (x, y) counts x + 3 y: the cell (0, 0) empty, every other one of its own.
DeepCounts Numbered(std::uint32_t cells) {
    DeepCounts counts(cells);
    for (std::uint32_t x = 0; x < cells; ++x) {
        for (std::uint32_t y = 0; y < cells; ++y) {
            // x picks the run of cells and y the place in it, so with 23 cells the cell (2, 1)
            // sits at index 47 and counts 2 + 3 = 5.
            counts.data()[std::uint64_t{x} * cells + y] = x + 3 * std::uint64_t{y};
        }
    }
    return counts;
}

PaletteTable Colours() {
    PaletteTable t;
    for (int k = 0; k < 256; ++k) {
        // The casts keep the low eight bits, so green wraps round: entry 37 has 7 * 37 = 259,
        // stored as 3.
        t.entries[k] = PaletteEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(7 * k),
                                    static_cast<std::uint8_t>(255 - k), 0};
    }
    return t;
}

void PutU32(std::ofstream& out, std::uint32_t v) {
    // Low byte first whatever the machine's own order: 300 goes out as 44, 1, 0, 0. The checking
    // script has to read the numbers the same way.
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out.write(bytes, 4);
}

// What the picture must decode to, composed by the row producer, for the Pillow check.
void WriteExpected(const std::string& path, const DeepCounts& counts, const DeepTone& tone,
                   std::uint32_t period, std::uint32_t dpi) {
    // The dump is the side twice, a four-byte form tag, the dpi, then the rows from the top with
    // no padding between them. Pixels come from the same tone the PNG was written with, so a
    // comparison tests the encoding and not the choice of colours.
    DeepPictureRows rows(counts, tone, period);
    std::ofstream out(path, std::ios::binary);
    PutU32(out, static_cast<std::uint32_t>(rows.side()));
    PutU32(out, static_cast<std::uint32_t>(rows.side()));
    // The tags are padded with spaces because exactly four bytes are written for each form.
    out.write(tone.indexed() ? "P   " : tone.transparent() ? "RGBA" : "RGB ", 4);
    PutU32(out, dpi);
    std::vector<std::uint8_t> row(rows.RowBytes());
    for (std::uint64_t y = 0; y < rows.side(); ++y) {
        rows.ComposeRow(y, row.data());
        out.write(reinterpret_cast<const char*>(row.data()),
                  static_cast<std::streamsize>(row.size()));
    }
    // In an indexed picture the rows hold indices, so the colours follow them, three bytes each,
    // in index order.
    if (tone.indexed()) {
        for (const Rgb& c : tone.Colours()) {
            const char rgb[3] = {static_cast<char>(c.red), static_cast<char>(c.green),
                                 static_cast<char>(c.blue)};
            out.write(rgb, 3);
        }
    }
}

int PillowCheck(const std::string& args) {
    const std::string command =
        std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_DEEP_PNG_CHECK + " " + args;
    // The status comes back as std::system gives it; the tests rely only on 0 meaning that the
    // script ran and agreed.
    return std::system(command.c_str());
}

// GoogleTest builds a new fixture for each test, so no test sees another's scratch member. The
// grid of 23 cells gives a tile of 46 pixels a side, repeated period times each way.
class DeepPngTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    testing::ScratchDir scratch{"mosaikon_deep_png_"};
    const DeepCounts counts = Numbered(23);
};

TEST_F(DeepPngTest, PillowDecodesTheRgbAndTheIndexedPicturesAsComposed) {
    const struct {
        Tone tone;
        double gamma;
        std::uint32_t period;
        std::uint32_t dpi;
    } cases[] = {
        {Tone::Log, 1.0, 1, 300}, {Tone::Linear, 2.2, 3, 0}, {Tone::ProgramRule, 1.0, 2, 72}};
    for (const auto& c : cases) {
        const DeepTone tone(counts, {c.tone, c.gamma}, Colours());
        const std::string name = std::string(NameOfTone(c.tone)) + ".png";
        const PngWriteOutcome written =
            WriteDeepPngFile(In(name), counts, tone, c.period, {c.dpi, {}});
        ASSERT_TRUE(written.ok()) << name;
        WriteExpected(In(name + ".expected"), counts, tone, c.period, c.dpi);
        EXPECT_EQ(PillowCheck("picture " + In(name) + " " + In(name + ".expected")), 0) << name;
    }
}

// On a transparent background the picture is RGBA, in the ramp's colours.
TEST_F(DeepPngTest, PillowDecodesATransparentPictureInARampsColours) {
    ToneSettings settings(Tone::Log, 1.0);
    // The ramp is optional and has to hold a value before its entries can be assigned through the
    // dereference below.
    settings.ramp.emplace();
    for (int k = 0; k < 256; ++k) {
        (*settings.ramp)[k] =
            Rgb{static_cast<std::uint8_t>(255 - k), 3, static_cast<std::uint8_t>(k)};
    }
    settings.background = Background{Background::Kind::Transparent, {}};
    const DeepTone tone(counts, settings, Colours());
    ASSERT_TRUE(WriteDeepPngFile(In("rgba.png"), counts, tone, 2, {0, {}}).ok());
    WriteExpected(In("rgba.png.expected"), counts, tone, 2, 0);
    EXPECT_EQ(PillowCheck("picture " + In("rgba.png") + " " + In("rgba.png.expected")), 0);
}

// A picture of several bands (1204 rows of 3612 bytes in RGB, about 290 rows a band), whose
// band edges fall inside the grid's rows and across the mirror: the rows its composers make on many
// threads give the bytes of the rows composed in order, in every form, and the rows are counted to
// the last.
TEST_F(DeepPngTest, RowsComposedOnManyThreadsWriteTheBytesOfRowsComposedInOrder) {
    const DeepCounts big = Numbered(301);
    ToneSettings transparent(Tone::Log, 1.0);
    transparent.background = Background{Background::Kind::Transparent, {}};
    const ToneSettings tones[] = {{Tone::Log, 1.0}, {Tone::ProgramRule, 1.0}, transparent};
    for (const ToneSettings& settings : tones) {
        const DeepTone tone(big, settings, Colours());
        DeepPngRows rows(big, tone, 2);
        // Without a composer there would be no threaded path to compare, so the test stops here
        // instead of passing on two in-order writes.
        ASSERT_NE(rows.NewComposer(), nullptr);
        MemorySink composed, inOrder;
        // Declared inside the loop so that each tone counts from zero; it must end at the side, 2
        // * 301 * 2 = 1204.
        std::atomic<std::uint64_t> counted{0};
        ASSERT_TRUE(WritePngRows(composed, rows, {300, {}}, nullptr, &counted).ok());
        // The second write gets a row producer of its own, so nothing the first write left in its
        // producer can reach it.
        DeepPngRows again(big, tone, 2);
        testing::InOrderRows plain(again);
        ASSERT_TRUE(WritePngRows(inOrder, plain, {300, {}}).ok());
        EXPECT_EQ(composed.bytes(), inOrder.bytes()) << NameOfTone(settings.tone);
        EXPECT_EQ(counted.load(), rows.side());
    }
}

// A deep picture of a quilt carries the quilt, so the picture opens as the session it was
// grown from; decoders that know nothing of the chunk still read the same pixels.
TEST_F(DeepPngTest, APictureWithTheSessionChunkOpensAsItsQuilt) {
    QuiltState quilt{0.0};
    testing::FillDistinct(quilt, 50, 0.001);
    testing::FillPatternCounts(quilt);
    // Taken before any picture is written, as the reference that the chunk's contents must equal
    // byte for byte.
    const std::vector<std::uint8_t> session = EncodeSession(quilt);
    const std::vector<PngChunk> chunks = {SessionChunk(quilt)};
    // Only the palette and the chunk come from the quilt; the pixels show the fixture's counts, so
    // the picture and the session it carries vary independently.
    const DeepTone tone(counts, {Tone::Log, 1.0}, quilt.m_palette);
    std::atomic<std::uint64_t> rows{0};
    const std::string path = In("quilt.png");
    ASSERT_TRUE(WriteDeepPngFile(path, counts, tone, 2, {300, chunks}, nullptr, &rows).ok());
    EXPECT_EQ(rows.load(), DeepPictureSide(counts.cells(), 2));

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    MemorySource source(bytes);
    const SessionChunkSearch found = FindSessionChunk(source);
    ASSERT_EQ(found.status, SessionChunkStatus::Found);
    EXPECT_EQ(found.session, session);
    // The two states are built from different arguments, so their agreement after loading does not
    // rest on identical construction.
    QuiltState opened{1.0}, fromBytes{2.0};
    ASSERT_TRUE(LoadSessionFile(opened, path).ok());
    ASSERT_TRUE(LoadSessionBytes(fromBytes, session).ok());
    EXPECT_EQ(EncodeSession(opened), EncodeSession(fromBytes));
    EXPECT_EQ(opened.m_hGrid, fromBytes.m_hGrid);
    EXPECT_EQ(opened.m_dLambda, quilt.m_dLambda);
    EXPECT_EQ(std::string(opened.m_szQuiltName), "Qs121828");

    WriteExpected(In("quilt.png.expected"), counts, tone, 2, 300);
    EXPECT_EQ(PillowCheck("picture " + path + " " + In("quilt.png.expected")), 0);
}

}  // namespace
}  // namespace mosaikon
