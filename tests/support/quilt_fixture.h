// Quilt states for the io tests: distinctive values, grown quilts, and byte snapshots.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "engine/step_quilt.h"
#include "params/random_new_quilt.h"
#include "params/random_restart_port.h"

namespace mosaikon::testing {

// A grid size and counts whose neighbours differ in both bytes, so a cut count shows.
inline std::uint16_t PatternCount(int x, int y) {
    // One step in x adds 300, so both bytes change: (0, 0) gives 1000 = 0x03E8 and (1, 0) gives
    // 1300 = 0x0514. Counts stay within 16 bits up to a grid size of 211; beyond that the highest
    // wrap.
    return static_cast<std::uint16_t>(1000 + 300 * x + 7 * y);
}

// The sign of `salt` picks one of two value sets, zero going with the negative one, so states
// filled with opposite signs can be told apart. The cells get no pattern here; FillPatternCounts
// does that afterwards, since it reads the grid size set here.
inline void FillDistinct(QuiltState& s, std::uint16_t n, double salt) {
    AllocGrid(s, kGridCapacity);
    s.m_nGridSize = n;
    s.m_nRunSize = n;
    s.m_bFinished = 1;
    s.m_bIterating = 0;
    s.m_bRestarting = 1;
    s.m_bUseRandom = 1;
    s.m_dX = 0.125 + salt;
    s.m_dY = 0.75 - salt;
    s.m_dLambda = -0.15952 + salt;
    s.m_dAlpha = 0.072408 - salt;
    s.m_dBeta = -0.46368 + salt;
    s.m_dGamma = -0.029431445 + salt;
    s.m_dOmega = 0.0079252 - salt;
    s.m_dEmm = salt > 0 ? 2.0 : -1.0;
    // The cast truncates: a salt of 0.25 gives 1484, while one below 0.001 in size leaves 1234.
    s.m_lHitCells = 1234 + static_cast<int>(salt * 1000);
    s.m_lMinHitCells = n * n / 5;
    s.m_lIteration = 456789;
    s.m_lMaxIterations = 3500000 + static_cast<int>(salt * 1000);
    s.m_dScale = n;
    s.m_nViewPeriod = static_cast<std::int16_t>(salt > 0 ? 3 : -2);
    s.m_dShiftX = s.m_dShiftY = salt > 0 ? 0.5 : 0.0;
    std::memset(s.m_szQuiltName, 'z', sizeof s.m_szQuiltName);
    // The lengths 9 and 8 include the terminator; the bytes after it stay 'z', so a change to the
    // tail shows in a Snapshot.
    std::memcpy(s.m_szQuiltName, salt > 0 ? "Qs121828" : "OLDNAME", salt > 0 ? 9 : 8);
    for (int k = 0; k < 256; ++k) {
        s.m_palette.entries[k] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                                  static_cast<std::uint8_t>(k * 7 + (salt > 0)),
                                  static_cast<std::uint8_t>(k % 3)};
    }
    s.m_palette.reserved = salt > 0 ? 0xBEEF : 0x0102;
}

inline void FillPatternCounts(QuiltState& s) {
    for (std::uint16_t y = 0; y < s.m_nGridSize; ++y) {
        for (std::uint16_t x = 0; x < s.m_nGridSize; ++x) {
            // SetCell takes the row first, PatternCount the column first.
            SetCell(s, y, x, PatternCount(x, y));
        }
    }
}

// A real quilt of grid size n grown from seed 0 for `steps` steps, restarting at random.
inline void GrowQuilt(QuiltState& s, std::uint16_t n, std::int64_t steps) {
    AllocGrid(s, kGridCapacity);
    s.m_nGridSize = n;
    s.m_bUseRandom = 1;
    RandomNewQuilt(s);
    RandomRestartPort port;
    RunSteps(s, port, steps);
}

// Takes arrays by reference, so the whole name buffer is appended, past its terminator too. A type
// that owns memory elsewhere would add only its handle.
template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Every field a load could touch, and the ones it must not, as raw bytes: into `out`, reusing
// its memory (the fuzz targets take one for every input), or as a new vector.
inline void SnapshotInto(const QuiltState& s, std::vector<std::uint8_t>& out) {
    out.clear();
    Append(out, s.m_bFinished), Append(out, s.m_bIterating), Append(out, s.m_bRestarting);
    Append(out, s.m_bUseRandom), Append(out, s.m_bInStep), Append(out, s.m_bImageReady);
    for (double d : {s.m_dX, s.m_dY, s.m_dLambda, s.m_dAlpha, s.m_dBeta, s.m_dGamma, s.m_dOmega,
                     s.m_dShiftX, s.m_dShiftY, s.m_dEmm, s.m_dScale}) {
        Append(out, d);
    }
    for (std::int32_t l :
         {s.m_lHitCells, s.m_lMinHitCells, s.m_lIteration, s.m_lMaxIterations, s.m_lQuiltNumber}) {
        Append(out, l);
    }
    for (std::uint16_t n : {s.m_nRunSize, s.m_nGridSize, s.m_nMaxHits, s.m_nMinHits}) {
        Append(out, n);
    }
    Append(out, s.m_nViewPeriod);
    Append(out, s.m_szQuiltName);
    Append(out, s.m_palette);
    const auto* grid = reinterpret_cast<const std::uint8_t*>(s.m_hGrid.data());
    out.insert(out.end(), grid, grid + s.m_hGrid.size() * sizeof(std::uint16_t));
}

inline std::vector<std::uint8_t> Snapshot(const QuiltState& s) {
    std::vector<std::uint8_t> out;
    SnapshotInto(s, out);
    return out;
}

}  // namespace mosaikon::testing
