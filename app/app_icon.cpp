#include "app/app_icon.h"

// The icon is kept as XPM text, which is C source and reads straight into an image.
#include "app/resources/mosaikon.xpm"

namespace mosaikon {

namespace {

// The page of the session icon, inclusive edges, and the size of its folded corner.
constexpr int kPageLeft = 5;
constexpr int kPageRight = 26;
constexpr int kPageTop = 1;
constexpr int kPageBottom = 30;
constexpr int kFold = 7;
// Where the half-size patchwork sits on the page.
constexpr int kPatchLeft = 8;
constexpr int kPatchTop = 11;

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kFlap = 0xFFC0C0C0u;

void DrawPage(QImage& icon) {
    const int foldLeft = kPageRight - kFold;
    for (int y = kPageTop; y <= kPageBottom; ++y) {
        for (int x = kPageLeft; x <= kPageRight; ++x) {
            // Beyond the fold's diagonal the corner is turned over: nothing there.
            const int pastFold = (x - foldLeft) - (y - kPageTop);
            if (pastFold > 0) {
                continue;
            }
            const bool inFlap = x >= foldLeft && y <= kPageTop + kFold;
            const bool edge = x == kPageLeft || x == kPageRight || y == kPageTop ||
                              y == kPageBottom || pastFold == 0 ||
                              (inFlap && (x == foldLeft || y == kPageTop + kFold));
            icon.setPixel(x, y, edge ? kBlack : inFlap ? kFlap : kWhite);
        }
    }
}

}  // namespace

QImage AppIconImage() {
    return QImage(mosaikon_xpm);
}

QPixmap AppIconPixmap() {
    return QPixmap::fromImage(AppIconImage());
}

QIcon AppIcon() {
    return QIcon(AppIconPixmap());
}

QImage SessionIconImage() {
    const QImage quilt = AppIconImage().convertToFormat(QImage::Format_ARGB32);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    DrawPage(icon);
    // Every other pixel keeps the patchwork's black seams; its right and bottom seams, on odd
    // pixels, are drawn again.
    constexpr int kHalf = 16;
    for (int j = 0; j <= kHalf; ++j) {
        for (int i = 0; i <= kHalf; ++i) {
            const bool seam = i == kHalf || j == kHalf;
            icon.setPixel(kPatchLeft + i, kPatchTop + j, seam ? kBlack : quilt.pixel(2 * i, 2 * j));
        }
    }
    return icon;
}

}  // namespace mosaikon
