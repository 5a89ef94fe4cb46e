// CExploreGrid: the thumbnails of an Explore sheet in rows and columns, with a current cell
// that the arrows move; a click or Enter picks, V varies, and each name shows on hover.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

namespace mosaikon {

class CExploreGrid : public QWidget {
    Q_OBJECT
  public:
    explicit CExploreGrid(QWidget* parent = nullptr);

    // An empty sheet of rows x columns cells, none of them drawn yet.
    void Reset(int rows, int columns);
    // Cell k's thumbnail and name; an empty name marks a cell without a quilt.
    void SetCell(int k, const QImage& thumbnail, const QString& name);
    bool HasQuilt(int k) const;
    QString NameOf(int k) const;

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    int Current() const { return m_current; }
    void SetCurrent(int k);
    // Where cell k lies in the widget, and the cell under a point (-1 for none).
    QRect CellRect(int k) const;
    int CellAt(const QPoint& point) const;

    QSize sizeHint() const override;

    // The side of a thumbnail on the screen, in pixels: its own pixels are device pixels where
    // the room allows, smaller where it does not.
    int ThumbSide() const { return m_thumb; }
    void SetThumbSide(int side);
    // The largest side that shows rows x columns thumbnails within `room` (pixels), at most
    // one device pixel per thumbnail pixel on a screen of `dpr` device pixels per pixel.
    static int FitThumbSide(QSize room, int rows, int columns, qreal dpr);

  signals:
    void Picked(int k);
    void VaryAsked(int k);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    struct Cell {
        QImage thumbnail;
        QString name;
        bool drawn = false;
    };
    int m_rows = 0;
    int m_columns = 0;
    int m_current = 0;
    int m_thumb;
    std::vector<Cell> m_cells;
};

}  // namespace mosaikon
