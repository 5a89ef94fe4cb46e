#include "io/png_encoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "png_cases.h"

namespace mosaikon {
namespace {

using testing::PngCase;

std::vector<std::uint8_t> Encoded(const PngCase& c) {
    MemorySink sink;
    EXPECT_TRUE(testing::EncodeCase(c, sink).ok()) << c.name;
    return sink.bytes();
}

bool EndsWithIend(const std::vector<std::uint8_t>& bytes) {
    static const std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return bytes.size() >= 12 && std::equal(std::begin(iend), std::end(iend), bytes.end() - 12);
}

void ExpectSame(const IoStatus& got, const IoStatus& want, const std::string& where) {
    EXPECT_EQ(got.cause, want.cause) << where;
    EXPECT_EQ(got.error, want.error) << where;
}

// The pixels as libpng reads them, red, green and blue, top row first; empty when it cannot.
std::vector<std::uint8_t> DecodedRgb(const std::vector<std::uint8_t>& bytes, const PngHeader& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool read = image.width == h.width && image.height == h.height &&
                      png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read ? pixels : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> MeantRgb(const PngCase& c) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < c.header.height; ++y) {
        const std::vector<std::uint8_t> row = testing::CaseRow(c, y);
        if (c.header.colour == PngColour::Rgb8) {
            pixels.insert(pixels.end(), row.begin(), row.end());
            continue;
        }
        for (std::uint8_t index : row) {
            const Rgb& e = c.header.palette[index];
            pixels.insert(pixels.end(), {e.red, e.green, e.blue});
        }
    }
    return pixels;
}

// The bands are the picture's, not the threads': one thread, two, and more threads than the
// picture has bands write the same bytes, which libpng reads as the pixels meant, whether
// the bands divide the rows evenly or not, for one row, one band or rows longer than a band.
TEST(PngEncoderTest, AnyNumberOfThreadsWritesTheSameFileThatLibpngReads) {
    for (const PngCase& c : testing::PngCases()) {
        MemorySink one;
        ASSERT_TRUE(testing::EncodeCase(c, one, 1).ok()) << c.name;
        EXPECT_EQ(DecodedRgb(one.bytes(), c.header), MeantRgb(c)) << c.name;
        for (unsigned threads : {2u, 7u, 0u}) {
            MemorySink many;
            ASSERT_TRUE(testing::EncodeCase(c, many, threads).ok()) << c.name;
            EXPECT_EQ(many.bytes(), one.bytes()) << c.name << " on " << threads << " threads";
        }
    }
}

// A case's rows composed on whichever thread asks; with `cancel`, it is set as row `cancelAt`
// is composed.
class CaseComposer : public PngRowComposer {
  public:
    CaseComposer(const PngCase& c, std::atomic<bool>* cancel = nullptr, std::uint64_t cancelAt = 0)
        : m_case(c), m_cancel(cancel), m_cancelAt(cancelAt) {}
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override {
        if (m_cancel != nullptr && y == m_cancelAt) {
            m_cancel->store(true);
        }
        const std::vector<std::uint8_t> row =
            testing::CaseRow(m_case, static_cast<std::uint32_t>(y));
        std::copy(row.begin(), row.end(), out);
    }

  private:
    const PngCase& m_case;
    std::atomic<bool>* m_cancel;
    std::uint64_t m_cancelAt;
};

// Rows composed by the band threads give the very bytes of rows handed over one by one, on
// any number of threads, and the rows written are told on the caller's thread, band by band,
// up to the last.
TEST(PngEncoderTest, RowsComposedOnTheBandThreadsWriteTheSameFile) {
    for (const PngCase& c : testing::PngCases()) {
        MemorySink one;
        ASSERT_TRUE(testing::EncodeCase(c, one, 1).ok()) << c.name;
        for (unsigned threads : {1u, 2u, 7u, 0u}) {
            MemorySink sink;
            PngEncoder encoder(sink, c.header, threads);
            ASSERT_TRUE(encoder.Begin().ok());
            std::vector<std::uint64_t> told;
            bool elsewhere = false;
            const std::thread::id caller = std::this_thread::get_id();
            const IoStatus composed = encoder.WriteComposedRows(
                [&] { return std::make_unique<CaseComposer>(c); }, nullptr,
                [&](std::uint64_t rows) {
                    told.push_back(rows);
                    elsewhere = elsewhere || std::this_thread::get_id() != caller;
                });
            ASSERT_TRUE(composed.ok()) << c.name;
            ASSERT_TRUE(encoder.Finish().ok()) << c.name;
            const std::string where = c.name + " on " + std::to_string(threads) + " threads";
            EXPECT_EQ(sink.bytes(), one.bytes()) << where;
            ASSERT_FALSE(told.empty()) << where;
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()) &&
                        std::adjacent_find(told.begin(), told.end()) == told.end())
                << where;
            EXPECT_EQ(told.back(), c.header.height) << where;
            EXPECT_FALSE(elsewhere) << where;
        }
    }
}

// A cancel that comes while a band thread composes, before the last row, fails the write, and
// the file never ends.
TEST(PngEncoderTest, ACancelWhileRowsAreComposedFailsTheWrite) {
    std::vector<PngCase> cases;
    testing::AddBandCases(cases);
    const PngCase& c = cases.front();  // three bands
    for (unsigned threads : {1u, 3u}) {
        for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{1500}, std::uint64_t{3070}}) {
            std::atomic<bool> cancel{false};
            MemorySink sink;
            PngEncoder encoder(sink, c.header, threads);
            ASSERT_TRUE(encoder.Begin().ok());
            const IoStatus composed = encoder.WriteComposedRows(
                [&] { return std::make_unique<CaseComposer>(c, &cancel, at); }, &cancel);
            const IoStatus finished = composed.ok() ? encoder.Finish() : composed;
            EXPECT_EQ(finished.cause, IoCause::Other) << at << " on " << threads;
            EXPECT_FALSE(EndsWithIend(sink.bytes())) << at << " on " << threads;
        }
    }
}

// The disk fills at every kind of place: in the signature, in a header chunk, between two
// output buffers, one byte before the end. The failing call reports the sink's own cause, the
// bytes before it are the file's first k bytes, and every later call gives the same answer.
TEST(PngEncoderTest, ASinkFailingAfterKBytesGivesItsCause) {
    const IoCause causes[] = {IoCause::DiskFull, IoCause::AccessDenied, IoCause::Other};
    int tried = 0;
    for (const PngCase& c : testing::PngCases()) {
        const std::vector<std::uint8_t> whole = Encoded(c);
        ASSERT_TRUE(EndsWithIend(whole)) << c.name;
        for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{33},
                              whole.size() / 2, std::size_t{65536}, whole.size() - 1}) {
            if (k >= whole.size()) {
                continue;
            }
            const IoCause cause = causes[tried++ % 3];
            const std::string where = c.name + " k=" + std::to_string(k);
            MemorySink memory;
            LimitedSink sink(memory, k, cause);
            PngEncoder encoder(sink, c.header);
            IoStatus first = encoder.Begin();
            for (std::uint32_t y = 0; y < c.header.height && first.ok(); ++y) {
                first = encoder.WriteRow(testing::CaseRow(c, y).data());
            }
            if (first.ok()) {
                first = encoder.Finish();
            }
            EXPECT_EQ(first.cause, cause) << where;
            EXPECT_EQ(memory.bytes(), std::vector<std::uint8_t>(whole.begin(), whole.begin() + k))
                << where;
            ExpectSame(encoder.WriteRow(testing::CaseRow(c, 0).data()), first, where);
            ExpectSame(encoder.Finish(), first, where);
            EXPECT_EQ(memory.bytes().size(), k) << where;
        }
    }
}

TEST(PngEncoderTest, HeadersTheFormatCannotDescribeAreRefusedBeforeAnyByte) {
    const PngHeader good = testing::PngCases().front().header;
    std::vector<std::pair<const char*, PngHeader>> cases;
    const auto add = [&](const char* what, auto change) {
        PngHeader h = good;
        change(h);
        cases.emplace_back(what, h);
    };
    add("no columns", [](PngHeader& h) { h.width = 0; });
    add("no rows", [](PngHeader& h) { h.height = 0; });
    add("wider than 2^31 - 1", [](PngHeader& h) { h.width = 0x80000000u; });
    add("taller than 2^31 - 1", [](PngHeader& h) { h.height = 0xFFFFFFFFu; });
    add("indexed without a palette", [](PngHeader& h) { h.palette.clear(); });
    add("257 palette entries", [](PngHeader& h) { h.palette.resize(257); });
    add("RGB with a palette", [](PngHeader& h) { h.colour = PngColour::Rgb8; });
    add("pHYs beyond 2^31 - 1", [](PngHeader& h) { h.pixelsPerMetre = 0x80000000u; });
    add("critical chunk", [](PngHeader& h) { h.chunks = {{{'Q', 'l', 'T', 's'}, {}}}; });
    add("public chunk", [](PngHeader& h) { h.chunks = {{{'q', 'L', 'T', 's'}, {}}}; });
    add("reserved bit set", [](PngHeader& h) { h.chunks = {{{'q', 'l', 't', 's'}, {}}}; });
    add("not a letter", [](PngHeader& h) { h.chunks = {{{'q', 'l', 'T', '1'}, {}}}; });
    for (const auto& [what, header] : cases) {
        MemorySink sink;
        PngEncoder encoder(sink, header);
        const IoStatus status = encoder.Begin();
        EXPECT_EQ(status.cause, IoCause::Other) << what;
        EXPECT_EQ(status.error, EINVAL) << what;
        const std::uint8_t row[64] = {};
        ExpectSame(encoder.WriteRow(row), status, what);
        ExpectSame(encoder.Finish(), status, what);
        EXPECT_TRUE(sink.bytes().empty()) << what;
    }
}

TEST(PngEncoderTest, CallsOutOfOrderFailAndNoFileEndsWithoutItsRows) {
    const PngCase c = testing::PngCases().front();
    const std::vector<std::uint8_t> row = testing::CaseRow(c, 0);
    {
        MemorySink sink;
        PngEncoder encoder(sink, c.header);
        EXPECT_EQ(encoder.WriteRow(row.data()).error, EINVAL);  // before Begin
        EXPECT_EQ(encoder.Begin().error, EINVAL);
        EXPECT_TRUE(sink.bytes().empty());
    }
    {
        MemorySink sink;
        PngEncoder encoder(sink, c.header);
        ASSERT_TRUE(encoder.Begin().ok());
        EXPECT_EQ(encoder.Begin().error, EINVAL);
    }
    {
        MemorySink sink;
        PngEncoder encoder(sink, c.header);
        ASSERT_TRUE(encoder.Begin().ok());
        for (std::uint32_t y = 0; y + 1 < c.header.height; ++y) {
            ASSERT_TRUE(encoder.WriteRow(testing::CaseRow(c, y).data()).ok());
        }
        EXPECT_EQ(encoder.Finish().error, EINVAL);  // one row missing
        EXPECT_FALSE(EndsWithIend(sink.bytes()));
    }
    {
        MemorySink sink;
        PngEncoder encoder(sink, c.header);
        ASSERT_TRUE(encoder.Begin().ok());
        for (std::uint32_t y = 0; y < c.header.height; ++y) {
            ASSERT_TRUE(encoder.WriteRow(testing::CaseRow(c, y).data()).ok());
        }
        EXPECT_EQ(encoder.WriteRow(row.data()).error, EINVAL);  // one row too many
    }
}

// libpng's own bound on a side (a million pixels) is lower than the format's.
TEST(PngEncoderTest, SidesBeyondAMillionPixelsAreWritten) {
    PngHeader h;
    h.width = 1000001;
    h.height = 2;
    h.palette = testing::CasePalette(2);
    MemorySink sink;
    PngEncoder encoder(sink, h);
    ASSERT_TRUE(encoder.Begin().ok());
    const std::vector<std::uint8_t> row(h.width, 1);
    EXPECT_TRUE(encoder.WriteRow(row.data()).ok());
    EXPECT_TRUE(encoder.WriteRow(row.data()).ok());
    EXPECT_TRUE(encoder.Finish().ok());
    EXPECT_TRUE(EndsWithIend(sink.bytes()));
}

}  // namespace
}  // namespace mosaikon
