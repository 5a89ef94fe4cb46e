/*
 * Lays copies of the picture from the top left until the client area or the period runs out.
 */
#include "display/view_tiling.h"

#include <algorithm>

namespace mosaikon {

int ShownPeriod(std::int16_t viewPeriod) {
    return viewPeriod < 1 ? 1 : viewPeriod;
}

int TileCount(int client, int tile, int period) {
    // A client side of 250 with tile 100 and period 5 gives min(3, 5) = 3, the third tile cut off.
    return std::min(client / tile + 1, period);
}

std::vector<TileRect> TileRects(PixelSize client, PixelSize tile, int period) {
    std::vector<TileRect> tiles;
    // Must come before TileCount, which divides by the tile's sides.
    if (tile.width <= 0 || tile.height <= 0) {
        return tiles;
    }
    const int rows = TileCount(client.height, tile.height, period);
    const int columns = TileCount(client.width, tile.width, period);
    tiles.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            tiles.push_back(TileRect{i * tile.width, j * tile.height, tile.width, tile.height});
        }
    }
    return tiles;
}

}  // namespace mosaikon
