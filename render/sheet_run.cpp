/*
 * Takes a contact sheet from the options to its files. The options become an order, whose seeds
 * are checked before anything grows; a quilt to vary is prepared from the same seed. The sheet
 * then grows while this code waits in short slices and watches for an interrupt, and the picture
 * and index are written from the finished sheet. An interrupt decides the exit status over a
 * failed write.
 */
#include "render/sheet_run.h"

#include <chrono>

#include "commands/quilt_form.h"
#include "explore/explore_sheet.h"
#include "render/interrupt.h"
#include "render/sheet_index.h"
#include "render/sheet_picture.h"

namespace mosaikon {

namespace {

constexpr const char* kProgram = "mosaikon-render";

double SeedOf(const RenderOptions& o) {
    if (o.seed) {
        return *o.seed;
    }
    return RandomSource::ClockSeedNow();
}

// A write that fails once an interrupt is requested is not reported here: RunSheetRender then
// prints the interruption and returns its status.
int Written(const IoStatus& io, const std::string& path, std::ostream& err) {
    if (io.ok() || InterruptRequested()) {
        return 0;
    }
    err << kProgram << ": cannot write " << path << ": " << DescribeStatus(io) << '\n';
    return 1;
}

// Draw d takes seed + d, which must stay a seed --seed takes (each a double of its own): the
// sheet is refused before it grows when its last draw would pass the largest seed.
int SeedsPastTheLimit(const ExploreOrder& order, std::ostream& err) {
    const std::int64_t draws = ExploreDrawsOf(order);
    // The last draw takes seed + draws - 1, so with 12 draws the highest first seed is the limit
    // less 11.
    const std::int64_t highest = kRenderSeedLimit - draws + 1;
    if (order.seed <= static_cast<double>(highest)) {
        return 0;
    }
    err << kProgram << ": --seed " << static_cast<std::int64_t>(order.seed) << ": a " << order.rows
        << "x" << order.columns << " sheet draws " << draws
        << " quilts from seeds --seed on, past the largest seed " << kRenderSeedLimit
        << "; give --seed " << highest << " or less\n";
    return 2;
}

}  // namespace

// `o.sheet` must hold a value; it is read without a test.
int RunSheetRender(const RenderOptions& o, RenderStreams streams) {
    ExploreOrder order;
    order.rows = o.sheet->first;
    order.columns = o.sheet->second;
    order.seed = SeedOf(o);
    order.threads = o.threads.value_or(0);
    if (const int refused = SeedsPastTheLimit(order, streams.err); refused != 0) {
        return refused;
    }
    if (o.vary) {
        // The quilt varied starts as a run's would, from the sheet's seed.
        RenderOptions seeded = o;
        // Without --seed the clock has been read once already; handing its value on keeps
        // PrepareQuilt from starting at another seed than the sheet.
        seeded.seed = order.seed;
        const PreparedQuilt prepared = PrepareQuilt(seeded, streams.err);
        if (!prepared.state) {
            return prepared.exitCode;
        }
        order.base =
            ExploreBase{QuiltOf(*prepared.state), o.spread.value_or(kExploreDefaultSpread)};
    }
    ExploreSheet sheet(order);
    while (!sheet.Done()) {
        if (InterruptRequested()) {
            streams.err << kProgram << ": interrupted\n";
            return kExitInterrupted;
        }
        // A short wait, so that the interrupt flag is looked at again between slices.
        sheet.WaitDoneFor(std::chrono::milliseconds(50));
    }
    int status = 0;
    for (const RenderOutput& output : o.outputs) {
        // Or-ing keeps the 1 of a failed file while the remaining outputs are still tried.
        status |= Written(WriteSheetPicture(output.path, ComposeSheetPicture(sheet)), output.path,
                          streams.err);
    }
    if (o.sheetIndex && !InterruptRequested()) {
        status |= Written(WriteSheetIndex(*o.sheetIndex, sheet), *o.sheetIndex, streams.err);
    }
    if (InterruptRequested()) {
        streams.err << kProgram << ": interrupted\n";
        return kExitInterrupted;
    }
    return status;
}

}  // namespace mosaikon
