/*
 * Checks the run-length coding of single PCX lines in two ways. A table pins the exact bytes for
 * chosen lines, since a decoder would accept other codings too; random lines are then encoded and
 * decoded again to show that nothing is lost.
 */
#include "io/pcx_encoding.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer starts at the worst-case size and is cut to the count of bytes that EncodePcxLine
// returns.
Bytes Encode(const Bytes& line) {
    Bytes out(PcxEncodedBound(line.size()));
    out.resize(EncodePcxLine(line.data(), line.size(), out.data()));
    return out;
}

// The standard decoding: a byte of 0xC0 and above repeats the next byte its low 6 bits times.
Bytes Decode(const Bytes& encoded) {
    Bytes line;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] >= 0xC0) {
            // at() throws if a count byte ends the data, so a truncated run fails the test.
            line.insert(line.end(), encoded[i] & 0x3F, encoded.at(i + 1));
            ++i;
        } else {
            line.push_back(encoded[i]);
        }
    }
    return line;
}

// Three 0x05 make two equal neighbour pairs, hence C2 05 and then a lone 05. Zeros that end a line
// are counted whole: 200 = 3 * 63 + 11, and 0xCB is 0xC0 + 11.
TEST(PcxEncodingTest, LinesEncodeAsThePairCountingRuleGives) {
    const struct {
        Bytes line;
        Bytes encoded;
    } cases[] = {
        {{0x05, 0x05, 0x05, 0x07}, {0xC2, 0x05, 0x05, 0x07}},
        {{0x03, 0x00, 0x00}, {0x03, 0xC2, 0x00}},
        {{0xC5, 0xC5}, {0xC1, 0xC5, 0xC1, 0xC5}},
        {Bytes(64, 0x09), {0xFF, 0x09, 0x09}},
        {Bytes(65, 0x09), {0xFF, 0x09, 0xC1, 0x09, 0x09}},
        {{0x07, 0x00}, {0x07, 0xC1, 0x00}},
        {Bytes(200, 0x00), {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xCB, 0x00}},
        {{0xC0, 0x01, 0xBF}, {0xC1, 0xC0, 0x01, 0xBF}},
        {{0x00, 0x04}, {0x00, 0x04}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.line), c.encoded) << c.line.size();
    }
}

TEST(PcxEncodingTest, EveryLineDecodesBackWithinTwiceItsLength) {
    std::mt19937 gen(7);
    for (int trial = 0; trial < 500; ++trial) {
        Bytes line(2 + gen() % 300);
        // One to four values keep runs frequent; the fixed seed repeats the same lines on each
        // run.
        const int alphabet = 1 + static_cast<int>(gen() % 4);
        for (auto& b : line) {
            b = static_cast<std::uint8_t>(0xBE + gen() % alphabet);  // straddles 0xC0
            if (gen() % 3 == 0) {
                b = 0;
            }
        }
        const Bytes encoded = Encode(line);
        EXPECT_LE(encoded.size(), 2 * line.size());
        ASSERT_EQ(Decode(encoded), line) << trial;
    }
}

}  // namespace
}  // namespace mosaikon
