// The contact sheet of an Explore sheet: its thumbnails in rows and columns, each quilt's name
// under its thumbnail, written as an RGB PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/rgb.h"
#include "explore/explore_sheet.h"
#include "io/io_status.h"

namespace mosaikon {

// The layout: a gap around every thumbnail, its name in a strip under it.
inline constexpr int kSheetGap = 8;
inline constexpr int kSheetLabel = 12;
inline constexpr Rgb kSheetPaper{24, 24, 24};
inline constexpr Rgb kSheetInk{224, 224, 224};

struct SheetPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first, 3 bytes a pixel
};

// Where cell (row, column)'s thumbnail has its top left pixel.
int SheetThumbX(int column);
int SheetThumbY(int row);

// The picture of a finished sheet; a cell without a quilt shows the paper and "-".
SheetPicture ComposeSheetPicture(const ExploreSheet& sheet);

// Writes the picture as PNG in place of `path`, whole or not at all.
IoStatus WriteSheetPicture(const std::string& path, const SheetPicture& picture);

}  // namespace mosaikon
