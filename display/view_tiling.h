// The view's tiling rule: how many periods it shows, and where each tile of the picture goes.
#pragma once

#include <cstdint>
#include <vector>

namespace mosaikon {

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct TileRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const TileRect&, const TileRect&) = default;
};

// The period as the view shows it and the image writers tile it: read as signed 16-bit, at
// least 1 (so from 1 to 32767).
int ShownPeriod(std::int16_t viewPeriod);

// Tiles along one side: as many as the period allows, and no more than reach the client
// area's far edge (one more than fit whole, so a part tile fills the rest).
int TileCount(int client, int tile, int period);

// The tiles of one paint, rows top to bottom and columns left to right; none for an empty
// tile. All sizes in the same pixels.
std::vector<TileRect> TileRects(PixelSize client, PixelSize tile, int period);

}  // namespace mosaikon
