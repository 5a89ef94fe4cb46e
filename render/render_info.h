// The state after a render as key: value lines, for --info.
#pragma once

#include <span>
#include <string>
#include <utility>

#include "engine/quilt_state.h"
#include "records/usable_cpus.h"

namespace mosaikon {

// One key and its value, a line of --info.
using InfoLine = std::pair<const char*, std::string>;

// The lines as "key: value", each ended by a newline.
std::string InfoText(std::span<const InfoLine> lines);

// name, the quilt (QuiltText), size, x, y, iteration, max_iterations,
// hit_cells, max_hits, one per line; doubles with 17 significant digits, so they read back exactly.
std::string FormatRenderInfo(const QuiltState& s);

// The line "threads: N (why)": the `used` threads the run's work starts, as --threads asked
// (`asked`, 0 when not given) or one per CPU of `cpus`, and fewer when the work can keep no
// more of them busy.
std::string FormatThreadsInfo(unsigned used, unsigned asked, const CpuBudget& cpus);

}  // namespace mosaikon
