// StartQuilt: the state as the program has it once started, made again in the memory a state
// already holds, so that a fuzz input pays for no new grid or picture block.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "params/random_new_quilt.h"
#include "records/crt_rand.h"

namespace mosaikon::fuzz {

// What differs between the started states of the targets.
struct QuiltStart {
    std::uint16_t gridSize = kDefaultGridSize;
    double seed = 0.5;
    bool pictureBlock = true;
};

// As a new QuiltState(seed) after srand(1), with its grid (and picture block) allocated and
// zero, the grid size set and a random quilt: the same state for every input.
inline void StartQuilt(QuiltState& s, const QuiltStart& start = {}) {
    std::vector<std::uint8_t> image = std::move(s.m_hImage);
    std::vector<std::uint16_t> grid = std::move(s.m_hGrid);
    crt::srand(1);
    s = QuiltState(start.seed);
    if (start.pictureBlock) {
        image.resize(kQuiltImageBytes);
        std::memset(image.data(), 0, image.size());
        s.m_hImage = std::move(image);
    }
    constexpr std::size_t kGridCounters = std::size_t{kGridCapacity} * kGridCapacity + 2;
    if (grid.size() == kGridCounters) {
        std::memset(grid.data(), 0, grid.size() * sizeof(std::uint16_t));
        s.m_hGrid = std::move(grid);
    } else {
        AllocGrid(s, kGridCapacity);
    }
    s.m_nGridSize = start.gridSize;
    RandomNewQuilt(s);
}

}  // namespace mosaikon::fuzz
