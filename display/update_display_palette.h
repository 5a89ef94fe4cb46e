// UpdateDisplayPalette: brings the display palette in line with the palette table.
#pragma once

namespace mosaikon {

struct QuiltState;

// Creates s.m_pPalette on first use (every entry flagged PC_RESERVED), afterwards only updates
// it with the table's colours and flags. 1 on success, 0 on failure.
int UpdateDisplayPalette(QuiltState& s);

}  // namespace mosaikon
