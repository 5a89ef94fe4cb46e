// The state after a render as key: value lines, for --info.
#pragma once

#include <string>

#include "engine/quilt_state.h"

namespace mosaikon {

// name, lambda, alpha, beta, gamma, omega, emm, shift, size, x, y, iteration, max_iterations,
// hit_cells, max_hits, one per line; doubles with 17 significant digits, so they read back exactly.
std::string FormatRenderInfo(const QuiltState& s);

}  // namespace mosaikon
