/*
 * Wraps the counts and tone in a DeepPngRows, which keeps references to both, and passes it to the
 * overload that takes a row source.
 */
#include "deep/deep_png.h"

namespace mosaikon {

DeepPngOutcome WriteDeepPngFile(const std::string& path, const DeepCounts& counts,
                                const DeepTone& tone, std::uint32_t period,
                                const DeepPngExtras& extras, const std::atomic<bool>* cancel,
                                std::atomic<std::uint64_t>* rowsWritten) {
    DeepPngRows rows(counts, tone, period);
    return WriteDeepPngFile(path, rows, extras, cancel, rowsWritten);
}

}  // namespace mosaikon
