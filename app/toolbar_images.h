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

// Button `index` (0 to 12) as an icon; the button-face grey shows the toolbar through.
QIcon ToolbarButtonIcon(int index);

}  // namespace mosaikon
