/*
 * Carries one contact sheet from the options to its files. RunSheetRender builds the order, waits
 * while ExploreSheet grows the cells, then writes each picture and, if asked, the index. The seed
 * is settled once, so the sheet and the quilt it varies share it. An interrupt outranks a failed
 * write in the exit status.
 */
#include "render/sheet_run.h"

#include <chrono>
#include <ctime>

#include "commands/explore_sheet.h"
#include "commands/quilt_form.h"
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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return RandomSource::ClockSeed(local);
}

// Gives 0 for a failure during an interrupt, since RunSheetRender reports the interrupt itself at
// its end.
int Written(const IoStatus& io, const std::string& path, std::ostream& err) {
    if (io.ok() || InterruptRequested()) {
        return 0;
    }
    err << kProgram << ": cannot write " << path << ": " << DescribeStatus(io) << '\n';
    return 1;
}

}  // namespace

int RunSheetRender(const RenderOptions& o, RenderStreams streams) {
    ExploreOrder order;
    // `o.sheet` must hold a value, as it is read without a test.
    order.rows = o.sheet->first;
    order.columns = o.sheet->second;
    order.seed = SeedOf(o);
    order.threads = o.threads.value_or(0);
    if (o.vary) {
        // The quilt varied starts as a run's would, from the sheet's seed.
        RenderOptions seeded = o;
        seeded.seed = order.seed;
        const PreparedQuilt prepared = PrepareQuilt(seeded, streams.err);
        // Without a state there is no quilt to vary, so the exit code of PrepareQuilt becomes this
        // run's.
        if (!prepared.state) {
            return prepared.exitCode;
        }
        order.base =
            ExploreBase{LoadQuiltForm(*prepared.state), o.spread.value_or(kExploreDefaultSpread)};
    }
    ExploreSheet sheet(order);
    while (!sheet.Done()) {
        if (InterruptRequested()) {
            streams.err << kProgram << ": interrupted\n";
            return kExitInterrupted;
        }
        // The bounded wait brings the loop back to the interrupt test about every 50 ms.
        sheet.WaitDoneFor(std::chrono::milliseconds(50));
    }
    int status = 0;
    for (const RenderOutput& output : o.outputs) {
        // Or-ing keeps an earlier failure while the remaining outputs are still tried.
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
