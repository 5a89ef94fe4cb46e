// The toolbar's button images: 13 pictures of 16 x 15 pixels in the standard 16 colours.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRgb>
#include <QVector>

namespace mosaikon {

constexpr int kButtonImageWidth = 16;
constexpr int kButtonImageHeight = 15;
constexpr int kButtonImageCount = 13;

// The standard 16-colour table: black, the eight dark colours, greys, the bright colours.
QVector<QRgb> StandardSixteenColours();

// All 13 images side by side (208 x 15), 8-bit indexed over the 16 colours, in toolbar order.
QImage ToolbarStrip();

// The widths the icons come at: the art's own 16 pixels and what a desktop asks for at a
// device pixel ratio of 1.5, 2 and 3.
inline constexpr int kButtonIconWidths[] = {16, 24, 32, 48};

// Button `index` (0 to 12) `width` pixels wide, its height in the art's proportion (15/16),
// each art pixel a block of whole device pixels (nearest neighbour, never a blend), the
// button-face grey transparent. Null for an index or width out of range.
QImage ToolbarButtonImage(int index, int width);

// Button `index` (0 to 12) as an icon with a pixmap at each of kButtonIconWidths; the
// button-face grey shows the toolbar through.
QIcon ToolbarButtonIcon(int index);

}  // namespace mosaikon
