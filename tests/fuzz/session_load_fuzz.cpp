// Fuzz target: any bytes as a session file, and then everything the program does with a
// session it accepted: store and reload, rebuild, stepping, and both image writers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/image_composition.h"
#include "display/tiled_composition.h"
#include "engine/hit_grid.h"
#include "engine/step_quilt.h"
#include "fuzz_check.h"
#include "io/bmp_writer.h"
#include "io/image_export.h"
#include "io/image_format.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "io/pcx_writer.h"
#include "io/session_file.h"
#include "params/random_new_quilt.h"
#include "params/random_restart_port.h"
#include "records/crt_rand.h"
#include "support/quilt_fixture.h"

namespace mosaikon {
namespace {

using fuzz::FuzzCheck;
using Bytes = std::vector<std::uint8_t>;

// Enough steps to pass the warm-up and, from a loaded counter near a multiple of the check
// period, a convergence check with its restart.
constexpr std::int64_t kSteps = 4000;
// The pictures are written at most this wide (or one period, when that is wider): the side a
// session asks for is checked as a save checks it, but composing pictures of up to 16384 pixels
// a side would starve the fuzzer.
constexpr std::uint64_t kWrittenSide = 256;

// The state as the program has it when a session is opened: started, with a random quilt.
std::unique_ptr<QuiltState> StartedState() {
    crt::srand(1);
    auto s = std::make_unique<QuiltState>(0.5);
    s->m_hImage.assign(kQuiltImageBytes, 0);
    AllocGrid(*s, kGridCapacity);
    RandomNewQuilt(*s);
    return s;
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
void CheckReadErrorChangesNothing(QuiltState& t, const Bytes& input, const Bytes& before) {
    MemorySource whole(input);
    LimitedSource failing(whole, input.size() / 2);
    FuzzCheck(!LoadSession(t, failing).ok(), "a read error fails the load");
    FuzzCheck(testing::Snapshot(t) == before, "a read error changes nothing");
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

void WritePictures(const QuiltState& s) {
    const TiledGeometry g = TiledGeometryOf(s);
    const std::uint32_t fits = static_cast<std::uint32_t>(kWrittenSide / TiledSide(g.runSize, 1));
    const std::uint32_t period = std::max<std::uint32_t>(1, std::min(g.period, fits));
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

}  // namespace
}  // namespace mosaikon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    const Bytes input(data, data + size);
    const std::unique_ptr<QuiltState> s = StartedState();
    const Bytes before = testing::Snapshot(*s);
    if (!Load(*s, input).ok()) {
        FuzzCheck(testing::Snapshot(*s) == before, "a refused session changes nothing");
        return 0;
    }
    const std::unique_ptr<QuiltState> t = StartedState();
    CheckReadErrorChangesNothing(*t, input, before);
    // A session held in memory (a picture's chunk) loads as the same bytes in a file do.
    FuzzCheck(LoadSessionBytes(*t, input).ok() && testing::Snapshot(*t) == testing::Snapshot(*s),
              "a session in memory loads as its file does");
    CheckRoundTrip(*t, Store(*s));
    RebuildImage(*s);
    CheckSaveGeometry(*s);
    RandomRestartPort port;
    RunSteps(*s, port, kSteps);
    CheckSaveGeometry(*s);
    WritePictures(*s);
    Store(*s);
    return 0;
}
