// CMoskView: the view that paints the quilt picture tiled over its client area.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "display/view_flags.h"
#include "engine/quilt_state.h"

namespace mosaikon {

// The stored picture as an 8-bit indexed image, top row first, coloured through the display
// palette (or the block's own colour table while there is none). Null when there is no block
// or its header does not describe an 8-bit picture that lies wholly inside the block.
QImage QuiltPicture(const QuiltState& s);

// The flags and the rules of a paint are the view's plain part (display/); the widget paints.
class CMoskView : public QWidget, public QuiltViewFlags {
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

    // Cycle Colours: the picture is painted with its colours turned `step` steps (0: as
    // stored), and painted again at once; nothing is composed and no state changes.
    void SetColourStep(int step);
    int ColourStep() const { return m_nColourStep; }
    // Whether the view shows a picture: its last paint showed one, and nothing has taken it
    // away since (new settings hide it until the next rebuild).
    bool ShowsPicture() const;
    // Exactly what the view shows: its client area in device pixels (the image carries the
    // device pixel ratio), the tiles at the view period over the white background. Null while
    // it shows no picture. Composes nothing.
    QImage ShownPicture() const;

  signals:
    // After a paint that showed a picture where the one before showed none, or the reverse.
    void ShowsPictureChanged(bool shows);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The tiles of the stored picture as they are, after the paint's preparation.
    void PaintTiles(QPainter& painter) const;

    QuiltState& m_state;
    int m_nColourStep = 0;
    bool m_bShowedPicture = false;
};

}  // namespace mosaikon
