#include "app/app_icon.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace mosaikon {

namespace {

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kFlap = 0xFFC0C0C0u;
constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr QRgb kCyan = 0xFF00FFFFu;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kGreen = 0xFF00FF00u;

// A block of the patchwork: its colour, and the colour of its corner below the diagonal from
// its top right to its bottom left (the same colour for a whole block).
struct Block {
    QRgb colour;
    QRgb corner;
};

// Rows top to bottom.
constexpr Block kPatchwork[4][4] = {
    {{kMagenta, kCyan}, {kCyan, kCyan}, {kYellow, kBlue}, {kBlue, kBlue}},
    {{kGreen, kGreen}, {kBlue, kGreen}, {kMagenta, kMagenta}, {kCyan, kYellow}},
    {{kYellow, kBlue}, {kMagenta, kMagenta}, {kGreen, kMagenta}, {kYellow, kYellow}},
    {{kCyan, kCyan}, {kBlue, kGreen}, {kCyan, kCyan}, {kMagenta, kCyan}},
};

// The session icon's page in design units (32 x 32): its edges (right and bottom exclusive),
// the side of its folded corner, and the half-size patchwork on it.
constexpr int kPageLeft = 5;
constexpr int kPageRight = 27;
constexpr int kPageTop = 1;
constexpr int kPageBottom = 31;
constexpr int kFold = 7;
constexpr int kPatchLeft = 8;
constexpr int kPatchTop = 11;
constexpr int kPatchSpan = 16;
// The flap turned over: its left line's column and the row below its bottom line. Beyond the
// fold's diagonal, points with x - y above kFoldOuter, lies nothing; above kFoldOuter - 1 the
// diagonal's black line.
constexpr int kFlapLeft = kPageRight - 1 - kFold;
constexpr int kFlapBottom = kPageTop + kFold + 1;
constexpr double kFoldOuter = kFlapLeft - kPageTop + 0.5;

// One direction of the patchwork in pixels: where each of its five seams starts, all `width`
// wide, and the side each block's diagonal is laid out on (a short last block keeps the side
// of the others, so its diagonal is cut where the closing seam covers it).
struct Axis {
    int seam[5];
    int width;
    int side[4];
};

// Four blocks over `span` pixels, the closing seam starting at `closing`.
Axis MakeAxis(int span, int closing, int width) {
    Axis a{};
    a.width = width;
    for (int k = 0; k < 4; ++k) {
        a.seam[k] = k * span / 4;
        a.side[k] = (k + 1) * span / 4 - a.seam[k] - width;
    }
    a.seam[4] = closing;
    return a;
}

int Extent(const Axis& a) {
    return a.seam[4] + a.width;
}

// The block that pixel `p` falls in, or -1 on a seam.
int BlockAt(const Axis& a, int p) {
    for (int k = 0; k < 4; ++k) {
        if (p >= a.seam[k] + a.width && p < a.seam[k + 1]) {
            return k;
        }
    }
    return -1;
}

QRgb PatchworkPixel(const Axis& a, int x, int y) {
    const int column = BlockAt(a, x);
    const int row = BlockAt(a, y);
    if (column < 0 || row < 0) {
        return kBlack;
    }
    const Block& block = kPatchwork[row][column];
    // The pixel's centre against the diagonal, in whole numbers.
    const int i = x - a.seam[column] - a.width;
    const int j = y - a.seam[row] - a.width;
    const int nx = a.side[column];
    const int ny = a.side[row];
    return (2 * i + 1) * ny + (2 * j + 1) * nx > 2 * nx * ny ? block.corner : block.colour;
}

void DrawPatchwork(QImage& image, int left, int top, const Axis& a) {
    for (int y = 0; y < Extent(a); ++y) {
        for (int x = 0; x < Extent(a); ++x) {
            image.setPixel(left + x, top + y, PatchworkPixel(a, x, y));
        }
    }
}

int Scaled(int designUnits, int size) {
    return static_cast<int>(std::lround(designUnits * static_cast<double>(size) / kIconDesignSize));
}

int LineWidth(int size) {
    return std::max(1, Scaled(1, size));
}

bool SizeAllowed(int size) {
    return size >= 8 && size <= 1024;
}

struct Page {
    int left, right, top, bottom, flapLeft, flapBottom, line;
    // Pixels with x - y above `outer` lie beyond the fold, above `inner` on its line.
    int outer, inner;
    // The patchwork on it: its top left and its span (a whole number of pixels per block).
    int patchLeft, patchTop, patchSpan;
};

// The patchwork of the design where it fits on the page with a white margin; at the small
// sizes the largest that does (at least a pixel per block), centred across and as far above
// the bottom as it is in from the sides.
void PlacePatchwork(Page& p, int size) {
    const int designSpan = Scaled(kPatchSpan, size) / 4 * 4;
    const int inside = p.right - p.left - 2 * p.line;
    const int fits = (inside - 2 - p.line) / 4 * 4;
    if (designSpan <= fits) {
        p.patchSpan = designSpan;
        p.patchLeft = Scaled(kPatchLeft, size);
        p.patchTop = Scaled(kPatchTop, size);
        return;
    }
    p.patchSpan = std::max(fits, 4 * (p.line + 1));
    const int extent = p.patchSpan + p.line;
    p.patchLeft = p.left + (p.right - p.left - extent + 1) / 2;
    const int margin = std::max(0, p.patchLeft - p.left - p.line);
    p.patchTop = std::max(p.bottom - p.line - margin - extent, p.flapBottom);
}

Page PageAt(int size) {
    Page p{};
    p.line = LineWidth(size);
    p.left = Scaled(kPageLeft, size);
    p.right = Scaled(kPageRight, size);
    p.top = Scaled(kPageTop, size);
    p.bottom = Scaled(kPageBottom, size);
    p.flapLeft = Scaled(kFlapLeft, size);
    p.flapBottom = Scaled(kFlapBottom, size);
    const double f = static_cast<double>(size) / kIconDesignSize;
    p.outer = static_cast<int>(std::floor(kFoldOuter * f));
    p.inner = static_cast<int>(std::floor((kFoldOuter - 1) * f));
    PlacePatchwork(p, size);
    return p;
}

void DrawPage(QImage& icon, const Page& p) {
    for (int y = p.top; y < p.bottom; ++y) {
        for (int x = p.left; x < p.right; ++x) {
            // Beyond the fold's diagonal the corner is turned over: nothing there.
            if (x - y > p.outer) {
                continue;
            }
            const bool inFlap = x >= p.flapLeft && y < p.flapBottom;
            const bool edge = x < p.left + p.line || x >= p.right - p.line || y < p.top + p.line ||
                              y >= p.bottom - p.line || x - y > p.inner ||
                              (inFlap && (x < p.flapLeft + p.line || y >= p.flapBottom - p.line));
            icon.setPixel(x, y, edge ? kBlack : inFlap ? kFlap : kWhite);
        }
    }
}

// --- The scalable pictures, in design units with one-unit lines.

// The part of `r` where a*x + b*y <= c.
QVector<QPointF> ClipRect(const QRectF& r, double a, double b, double c) {
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    QVector<QPointF> kept;
    for (int k = 0; k < 4; ++k) {
        const QPointF p = corners[k];
        const QPointF q = corners[(k + 1) % 4];
        const double fp = a * p.x() + b * p.y() - c;
        const double fq = a * q.x() + b * q.y() - c;
        if (fp <= 0) {
            kept.push_back(p);
        }
        if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
            kept.push_back(p + (q - p) * (fp / (fp - fq)));
        }
    }
    return kept;
}

QString Number(double v) {
    return QString::number(v, 'g', 8);
}

QString Colour(QRgb c) {
    return QStringLiteral("#%1").arg(c & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString SvgRect(const QRectF& r, QRgb fill) {
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
        .arg(Number(r.x()), Number(r.y()), Number(r.width()), Number(r.height()), Colour(fill));
}

QString SvgPolygon(const QVector<QPointF>& points, QRgb fill) {
    QStringList xy;
    for (const QPointF& p : points) {
        xy << Number(p.x()) + QLatin1Char(',') + Number(p.y());
    }
    return QStringLiteral("<polygon points=\"%1\" fill=\"%2\"/>\n")
        .arg(xy.join(QLatin1Char(' ')), Colour(fill));
}

// The patchwork's seams and blocks, its top left at (left, top).
QString SvgPatchwork(const Axis& a, double left, double top) {
    QString svg = SvgRect(QRectF(left, top, Extent(a), Extent(a)), kBlack);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const Block& block = kPatchwork[row][column];
            const double x0 = left + a.seam[column] + a.width;
            const double y0 = top + a.seam[row] + a.width;
            const QRectF cell(x0, y0, left + a.seam[column + 1] - x0, top + a.seam[row + 1] - y0);
            svg += SvgRect(cell, block.colour);
            if (block.corner != block.colour) {
                // Where (x - x0) / side + (y - y0) / side >= 1.
                const double nx = a.side[column];
                const double ny = a.side[row];
                svg += SvgPolygon(ClipRect(cell, -1.0 / nx, -1.0 / ny, -1.0 - x0 / nx - y0 / ny),
                                  block.corner);
            }
        }
    }
    return svg;
}

QByteArray SvgDocument(const QString& body) {
    const QString n = QString::number(kIconDesignSize);
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                           "viewBox=\"0 0 %1 %1\">\n")
                .arg(n) +
            body + QStringLiteral("</svg>\n"))
        .toUtf8();
}

}  // namespace

QImage AppIconImage(int size) {
    if (!SizeAllowed(size)) {
        return QImage();
    }
    QImage icon(size, size, QImage::Format_ARGB32);
    const int line = LineWidth(size);
    DrawPatchwork(icon, 0, 0, MakeAxis(size, size - line, line));
    return icon;
}

QPixmap AppIconPixmap() {
    return QPixmap::fromImage(AppIconImage());
}

QIcon AppIcon() {
    QIcon icon;
    for (const int size : kIconSizes) {
        icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
    }
    return icon;
}

QImage SessionIconImage(int size) {
    if (!SizeAllowed(size)) {
        return QImage();
    }
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    const Page page = PageAt(size);
    DrawPage(icon, page);
    DrawPatchwork(icon, page.patchLeft, page.patchTop,
                  MakeAxis(page.patchSpan, page.patchSpan, page.line));
    return icon;
}

QByteArray AppIconSvg() {
    return SvgDocument(SvgPatchwork(MakeAxis(kIconDesignSize, kIconDesignSize - 1, 1), 0, 0));
}

QByteArray SessionIconSvg() {
    const Page p = PageAt(kIconDesignSize);
    const QRectF page(p.left, p.top, p.right - p.left, p.bottom - p.top);
    const QRectF inside = page.adjusted(p.line, p.line, -p.line, -p.line);
    const QRectF flap(p.flapLeft, inside.top(), inside.right() - p.flapLeft,
                      p.flapBottom - inside.top());
    const QRectF flapInside = flap.adjusted(p.line, 0, 0, -p.line);
    const double inner = kFoldOuter - p.line;
    QString body = SvgPolygon(ClipRect(page, 1, -1, kFoldOuter), kBlack);
    body += SvgPolygon(ClipRect(inside, 1, -1, inner), kWhite);
    body += SvgPolygon(ClipRect(flap, 1, -1, kFoldOuter), kBlack);
    body += SvgPolygon(ClipRect(flapInside, 1, -1, inner), kFlap);
    body += SvgPatchwork(MakeAxis(p.patchSpan, p.patchSpan, p.line), p.patchLeft, p.patchTop);
    return SvgDocument(body);
}

}  // namespace mosaikon
