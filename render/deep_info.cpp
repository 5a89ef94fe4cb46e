/*
 * Turns a deep picture's job, counts and memory sizes into the text for --info. The figures go
 * into a local table of key and value pairs that InfoText makes into text, and callers stream the
 * blocks one after another.
 */
#include "render/deep_info.h"

#include <string>

#include "records/quilt.h"
#include "render/render_info.h"

namespace mosaikon {

std::string FormatDeepInfo(const DeepJob& job, const DeepCounts& counts) {
    return FormatDeepInfo(job, counts.Highest(), counts.NonZero());
}

std::string FormatDeepInfo(const DeepJob& job, std::uint64_t highest, std::uint64_t nonZero) {
    // A whole job of 1000 trajectories has first 0 and last 1000, so its range reads 0:1000.
    const InfoLine lines[] = {
        {"seed", QuiltRealText(job.seed)},
        {"cells", std::to_string(job.cells)},
        {"trajectories", std::to_string(job.trajectories)},
        {"iterations", std::to_string(job.iterations)},
        {"range", std::to_string(job.first) + ":" + std::to_string(job.last)},
        {"recorded_steps", std::to_string(RecordedSteps(job))},
        {"highest_count", std::to_string(highest)},
        {"nonzero_cells", std::to_string(nonZero)},
    };
    return QuiltText(job.quilt) + InfoText(lines);
}

std::string FormatCountsMemoryInfo(std::uint32_t supersample, std::uint64_t countBytes) {
    const InfoLine lines[] = {
        {"supersample", std::to_string(supersample)},
        {"counts_memory", std::to_string(countBytes)},
    };
    return InfoText(lines);
}

std::string FormatSmoothingInfo(const SmoothingSettings& smooth, std::uint64_t densityBytes) {
    // The caller works out densityBytes: RunDeepRender passes eight bytes a cell, the same figure
    // as for counts_memory.
    const InfoLine lines[] = {
        {"smooth_radius", std::to_string(smooth.radius)},
        {"smooth_keep", std::to_string(smooth.keep)},
        {"smoothed_memory", std::to_string(densityBytes)},
    };
    return InfoText(lines);
}

}  // namespace mosaikon
