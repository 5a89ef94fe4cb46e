/*
 * Draws the toolbar pictures from letter art held in the code, so no image file is read.
 * ColourIndex turns each letter into a palette index, ToolbarStrip lays all the pictures side by
 * side in one indexed image, ToolbarButtonImage cuts one picture out of that strip and scales it,
 * and ToolbarButtonIcon gathers the scaled copies into an icon. The letters, the palette order and
 * kFaceIndex have to agree: the face colour is opaque grey in the strip and becomes transparent
 * only in the single button images.
 */
#include "app/toolbar_images.h"

#include <array>

namespace mosaikon {

namespace {

using ButtonArt = std::array<const char*, kButtonImageHeight>;

// One letter per pixel; the letters name the colours of ColourIndex.
const std::array<ButtonArt, kButtonImageCount> kArt = {{
    // New
    {{
        "................",
        "...kkkkkkkk.....",
        "...kwwwwwwkk....",
        "...kwwwwwwkwk...",
        "...kwwwwwwkkkk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kkkkkkkkkkk..",
        "................",
    }},
    // Open
    {{
        "................",
        "..........kkk...",
        ".........k...k.k",
        "..............kk",
        "..kkk........kkk",
        ".kYwYkkkkkkk....",
        ".kwYwYwYwYwk....",
        ".kYwYwYkkkkkkkkk",
        ".kwYwYkyyyyyyyyk",
        ".kYwYkyyyyyyyyk.",
        ".kwYkyyyyyyyyk..",
        ".kYkyyyyyyyyk...",
        ".kkyyyyyyyyk....",
        ".kkkkkkkkkkk....",
        "................",
    }},
    // Save
    {{
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kcckwwwwwwkcck.",
        ".kcckwwwwwwkcck.",
        ".kcckwwwwwwkcck.",
        ".kcckwwwwwwkcck.",
        ".kccckkkkkkccck.",
        ".kcccccccccccck.",
        ".kcckkkkkkkkcck.",
        ".kcckkkkkkwkcck.",
        ".kcckkkkkkwkcck.",
        ".kcckkkkkkwkcck.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    }},
    // Cut
    {{
        "................",
        "....k.....k.....",
        "....k.....k.....",
        "....k.....k.....",
        "....kk...kk.....",
        ".....k...k......",
        ".....kk.kk......",
        "......kkk.......",
        ".......k........",
        "......bkb.......",
        "....bbb.bbb.....",
        "...b..b.b..b....",
        "...b..b.b..b....",
        "...b..b.b..b....",
        "....bb...bb.....",
    }},
    // Copy
    {{
        "................",
        "kkkkkk..........",
        "kwwwwkk.........",
        "kwkkwkwk........",
        "kwwwwkkkk.......",
        "kwkkkkkkkkkk....",
        "kwwwwkwwwwkkk...",
        "kwkkkkwkkwkwk...",
        "kwwwwkwwwwkkkk..",
        "kwkkkkwkkkkkwk..",
        "kwwwwkwwwwwwwk..",
        "kkkkkkwkkkkkwk..",
        "......kwwwwwwk..",
        "......kkkkkkkk..",
        "................",
    }},
    // Paste
    {{
        "................",
        ".....kkkk.......",
        ".kkkkYYYYkkkk...",
        ".kyykkkkkkyyk...",
        ".kyyyyyyyyyyk...",
        ".kyyyykkkkkkk...",
        ".kyyyykwwwwkwk..",
        ".kyyyykwkkwkkwk.",
        ".kyyyykwwwwwkkk.",
        ".kyyyykwkkkkkwk.",
        ".kyyyykwwwwwwwk.",
        ".kyyyykwkkkkkwk.",
        ".kkkkkkwwwwwwwk.",
        "......kkkkkkkkk.",
        "................",
    }},
    // Print
    {{
        "................",
        ".....kkkkkkkk...",
        ".....kwwwwwwk...",
        ".....kwkkkkwk...",
        ".....kwwwwwwk...",
        "..kkkkkkkkkkkkk.",
        ".kddddddddddddk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwGGwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "...kwwwwwwwwk...",
        "...kwkkkkkkwk...",
        "...kkkkkkkkkk...",
        "................",
    }},
    // About
    {{
        "................",
        ".....bbbbbb.....",
        "....bbBBBBbb....",
        "...bbB....Bbb...",
        "...bb......bb...",
        "...........bb...",
        "..........bb....",
        ".........bb.....",
        "........bb......",
        ".......bb.......",
        ".......bb.......",
        "................",
        ".......bb.......",
        ".......bb.......",
        "................",
    }},
    // PCX
    {{
        "................",
        ".wwwwwwwwwwwwwd.",
        ".w............d.",
        ".w.kk...kk.k.kd.",
        ".w.k.k.k...k.kd.",
        ".w.kk..k....k.d.",
        ".w.k...k...k.kd.",
        ".w.k....kk.k.kd.",
        ".w............d.",
        ".w.kkkkkkkkkk.d.",
        ".w.kkkkkkkkkk.d.",
        ".w............d.",
        ".dddddddddddddd.",
        "................",
        "................",
    }},
    // BMP
    {{
        "................",
        ".wwwwwwwwwwwwwd.",
        ".w............d.",
        ".w.kk..k.k.kk.d.",
        ".w.k.k.kkk.k.kd.",
        ".w.kk..k.k.kk.d.",
        ".w.k.k.k.k.k..d.",
        ".w.kk..k.k.k..d.",
        ".w............d.",
        ".w.kkkkkkkkkk.d.",
        ".w.kkkkkkkkkk.d.",
        ".w............d.",
        ".dddddddddddddd.",
        "................",
        "................",
    }},
    // Rebuild
    {{
        "................",
        ".kkkkkkkkkkkkk..",
        ".kRRRkYYYkGGGk..",
        ".kRRRkYYYkGGGk..",
        ".kRRRkYYYkGGGk..",
        ".kkkkkkkkkkkkk..",
        ".kBBBkMMMkCCCk..",
        ".kBBBkMMMkCCCk..",
        ".kBBBkMMMkCCCk..",
        ".kkkkkkkkkkkkk..",
        ".kGGGkRRRkYYYk..",
        ".kGGGkRRRkYYYk..",
        ".kGGGkRRRkYYYk..",
        ".kkkkkkkkkkkkk..",
        "................",
    }},
    // Status
    {{
        "................",
        ".BBBBBBBBBBBBBB.",
        ".BCCCCCCCCCCCCB.",
        ".BCBBBCCCCCCCCB.",
        ".BCBBBCCCCCCCCB.",
        ".BCBBBCCCCCCCCB.",
        ".BCCCCBBBCCCCCB.",
        ".BCCCCBBBCCCCCB.",
        ".BCCCCBBBCCCCCB.",
        ".BCCCCCCCBBBCCB.",
        ".BCCCCCCCBBBCCB.",
        ".BCCCCCCCBBBCCB.",
        ".BCCCCCCCCCCCCB.",
        ".BBBBBBBBBBBBBB.",
        "................",
    }},
    // Period
    {{
        "bbbbbbbbbbbbbbbb",
        "bbbbbkkkkkkbbbbb",
        "bbbbkCCCCCCkbbbb",
        "bbbkCCCCCCCCkbbb",
        "bbkCCCkkkkCCCkbb",
        "bbkCCkkkkkkCCkbb",
        "bkCCCkkkkkkCCCkb",
        "bkCCCkkkkkkCCCkb",
        "bkCCCkkkkkkCCCkb",
        "bbkCCkkkkkkCCkbb",
        "bbkCCCkkkkCCCkbb",
        "bbbkCCCCCCCCkbbb",
        "bbbbkCCCCCCkbbbb",
        "bbbbbkkkkkkbbbbb",
        "bbbbbbbbbbbbbbbb",
    }},
}};

// The button face: pixels of this colour let the toolbar's own face show.
constexpr int kFaceIndex = 7;

// The result is a position in StandardSixteenColours, so the two must change together. Mostly a
// small letter is the dark shade and its capital the bright one: 'y' gives 3, (128, 128, 0), and
// 'Y' gives 11, (255, 255, 0). The letters k, d and w stand for black, dark grey and white. The
// dot has no case of its own and falls to the default, as would a mistyped letter, which therefore
// shows up as a hole in the picture.
int ColourIndex(char letter) {
    switch (letter) {
        case 'k':
            return 0;
        case 'r':
            return 1;
        case 'g':
            return 2;
        case 'y':
            return 3;
        case 'b':
            return 4;
        case 'm':
            return 5;
        case 'c':
            return 6;
        case 'd':
            return 8;
        case 'R':
            return 9;
        case 'G':
            return 10;
        case 'Y':
            return 11;
        case 'B':
            return 12;
        case 'M':
            return 13;
        case 'C':
            return 14;
        case 'w':
            return 15;
        default:
            return kFaceIndex;
    }
}

}  // namespace

QVector<QRgb> StandardSixteenColours() {
    // Entry 7, the light grey (192, 192, 192), is the one kFaceIndex points at; moving it would
    // make another colour transparent.
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QImage ToolbarStrip() {
    QImage strip(kButtonImageWidth * kButtonImageCount, kButtonImageHeight,
                 QImage::Format_Indexed8);
    strip.setColorTable(StandardSixteenColours());
    // The order of kArt is the button index: 0 is New and 12 is Period.
    for (int b = 0; b < kButtonImageCount; ++b) {
        for (int y = 0; y < kButtonImageHeight; ++y) {
            // Indexed8 holds one byte per pixel, so a column number is also a byte offset. Button
            // 12 starts at 12 * 16 = 192 and fills columns 192 to 207, the last of the 208. Going
            // through scanLine for each row leaves any row padding to QImage.
            uchar* row = strip.scanLine(y) + b * kButtonImageWidth;
            for (int x = 0; x < kButtonImageWidth; ++x) {
                // Every art string needs its full 16 letters, since x runs to 15 without looking
                // at the string's length.
                row[x] = static_cast<uchar>(ColourIndex(kArt[b][y][x]));
            }
        }
    }
    return strip;
}

QImage ToolbarButtonImage(int index, int width) {
    // The largest width is 16 * 16 = 256. Both arguments are checked before any pixel is read,
    // because the index goes straight into the column offset below.
    if (index < 0 || index >= kButtonImageCount || width < 1 || width > 16 * kButtonImageWidth) {
        return QImage();
    }
    // Built on the first call with valid arguments and shared by later ones, which only read it.
    static const QImage strip = ToolbarStrip();
    // Adding half the divisor rounds to the nearest whole height: width 24 gives (360 + 8) / 16 =
    // 23 for an exact 22.5. Width 1 still gives 23 / 16 = 1, so the height is never zero and the
    // division by it in the loop holds.
    const int height = (kButtonImageHeight * width + kButtonImageWidth / 2) / kButtonImageWidth;
    QImage button(width, height, QImage::Format_Indexed8);
    QVector<QRgb> colours = strip.colorTable();
    // Changing this one entry clears every face pixel at once. The table is a copy, so the strip
    // keeps its opaque grey.
    colours[kFaceIndex] = qRgba(0, 0, 0, 0);
    button.setColorTable(colours);
    for (int y = 0; y < height; ++y) {
        // Rounding down keeps the source row within 0 to 14: at height 23 the last row, 22, reads
        // 330 / 23 = 14.
        const uchar* art = strip.constScanLine(y * kButtonImageHeight / height);
        // A new QImage starts with undefined pixels; the two loops write each one.
        uchar* row = button.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The first term finds the button, the second the art column. For button 2 at width
            // 24, x = 5 reads 32 + 80 / 24 = 35, and the last x, 23, reads 32 + 15 = 47, still
            // inside that button. At this width the art columns come out two and one pixels wide
            // by turns.
            row[x] = art[index * kButtonImageWidth + x * kButtonImageWidth / width];
        }
    }
    // The conversion looks each index up in the changed table, so the transparency ends up in the
    // pixels themselves.
    return button.convertToFormat(QImage::Format_ARGB32);
}

QIcon ToolbarButtonIcon(int index) {
    QIcon icon;
    // The pixmaps come out at 16 x 15, 24 x 23, 32 x 30 and 48 x 45. QPixmap needs a running
    // QGuiApplication, which the QImage functions above do not.
    for (const int width : kButtonIconWidths) {
        const QImage image = ToolbarButtonImage(index, width);
        // A bad index already fails at the first width, and the caller gets an empty icon rather
        // than a partly filled one.
        if (image.isNull()) {
            return QIcon();
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace mosaikon
