// Renders quilts to BMP, PCX and PNG files with mosaikon-render's options, each beside a dump
// of the pixels and colours it must decode to (computed from the session saved with them).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "display/tiled_composition.h"
#include "engine/hit_grid.h"
#include "io/session_file_access.h"
#include "render/render_run.h"
#include "support/expected_picture.h"

namespace {

using mosaikon::QuiltState;

// The run size and period come from the session's own geometry, so the dump follows the state
// passed in and not the options of the case.
void WriteExpected(const std::string& path, const QuiltState& s, bool bottomUp) {
    const mosaikon::TiledGeometry g = mosaikon::TiledGeometryOf(s);
    mosaikon::testing::WriteExpectedDump(path, s, g.runSize, g.period, bottomUp);
}

// Renders one case to three pictures and a session, then loads that session back and computes the
// expected dumps from it. The arguments are taken by value because the output options are appended
// to them.
bool RenderCase(const std::string& dir, const std::string& name, std::vector<std::string> args) {
    const std::string base = dir + "/" + name;
    for (const char* ext : {".bmp", ".pcx", ".png"}) {
        args.insert(args.end(), {"-o", base + ext});
    }
    args.insert(args.end(), {"--save-session", base + ".qlt"});
    if (mosaikon::RenderMain(args, {std::cout, std::cerr, false}) != 0) {
        return false;
    }
    QuiltState s{0.0};
    // The grid is allocated before the load, at kGridCapacity instead of the size of the case.
    mosaikon::AllocGrid(s, mosaikon::kGridCapacity);
    if (!mosaikon::LoadSessionFile(s, base + ".qlt").ok()) {
        return false;
    }
    // Each format gets its own dump, since PCX is asked for with the other row order.
    WriteExpected(base + ".bmp.expected", s, true);
    WriteExpected(base + ".png.expected", s, true);
    WriteExpected(base + ".pcx.expected", s, false);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // A failed first case skips the second, and either failure gives exit status 1; status 2 is
    // kept for a wrong call.
    const bool ok = RenderCase(dir, "default", {"--seed", "0"}) &&
                    RenderCase(dir, "tiled",
                               {"--seed", "5", "--use-random", "--size", "101", "--steps", "400000",
                                "--period", "3", "--palette-seed", "17"});
    return ok ? 0 : 1;
}
