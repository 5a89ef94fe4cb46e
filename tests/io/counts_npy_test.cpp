/*
 * Checks how a grid of counts becomes the bytes of a NumPy .npy file and how such bytes are read
 * back, in memory and without touching the disk. CountsNpyHeader and WriteCountsNpy make the
 * bytes; ParseCountsNpyHeader reads the header alone, ReadCountsNpy the header with its data, and
 * AddCountsCells adds cells into sums under a budget of steps. A table of altered files, built by
 * FileWith and small helpers, must be refused with a reason, while other valid spellings of the
 * header must be taken.
 */
#include "io/counts_npy.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "records/deep_job.h"

namespace mosaikon {
namespace {

// Converts each char to an unsigned byte, so 0x93 stays 147 even where char is signed.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A version 1.0 file with the given dictionary text (newline added) and `cells` cells of data.
std::vector<std::uint8_t> FileWith(const std::string& dict, std::uint64_t dataCells,
                                   std::uint8_t major = 1) {
    // Builds the file by hand rather than with CountsNpyHeader, so that malformed variants are
    // possible. The header is not padded to 64 bytes: with kGood's 61 characters the data starts
    // at byte 72.
    std::vector<std::uint8_t> f = {0x93, 'N', 'U', 'M', 'P', 'Y', major, 0};
    const std::size_t length = dict.size() + 1;
    f.push_back(static_cast<std::uint8_t>(length & 0xFF));
    f.push_back(static_cast<std::uint8_t>(length >> 8));
    // From version 2 on the length field has four bytes, low byte first. The upper two stay zero,
    // as these texts are far shorter than 65536.
    if (major > 1) {
        f.push_back(0);
        f.push_back(0);
    }
    f.insert(f.end(), dict.begin(), dict.end());
    f.push_back('\n');
    f.resize(f.size() + dataCells * 8, 0);
    return f;
}

TEST(CountsNpy, HeaderIsNumpysOwnPaddedToSixtyFourBytes) {
    const std::vector<std::uint8_t> h = CountsNpyHeader(1024);
    ASSERT_EQ(h.size() % 64, 0u);
    // Skips the 10 bytes before the dictionary: six of magic, two of version, two of length. With
    // 65 characters and the newline that makes 76, so padding has to fill the header up to a
    // multiple of 64.
    const std::string text(h.begin() + 10, h.end());
    const std::string dict = "{'descr': '<u8', 'fortran_order': False, 'shape': (1024, 1024), }";
    EXPECT_EQ(text.substr(0, dict.size()), dict);
    EXPECT_EQ(text.back(), '\n');
    std::string why;
    const auto layout = ParseCountsNpyHeader(h.data(), h.size(), why);
    ASSERT_TRUE(layout) << why;
    EXPECT_EQ(layout->cells, 1024u);
    EXPECT_EQ(layout->dataOffset, h.size());
}

// The bounds of the side are taken from the header alone: the largest grid's cells would
// be 512 MiB.
TEST(CountsNpy, HeadersOfTheSmallestAndLargestGridsAreTaken) {
    for (const std::uint32_t cells : {kDeepMinCells, kDeepMaxCells}) {
        const std::vector<std::uint8_t> h = CountsNpyHeader(cells);
        std::string why;
        const auto layout = ParseCountsNpyHeader(h.data(), h.size(), why);
        ASSERT_TRUE(layout) << cells << ": " << why;
        EXPECT_EQ(layout->cells, cells);
        EXPECT_EQ(layout->dataOffset, h.size());
    }
    // Pins the limit that the 8193 case below lies one past.
    EXPECT_EQ(kDeepMaxCells, 8192u);
}

TEST(CountsNpy, WritesTheCellsLittleEndianInTheGridsOrderAndReadsThemBack) {
    DeepCounts counts(20);
    counts.data()[0] = 1;
    counts.data()[21] = 0x0102030405060708;  // cell (x 1, y 1)
    counts.data()[399] = 10'000'000'000'000;
    MemorySink sink;
    ASSERT_TRUE(WriteCountsNpy(sink, counts).ok());
    const std::vector<std::uint8_t>& bytes = sink.bytes();
    std::string why;
    const auto view = ReadCountsNpy(bytes.data(), bytes.size(), why);
    ASSERT_TRUE(view) << why;
    EXPECT_EQ(view->cells, 20u);
    // Cell 21 starts at byte 168, and little-endian order puts its lowest byte, 08, first and 01
    // last.
    EXPECT_EQ(view->data[21 * 8], 0x08);
    EXPECT_EQ(view->data[21 * 8 + 7], 0x01);
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        ASSERT_EQ(view->Cell(k), counts.data()[k]) << k;
    }
    DeepCounts sum(20);
    // The budget is the exact sum of the three cells that were set, so adding must succeed and
    // leave nothing over.
    std::uint64_t budget = 10'000'000'000'001 + 0x0102030405060708;
    ASSERT_TRUE(AddCountsCells(view->data, 400, sum.data(), budget));
    EXPECT_TRUE(sum == counts);
    EXPECT_EQ(budget, 0u);
}

TEST(CountsNpy, AddingRefusesCellsPastTheRecordedSteps) {
    const std::uint8_t cells[16] = {5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    std::uint64_t sums[2] = {};
    std::uint64_t budget = 10;
    // 5 + 6 = 11 passes 10 by one, while a budget equal to the sum is enough. The sums are not
    // compared, as both calls use the same array.
    EXPECT_FALSE(AddCountsCells(cells, 2, sums, budget));
    budget = 11;
    EXPECT_TRUE(AddCountsCells(cells, 2, sums, budget));
}

TEST(CountsNpy, AWriteThatFailsGivesTheSinksCause) {
    const DeepCounts counts(20);
    MemorySink memory;
    // The 400 cells alone take 3200 bytes, so the write runs into the limit of 100 and must hand
    // back the cause given here, not a general one.
    LimitedSink sink(memory, 100, IoCause::DiskFull);
    EXPECT_EQ(WriteCountsNpy(sink, counts).cause, IoCause::DiskFull);
    const std::atomic<bool> cancel{true};
    MemorySink all;
    EXPECT_FALSE(WriteCountsNpy(all, counts, &cancel).ok());
}

struct HostileCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// gtest finds this by argument-dependent lookup and prints a failing case by its name instead of
// its raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileNpyTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileNpyTest, IsRefusedWithAReason) {
    const HostileCase& c = GetParam();
    std::string why;
    EXPECT_FALSE(ReadCountsNpy(c.bytes.data(), c.bytes.size(), why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
}

// The header that many of the altered files start from: with 400 cells of data it describes a 20
// by 20 grid of the smallest side taken.
const std::string kGood = "{'descr': '<u8', 'fortran_order': False, 'shape': (20, 20), }";

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> f, std::size_t size) {
    f.resize(size);
    return f;
}

// Overwrites the two length bytes of a version 1 file without moving the text: 60000 becomes 0x60,
// 0xEA and points far past the end.
std::vector<std::uint8_t> WithLength(std::vector<std::uint8_t> f, std::uint16_t length) {
    f[8] = static_cast<std::uint8_t>(length & 0xFF);
    f[9] = static_cast<std::uint8_t>(length >> 8);
    return f;
}

// Data sizes are chosen to fit the altered header where they can, so that the named defect is what
// refuses the file: the 32-bit case has 200 times 8 bytes, just what 400 four-byte cells need, and
// the 20 by 21 case has its 420 cells. The short file keeps 3192 of 3200 data bytes, one cell
// less. The square of 99999999999 does not fit in 64 bits, so the side must be refused before a
// product of it can wrap.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileNpyTest,
    ::testing::Values(
        HostileCase{"empty", {}}, HostileCase{"magic only", Bytes("\x93NUMPY")},
        HostileCase{"other magic", Bytes("\x93NUMPX\x01\x00\x10\x00{}")},
        HostileCase{"version 4", FileWith(kGood, 400, 4)},
        HostileCase{"header past the end", WithLength(FileWith(kGood, 0), 60000)},
        HostileCase{"header length 0", WithLength(FileWith(kGood, 400), 0)},
        HostileCase{"one cell short",
                    Truncated(FileWith(kGood, 400), 10 + kGood.size() + 1 + 3192)},
        HostileCase{"one byte long",
                    [] {
                        // A trailing byte is refused too: the data must fill the rest of the file
                        // exactly.
                        auto f = FileWith(kGood, 400);
                        f.push_back(0);
                        return f;
                    }()},
        HostileCase{"big-endian",
                    FileWith("{'descr': '>u8', 'fortran_order': False, 'shape': (20, 20), }", 400)},
        HostileCase{"32-bit",
                    FileWith("{'descr': '<u4', 'fortran_order': False, 'shape': (20, 20), }", 200)},
        HostileCase{"fortran",
                    FileWith("{'descr': '<u8', 'fortran_order': True, 'shape': (20, 20), }", 400)},
        HostileCase{"not square",
                    FileWith("{'descr': '<u8', 'fortran_order': False, 'shape': (20, 21), }", 420)},
        HostileCase{
            "three axes",
            FileWith("{'descr': '<u8', 'fortran_order': False, 'shape': (20, 20, 1), }", 400)},
        HostileCase{"too small",
                    FileWith("{'descr': '<u8', 'fortran_order': False, 'shape': (19, 19), }", 361)},
        HostileCase{
            "too large",
            FileWith("{'descr': '<u8', 'fortran_order': False, 'shape': (8193, 8193), }", 0)},
        HostileCase{
            "huge shape",
            FileWith(
                "{'descr': '<u8', 'fortran_order': False, 'shape': (99999999999, 99999999999), }",
                0)},
        HostileCase{
            "key twice",
            FileWith(
                "{'descr': '<u8', 'descr': '<u8', 'fortran_order': False, 'shape': (20, 20), }",
                400)},
        HostileCase{
            "shape twice",
            FileWith("{'descr': '<u8', 'fortran_order': False, 'shape': (20, 20), 'shape': (20, "
                     "20), }",
                     400)},
        HostileCase{
            "order twice",
            FileWith("{'descr': '<u8', 'fortran_order': False, 'fortran_order': False, 'shape': "
                     "(20, 20), }",
                     400)},
        HostileCase{
            "unknown key",
            FileWith("{'descr': '<u8', 'fortran_order': False, 'shape': (20, 20), 'x': 1, }", 400)},
        HostileCase{"no shape", FileWith("{'descr': '<u8', 'fortran_order': False, }", 400)},
        HostileCase{"unclosed",
                    FileWith("{'descr': '<u8', 'fortran_order': False, 'shape': (20, 20), ", 400)},
        HostileCase{"trailing text", FileWith(kGood + " x", 400)},
        HostileCase{"unclosed string", FileWith("{'descr': '<u8", 400)},
        HostileCase{
            "newline inside",
            FileWith("{'descr': '<u8',\n'fortran_order': False, 'shape': (20, 20), }", 400)}));

TEST(CountsNpy, TakesNumpysOtherSpellingsOfTheSameHeader) {
    // Quotes, spacing, key order and trailing commas may vary, and spaces may follow the closing
    // brace. These headers are not padded to 64 bytes either.
    for (const std::string dict :
         {"{\"shape\": (20,20), \"fortran_order\": False, \"descr\": \"<u8\"}",
          "{'descr':'<u8','fortran_order':False,'shape':(20, 20,)}   "}) {
        // Versions 2 and 3 have the four-byte length, so the data starts two bytes later than in
        // version 1.
        for (const std::uint8_t major : {1, 2, 3}) {
            const std::vector<std::uint8_t> f = FileWith(dict, 400, major);
            std::string why;
            EXPECT_TRUE(ReadCountsNpy(f.data(), f.size(), why)) << dict << ": " << why;
        }
    }
}

}  // namespace
}  // namespace mosaikon
