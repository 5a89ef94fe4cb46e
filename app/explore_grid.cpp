/*
 * Paints a sheet of thumbnails as a grid and turns mouse and key input into the signals Picked and
 * VaryAsked. Reset lays out empty cells, SetCell fills them one at a time, and painting, hit
 * testing and repaints take their places from CellRect. The mouse, the keys and the context menu
 * share one current cell and move it through SetCurrent. HasQuilt is asked before either signal
 * goes out, so a cell still waiting or without a quilt is not picked or varied.
 */
#include "app/explore_grid.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "explore/explore_sheet.h"

namespace mosaikon {

namespace {

constexpr int kThumb = static_cast<int>(kExploreThumbSide);
// Space between thumbnails and around the edge. The current cell's frame takes 3 pixels outside
// its thumbnail, so 6 keeps it clear of the neighbours.
constexpr int kGap = 6;
// Below this a thumbnail shows too little to choose by.
constexpr int kSmallestThumb = 16;

}  // namespace

CExploreGrid::CExploreGrid(QWidget* parent) : QWidget(parent), m_thumb(kThumb) {
    setObjectName(QStringLiteral("ExploreGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

// The current cell stays where it was if the new sheet has it, else it moves to the last cell: 15
// on a 4 x 4 sheet becomes 3 on a 2 x 2 one.
void CExploreGrid::Reset(int rows, int columns) {
    m_rows = rows;
    m_columns = columns;
    m_cells.assign(static_cast<std::size_t>(rows * columns), Cell{});
    m_current = std::min(m_current, rows * columns - 1);
    updateGeometry();
    update();
}

void CExploreGrid::SetCell(int k, const QImage& thumbnail, const QString& name) {
    Cell& cell = m_cells.at(static_cast<std::size_t>(k));
    cell.thumbnail = thumbnail;
    cell.name = name;
    cell.drawn = true;
    update(CellRect(k).adjusted(-3, -3, 3, 3));
}

// Takes any k, so the -1 of CellAt can be passed straight in.
bool CExploreGrid::HasQuilt(int k) const {
    return k >= 0 && k < static_cast<int>(m_cells.size()) && m_cells[k].drawn &&
           !m_cells[k].name.isEmpty();
}

QString CExploreGrid::NameOf(int k) const {
    return HasQuilt(k) ? m_cells[k].name : QString();
}

void CExploreGrid::SetCurrent(int k) {
    if (k < 0 || k >= static_cast<int>(m_cells.size()) || k == m_current) {
        return;
    }
    // Taken before m_current changes: the old frame has to be painted over as well as the new one
    // drawn.
    const QRect before = CellRect(m_current);
    m_current = k;
    update(before.adjusted(-3, -3, 3, 3));
    update(CellRect(k).adjusted(-3, -3, 3, 3));
}

void CExploreGrid::SetThumbSide(int side) {
    if (side == m_thumb) {
        return;
    }
    m_thumb = side;
    updateGeometry();
    update();
}

// The 1e-3 keeps a zero dpr from dividing by zero, and the 1e-9 keeps a quotient that rounding
// left just below a whole number from losing a pixel.
int CExploreGrid::FitThumbSide(QSize room, int rows, int columns, qreal dpr) {
    // Whole pixels that hold no more device pixels than a thumbnail has pixels.
    const int sharp = static_cast<int>(std::floor(kThumb / std::max<qreal>(dpr, 1e-3) + 1e-9));
    // The inverse of sizeHint, where n cells need kGap + n * (side + kGap) pixels. A length of 806
    // with 4 cells gives 800 / 4 - 6 = 194, and 6 + 4 * 200 is 806 again.
    const auto fits = [](int length, int count) {
        return count > 0 ? (length - kGap) / count - kGap : kThumb;
    };
    const int side = std::min({sharp, fits(room.width(), columns), fits(room.height(), rows)});
    // The lower limit wins over the room, so on a very small screen the grid can exceed it.
    return std::max(side, kSmallestThumb);
}

QRect CExploreGrid::CellRect(int k) const {
    if (m_columns == 0) {
        return {};
    }
    const int pitch = m_thumb + kGap;
    return {kGap + (k % m_columns) * pitch, kGap + (k / m_columns) * pitch, m_thumb, m_thumb};
}

int CExploreGrid::CellAt(const QPoint& point) const {
    for (int k = 0; k < static_cast<int>(m_cells.size()); ++k) {
        if (CellRect(k).contains(point)) {
            return k;
        }
    }
    return -1;
}

QSize CExploreGrid::sizeHint() const {
    return {kGap + m_columns * (m_thumb + kGap), kGap + m_rows * (m_thumb + kGap)};
}

bool CExploreGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int k = CellAt(help->pos());
        if (HasQuilt(k)) {
            QToolTip::showText(help->globalPos(), m_cells[k].name, this, CellRect(k));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void CExploreGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shrunk to fit a small screen, a thumbnail is smoothed rather than losing its thin lines.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(24, 24, 24));
    for (int k = 0; k < static_cast<int>(m_cells.size()); ++k) {
        const QRect r = CellRect(k);
        const Cell& cell = m_cells[k];
        if (cell.drawn && !cell.thumbnail.isNull()) {
            painter.drawImage(r, cell.thumbnail);
        } else {
            painter.fillRect(r, QColor(48, 48, 48));
            painter.setPen(QColor(160, 160, 160));
            painter.drawText(r, Qt::AlignCenter,
                             cell.drawn ? QStringLiteral("-") : QStringLiteral("..."));
        }
        if (k == m_current) {
            painter.setPen(QPen(hasFocus() ? QColor(255, 220, 80) : QColor(160, 140, 60), 3));
            painter.drawRect(r.adjusted(-2, -2, 1, 1));
        }
    }
}

void CExploreGrid::mouseReleaseEvent(QMouseEvent* event) {
    const int k = CellAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || k < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    SetCurrent(k);
    if (HasQuilt(k)) {
        emit Picked(k);
    }
}

void CExploreGrid::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(m_cells.size());
    const int row = m_current / std::max(m_columns, 1);
    const int column = m_current % std::max(m_columns, 1);
    // An arrow at the edge of the sheet stays put rather than wrapping to the next row: from cell
    // 3 of a 4 x 4 sheet, Right leaves 3.
    switch (event->key()) {
        case Qt::Key_Left:
            SetCurrent(column > 0 ? m_current - 1 : m_current);
            break;
        case Qt::Key_Right:
            SetCurrent(column + 1 < m_columns ? m_current + 1 : m_current);
            break;
        case Qt::Key_Up:
            SetCurrent(row > 0 ? m_current - m_columns : m_current);
            break;
        case Qt::Key_Down:
            SetCurrent(m_current + m_columns < count ? m_current + m_columns : m_current);
            break;
        // Handled here, Enter goes no further, so the window's own Enter does not pick a second
        // time.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (HasQuilt(m_current)) {
                emit Picked(m_current);
            }
            break;
        case Qt::Key_V:
            if (HasQuilt(m_current)) {
                emit VaryAsked(m_current);
            }
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CExploreGrid::contextMenuEvent(QContextMenuEvent* event) {
    const int k = CellAt(event->pos());
    if (!HasQuilt(k)) {
        return;
    }
    SetCurrent(k);
    QMenu menu(this);
    const QAction* take = menu.addAction(tr("Make It the Quilt"));
    const QAction* vary = menu.addAction(tr("Vary\tV"));
    // Null when the menu is dismissed, which matches neither action.
    const QAction* chosen = menu.exec(event->globalPos());
    if (chosen == take) {
        emit Picked(k);
    } else if (chosen == vary) {
        emit VaryAsked(k);
    }
}

}  // namespace mosaikon
