/*
 * Feeds the mirrored rows of a count grid, toned as they are composed, to the PNG row writer and
 * returns that writer's outcome unchanged.
 */
#include "deep/deep_png.h"

namespace mosaikon {

PngWriteOutcome WriteDeepPngFile(const std::string& path, const DeepCounts& counts,
                                 const DeepTone& tone, std::uint32_t period,
                                 const PngExtras& extras, const std::atomic<bool>* cancel,
                                 std::atomic<std::uint64_t>* rowsWritten) {
    DeepPngRows rows(counts, tone, period);
    return WritePngRowsFile(path, rows, extras, cancel, rowsWritten);
}

}  // namespace mosaikon
