// Writes BMP, PCX and PNG files of grown quilts into a folder, each beside a dump of the pixels and
// colours they must decode to, for the check with an independent decoder.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/hit_grid.h"
#include "io/bmp_writer.h"
#include "io/pcx_writer.h"
#include "io/png_writer.h"
#include "support/expected_picture.h"
#include "support/quilt_fixture.h"

namespace {

using mosaikon::QuiltState;

// The || chain stops at the first format that fails, so a failure can leave earlier pictures of
// the case in the folder with no dump beside them: the dumps are made only once all three files
// are out.
bool WriteCase(const std::string& dir, const std::string& name, const QuiltState& s,
               std::uint32_t n, std::uint32_t period) {
    const std::string bmp = dir + "/" + name + ".bmp";
    const std::string pcx = dir + "/" + name + ".pcx";
    const std::string png = dir + "/" + name + ".png";
    if (!mosaikon::WriteBmpFile(s, bmp, n, period).ok() ||
        !mosaikon::WritePcxFile(s, pcx, n, period).ok() ||
        !mosaikon::WritePngFile(s, png, n, period).ok()) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        return false;
    }
    mosaikon::testing::WriteExpectedDump(bmp + ".expected", s, n, period, true);
    mosaikon::testing::WriteExpectedDump(pcx + ".expected", s, n, period, false);
    mosaikon::testing::WriteExpectedDump(png + ".expected", s, n, period, true);
    return true;
}

}  // namespace

// The exit code tells a calling script what happened: 2 for a wrong argument count, 1 as soon as
// one case cannot be written, which skips the cases after it, and 0 when all are out.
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
        // Normalising has to come before WriteCase, because pictures and dumps are both made from
        // this one state. The tiled case gives a side of 2 * 37 * 3 = 222 pixels.
        mosaikon::NormalizeGrid(s);
        if (!WriteCase(dir, c.name, s, c.n, c.period)) {
            return 1;
        }
    }
    return 0;
}
