// CMoskView: the view that paints the quilt picture tiled over its client area.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "engine/quilt_state.h"

namespace mosaikon {

// The picture block's header, as the view reads it; each gives 0 for a block too short.
std::int32_t ImageWidth(const std::vector<std::uint8_t>& block);
std::int32_t ImageHeight(const std::vector<std::uint8_t>& block);
// biClrUsed when not 0, else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0.
std::uint32_t ColorCount(const std::vector<std::uint8_t>& block);
std::uint32_t ColorTableSize(const std::vector<std::uint8_t>& block);
// Offset of the pixels: the header's size plus the colour table's.
std::size_t ImagePixelsOffset(const std::vector<std::uint8_t>& block);

// The stored picture as an 8-bit indexed image, top row first, coloured through the display
// palette (or the block's own colour table while there is none). Null when there is no block
// or its header does not describe an 8-bit picture that lies wholly inside the block.
QImage QuiltPicture(const QuiltState& s);

// The period as the view uses it: read as signed 16-bit, at least 1.
int ShownPeriod(std::int16_t viewPeriod);

// The tiles of one paint, rows top to bottom and columns left to right: as many as the period
// allows in each direction, and no more than reach the client area's right and bottom edges.
// All sizes in the same pixels.
std::vector<QRect> TileRects(QSize client, QSize tile, int period);

class CMoskView : public QWidget {
    Q_OBJECT
  public:
    explicit CMoskView(QuiltState& state, QWidget* parent = nullptr);

    // Rebuild and View Quilt: the next paint composes the picture anew.
    void RebuildAndView();
    // Random Reset Palette: a new random palette, then the same as RebuildAndView.
    void OnRandomResetPalette();

    // The paint entry: the rebuild when requested, then the tiles.
    void OnDraw(QPainter& painter);
    // Copies the source rectangle of the picture to the destination (device pixels). Returns
    // false when there is no picture.
    static bool PaintImage(QPainter& painter, const QRect& destination, const QImage& picture,
                           const QRect& source, qreal devicePixelRatio);

    // Device pixels per picture pixel: a whole number, so no picture pixel is ever smeared.
    static int PixelScale(qreal devicePixelRatio);

    std::int16_t m_bRebuild = 0;
    std::int16_t m_bShowImage = 0;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QuiltState& m_state;
};

}  // namespace mosaikon
