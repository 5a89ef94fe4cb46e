// RandomNewQuilt and NameQuilt: a random quilt with a fresh run, and the quilt's name.
#pragma once

#include "engine/quilt_state.h"

namespace mosaikon {

// Draws the five parameters, Emm and the offset, resets the run and names the quilt.
void RandomNewQuilt(QuiltState& s);

// m_lQuiltNumber = trunc(999999 x DrawUnit); m_szQuiltName = "Qs%06li" of it. The buffer's
// bytes after the terminating zero keep what they held.
void NameQuilt(QuiltState& s);

}  // namespace mosaikon
