#include "app/app_icon.h"

#include <QImage>

// The icon is kept as XPM text, which is C source and reads straight into an image.
#include "app/resources/mosaikon.xpm"

namespace mosaikon {

QPixmap AppIconPixmap() {
    return QPixmap::fromImage(QImage(mosaikon_xpm));
}

QIcon AppIcon() {
    return QIcon(AppIconPixmap());
}

}  // namespace mosaikon
