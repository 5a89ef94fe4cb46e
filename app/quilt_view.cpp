/*
 * Paints the stored picture as tiles measured in device pixels. A paint event goes through OnDraw,
 * which lets PrepareToPaint do a requested rebuild, and then PaintTiles converts the picture once
 * and draws it at each tile's place. ShownPicture runs the same PaintTiles on an image, without
 * the preparation, so it repeats what the view shows. Methods that change the look call update and
 * leave the drawing to a later paint event.
 */
#include "app/quilt_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/colour_cycle.h"
#include "display/stored_picture.h"
#include "display/view_tiling.h"

namespace mosaikon {

QImage QuiltPicture(const QuiltState& s) {
    const std::optional<StoredPictureLayout> layout = StoredPicture(s.m_hImage);
    if (!layout) {
        return QImage();
    }
    const std::int32_t w = layout->width;
    const std::int32_t h = layout->height;
    QImage picture(w, h, QImage::Format_Indexed8);
    if (picture.isNull()) {
        return QImage();
    }
    // The block stores its rows bottom-up: its first row is the picture's bottom row.
    for (std::int32_t r = 0; r < h; ++r) {
        const std::uint8_t* source =
            s.m_hImage.data() + layout->pixelsOffset + layout->stride * static_cast<std::size_t>(r);
        std::copy_n(source, w, picture.scanLine(h - 1 - r));
    }
    // A full table of 256, so every possible pixel byte has a colour.
    QVector<QRgb> colours(256);
    for (int k = 0; k < 256; ++k) {
        colours[k] = PictureColour(s, *layout, k);
    }
    picture.setColorTable(colours);
    return picture;
}

CMoskView::CMoskView(QuiltState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("CMoskView"));
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);
}

void CMoskView::RebuildAndView() {
    RequestRebuild();
    update();
}

void CMoskView::OnRandomResetPalette() {
    RandomResetAndRebuild(m_state);
    update();
}

void CMoskView::paintEvent(QPaintEvent*) {
    {
        // The inner block ends the painter before the signal below goes out, so no slot runs while
        // the widget is still being painted.
        QPainter painter(this);
        OnDraw(painter);
    }
    // Asked after drawing, since the preparation in OnDraw can change the answer.
    const bool shows = ShowsPicture();
    if (shows != m_bShowedPicture) {
        m_bShowedPicture = shows;
        emit ShowsPictureChanged(shows);
    }
}

int CMoskView::PixelScale(qreal devicePixelRatio) {
    // A ratio of 1.25 gives 1 and 1.5 gives 2; the lower bound keeps ratios below 0.5 from giving
    // 0 and so empty tiles.
    return std::max(1, static_cast<int>(std::lround(devicePixelRatio)));
}

void CMoskView::OnDraw(QPainter& painter) {
    if (PrepareToPaint(m_state)) {
        PaintTiles(painter);
    }
}

bool CMoskView::ShowsPicture() const {
    return m_bShowImage == 1 && m_state.m_bImageReady == 1 &&
           StoredPicture(m_state.m_hImage).has_value();
}

QImage CMoskView::ShownPicture() const {
    if (!ShowsPicture()) {
        return QImage();
    }
    const qreal dpr = devicePixelRatioF();
    // Rounded up so that a partly covered edge pixel is included: a width of 301 at ratio 1.5 is
    // 451.5, so 452 pixels.
    QImage shown(static_cast<int>(std::ceil(width() * dpr)),
                 static_cast<int>(std::ceil(height() * dpr)), QImage::Format_RGB32);
    if (shown.isNull()) {
        return QImage();
    }
    // Must be set before painting: PaintTiles reads the ratio from the painter's device to place
    // and scale the tiles.
    shown.setDevicePixelRatio(dpr);
    shown.fill(palette().color(QPalette::Window));
    QPainter painter(&shown);
    PaintTiles(painter);
    return shown;
}

void CMoskView::PaintTiles(QPainter& painter) const {
    // Every tile is the same picture: it becomes screen pixels once per paint, not per tile.
    const QImage picture =
        CycledPicture(QuiltPicture(m_state), m_nColourStep).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
        return;
    }
    // Taken from the device painted on, so the same code serves the screen and the image of
    // ShownPicture.
    const qreal dpr = painter.device()->devicePixelRatioF();
    const int scale = PixelScale(dpr);
    const PixelSize client{static_cast<int>(std::ceil(width() * dpr)),
                           static_cast<int>(std::ceil(height() * dpr))};
    // A picture of 100 by 80 at scale 2 makes tiles of 200 by 160 device pixels.
    const PixelSize tile{picture.width() * scale, picture.height() * scale};
    const QRect source = picture.rect();
    for (const TileRect& t : TileRects(client, tile, ShownPeriod(m_state.m_nViewPeriod))) {
        PaintImage(painter, QRect(t.x, t.y, t.width, t.height), picture, source, dpr);
    }
}

void CMoskView::SetColourStep(int step) {
    m_nColourStep = step;
    update();
}

bool CMoskView::PaintImage(QPainter& painter, const QRect& destination, const QImage& picture,
                           const QRect& source, qreal devicePixelRatio) {
    if (picture.isNull()) {
        return false;
    }
    // Smoothing would blend neighbouring picture pixels when they are enlarged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The painter works in logical units: x = 300 at ratio 1.5 becomes 200, which it maps back to
    // device pixel 300. Fractions are kept, since 301 would become 200.67 and rounding would shift
    // the tile.
    const QRectF logical(destination.x() / devicePixelRatio, destination.y() / devicePixelRatio,
                         destination.width() / devicePixelRatio,
                         destination.height() / devicePixelRatio);
    painter.drawImage(logical, picture, source);
    return true;
}

}  // namespace mosaikon
