// QuiltState: the whole state of the quilt engine, its parameters, run, grid and display objects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "records/display_palette.h"
#include "records/palette_table.h"
#include "records/quilt.h"
#include "records/random_source.h"

namespace mosaikon {

constexpr std::int32_t kDefaultMaxIterations = 3500000;
constexpr std::uint16_t kDefaultGridSize = 100;
// Capacity of the grid memory along each axis; the grid holds kGridCapacity^2 + 2 counters.
constexpr std::int32_t kGridCapacity = 300;
// 40 header + 1024 colour table + 600 x 600 pixels.
constexpr std::size_t kQuiltImageBytes = 361064;
constexpr double kTwoPi = 6.283185307;  // the map's angle factor, deliberately not exact 2 pi
constexpr int kNameBufferBytes = 80;

struct QuiltState {
    // The random source seeds itself from the clock; tests pass a seed instead.
    QuiltState() = default;
    explicit QuiltState(double seed) : m_random(seed) {}

    std::int16_t m_bFinished = 0;
    std::int16_t m_bIterating = 0;
    std::int16_t m_bRestarting = 0;
    std::int16_t m_bUseRandom = 0;
    std::int16_t m_bInStep = 0;
    std::int16_t m_bImageReady = 0;
    double m_dX = 0.0;
    double m_dY = 0.0;
    double m_dLambda = 0.0;
    double m_dAlpha = 0.0;
    double m_dBeta = 0.0;
    double m_dGamma = 0.0;
    double m_dOmega = 0.0;
    double m_dShiftX = 0.0;
    double m_dShiftY = 0.0;
    double m_dEmm = 0.0;
    std::int32_t m_lHitCells = 0;
    std::int32_t m_lMinHitCells = 0;
    std::int32_t m_lIteration = 0;
    std::int32_t m_lMaxIterations = kDefaultMaxIterations;
    double m_dScale = 0.0;
    std::uint16_t m_nRunSize = 0;
    // The HitGrid: 16-bit counters, cell (x i, y j) at i * m_nGridSize + j; empty when not
    // allocated.
    std::vector<std::uint16_t> m_hGrid;
    std::uint16_t m_nGridSize = kDefaultGridSize;
    std::uint16_t m_nMaxHits = 0;
    std::uint16_t m_nMinHits = 0;
    RandomSource m_random;
    char m_szQuiltName[kNameBufferBytes] = {};
    PaletteTable m_palette;
    // The QuiltImage block (packed 8-bit bitmap); empty when not allocated.
    std::vector<std::uint8_t> m_hImage;
    std::unique_ptr<DisplayPalette> m_pPalette;
    std::int16_t m_nCellX = 0;
    std::int16_t m_nCellY = 0;
    std::int16_t m_nWholeX = 0;
    std::int16_t m_nWholeY = 0;
    std::int16_t m_nViewPeriod = 1;
    std::int32_t m_lQuiltNumber = 0;
    double m_dTwoPi = 0.0;
    // Step scratch: the angles and the sines kept for both formulas.
    double m_dArgX = 0.0;
    double m_dArg2X = 0.0;
    double m_dArg3X = 0.0;
    double m_dArgY = 0.0;
    double m_dArg2Y = 0.0;
    double m_dArg3Y = 0.0;
    double m_dSinX = 0.0;
    double m_dSinY = 0.0;
    double m_dSin2X = 0.0;
    double m_dSin2Y = 0.0;
};

// Starts a fresh run of the current parameters: counters, threshold, scale, start point, grid.
void ResetRun(QuiltState& s);

// The state's quilt: the map's parameters, Emm and the shift (m_dShiftY always equals
// m_dShiftX). The one way from the state's fields to a quilt.
Quilt QuiltOf(const QuiltState& s);
// The other way: the state's map becomes the quilt's, the shift on both coordinates. Nothing
// else of the state changes; a run of it wants ResetRun after.
void ApplyQuilt(QuiltState& s, const Quilt& q);

}  // namespace mosaikon
