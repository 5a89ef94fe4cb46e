// The program icon: a 32 x 32 patchwork of magenta, cyan, yellow, blue and green blocks; and
// the icon of its session files, a page carrying the patchwork.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace mosaikon {

QImage AppIconImage();
QPixmap AppIconPixmap();
QIcon AppIcon();

// 32 x 32: a white page with a folded corner, the patchwork at half size on it, and
// transparent around the page.
QImage SessionIconImage();

}  // namespace mosaikon
