#include "app/quilt_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/image_composition.h"
#include "display/palette_builders.h"

namespace mosaikon {

namespace {

std::uint32_t Read32(const std::vector<std::uint8_t>& block, std::size_t at) {
    if (block.size() < at + 4) {
        return 0;
    }
    return std::uint32_t{block[at]} | std::uint32_t{block[at + 1]} << 8 |
           std::uint32_t{block[at + 2]} << 16 | std::uint32_t{block[at + 3]} << 24;
}

std::uint16_t Read16(const std::vector<std::uint8_t>& block, std::size_t at) {
    if (block.size() < at + 2) {
        return 0;
    }
    return static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
}

QVector<QRgb> ColourTable(const QuiltState& s, std::size_t tableOffset) {
    QVector<QRgb> colours(256);
    for (int k = 0; k < 256; ++k) {
        if (s.m_pPalette) {
            colours[k] = s.m_pPalette->colours[k];
        } else {
            const std::uint8_t* q = s.m_hImage.data() + tableOffset + 4 * k;
            colours[k] = qRgb(q[2], q[1], q[0]);
        }
    }
    return colours;
}

}  // namespace

std::int32_t ImageWidth(const std::vector<std::uint8_t>& block) {
    return static_cast<std::int32_t>(Read32(block, 4));
}

std::int32_t ImageHeight(const std::vector<std::uint8_t>& block) {
    return static_cast<std::int32_t>(Read32(block, 8));
}

std::uint32_t ColorCount(const std::vector<std::uint8_t>& block) {
    if (const std::uint32_t used = Read32(block, 32); used != 0) {
        return used;
    }
    switch (Read16(block, 14)) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

std::uint32_t ColorTableSize(const std::vector<std::uint8_t>& block) {
    return ColorCount(block) * 4;
}

std::size_t ImagePixelsOffset(const std::vector<std::uint8_t>& block) {
    return std::size_t{Read32(block, 0)} + ColorTableSize(block);
}

QImage QuiltPicture(const QuiltState& s) {
    const std::vector<std::uint8_t>& block = s.m_hImage;
    const std::int32_t w = ImageWidth(block);
    const std::int32_t h = ImageHeight(block);
    // Whatever the header says, nothing outside the block is read.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || Read16(block, 14) != 8 ||
        ColorCount(block) > 256 || Read32(block, 0) < kImageHeaderBytes) {
        return QImage();
    }
    const std::size_t stride = RowStride(static_cast<std::uint32_t>(w));
    const std::size_t pixels = ImagePixelsOffset(block);
    const std::size_t tableOffset = Read32(block, 0);
    if (pixels > block.size() || stride * static_cast<std::size_t>(h) > block.size() - pixels ||
        tableOffset + 1024 > block.size()) {
        return QImage();
    }
    QImage picture(w, h, QImage::Format_Indexed8);
    if (picture.isNull()) {
        return QImage();
    }
    // The block stores its rows bottom-up: its first row is the picture's bottom row.
    for (std::int32_t r = 0; r < h; ++r) {
        const std::uint8_t* source = block.data() + pixels + stride * static_cast<std::size_t>(r);
        std::copy_n(source, w, picture.scanLine(h - 1 - r));
    }
    picture.setColorTable(ColourTable(s, tableOffset));
    return picture;
}

int ShownPeriod(std::int16_t viewPeriod) {
    return viewPeriod < 1 ? 1 : viewPeriod;
}

std::vector<QRect> TileRects(QSize client, QSize tile, int period) {
    std::vector<QRect> tiles;
    if (tile.width() <= 0 || tile.height() <= 0) {
        return tiles;
    }
    const int rows = std::min(client.height() / tile.height() + 1, period);
    const int columns = std::min(client.width() / tile.width() + 1, period);
    tiles.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            tiles.emplace_back(i * tile.width(), j * tile.height(), tile.width(), tile.height());
        }
    }
    return tiles;
}

CMoskView::CMoskView(QuiltState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("CMoskView"));
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);
}

void CMoskView::RebuildAndView() {
    m_bRebuild = 1;
    update();
}

void CMoskView::OnRandomResetPalette() {
    RandomResetPalette(m_state);
    RebuildAndView();
}

void CMoskView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnDraw(painter);
}

int CMoskView::PixelScale(qreal devicePixelRatio) {
    return std::max(1, static_cast<int>(std::lround(devicePixelRatio)));
}

void CMoskView::OnDraw(QPainter& painter) {
    if (m_bRebuild == 1) {
        RebuildImage(m_state);
        m_bRebuild = 0;
        m_state.m_bImageReady = 1;
    }
    m_bShowImage = m_state.m_bImageReady;
    if (m_state.m_hImage.empty() || m_bShowImage != 1) {
        return;
    }
    const QImage picture = QuiltPicture(m_state);
    if (picture.isNull()) {
        return;
    }
    const qreal dpr = painter.device()->devicePixelRatioF();
    const int scale = PixelScale(dpr);
    const QSize client(static_cast<int>(std::ceil(width() * dpr)),
                       static_cast<int>(std::ceil(height() * dpr)));
    const QRect source = picture.rect();
    for (const QRect& tile :
         TileRects(client, picture.size() * scale, ShownPeriod(m_state.m_nViewPeriod))) {
        PaintImage(painter, tile, picture, source, dpr);
    }
}

bool CMoskView::PaintImage(QPainter& painter, const QRect& destination, const QImage& picture,
                           const QRect& source, qreal devicePixelRatio) {
    if (picture.isNull()) {
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF logical(destination.x() / devicePixelRatio, destination.y() / devicePixelRatio,
                         destination.width() / devicePixelRatio,
                         destination.height() / devicePixelRatio);
    painter.drawImage(logical, picture, source);
    return true;
}

}  // namespace mosaikon
