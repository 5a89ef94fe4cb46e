// The window on a screen of more than one device pixel per pixel (QT_SCALE_FACTOR, set by the
// test's runner): the picture in whole device pixels per picture pixel, the copy exactly what
// the view shows, and the toolbar's art drawn for the screen rather than smoothed.
#include <QAction>
#include <QImage>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "app/toolbar_images.h"
#include "engine/hit_grid.h"
#include "program_test.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// The longest a state the checks wait for may take on a loaded machine.
constexpr int kSettleMs = 20000;

// Whether `art`'s opaque pixels lie exactly on `shown` with its top left at (left, top).
bool LiesAt(const QImage& shown, const QImage& art, int left, int top) {
    // Only fully opaque pixels count, because the others let the button's background through and
    // have no fixed colour. The caller must keep the art within `shown`: no bounds are checked
    // here.
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            const QRgb a = art.pixel(x, y);
            if (qAlpha(a) == 255 && shown.pixel(left + x, top + y) != a) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Shows the program's main window at the ratio the environment sets and compares grabbed pixels
// with the picture and the toolbar art. The idle work is paused and the cells are filled by hand,
// so the picture stays the same while it is checked.
class HighDensityTest : public ProgramTest {
    Q_OBJECT

  private slots:
    // Qt reads the variable when the application is created, so a test can only check it. An unset
    // or unreadable value leaves `ok` false and fails here, before the other tests run.
    void initTestCase() {
        bool ok = false;
        m_dpr = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        QVERIFY2(ok && m_dpr > 1.0, "run with QT_SCALE_FACTOR above 1");
    }

    void init() {
        QVERIFY(m_dir.isValid());
        StartProgram(5.0);
        m_app->Idle().Pause();
        // Values differ along x and repeat every nine rows: cell (3, 10) gets 1 + 3 + 7 * 1 = 11.
        // None is below 1.
        SetCells([](int x, int y) { return 1 + x + 7 * (y % 9); });
        m_app->Frame()->resize(700, 560);
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
    }
    void cleanup() { EndProgram(); }

    void thePictureIsWholeDevicePixelsAndTheCopyIsWhatShows() {
        CMoskView* view = m_app->Frame()->View();
        QCOMPARE(view->devicePixelRatioF(), m_dpr);
        m_app->m_nViewPeriod = 2;
        Dispatch(cmd::kRebuildAndView);
        QTRY_VERIFY_WITH_TIMEOUT(view->ShowsPicture(), kSettleMs);
        const QImage shown = view->ShownPicture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.devicePixelRatio(), m_dpr);
        // Rounded up, so a partly covered last device pixel is included: 701 pixels at 1.5 are
        // 1051.5, hence 1052.
        QCOMPARE(shown.size(), QSize(static_cast<int>(std::ceil(view->width() * m_dpr)),
                                     static_cast<int>(std::ceil(view->height() * m_dpr))));
        QCOMPARE(view->grab().toImage().convertToFormat(QImage::Format_RGB32), shown);
        const QImage picture = QuiltPicture(*m_app);
        const int scale = CMoskView::PixelScale(m_dpr);
        const int tile = picture.width() * scale;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // A period of 2 shows two tiles each way, and the rest is white. With a scale of 2
                // and a picture 100 wide, a tile is 200, and device pixel 250 shows picture pixel
                // 250 % 200 / 2 = 25.
                const QRgb want = x < 2 * tile && y < 2 * tile
                                      ? picture.pixel(x % tile / scale, y % tile / scale)
                                      : qRgb(255, 255, 255);
                if (shown.pixel(x, y) != want) {
                    QFAIL(qPrintable(QStringLiteral("device pixel %1,%2").arg(x).arg(y)));
                }
            }
        }
    }

    void theToolbarShowsItsArtDrawnForTheScreen() {
        QToolBar* bar = m_app->Frame()->ToolBar();
        QCOMPARE(bar->iconSize(), QSize(16, 15));
        for (const int id : {cmd::kFileNew, cmd::kFileOpen, cmd::kIterationStatus}) {
            auto* button =
                qobject_cast<QToolButton*>(bar->widgetForAction(m_app->Frame()->Action(id)));
            // A disabled button would draw its icon greyed, and no pixel would match the art.
            QVERIFY(button != nullptr && button->isEnabled());
            const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(shown.devicePixelRatio(), m_dpr);
            const int index = id == cmd::kFileNew ? 0 : id == cmd::kFileOpen ? 1 : 11;
            // The art is asked for at the screen's own size: 16 at a ratio of 1.5 is 24 device
            // pixels.
            const QImage art = ToolbarButtonImage(index, static_cast<int>(std::lround(16 * m_dpr)));
            bool found = false;
            // The style decides where the icon sits in the button, so every position is tried. The
            // limits keep the art inside the grab; a grab smaller than the art finds nothing.
            for (int top = 0; !found && top + art.height() <= shown.height(); ++top) {
                for (int left = 0; !found && left + art.width() <= shown.width(); ++left) {
                    found = LiesAt(shown, art, left, top);
                }
            }
            QVERIFY2(found, qPrintable(QStringLiteral("the art of command %1").arg(id)));
        }
    }

  private:
    // Set once from the environment in initTestCase and only read afterwards.
    qreal m_dpr = 1.0;
};

QTEST_MAIN(HighDensityTest)
#include "high_density_test.moc"
