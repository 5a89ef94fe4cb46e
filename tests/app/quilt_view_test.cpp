// The quilt view: the picture read from the block, and what each paint shows.
#include <QPainter>
#include <QTest>
#include <cmath>

#include "app/quilt_view.h"
#include "display/image_composition.h"
#include "display/stored_picture.h"
#include "display/update_display_palette.h"
#include "engine/hit_grid.h"
#include "engine/step_quilt.h"
#include "params/random_new_quilt.h"
#include "params/random_restart_port.h"
#include "support/small_picture_block.h"

using namespace mosaikon;

namespace {

// A quilt grown for a while, with its picture block but no picture composed yet.
void GrowQuilt(QuiltState& s, std::uint16_t n) {
    // The block starts zeroed, so its header gives a width of 0 until a paint composes the
    // picture; a test can tell from that width whether composing took place.
    s.m_hImage.assign(kQuiltImageBytes, 0);
    AllocGrid(s, kGridCapacity);
    RandomNewQuilt(s);
    // Set after RandomNewQuilt, so the caller's n stands whatever that call left there, and before
    // the steps, so the quilt grows at this size. The composed picture is 2n pixels on a side: n =
    // 100 gives 200.
    s.m_nGridSize = n;
    ResetRun(s);
    s.m_bUseRandom = 1;
    RandomRestartPort port;
    RunSteps(s, port, 60000);
}

using mosaikon::testing::Put32;
using mosaikon::testing::SmallBlock;

// Samples every third pixel both ways from the top left corner, so true speaks for the sampled
// pixels alone. QRect's bottom() and right() are inclusive, hence the <= in both loops; an empty
// area gives true.
bool AllWhite(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); y += 3) {
        for (int x = area.left(); x <= area.right(); x += 3) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. The class has no fields: a test that needs a quilt builds its own state.
class QuiltViewTest : public QObject {
    Q_OBJECT

  private slots:
    void pictureIsReadBottomUpThroughTheDisplayPalette() {
        QuiltState s(1.0);
        s.m_hImage = SmallBlock();
        QCOMPARE(ImageWidth(s.m_hImage), 3);
        QCOMPARE(ImageHeight(s.m_hImage), 2);
        QCOMPARE(ImagePixelsOffset(s.m_hImage), kImagePixelsOffset);
        QImage picture = QuiltPicture(s);
        QCOMPARE(picture.format(), QImage::Format_Indexed8);
        QCOMPARE(picture.size(), QSize(3, 2));
        // Index 4 opens the top row and 3 closes the bottom one: the block stores its bottom row
        // first, QImage its top row first, so reading has to turn the rows over.
        QCOMPARE(picture.pixelIndex(0, 0), 4);
        QCOMPARE(picture.pixelIndex(2, 1), 3);
        // Without a display palette the block's own table colours it.
        QCOMPARE(picture.pixel(1, 0), qRgb(0, 0, 5));
        s.m_pPalette = std::make_unique<DisplayPalette>();
        // Colours are laid out 0xAARRGGBB. Entry 5 is the index at (1, 0), so the same pixel now
        // shows the new colour while the block's bytes stay as they were.
        s.m_pPalette->colours[5] = 0xFF123456u;
        picture = QuiltPicture(s);
        QCOMPARE(picture.pixel(1, 0), qRgb(0x12, 0x34, 0x56));
    }

    void aHeaderThatDoesNotFitTheBlockGivesNoPicture_data() {
        QTest::addColumn<std::size_t>("at");
        QTest::addColumn<std::uint32_t>("value");
        QTest::newRow("zero width") << std::size_t{4} << 0u;
        // As a signed 32-bit number this is -2. A negative height is refused even though its
        // magnitude matches the block's two rows.
        QTest::newRow("negative height") << std::size_t{8} << 0xFFFFFFFEu;
        QTest::newRow("taller than the block") << std::size_t{8} << 3u;
        // At 8 bits per pixel this width makes 2^33 bits a row, which wraps to 0 in 32-bit
        // arithmetic; the size check must not be fooled by that.
        QTest::newRow("huge width") << std::size_t{4} << 0x40000000u;
        QTest::newRow("4 bits per pixel") << std::size_t{14} << 4u;
        QTest::newRow("header size past the block") << std::size_t{0} << 0x7FFFFFFFu;
    }

    void aHeaderThatDoesNotFitTheBlockGivesNoPicture() {
        QFETCH(std::size_t, at);
        QFETCH(std::uint32_t, value);
        QuiltState s(1.0);
        s.m_hImage = SmallBlock();
        // The bit count is a 16-bit field. Put32 here would run on into the field behind it, and
        // the row would no longer test the bit count alone.
        if (at == 14) {
            s.m_hImage[14] = static_cast<std::uint8_t>(value);
        } else {
            Put32(s.m_hImage, at, value);
        }
        QVERIFY(QuiltPicture(s).isNull());
        // An empty block has no header at all, so its length has to be checked before any field is
        // read.
        s.m_hImage.clear();
        QVERIFY(QuiltPicture(s).isNull());
    }

    void nothingIsPaintedBeforeTheFirstRebuild() {
        QuiltState s(7.0);
        GrowQuilt(s, 100);
        CMoskView view(s);
        view.resize(450, 300);
        QVERIFY(AllWhite(view.grab().toImage(), QRect(0, 0, 450, 300)));
        QCOMPARE(view.m_bShowImage, std::int16_t{0});
        QCOMPARE(ImageWidth(s.m_hImage), 0);  // not composed by an ordinary paint
    }

    void rebuildComposesOnceAndTilesByThePeriod() {
        QuiltState s(7.0);
        GrowQuilt(s, 100);
        s.m_nViewPeriod = 2;
        CMoskView view(s);
        view.resize(450, 300);
        view.RebuildAndView();
        // RebuildAndView only raises the flag; the next paint, here forced by grab(), composes the
        // picture and clears it.
        QCOMPARE(view.m_bRebuild, std::int16_t{1});
        const QImage shown = view.grab().toImage();
        QCOMPARE(view.m_bRebuild, std::int16_t{0});
        QCOMPARE(s.m_bImageReady, std::int16_t{1});
        QCOMPARE(ImageWidth(s.m_hImage), 200);
        const QImage picture = QuiltPicture(s);
        for (const QPoint p : {QPoint(0, 0), QPoint(57, 13), QPoint(199, 199), QPoint(120, 88)}) {
            QCOMPARE(shown.pixel(p), picture.pixel(p));
            QCOMPARE(shown.pixel(p + QPoint(200, 0)), picture.pixel(p));
        }
        // Row 250 lies in the second tile down: 250 - 200 = 50.
        QCOMPARE(shown.pixel(10, 250), picture.pixel(10, 50));
        // Two periods: nothing beyond the second tile.
        QVERIFY(AllWhite(shown, QRect(400, 0, 50, 300)));
    }

    void newSettingsHideThePictureUntilTheNextRebuild() {
        QuiltState s(7.0);
        GrowQuilt(s, 60);
        CMoskView view(s);
        view.resize(300, 300);
        view.RebuildAndView();
        // Guards the check below from passing on a view that never showed anything. With n = 60
        // one tile covers exactly these 120 pixels.
        QVERIFY(!AllWhite(view.grab().toImage(), QRect(0, 0, 120, 120)));
        s.m_bImageReady = 0;
        QVERIFY(AllWhite(view.grab().toImage(), QRect(0, 0, 300, 300)));
        QCOMPARE(view.m_bShowImage, std::int16_t{0});
    }

    void aPaletteChangeShowsWithoutComposingAgain() {
        QuiltState s(7.0);
        GrowQuilt(s, 50);
        CMoskView view(s);
        view.resize(100, 100);
        view.RebuildAndView();
        view.grab();
        // A copy of the bytes, so the comparison at the end shows that the second paint changed
        // colours without touching the stored indices.
        const std::vector<std::uint8_t> composed = s.m_hImage;
        s.m_pPalette->colours.fill(0xFFFF0000u);
        const QImage shown = view.grab().toImage();
        QCOMPARE(shown.pixel(3, 3), qRgb(255, 0, 0));
        QCOMPARE(shown.pixel(99, 99), qRgb(255, 0, 0));
        QVERIFY(s.m_hImage == composed);
    }

    void randomResetPaletteRecolours() {
        QuiltState s(7.0);
        GrowQuilt(s, 50);
        CMoskView view(s);
        view.resize(100, 100);
        view.RebuildAndView();
        view.grab();
        // Has to be a copy: a reference would follow the change and compare equal to itself.
        const auto before = s.m_pPalette->colours;
        view.OnRandomResetPalette();
        QCOMPARE(view.m_bRebuild, std::int16_t{1});
        view.grab();
        QVERIFY(s.m_pPalette->colours != before);
        QCOMPARE(view.m_bRebuild, std::int16_t{0});
    }

    void onAHighDensityScreenEachPixelCoversWholeDevicePixels() {
        QuiltState s(7.0);
        GrowQuilt(s, 40);
        CMoskView view(s);
        view.resize(100, 100);
        view.RebuildAndView();
        // This paint composes the picture, so that QuiltPicture has something to read and OnDraw
        // below finds it ready.
        view.grab();
        const QImage picture = QuiltPicture(s);
        QImage device(200, 200, QImage::Format_RGB32);
        device.setDevicePixelRatio(2.0);
        device.fill(Qt::white);
        {
            QPainter painter(&device);
            view.OnDraw(painter);
        }
        for (int y = 0; y < 80; y += 7) {
            for (int x = 0; x < 80; x += 5) {
                const QRgb want = picture.pixel(x, y);
                // The top left and bottom right corners of the 2 by 2 square that one picture
                // pixel covers.
                QCOMPARE(device.pixel(2 * x, 2 * y), want);
                QCOMPARE(device.pixel(2 * x + 1, 2 * y + 1), want);
            }
        }
        // The 80-pixel picture ends at device pixel 160, so this corner stays white.
        QCOMPARE(device.pixel(199, 199), qRgb(255, 255, 255));
        QCOMPARE(CMoskView::PixelScale(1.25), 1);
        QCOMPARE(CMoskView::PixelScale(3.0), 3);
    }

    // Every device pixel, at ratios whole and fractional: each picture pixel a square of
    // PixelScale device pixels, never a blend, the tiles abutting, white beyond the period.
    void everyDevicePixelComesFromOnePicturePixel_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<int>("scale");
        QTest::newRow("1") << 1.0 << 1;
        QTest::newRow("1.25") << 1.25 << 1;
        // Halves round up: 1.5 gives 2 and 2.5 gives 3, where rounding to even would give 2.
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("1.75") << 1.75 << 2;
        QTest::newRow("2") << 2.0 << 2;
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("3") << 3.0 << 3;
    }

    void everyDevicePixelComesFromOnePicturePixel() {
        QFETCH(qreal, dpr);
        QFETCH(int, scale);
        QCOMPARE(CMoskView::PixelScale(dpr), scale);
        QuiltState s(7.0);
        GrowQuilt(s, 20);
        s.m_nViewPeriod = 2;
        CMoskView view(s);
        view.resize(101, 97);
        view.RebuildAndView();
        view.grab();
        const QImage picture = QuiltPicture(s);
        QCOMPARE(picture.size(), QSize(40, 40));
        // Rounded up so that a partly covered last column or row is checked too: 101 * 1.25 =
        // 126.25 gives 127.
        const QSize deviceSize(static_cast<int>(std::ceil(101 * dpr)),
                               static_cast<int>(std::ceil(97 * dpr)));
        QImage device(deviceSize, QImage::Format_RGB32);
        device.setDevicePixelRatio(dpr);
        device.fill(Qt::white);
        {
            QPainter painter(&device);
            view.OnDraw(painter);
        }
        const int tile = 40 * scale;
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                // The remainder finds the place within the tile, the division the picture pixel.
                // At scale 3 a tile is 120 wide, so x = 125 gives 5, then pixel 1.
                const QRgb want = x < 2 * tile && y < 2 * tile
                                      ? picture.pixel(x % tile / scale, y % tile / scale)
                                      : qRgb(255, 255, 255);
                // A plain comparison keeps the loop cheap over some 88,000 pixels at ratio 3, and
                // the failure names the position.
                if (device.pixel(x, y) != want) {
                    QFAIL(qPrintable(QStringLiteral("device pixel %1,%2").arg(x).arg(y)));
                }
            }
        }
    }

    void paintImageWithoutAPictureDrawsNothing() {
        QImage device(10, 10, QImage::Format_RGB32);
        QPainter painter(&device);
        QVERIFY(!CMoskView::PaintImage(painter, QRect(0, 0, 5, 5), QImage(), QRect(), 1.0));
    }
};

// Supplies a main with an application object, which the view needs as a widget. The moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(QuiltViewTest)
#include "quilt_view_test.moc"
