// A tiny bitmap font of 5 x 7 pixels for the names under a contact sheet's thumbnails.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/rgb.h"

namespace mosaikon {

inline constexpr int kSheetGlyphWidth = 5;
inline constexpr int kSheetGlyphHeight = 7;
inline constexpr int kSheetGlyphAdvance = kSheetGlyphWidth + 1;

// Rows of the glyph of `c`, top first, bit 4 the leftmost pixel. The digits, the letters of
// the program's quilt names (Q, s), '-' and '.'; any other character is an empty box.
const std::uint8_t* SheetGlyph(char c);

// The width in pixels of `text` (no space after its last glyph).
int SheetTextWidth(std::string_view text);

// Draws `text` into an RGB picture of `width` x `height` pixels, its top left at (x, y);
// pixels outside the picture are left out.
void DrawSheetText(std::uint8_t* rgb, int width, int height, int x, int y, std::string_view text,
                   Rgb colour);

}  // namespace mosaikon
