// The palette table's copy and its random builders, all drawing from rand in a fixed order.
#pragma once

#include <array>
#include <cstdint>

#include "display/palette_rgb.h"
#include "display/rgb.h"
#include "records/palette_table.h"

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

// The frame every anchor builder shares: places the anchors, gives the anchor at position k
// the colour colourAt[k] and fills between neighbours. The caller fixes its colours first,
// so any draws or questions for them come before the anchor draws.
void BuildAnchorCycle(PaletteTable& table, const std::array<Rgb, 10>& colourAt);
// The rule of most anchor builders: one colour at even positions, the other at odd ones.
std::array<Rgb, 10> AlternatingColours(Rgb even, Rgb odd);

// Reseeds rand from one Draw of the state's random source and builds a random palette.
void RandomResetPalette(QuiltState& s);

}  // namespace mosaikon
