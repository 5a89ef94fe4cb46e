// Explore on a screen of two device pixels per pixel and 900 x 600 pixels (the offscreen
// platform's screen of dense_screen.json): the largest sheet fits the screen, its thumbnails
// drawn one device pixel per thumbnail pixel.
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "app/command_ids.h"
#include "app/explore_grid.h"
#include "app/explore_wnd.h"
#include "app/mosk_app.h"
#include "explore/explore_sheet.h"
#include "program_test.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// An upper bound only: the polling macros go on as soon as their condition holds, so the full
// minute is spent by a failing run alone.
constexpr int kWaitMs = 60000;

}  // namespace

// Each test gets a freshly started program with its idle work paused. One test opens the real
// window and compares its pixels with a sheet grown separately from the same order; the other
// calls the size computation directly from a table, so it needs no particular screen.
class ExploreScreenTest : public ProgramTest {
    Q_OBJECT

  private slots:
    // The pixel checks below multiply by a fixed 2, so they hold on this screen alone. A failure
    // here makes Qt Test skip the test functions.
    void initTestCase() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->devicePixelRatio(), 2.0);
        QCOMPARE(screen->availableGeometry().size(), QSize(900, 600));
    }
    void init() {
        StartProgram(7.0);
        m_app->Idle().Pause();
    }
    void cleanup() { EndProgram(); }

    void theLargestSheetFitsTheScreenAtDevicePixels() {
        Dispatch(cmd::kExplore);
        CExploreWnd& w = *m_app->ExploreWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.SizeBox()->setCurrentIndex(w.SizeBox()->findData(kExploreMaxSide));
        QCOMPARE(w.Grid()->Rows(), int(kExploreMaxSide));
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        const QRect available = w.screen()->availableGeometry();
        // The frame geometry includes the title bar and borders, which the window system may
        // settle late, hence the polling. On failure the message gives the frame's position and
        // size.
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(w.frameGeometry()),
                                  qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                 .arg(w.frameGeometry().x())
                                                 .arg(w.frameGeometry().y())
                                                 .arg(w.frameGeometry().width())
                                                 .arg(w.frameGeometry().height())),
                                  kWaitMs);
        // The room allows one device pixel per thumbnail pixel: each thumbnail shows as grown.
        QCOMPARE(w.Grid()->ThumbSide() * 2, int(kExploreThumbSide));
        const QImage shown = w.Grid()->grab().toImage().convertToFormat(QImage::Format_RGB888);
        QCOMPARE(shown.devicePixelRatio(), 2.0);
        ExploreSheet sheet(w.Order());
        sheet.WaitDone();
        // Not the current cell, which its frame overlaps.
        QCOMPARE(w.Grid()->Current(), 0);
        // On eight columns, cell 9 lies right below cell 1 and 63 is the last of 64, so an error
        // in either direction's spacing shows.
        for (const int k : {1, 9, 63}) {
            const QRect cell = w.Grid()->CellRect(k);
            const ExploreCell& grown = sheet.Cell(static_cast<std::uint32_t>(k));
            QVERIFY(grown.found);
            const int side = int(kExploreThumbSide);
            // The image wraps the sheet's bytes without copying them, so `sheet` must outlive it.
            // The rows are packed, three bytes per pixel, which the explicit stride states.
            const QImage thumbnail(grown.rgb.data(), side, side, side * 3, QImage::Format_RGB888);
            QImage part = shown.copy(cell.x() * 2, cell.y() * 2, side, side);
            // The copied part inherits the ratio of 2, and QCOMPARE also compares the images'
            // ratios.
            part.setDevicePixelRatio(1.0);
            QCOMPARE(part, thumbnail);
        }
    }

    // The side as the room and the screen allow, never above one device pixel per pixel.
    void theSideFollowsTheRoomAndTheScreen_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<int>("fitted");
        QTest::newRow("wide room, scale 1") << QSize(2000, 2000) << 4 << 4 << 1.0 << 96;
        QTest::newRow("wide room, scale 1.5") << QSize(2000, 2000) << 4 << 4 << 1.5 << 64;
        QTest::newRow("wide room, scale 2") << QSize(900, 600) << 8 << 8 << 2.0 << 48;
        // Height decides: 300 / 8 gives 37 whole pixels a row, and the expected side is 7 less.
        QTest::newRow("short room") << QSize(900, 300) << 8 << 8 << 2.0 << 30;
        QTest::newRow("narrow room") << QSize(400, 2000) << 8 << 8 << 1.0 << 43;
        QTest::newRow("more rows than columns") << QSize(1000, 500) << 4 << 8 << 1.0 << 55;
        // The share is only 12 pixels, yet the side stops at 16.
        QTest::newRow("no room") << QSize(100, 100) << 8 << 8 << 1.0 << 16;
    }
    void theSideFollowsTheRoomAndTheScreen() {
        QFETCH(QSize, room);
        QFETCH(int, side);
        QFETCH(int, rows);
        QFETCH(qreal, dpr);
        QFETCH(int, fitted);
        // Rows come before columns here, unlike in the table; only the row of 4 columns and 8 rows
        // would notice a swap.
        QCOMPARE(CExploreGrid::FitThumbSide(room, rows, side, dpr), fitted);
    }
};

QTEST_MAIN(ExploreScreenTest)
#include "explore_screen_test.moc"
