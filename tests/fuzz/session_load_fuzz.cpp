// Fuzz target: any bytes as a session file, and then everything the program does with a
// session it accepted: store and reload, rebuild, stepping, and both image writers (for a share
// of the inputs, the smaller the costlier the session: see kCheckNanoseconds).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "display/image_composition.h"
#include "display/tiled_composition.h"
#include "engine/hit_grid.h"
#include "engine/step_quilt.h"
#include "fuzz_check.h"
#include "fuzz_state.h"
#include "io/bmp_writer.h"
#include "io/image_export.h"
#include "io/image_format.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "io/pcx_writer.h"
#include "io/session_file.h"
#include "params/random_restart_port.h"
#include "support/quilt_fixture.h"

namespace mosaikon {
namespace {

using fuzz::FuzzCheck;
using Bytes = std::vector<std::uint8_t>;

// Enough steps to pass the warm-up and, from a loaded counter near a multiple of the check
// period, a convergence check with its restart.
constexpr std::int64_t kSteps = 4000;
// The pictures are written at most this wide (or one period, when that is wider), still wider
// than a PCX run: the side a session asks for is checked as a save checks it, but composing
// pictures of up to 16384 pixels a side would starve the fuzzer.
constexpr std::uint64_t kWrittenSide = 128;

// The grid size of the state a session is opened on (as after Set Quilt with that size): a file
// too short to hold its own grid size loads this many cells squared.
constexpr std::uint16_t kOpenedGridSize = 20;

// What the checks after a load cost in this build (clang, the sanitizers, coverage), as
// measured: the load checks about 50 us and 65 ns a grid cell; the picture checks about 350 us
// (most of it the stepping and the writers' random palettes), 20 ns a grid cell, 45 ns a pixel
// written and 8 ns a colour index worked out (up to the highest count). Each of the two is made
// with a chance of kCheckNanoseconds over its cost (always, were it cheaper), drawn from a hash
// of the input so that an input always gets the same checks: every kind of session gets every
// check, a costly one more rarely, and an input costs about the same whatever its grid (the
// load itself aside). The corpus replay makes every check of every input.
constexpr std::uint64_t kCheckNanoseconds = 25000;

std::uint64_t GridCells(const QuiltState& s) {
    return std::uint64_t{s.m_nGridSize} * s.m_nGridSize;
}

// What the checks of one input work in, kept from input to input: two states as the program
// has them when a session is opened (started, with a random quilt), the snapshot of that state,
// and room for the snapshots taken. `s` is that state whenever an input begins.
struct Scratch {
    QuiltState s, t;
    Bytes started, snapshot, other;

    Scratch() {
        fuzz::StartQuilt(s, {.gridSize = kOpenedGridSize});
        testing::SnapshotInto(s, started);
    }
};

const Bytes& SnapshotOf(const QuiltState& s, Bytes& into) {
    testing::SnapshotInto(s, into);
    return into;
}

SessionOutcome Load(QuiltState& s, const Bytes& bytes) {
    MemorySource source(bytes);
    return LoadSession(s, source);
}

Bytes Store(QuiltState& s) {
    MemorySink sink;
    FuzzCheck(StoreSession(s, sink).ok(), "a store into memory succeeds");
    FuzzCheck(sink.bytes().size() == SessionBytes(s.m_nGridSize), "a store writes the layout");
    return sink.bytes();
}

// A read that fails part-way fails the load and leaves the state as it was (`before`).
void CheckReadErrorChangesNothing(QuiltState& t, const Bytes& input, const Bytes& before,
                                  Bytes& snapshot) {
    MemorySource whole(input);
    LimitedSource failing(whole, input.size() / 2);
    FuzzCheck(!LoadSession(t, failing).ok(), "a read error fails the load");
    FuzzCheck(SnapshotOf(t, snapshot) == before, "a read error changes nothing");
}

// What one store writes, a load gives back: storing it again writes the same bytes, but for
// the two extremes, which a load recomputes. A whole session sets every field it stores, so
// `t` need not be fresh.
void CheckRoundTrip(QuiltState& t, const Bytes& stored) {
    FuzzCheck(Load(t, stored).ok(), "a stored session loads");
    const Bytes again = Store(t);
    FuzzCheck(again.size() == stored.size(), "the reloaded session has the same size");
    FuzzCheck(std::equal(stored.begin(), stored.begin() + 100, again.begin()) &&
                  std::equal(stored.begin() + 104, stored.end(), again.begin() + 104),
              "the reloaded session stores alike");
}

// The checks a save makes before it writes, on the geometry the session asks for. The PCX
// size is found by encoding, and is checked on the pictures written below instead.
void CheckSaveGeometry(const QuiltState& s) {
    const TiledGeometry g = TiledGeometryOf(s);
    const BmpFormat bmp;
    const PcxFormat pcx;
    const bool saved = CheckPictureSide(g.width, g.height).empty();
    if (saved && bmp.CheckSize(g.width, g.height).empty()) {
        FuzzCheck(bmp.FileBytes(s, g) == BmpFileBytes(g.width, g.height),
                  "the BMP of a picture that may be saved has a size");
    }
    FuzzCheck(!saved || pcx.CheckSize(g.width, g.height).empty(),
              "a PCX holds every picture that may be saved");
}

// The period of the pictures written: as many as fit kWrittenSide, at least one.
std::uint32_t WrittenPeriod(const TiledGeometry& g) {
    const std::uint32_t fits = static_cast<std::uint32_t>(kWrittenSide / TiledSide(g.runSize, 1));
    return std::max<std::uint32_t>(1, std::min(g.period, fits));
}

std::uint64_t LoadCheckNanoseconds(const QuiltState& s) {
    return 50000 + 65 * GridCells(s);
}

std::uint64_t PictureCheckNanoseconds(const QuiltState& s) {
    const TiledGeometry g = TiledGeometryOf(s);
    const std::uint64_t side = TiledSide(g.runSize, WrittenPeriod(g));
    return 350000 + 20 * GridCells(s) + 45 * side * side + 8 * std::uint64_t{s.m_nMaxHits};
}

// Whether the input, its hash `draw`, gets checks that cost `nanoseconds`.
bool Checked(std::size_t draw, std::uint64_t nanoseconds) {
    return fuzz::kEveryCheck ||
           draw % ((nanoseconds + kCheckNanoseconds - 1) / kCheckNanoseconds) == 0;
}

void WritePictures(const QuiltState& s) {
    const TiledGeometry g = TiledGeometryOf(s);
    const std::uint32_t period = WrittenPeriod(g);
    const std::uint64_t side = TiledSide(g.runSize, period);

    MemorySink bmpSink;
    CBmpWriter bmp(bmpSink, static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side),
                   s.m_palette);
    bmp.WriteImage(s, g.runSize, period);
    FuzzCheck(bmp.status().ok() && bmpSink.closed(), "the BMP writer finishes");
    FuzzCheck(bmpSink.bytes().size() == BmpFileBytes(side, side), "the BMP has its size");

    MemorySink pcxSink;
    CPcxWriter pcx(pcxSink, static_cast<std::uint16_t>(side), static_cast<std::uint16_t>(side));
    pcx.WriteImage(s, g.runSize, period);
    FuzzCheck(pcx.status().ok() && pcxSink.closed(), "the PCX writer finishes");
    FuzzCheck(pcxSink.bytes().size() == PcxFileBytes(s, g.runSize, period),
              "the PCX has the size its estimate says");
}

// The session loads the same from memory and through a failing read, and stores and loads back.
void CheckLoadsAgain(Scratch& scratch, const Bytes& input) {
    QuiltState& t = scratch.t;
    fuzz::StartQuilt(t, {.gridSize = kOpenedGridSize});
    CheckReadErrorChangesNothing(t, input, scratch.started, scratch.snapshot);
    // A session held in memory (a picture's chunk) loads as the same bytes in a file do.
    FuzzCheck(LoadSessionBytes(t, input).ok() &&
                  SnapshotOf(t, scratch.snapshot) == SnapshotOf(scratch.s, scratch.other),
              "a session in memory loads as its file does");
    CheckRoundTrip(t, Store(scratch.s));
}

// What the program does with a session it opened: rebuild, step, save the pictures and the session.
void CheckPictures(QuiltState& s) {
    RebuildImage(s);
    CheckSaveGeometry(s);
    RandomRestartPort port;
    RunSteps(s, port, kSteps);
    CheckSaveGeometry(s);
    WritePictures(s);
    Store(s);
}

}  // namespace
}  // namespace mosaikon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    static Scratch scratch;
    QuiltState& s = scratch.s;
    const Bytes input(data, data + size);
    if (!Load(s, input).ok()) {
        FuzzCheck(SnapshotOf(s, scratch.snapshot) == scratch.started,
                  "a refused session changes nothing");
        return 0;
    }
    CheckSaveGeometry(s);
    const std::size_t draw =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));
    if (Checked(draw, LoadCheckNanoseconds(s))) {
        CheckLoadsAgain(scratch, input);
    }
    if (Checked(draw, PictureCheckNanoseconds(s))) {
        CheckPictures(s);
    }
    // Started again now rather than at the next input, so that this one frees what it made (a
    // rebuild makes the display palette): libFuzzer runs an input that keeps memory once more,
    // looking for a leak.
    fuzz::StartQuilt(s, {.gridSize = kOpenedGridSize});
    return 0;
}
