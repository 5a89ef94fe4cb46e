// Writes BMP and PCX files of grown quilts into a folder, each beside a dump of the pixels and
// colours they must decode to, for the check with an independent decoder.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/hit_grid.h"
#include "expected_picture.h"
#include "io/bmp_writer.h"
#include "io/pcx_writer.h"
#include "quilt_fixture.h"

namespace {

using mosaikon::QuiltState;

// Width and height (32-bit little-endian), the indices top row first, then 768 colour bytes.
void WriteExpected(const std::string& path, const QuiltState& s, std::uint32_t n,
                   std::uint32_t period, bool bottomUp) {
    const std::uint32_t side = 2 * n * period;
    const std::vector<std::uint8_t> rows = mosaikon::testing::ExpectedRows(s, n, period);
    std::ofstream out(path, std::ios::binary);
    for (std::uint32_t v : {side, side}) {
        for (int k = 0; k < 4; ++k) {
            out.put(static_cast<char>(v >> (8 * k)));
        }
    }
    for (std::uint32_t top = 0; top < side; ++top) {
        const std::uint32_t stored = bottomUp ? side - 1 - top : top;
        out.write(reinterpret_cast<const char*>(&rows[std::size_t{stored} * side]), side);
    }
    for (const mosaikon::PaletteEntry& e : s.m_palette.entries) {
        out.put(static_cast<char>(e.red))
            .put(static_cast<char>(e.green))
            .put(static_cast<char>(e.blue));
    }
}

bool WriteCase(const std::string& dir, const std::string& name, const QuiltState& s,
               std::uint32_t n, std::uint32_t period) {
    const std::string bmp = dir + "/" + name + ".bmp";
    const std::string pcx = dir + "/" + name + ".pcx";
    if (!mosaikon::WriteBmpFile(s, bmp, n, period).ok() ||
        !mosaikon::WritePcxFile(s, pcx, n, period).ok()) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        return false;
    }
    WriteExpected(bmp + ".expected", s, n, period, true);
    WriteExpected(pcx + ".expected", s, n, period, false);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char* name;
        std::uint16_t n;
        std::uint32_t period;
        std::int64_t steps;
    } cases[] = {
        {"default", 100, 1, 400000},
        {"odd", 101, 1, 200000},
        {"tiled", 37, 3, 100000},
        {"empty", 20, 2, 0},
    };
    for (const auto& c : cases) {
        QuiltState s{0.0};
        mosaikon::testing::GrowQuilt(s, c.n, c.steps);
        mosaikon::NormalizeGrid(s);
        if (!WriteCase(dir, c.name, s, c.n, c.period)) {
            return 1;
        }
    }
    return 0;
}
