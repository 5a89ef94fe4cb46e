// Deep View zoomed and panned: the wheel, the keys and a drag over one tile, the region's own
// counts grown once the view is still, its colours changed without growing again.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/command_ids.h"
#include "app/deep_view.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "commands/deep_picture_form.h"
#include "commands/deep_view_zoom.h"
#include "deep/deep_grow.h"
#include "deep/region_picture_rows.h"
#include "deep_view_fixture.h"
#include "display/view_tiling.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

constexpr std::uint64_t kMostSteps = std::uint64_t{1} << 26;

}  // namespace

class DeepViewZoomTest : public DeepViewFixture {
    Q_OBJECT

  private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup() { EndProgramInWindow(); }

    // The wheel zooms about the pointer at once; once still, the region grows in its own finer
    // grid, one cell per pixel, the counts GrowDeepRegion makes of the view's trajectories.
    void theWheelZoomsAboutThePointerAndTheRegionGrows() {
        StartWhole();
        const QImage whole = Grab();
        const std::size_t starts = Deep().Starts();
        const QPointF at(70, 50);
        Wheel(at, 120);
        Wheel(at, 120);
        std::optional<DeepViewZoom> want;
        for (int k = 0; k < 2; ++k) {
            want = ZoomAbout(want, Window(), Period(), kDeepViewZoomStep, at.x(), at.y());
        }
        QVERIFY(want);
        QCOMPARE(Deep().ShownRegion(), std::optional(ZoomedRegion(*want, Window())));
        QCOMPARE(Deep().Starts(), starts);
        QVERIFY(Deep().TimersActive());
        // The last picture, scaled, answers at once.
        QVERIFY(Grab() != whole);
        WaitForZoomedGrowth(starts + 1);
        QCOMPARE(Deep().Starts(), starts + 1);
        QVERIFY(!Deep().TimersActive());
        const DeepRegion grid = *Deep().ShownGrid();
        QCOMPARE(grid, DeepRegionOfTile(*Deep().ShownRegion(), Window().width, Window().height));
        QCOMPARE(Deep().ShownCells(), grid.cells);
        QVERIFY(grid.cells > DeepViewCells(Window(), Period()));
        CheckShownIsTheRegionGrown(grid);
        QTRY_COMPARE_WITH_TIMEOUT(Grab(), Shown(), kSettleMs);
    }

    // The keys zoom about the view's centre; a drag moves the picture with the pointer, only
    // while zoomed.
    void theKeysZoomAndADragPans() {
        StartWhole();
        const std::size_t starts = Deep().Starts();
        Drag(QPointF(100, 100), QPointF(60, 70));
        QCOMPARE(Deep().ShownRegion(), std::nullopt);
        const QPointF centre(Window().width / 2.0, Window().height / 2.0);
        std::optional<DeepViewZoom> want;
        const Qt::Key keys[] = {Qt::Key_Equal, Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Minus};
        for (const Qt::Key key : keys) {
            QTest::keyClick(m_app->Frame(), key, Qt::ControlModifier);
            want = ZoomAbout(want, Window(), Period(),
                             key == Qt::Key_Minus ? 1 / kDeepViewZoomStep : kDeepViewZoomStep,
                             centre.x(), centre.y());
            QVERIFY(want);
            QCOMPARE(Deep().ShownRegion(), std::optional(ZoomedRegion(*want, Window())));
        }
        Drag(QPointF(100, 100), QPointF(60, 70));
        want = PanBy(*want, Window(), -40, -30);
        QCOMPARE(Deep().ShownRegion(), std::optional(ZoomedRegion(*want, Window())));
        QVERIFY(want->left > 0.0 && want->top > 0.0);
        WaitForZoomedGrowth(starts + 1);
        QCOMPARE(*Deep().ShownGrid(),
                 DeepRegionOfTile(ZoomedRegion(*want, Window()), Window().width, Window().height));
        // Far past the tile's top-left edges the region stops there.
        Drag(QPointF(10, 10), QPointF(300, 250));
        QCOMPARE(Deep().ShownRegion()->left, 0.0);
        QCOMPARE(Deep().ShownRegion()->top, 0.0);
        WaitForZoomedGrowth(starts + 2);
        QCOMPARE(Deep().ShownGrid()->left, 0u);
        QCOMPARE(Deep().ShownGrid()->top, 0u);
    }

    void ctrlZeroOrHomeShowsTheWholePeriodAgain() {
        const QKeyCombination keys[] = {QKeyCombination(Qt::ControlModifier, Qt::Key_0),
                                        QKeyCombination(Qt::NoModifier, Qt::Key_Home)};
        for (const QKeyCombination key : keys) {
            StartWhole();
            const std::size_t starts = Deep().Starts();
            Wheel(QPointF(30, 30), 240);
            WaitForZoomedGrowth(starts + 1);
            QTest::keyClick(m_app->Frame(), key.key(), key.keyboardModifiers());
            QCOMPARE(Deep().ShownRegion(), std::nullopt);
            QTRY_VERIFY_WITH_TIMEOUT(Deep().Starts() == starts + 2 && !Deep().Growing() &&
                                         Deep().ShownCells() != 0 && !Deep().TimersActive(),
                                     kSettleMs);
            QCOMPARE(Deep().ShownGrid(), std::nullopt);
            QCOMPARE(Deep().ShownCells(), DeepViewCells(Window(), Period()));
            // Zoomed again and turned off: nothing is zoomed when it is turned on.
            Wheel(QPointF(30, 30), 120);
            QVERIFY(Deep().ShownRegion());
            Dispatch(cmd::kDeepView);
            QCOMPARE(Deep().ShownRegion(), std::nullopt);
            QVERIFY(!Deep().TimersActive());
            Dispatch(cmd::kDeepView);
            QCOMPARE(Deep().ShownRegion(), std::nullopt);
            cleanup();
        }
    }

    // New colours tone the region's counts again: no growth, the same cells lit.
    void aColourChangeWhileZoomedTonesAgainWithoutGrowing() {
        StartWhole();
        const std::size_t starts = Deep().Starts();
        Wheel(QPointF(150, 90), 360);
        WaitForZoomedGrowth(starts + 1);
        const QImage before = Deep().ShownPicture();
        const DeepRegion grid = *Deep().ShownGrid();
        const std::size_t rounds = Deep().GrowthRounds();
        const std::size_t retones = Deep().Retones();
        Dispatch(cmd::kRandomResetPalette);
        QTRY_COMPARE_WITH_TIMEOUT(Deep().Retones(), retones + 1, kSettleMs);
        QVERIFY(!Deep().Growing());
        QVERIFY(!Deep().TimersActive());
        QCOMPARE(Deep().GrowthRounds(), rounds);
        QCOMPARE(Deep().Starts(), starts + 1);
        QCOMPARE(*Deep().ShownGrid(), grid);
        const QImage after = Deep().ShownPicture();
        QCOMPARE(after.size(), before.size());
        // Not "after != before": a new palette may leave the few entries a sparse region shows
        // as they were (three of the kinds keep those above their highest anchor). The picture
        // is the new palette's, checked against the counts grown anew below.
        for (int y = 0; y < after.height(); y += 3) {
            for (int x = 0; x < after.width(); x += 3) {
                QCOMPARE(after.pixel(x, y) == qRgb(0, 0, 0), before.pixel(x, y) == qRgb(0, 0, 0));
            }
        }
        CheckShownIsTheRegionGrown(grid);
    }

  private:
    // Deep View on and grown over the whole period, in the quilt's palette, the program's run
    // held so that the quilt stays.
    void StartWhole() {
        WriteProfile("[Deep Picture]\nColours=quilt\nBackground=#000000\n");
        StartProgramInWindow(true);
        // Zoomed views grow finer grids: a short growth keeps the test quick on a busy machine.
        Deep().SetMostSteps(kMostSteps);
        Dispatch(cmd::kDeepView);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
    }

    void WaitForZoomedGrowth(std::size_t starts) {
        QTRY_VERIFY_WITH_TIMEOUT(Deep().Starts() == starts && !Deep().Growing() &&
                                     Deep().ShownGrid() && !Deep().TimersActive(),
                                 kSettleMs);
    }

    // The shown pixels are the region's picture of its counts grown by GrowDeepRegion from
    // the view's trajectories, up to the round shown.
    void CheckShownIsTheRegionGrown(const DeepRegion& grid) {
        const DeepViewPlan plan = PlanDeepView(DeepQuiltOf(*m_app), grid.cells,
                                               DeepViewThreads(DefaultDeepThreads()), kMostSteps);
        DeepJob job = plan.job;
        job.last = plan.ends[Deep().ShownRound()];
        RegionCounts counts(grid);
        QCOMPARE(GrowDeepRegion(job, counts, {.threads = 2}), DeepOutcome::Done);
        QVERIFY(counts.NonZero() > 0);
        const ToneSettings settings =
            DeepPictureTone(m_app->DeepPictures().Proposal(std::string(), std::string()));
        const DeepTone tone = RegionTone(counts, settings, m_app->m_palette);
        // The quilt's palette as the ramp of the log tone, on black.
        QVERIFY(!tone.indexed() && !tone.transparent());
        const RegionPictureRows rows(counts, tone);
        const QImage shown = Shown();
        QCOMPARE(shown.size(), QSize(static_cast<int>(grid.width), static_cast<int>(grid.height)));
        std::vector<std::uint8_t> row(rows.RowBytes());
        for (std::uint32_t y = 0; y < grid.height; ++y) {
            rows.ComposeRow(y, row.data());
            for (std::uint32_t x = 0; x < grid.width; ++x) {
                const QRgb got = shown.pixel(static_cast<int>(x), static_cast<int>(y));
                // The view keeps a ramp's place in 1/256 of an entry: within a rounding.
                QVERIFY(std::abs(qRed(got) - row[3 * x]) <= 1);
                QVERIFY(std::abs(qGreen(got) - row[3 * x + 1]) <= 1);
                QVERIFY(std::abs(qBlue(got) - row[3 * x + 2]) <= 1);
            }
        }
    }

    void Wheel(QPointF at, int angle) {
        QWidget* view = m_app->View();
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    }

    void Drag(QPointF from, QPointF to) {
        QWidget* view = m_app->View();
        const auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButton button,
                                 Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    DeviceSize Window() const {
        const QSize size = m_app->View()->size();
        return DeviceSize{size.width(), size.height()};
    }
    std::uint32_t Period() const {
        return static_cast<std::uint32_t>(ShownPeriod(m_app->m_nViewPeriod));
    }
};

QTEST_MAIN(DeepViewZoomTest)
#include "deep_view_zoom_test.moc"
