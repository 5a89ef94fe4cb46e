/*
 * Turns short names into pixels: a character is looked up in fixed bit patterns, and a set bit
 * becomes one pixel of the caller's RGB buffer. The patterns are constants with static storage, so
 * the pointers SheetGlyph returns stay valid for the whole run and are not to be freed. Measuring
 * and drawing step by the same advance, which lets a caller centre a text before drawing it.
 */
#include "render/sheet_font.h"

#include <array>

namespace mosaikon {

namespace {

using Glyph = std::array<std::uint8_t, kSheetGlyphHeight>;

// Indexed by the digit's value, so the rows must stay in the order 0 to 9.
constexpr Glyph kDigits[10] = {
    {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110},
    {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110},
    {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111},
    {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110},
    {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010},
    {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110},
    {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110},
    {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000},
    {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110},
    {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100},
};
constexpr Glyph kQ = {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101};
// The two empty top rows make this letter lower than the capital while it keeps the common seven
// rows.
constexpr Glyph kS = {0b00000, 0b00000, 0b01110, 0b10000, 0b01110, 0b00001, 0b11110};
constexpr Glyph kMinus = {0, 0, 0, 0b11111, 0, 0, 0};
constexpr Glyph kDot = {0, 0, 0, 0, 0, 0b01100, 0b01100};
constexpr Glyph kBox = {0b11111, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11111};

}  // namespace

const std::uint8_t* SheetGlyph(char c) {
    if (c >= '0' && c <= '9') {
        return kDigits[c - '0'].data();
    }
    switch (c) {
        case 'Q':
            return kQ.data();
        case 's':
            return kS.data();
        case '-':
            return kMinus.data();
        case '.':
            return kDot.data();
        default:
            return kBox.data();
    }
}

int SheetTextWidth(std::string_view text) {
    // "Q12" takes 3 * 6 - 1 = 17 pixels. Empty text is handled apart because the formula would
    // give -1.
    return text.empty() ? 0 : static_cast<int>(text.size()) * kSheetGlyphAdvance - 1;
}

void DrawSheetText(std::uint8_t* rgb, int width, int height, int x, int y, std::string_view text,
                   Rgb colour) {
    for (const char c : text) {
        const std::uint8_t* glyph = SheetGlyph(c);
        for (int row = 0; row < kSheetGlyphHeight; ++row) {
            for (int column = 0; column < kSheetGlyphWidth; ++column) {
                const int px = x + column;
                const int py = y + row;
                // Column 0 shifts by 4 and column 4 by 0, so 0b10010 sets columns 0 and 3. The
                // bounds are tested for each pixel, so x and y may be negative and a text across
                // an edge is cut, not refused.
                if ((glyph[row] >> (kSheetGlyphWidth - 1 - column) & 1) == 0 || px < 0 || py < 0 ||
                    px >= width || py >= height) {
                    continue;
                }
                const std::size_t at =
                    static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(px);
                std::uint8_t* pixel = rgb + at * 3;
                pixel[0] = colour.red;
                pixel[1] = colour.green;
                pixel[2] = colour.blue;
            }
        }
        x += kSheetGlyphAdvance;
    }
}

}  // namespace mosaikon
