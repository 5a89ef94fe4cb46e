// A deep picture's figures as key: value lines, for --info.
#pragma once

#include <string>

#include "deep/density_smoothing.h"
#include "records/deep_counts.h"
#include "records/deep_job.h"

namespace mosaikon {

// The quilt (QuiltText), seed (doubles with 17 significant digits),
// cells, trajectories, iterations, range (A:B), recorded_steps, highest_count, nonzero_cells.
std::string FormatDeepInfo(const DeepJob& job, const DeepCounts& counts);
// The same of counts whose highest and cells counted are known, such as a region's.
std::string FormatDeepInfo(const DeepJob& job, std::uint64_t highest, std::uint64_t nonZero);

// The lines "supersample: S" (the job's grid S times finer each way than the picture's, the
// cells line telling the job's) and "counts_memory: B" (the bytes its counts take).
std::string FormatCountsMemoryInfo(std::uint32_t supersample, std::uint64_t countBytes);
// The lines "smooth_radius: R", "smooth_keep: K" and "smoothed_memory: B" (the bytes of the
// smoothed densities, held beside the counts while the pictures are written).
std::string FormatSmoothingInfo(const SmoothingSettings& smooth, std::uint64_t densityBytes);

}  // namespace mosaikon
