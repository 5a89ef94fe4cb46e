// The palette turned: entries 1 to 255 rotated by a number of steps, entry 0 left in place.
#pragma once

#include <array>
#include <cstdint>

namespace mosaikon {

// Entries 1 to 255 take part in a turn; entry 0 (the empty cells' colour) never moves.
inline constexpr int kCycleLength = 255;

// The colours after `k` steps: entry i (1 to 255) shows what entry 1 + (i - 1 + k) mod 255
// held, so each colour moves one entry down per step, and 255 steps give the colours back.
// Any k, negative or beyond a turn, is taken modulo 255.
std::array<std::uint32_t, 256> RotatedColours(const std::array<std::uint32_t, 256>& colours, int k);

// The step of frame `frame` (0 to frames - 1) of a loop that spreads `frames` frames evenly over
// one turn: floor(frame * 255 / frames). With 255 frames, frame j is step j.
int LoopFrameStep(int frame, int frames);

}  // namespace mosaikon
