// The program icon: a 32 x 32 patchwork of magenta, cyan, yellow, blue and green blocks.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace mosaikon {

QPixmap AppIconPixmap();
QIcon AppIcon();

}  // namespace mosaikon
