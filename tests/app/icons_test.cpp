// The program and session icons at every size the icon theme asks for, and the toolbar's
// images at the sizes a toolbar asks for on screens of 1 to 3 device pixels per pixel.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/app_icon.h"
#include "app/toolbar_images.h"
// The icon as it was first drawn by hand, pixel by pixel, at its design size.
#include "program_icon_32.xpm"

using namespace mosaikon;

namespace {

constexpr QRgb kBlack = 0xFF000000u;

QImage Argb(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Where each block of the patchwork begins and ends at `size`, as a person would lay out four
// blocks over the icon with seams of `line` pixels and the last seam on the icon's edge.
struct BlockSpan {
    int first, last;
};
BlockSpan SpanOf(int k, int size, int line) {
    const int first = k * size / 4 + line;
    const int last = k == 3 ? size - line - 1 : (k + 1) * size / 4 - 1;
    return {first, last};
}

}  // namespace

class IconsTest : public QObject {
    Q_OBJECT

  private slots:
    void theProgramIconAtItsDesignSizeIsTheHandDrawnArt() {
        const QImage art = Argb(QImage(mosaikon_xpm));
        QCOMPARE(art.size(), QSize(32, 32));
        QCOMPARE(Argb(AppIconImage()), art);
        QCOMPARE(Argb(AppIconImage(32)), art);
    }

    void bothIconsComeAtEveryThemeSize_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("line");
        for (const int size : kIconSizes) {
            QTest::newRow(qPrintable(QString::number(size)))
                << size << std::max(1, static_cast<int>(std::lround(size / 32.0)));
        }
    }

    // Each block keeps the colour of its top left and bottom right corners in the art, between
    // seams of whole pixels; the session icon keeps a page on a transparent ground.
    void bothIconsComeAtEveryThemeSize() {
        QFETCH(int, size);
        QFETCH(int, line);
        const QImage art = Argb(QImage(mosaikon_xpm));
        const QImage icon = Argb(AppIconImage(size));
        QCOMPARE(icon.size(), QSize(size, size));
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const BlockSpan x = SpanOf(c, size, line), y = SpanOf(r, size, line);
                const BlockSpan ax = SpanOf(c, 32, 1), ay = SpanOf(r, 32, 1);
                QCOMPARE(icon.pixel(x.first, y.first), art.pixel(ax.first, ay.first));
                // The last row and column are short by a seam, which at the small sizes can
                // cover a corner; the design size is checked whole above.
                if (r < 3 && c < 3) {
                    QCOMPARE(icon.pixel(x.last, y.last), art.pixel(ax.last, ay.last));
                }
                // The seam before the block is `line` pixels of black, no more.
                for (int k = 1; k <= line; ++k) {
                    QCOMPARE(icon.pixel(x.first - k, y.first), kBlack);
                }
                QVERIFY(icon.pixel(x.first, y.first) != kBlack);
            }
        }
        for (int k = 0; k < line; ++k) {
            QCOMPARE(icon.pixel(size - 1 - k, size / 2), kBlack);
        }
        const QImage session = Argb(SessionIconImage(size));
        QCOMPARE(session.size(), QSize(size, size));
        QCOMPARE(qAlpha(session.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(session.pixel(size - 1, 0)), 0);  // the corner turned over
        std::set<QRgb> colours;
        for (int j = 0; j < size; ++j) {
            for (int i = 0; i < size; ++i) {
                colours.insert(session.pixel(i, j));
            }
        }
        const std::set<QRgb> all = {0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFC0C0C0u, 0xFFFF00FFu,
                                    0xFF00FFFFu, 0xFFFFFF00u, 0xFF0000FFu, 0xFF00FF00u};
        QCOMPARE(colours, all);
    }

    void sizesOutsideTheRangeGiveNoIcon() {
        for (const int size : {0, 7, 1025}) {
            QVERIFY(AppIconImage(size).isNull());
            QVERIFY(SessionIconImage(size).isNull());
        }
    }

    void theWindowIconOffersEverySize() {
        const QList<QSize> sizes = AppIcon().availableSizes();
        QCOMPARE(sizes.size(), static_cast<qsizetype>(std::size(kIconSizes)));
        for (const int size : kIconSizes) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            QCOMPARE(Argb(AppIcon().pixmap(QSize(size, size)).toImage()), Argb(AppIconImage(size)));
        }
    }

    void toolbarImagesAreTheArtInWholeDevicePixels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("16") << 16 << 15;
        QTest::newRow("24") << 24 << 23;
        QTest::newRow("32") << 32 << 30;
        QTest::newRow("48") << 48 << 45;
    }

    // Every pixel copies one art pixel, in order, and every art pixel shows; at whole factors
    // each art pixel is a square block.
    void toolbarImagesAreTheArtInWholeDevicePixels() {
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage strip = ToolbarStrip();
        for (int b = 0; b < kButtonImageCount; ++b) {
            const QImage art = Argb(ToolbarButtonImage(b, 16));
            const QImage image = Argb(ToolbarButtonImage(b, width));
            QCOMPARE(image.size(), QSize(width, height));
            std::set<std::pair<int, int>> shown;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int ax = x * 16 / width, ay = y * 15 / height;
                    if (width % 16 == 0) {
                        QCOMPARE(ax, x / (width / 16));
                    }
                    QCOMPARE(image.pixel(x, y), art.pixel(ax, ay));
                    shown.insert({ax, ay});
                }
            }
            QCOMPARE(shown.size(), std::size_t{16 * 15});
            // The art itself: the strip's colours, the button face see-through.
            for (int y = 0; y < 15; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const int index = strip.pixelIndex(16 * b + x, y);
                    QCOMPARE(art.pixel(x, y),
                             index == 7 ? 0u : strip.colorTable()[index] | 0xFF000000u);
                }
            }
        }
        QVERIFY(ToolbarButtonImage(13, 16).isNull());
        QVERIFY(ToolbarButtonImage(-1, 16).isNull());
    }

    // What a toolbar of 16 x 15 buttons gets from the icon on each screen is one of the
    // drawn images as it is, not one scaled by the icon.
    void toolbarIconsHandOutTheirImagesUnscaled_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
        QTest::newRow("3") << 3.0;
    }

    void toolbarIconsHandOutTheirImagesUnscaled() {
        QFETCH(qreal, dpr);
        for (int b = 0; b < kButtonImageCount; ++b) {
            const QIcon icon = ToolbarButtonIcon(b);
            const QList<QSize> sizes = icon.availableSizes();
            QCOMPARE(sizes,
                     QList<QSize>({QSize(16, 15), QSize(24, 23), QSize(32, 30), QSize(48, 45)}));
            const QImage given = Argb(icon.pixmap(QSize(16, 15), dpr).toImage());
            QImage drawn = Argb(ToolbarButtonImage(b, static_cast<int>(16 * dpr)));
            drawn.setDevicePixelRatio(dpr);
            QCOMPARE(given, drawn);
        }
    }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"
