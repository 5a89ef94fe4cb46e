// The palette table's copy and its random builders, all drawing from rand in a fixed order.
#pragma once

#include <array>
#include <cstdint>

#include "display/palette_table.h"

namespace mosaikon {

struct QuiltState;

// Copies red, green and blue of all 256 entries and the reserved word; the copy's flags are
// all PC_RESERVED, entry 0 included. Returns the destination.
PaletteTable& CopyPaletteTable(PaletteTable& destination, const PaletteTable& source);

// One of six kinds drawn as r(6): ramps, complement, black or shifted cycles.
void RandomPalette(PaletteTable& table, int count);
void RandomRampPalette(PaletteTable& table);
void RampPass(PaletteTable& table, int count);
// Colours the entries strictly between first and last (first <= last) from the two anchors.
void FillSegment(PaletteTable& table, int first, int last);
// Ten anchor positions in ascending order, the first 0 (nine draws of r(256)).
std::array<std::int16_t, 10> PlaceAnchors();
void ComplementCycle(PaletteTable& table);
void BlackCycle(PaletteTable& table);
void ShiftCycle(PaletteTable& table);

// Reseeds rand from one Draw of the state's random source and builds a random palette.
void RandomResetPalette(QuiltState& s);

}  // namespace mosaikon
