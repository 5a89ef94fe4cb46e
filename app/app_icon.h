// The program icon: a patchwork of magenta, cyan, yellow, blue and green blocks; and the icon
// of its session files, a page carrying the patchwork. Both are drawn from one description at
// any size, and written as SVG from the same description.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace mosaikon {

// The sizes the desktop's icon theme asks for; 32 is the icon's own design size, the one the
// window shows.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
inline constexpr int kIconDesignSize = 32;

// The patchwork at `size` x `size`: four by four blocks between black seams, seams a whole
// number of pixels wide. At 32 the seams are one pixel and the last row and column of blocks
// one pixel narrower. Null for a size under 8 or over 1024.
QImage AppIconImage(int size = kIconDesignSize);
QPixmap AppIconPixmap();
// The icon with a pixmap at each of kIconSizes.
QIcon AppIcon();

// A white page with a folded corner, the patchwork at half size on it, and transparent around
// the page; at 32 its lines are one pixel wide.
QImage SessionIconImage(int size = kIconDesignSize);

// The two icons as scalable pictures, in the design size's units: the same blocks, seams,
// page and fold the images are drawn from.
QByteArray AppIconSvg();
QByteArray SessionIconSvg();

}  // namespace mosaikon
