// Deep View zoomed and panned: the wheel, the keys and a drag over one tile, the region's own
// counts grown once the view is still, its colours changed without growing again.
#include <QApplication>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/command_ids.h"
#include "app/deep_view.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "commands/deep_picture_form.h"
#include "deep/deep_grow.h"
#include "deep/lane_block.h"
#include "deep/region_picture_rows.h"
#include "deep_view/deep_view_zoom.h"
#include "deep_view_fixture.h"
#include "display/view_tiling.h"
#include "engine/quilt_state.h"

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

    // A drag moves the last picture with the pointer at once; where it uncovers the view, the
    // whole period's picture shows, scaled and mirrored as the tile is, below the rows the
    // whole view held too. Nothing is white.
    void aDragShowsTheLastPictureMovedOverWhatIsKnown() {
        StartWhole("magma");
        const std::size_t starts = Deep().Starts();
        Wheel(QPointF(Window().width / 2.0, Window().height - 4.0), 240);
        WaitForZoomedGrowth(starts + 1);
        const QImage region = Shown();
        const TileRegion before = *Deep().ShownRegion();
        Drag(QPointF(100, 100), QPointF(60, 70));
        QVERIFY(Deep().TimersActive());
        const TileRegion after = *Deep().ShownRegion();
        const double scale = Window().width / (before.right - before.left);
        QCOMPARE(qRound((after.left - before.left) * scale), 40);
        QCOMPARE(qRound((after.top - before.top) * scale), 30);
        // The view now reaches below the rows of the tile that the whole view showed.
        QVERIFY(after.bottom * 2 * DeepViewCells(Window(), Period()) > Window().height + 10);
        const QImage moved = Grab();
        QCOMPARE(Whites(moved), 0);
        // The picture's own pixels moved 40 left and 30 up: its grid's cells are a little off
        // the zoom's pixels, so each is mixed from the picture's pixels around its place.
        for (int y = 1; y + 31 < moved.height(); y += 2) {
            for (int x = 1; x + 41 < moved.width(); x += 2) {
                QVERIFY2(Between(moved.pixel(x, y), region, x + 40, y + 30),
                         qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
            }
        }
        // What it uncovered shows the quilt, not one flat colour.
        QSet<QRgb> strip;
        for (int y = moved.height() - 28; y < moved.height(); ++y) {
            for (int x = 0; x < moved.width(); ++x) {
                strip.insert(moved.pixel(x, y));
            }
        }
        QVERIFY2(strip.size() > 16, qPrintable(QString::number(strip.size())));
    }

    // Home shows the whole period's last picture at once, pixel for pixel beside the part that
    // was zoomed (which shows its own finer picture, scaled down), until the new one is grown.
    void homeShowsTheWholePeriodsPictureUntilItsOwnIsGrown() {
        StartWhole("magma");
        const QImage whole = Grab();
        QCOMPARE(whole, Shown());
        const std::size_t starts = Deep().Starts();
        Wheel(QPointF(100, 80), 360);
        WaitForZoomedGrowth(starts + 1);
        const TileRegion region = *Deep().ShownRegion();
        QTest::keyClick(m_app->Frame(), Qt::Key_Home);
        QVERIFY(Deep().TimersActive());
        const QImage home = Grab();
        QCOMPARE(home.size(), whole.size());
        const double side = 2.0 * DeepViewCells(Window(), Period());
        const QRect part(QPoint(static_cast<int>(std::floor(region.left * side)) - 1,
                                static_cast<int>(std::floor(region.top * side)) - 1),
                         QPoint(static_cast<int>(std::ceil(region.right * side)) + 1,
                                static_cast<int>(std::ceil(region.bottom * side)) + 1));
        int beside = 0;
        for (int y = 0; y < home.height(); ++y) {
            for (int x = 0; x < home.width(); ++x) {
                if (!part.contains(x, y)) {
                    QCOMPARE(home.pixel(x, y), whole.pixel(x, y));
                    ++beside;
                }
            }
        }
        QVERIFY(beside > home.width() * home.height() / 2);
        QCOMPARE(Whites(home), Whites(whole));
        // Grown again, it is the picture it was.
        QTRY_VERIFY_WITH_TIMEOUT(
            Deep().Starts() == starts + 2 && !Deep().Growing() && !Deep().TimersActive(),
            kSettleMs);
        QCOMPARE(Grab(), whole);
    }

    // A pan's regrowth shows none of its rounds that have fewer steps a cell than the picture
    // shown meanwhile: the window keeps that one, moved, until the new one is as good, here
    // its last round, which replaces it whole.
    void aRegrowthKeepsTheBetterPictureUntilItsOwnIsAsGood() {
        StartWhole("magma");
        const std::uint64_t block = std::uint64_t{deep_detail::kBlockLanes} *
                                    DeepViewThreads(DefaultDeepThreads()) *
                                    kDeepViewTrajectorySteps;
        Deep().SetMostSteps(32 * block);
        const std::size_t starts = Deep().Starts();
        Wheel(QPointF(100, 80), 240);
        WaitForZoomedGrowth(starts + 1);
        const DeepRegion grown = *Deep().ShownGrid();
        Drag(QPointF(100, 100), QPointF(99, 100));
        const QImage kept = Grab();
        QCOMPARE(Whites(kept), 0);
        bool sparser = false;
        const auto replaced = [&] {
            if (Deep().ShownGrid() == grown) {
                sparser = sparser || Grab() != kept;
                return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(replaced(), kSettleMs);
        QVERIFY(!sparser);
        QCOMPARE(Deep().Starts(), starts + 2);
        const DeepRegion grid = *Deep().ShownGrid();
        QCOMPARE(grid.left, grown.left + 1);
        const DeepViewPlan plan = PlanDeepView(QuiltOf(*m_app), grid.cells,
                                               DeepViewThreads(DefaultDeepThreads()), 32 * block);
        QVERIFY(plan.ends.size() > 2);
        QCOMPARE(Deep().ShownRound(), plan.ends.size() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(Grab(), Shown(), kSettleMs);
    }

  private:
    // Deep View on and grown over the whole period, in the quilt's palette or the map named,
    // the program's run held so that the quilt stays.
    // Exposed by the highest count, so that a picture is the tone of its counts alone (the
    // auto exposure carries its points on from round to round).
    void StartWhole(const char* colours = "quilt") {
        WriteProfile(
            QStringLiteral("[Deep Picture]\nColours=%1\nBackground=#000000\nExposure=max\n")
                .arg(colours)
                .toUtf8()
                .constData());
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
        const DeepViewPlan plan = PlanDeepView(QuiltOf(*m_app), grid.cells,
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

    // Whether each channel of `colour` lies between the least and the most of that channel in
    // the 3 x 3 pixels of `image` about (x, y).
    static bool Between(QRgb colour, const QImage& image, int x, int y) {
        const auto channel = [](QRgb c, int k) {
            return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c);
        };
        for (int k = 0; k < 3; ++k) {
            int least = 255, most = 0;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    least = std::min(least, channel(image.pixel(x + i, y + j), k));
                    most = std::max(most, channel(image.pixel(x + i, y + j), k));
                }
            }
            if (channel(colour, k) < least - 1 || channel(colour, k) > most + 1) {
                return false;
            }
        }
        return true;
    }

    static int Whites(const QImage& image) {
        int white = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                white += image.pixel(x, y) == qRgb(255, 255, 255);
            }
        }
        return white;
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
