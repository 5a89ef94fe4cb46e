// View Deep View: the deep picture that fills the view, its colours, restarts and stop, and the
// program's picture behind it.
#include <QAction>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <cstring>
#include <memory>
#include <optional>

#include "app/command_ids.h"
#include "app/deep_view.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/progress_pane.h"
#include "app/quilt_view.h"
#include "commands/deep_picture_form.h"
#include "commands/progress_text.h"
#include "deep/deep_grow.h"
#include "deep_view/deep_view_growth.h"
#include "deep_view/deep_view_plan.h"
#include "deep_view_fixture.h"
#include "display/view_tiling.h"
#include "records/deep_job.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// Every second pixel of every second row is read, so the result is a lower bound of the colours
// present: a 5 x 5 image is judged by the 9 pixels at 0, 2 and 4.
int Distinct(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

// The share of the picture in white, which the program's view shows around its tiles.
double WhiteShare(const QImage& image) {
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The comparison adds 1 or 0. It takes in the alpha byte, which qRgb sets to 255, so
            // the image has to be an opaque one, as Grab and Rgb32 give.
            white += image.pixel(x, y) == qRgb(255, 255, 255);
        }
    }
    // The cast comes before the division, since two integers would give 0 for any share below 1.
    // An image without pixels gives no number, and then both checks on the share fail.
    return static_cast<double>(white) / (image.width() * image.height());
}

}  // namespace

// Each slot that needs the program starts it itself, since some need its run going and others need
// it held. Most then turn Deep View on by its command, let the event loop run inside the QTRY
// checks until growth and timers have ended, and compare counters taken before and after: Starts
// and GrowthRounds tell a new growth from a mere toning, which raises Retones alone.
class DeepViewTest : public DeepViewFixture {
    Q_OBJECT

  private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    // Qt Test calls this after every slot and data row, also when a check has left the slot early,
    // so a pause a test still holds is given back before its program ends.
    void cleanup() { EndProgramInWindow(); }

    // The picture is the grown one at one pixel a device pixel over the whole view, and the
    // program's run goes on beneath it.
    void turnedOnItFillsTheViewWithADeepPictureAndStops() {
        // The run is not held here, because the test has to see the iteration count rise while
        // Deep View is on.
        Start();
        const QImage program = Grab();
        const std::int32_t iteration = m_app->m_lIteration;
        Dispatch(cmd::kDeepView);
        QVERIFY(m_app->Frame()->Action(cmd::kDeepView)->isChecked());
        QVERIFY(Deep().Growing());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_lIteration > iteration, kSettleMs);
        // From here the run is held: the checks below compare several readings of the view and the
        // program, which have to belong to one quilt.
        m_hold.emplace(m_app->Idle());
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing(), kSettleMs);
        QVERIFY(!Deep().TimersActive());
        QVERIFY(Deep().GrowthRounds() >= 1);
        const QImage shown = Deep().ShownPicture().convertToFormat(QImage::Format_RGB32);
        const QSize view = m_app->View()->size();
        QCOMPARE(shown.size(), view);
        QCOMPARE(Deep().ShownCells(),
                 DeepViewCells({view.width(), view.height()},
                               static_cast<std::uint32_t>(ShownPeriod(m_app->m_nViewPeriod))));
        QTRY_COMPARE_WITH_TIMEOUT(Grab(), shown, kSettleMs);
        // More than 20 colours among the sampled pixels rules out a picture left blank or in one
        // flat colour.
        QVERIFY(Distinct(shown) > 20);
        // The two shares belong together: the program's picture is over a fifth white, the deep
        // one under a hundredth, so program tiles left on white around them could not pass for it.
        QVERIFY(WhiteShare(program) > 0.2);
        QVERIFY(WhiteShare(shown) < 0.01);
    }

    // The quilt's palette as the colours: a new palette tones the grown counts again at once.
    // Exposed by the highest count, the picture is the tone of the counts alone (the auto
    // exposure carries its points on from round to round).
    void aColourChangeTonesAgainWithoutGrowing() {
        WriteProfile("[Deep Picture]\nColours=quilt\nBackground=#000000\nExposure=max\n");
        StartHeld();
        Dispatch(cmd::kDeepView);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing(), kSettleMs);
        const QImage before = Deep().ShownPicture();
        // The three counters are read only once the growth has ended; read earlier, rounds still
        // to come would look like an effect of the new palette.
        const std::size_t rounds = Deep().GrowthRounds();
        const std::size_t starts = Deep().Starts();
        const std::size_t retones = Deep().Retones();
        Dispatch(cmd::kRandomResetPalette);
        QTRY_COMPARE_WITH_TIMEOUT(Deep().Retones(), retones + 1, kSettleMs);
        QVERIFY(!Deep().Growing());
        QVERIFY(!Deep().TimersActive());
        QCOMPARE(Deep().GrowthRounds(), rounds);
        QCOMPARE(Deep().Starts(), starts);
        const QImage after = Deep().ShownPicture();
        // The sizes are compared first because the loop below reads both pictures at the same
        // coordinates.
        QCOMPARE(after.size(), before.size());
        // Not "after != before", which a new palette that keeps the entries the picture uses
        // would fail: the picture is the new palette's tone of the counts grown anew.
        QCOMPARE(Rgb32(after), WholeViewGrown());
        // The same cells lit, in other colours: the empty cells keep the background.
        for (int y = 0; y < after.height(); y += 3) {
            for (int x = 0; x < after.width(); x += 3) {
                // Two truth values are compared, not two colours: a pixel passes if it is black in
                // both pictures or in neither. This works because the profile sets the background
                // to black.
                QCOMPARE(after.pixel(x, y) == qRgb(0, 0, 0), before.pixel(x, y) == qRgb(0, 0, 0));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(Grab(), after.convertToFormat(QImage::Format_RGB32), kSettleMs);
    }

    // The expected Starts of 2 and 3 are totals, not differences: turning Deep View on is the
    // first start, the new quilt the second and the new period the third.
    void aNewQuiltOrPeriodGrowsAgain() {
        StartHeld();
        Dispatch(cmd::kDeepView);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing(), kSettleMs);
        const QImage first = Deep().ShownPicture();
        const std::uint32_t cells = Deep().ShownCells();
        Dispatch(cmd::kRandomNewQuilt);
        QTRY_COMPARE_WITH_TIMEOUT(Deep().Starts(), std::size_t{2}, kSettleMs);
        // Both halves are needed: an ended growth does not by itself show that there is a picture,
        // and cells are already shown while later rounds still grow.
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
        QVERIFY(Deep().ShownPicture() != first);
        // The grid follows from the view's size and the period, neither of which a new quilt
        // changes, so the cells stay while the picture differs.
        QCOMPARE(Deep().ShownCells(), cells);
        // The answer is queued before the command, which takes it from the fake dialog while it
        // runs; the period is checked straight after.
        m_fake.periodAnswers.push_back(std::uint16_t{3});
        Dispatch(cmd::kSetViewPeriod);
        QCOMPARE(ShownPeriod(m_app->m_nViewPeriod), 3);
        QTRY_COMPARE_WITH_TIMEOUT(Deep().Starts(), std::size_t{3}, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
        const QSize view = m_app->View()->size();
        QCOMPARE(Deep().ShownCells(), DeepViewCells({view.width(), view.height()}, 3));
        QVERIFY(!Deep().TimersActive());
    }

    // Only once the window keeps its size: the drag's sizes between grow nothing.
    void aResizeGrowsAgainForTheLastSize() {
        StartHeld();
        Dispatch(cmd::kDeepView);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing(), kSettleMs);
        const std::size_t starts = Deep().Starts();
        for (int k = 1; k <= 5; ++k) {
            // The sizes asked for run from 380 x 310 to 460 x 350, with no wait between them, as
            // in a quick drag.
            m_app->Frame()->resize(kFrameSize + QSize(20 * k, 10 * k));
        }
        QTRY_COMPARE_WITH_TIMEOUT(Deep().Starts(), starts + 1, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
        // Asked a second time because the waiting check above passes the moment the count is
        // reached; a further start during the growth would show only here.
        QCOMPARE(Deep().Starts(), starts + 1);
        const QSize view = m_app->View()->size();
        QCOMPARE(Deep().ShownPicture().size(), view);
        QCOMPARE(Deep().ShownCells(), DeepViewCells({view.width(), view.height()}, 1));
        QVERIFY(!Deep().TimersActive());
    }

    void turnedOffTheProgramsPictureShowsAgain() {
        StartHeld();
        // The run is held, so this picture can be compared pixel for pixel with the one that shows
        // after Deep View is turned off.
        const QImage program = Grab();
        Dispatch(cmd::kDeepView);
        // This waits for the first cells only, not for the end of the growth, so that turning off
        // can meet a growth still under way.
        QTRY_VERIFY_WITH_TIMEOUT(Deep().ShownCells() != 0, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(Grab() != program, kSettleMs);
        // Turned off while it grows: its threads end with it.
        Dispatch(cmd::kDeepView);
        QVERIFY(!m_app->Frame()->Action(cmd::kDeepView)->isChecked());
        QVERIFY(!Deep().Growing());
        QVERIFY(!Deep().TimersActive());
        QVERIFY(Deep().ShownPicture().isNull());
        QTRY_COMPARE_WITH_TIMEOUT(Grab(), program, kSettleMs);
    }

    void itIsRememberedInTheProfile() {
        StartHeld();
        Dispatch(cmd::kDeepView);
        // The pause was made from this program's Idle(), so it goes before the program is closed
        // and destroyed. Left to the next StartHeld, it would be replaced only after the new
        // program had been made.
        m_hold.reset();
        m_app->ExitInstance(0);
        // The whole file is compared, so a further setting written on exit would fail the test
        // too.
        QCOMPARE(QString::fromUtf8(ReadBytes(m_app->ProfilePath())),
                 QStringLiteral("[Settings]\nDeepView=1\n"));
        m_app.reset();
        StartHeld();
        // No command is sent to the second program: Deep View is on, ticked in the menu and
        // growing from the profile alone.
        QVERIFY(m_app->IsDeepView());
        QVERIFY(m_app->Frame()->Action(cmd::kDeepView)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(Deep().ShownCells() != 0, kSettleMs);
        Dispatch(cmd::kDeepView);
        m_hold.reset();
        m_app->ExitInstance(0);
        QCOMPARE(QString::fromUtf8(ReadBytes(m_app->ProfilePath())),
                 QStringLiteral("[Settings]\nDeepView=0\n"));
    }

    // Step counts travel as doubles and are cast to 64-bit integers in the test. The values used
    // are whole numbers far below 2^53, so none is changed on the way.
    void theStatusTextTellsDeepViewsState_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("stage");
        QTest::addColumn<double>("steps");
        QTest::addColumn<double>("most");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("zoom");  // 0: the whole period
        QTest::addColumn<QString>("text");
        const QString us = QStringLiteral("en_US");
        const int growing = static_cast<int>(DeepViewProgress::Stage::Growing);
        const int finished = static_cast<int>(DeepViewProgress::Stage::Finished);
        QTest::newRow("waiting") << us << static_cast<int>(DeepViewProgress::Stage::Waiting) << 0.0
                                 << 0.0 << 0.0 << 0.0 << "Deep View; whole period";
        // A rate of 0 leaves the rate out of the text altogether, rather than telling 0 steps/s.
        QTest::newRow("growing, no rate yet")
            << us << growing << 12.3e6 << 4294967296.0 << 0.0 << 0.0
            << "Deep View growing: 12.3 M of 4.29 G steps; whole period";
        // Amounts keep three significant digits: 4294967296 becomes 4.29 G and 851.2e6 becomes 851
        // M.
        QTest::newRow("growing") << us << growing << 1.234e9 << 4294967296.0 << 851.2e6 << 0.0
                                 << "Deep View growing: 1.23 G of 4.29 G steps, 851 M steps/s; "
                                    "whole period";
        // The most steps are 0 here, which shows that the finished text tells the steps done and
        // does not use the limit.
        QTest::newRow("finished") << us << finished << 4294967296.0 << 0.0 << 0.0 << 0.0
                                  << "Deep View finished: 4.29 G steps; whole period";
        // Below a thousand there is no prefix, so 950 stands as it is. The zoom 1.5625 is cut to
        // 1.56, while the edges have three decimals.
        QTest::newRow("zoomed, growing")
            << us << growing << 950.0 << 68.7e9 << 0.0 << 1.5625
            << "Deep View growing: 950 of 68.7 G steps; zoom \u00d71.56, x 0.250\u20130.890, "
               "y 0.125\u20130.765";
        QTest::newRow("zoomed far, finished")
            << us << finished << 68.7e9 << 0.0 << 0.0 << 40.0
            << "Deep View finished: 68.7 G steps; zoom \u00d740.0, x 0.250\u20130.890, "
               "y 0.125\u20130.765";
        // Only the decimal signs follow the locale; the words and the commas between the parts
        // stay as in English.
        QTest::newRow("German") << QStringLiteral("de_DE") << growing << 1.234e9 << 4294967296.0
                                << 851.2e6 << 1.5625
                                << "Deep View growing: 1,23 G of 4,29 G steps, 851 M steps/s; "
                                   "zoom \u00d71,56, x 0,250\u20130,890, y 0,125\u20130,765";
    }
    void theStatusTextTellsDeepViewsState() {
        QFETCH(QString, locale);
        QFETCH(int, stage);
        QFETCH(double, steps);
        QFETCH(double, most);
        QFETCH(double, rate);
        QFETCH(double, zoom);
        QFETCH(QString, text);
        DeepViewProgress progress;
        progress.stage = static_cast<DeepViewProgress::Stage>(stage);
        progress.steps = static_cast<std::uint64_t>(steps);
        progress.mostSteps = static_cast<std::uint64_t>(most);
        progress.stepsPerSecond = rate;
        if (zoom > 0.0) {
            progress.zoomed = true;
            progress.zoom = zoom;
            progress.left = 0.25;
            progress.top = 0.125;
            progress.right = 0.89;
            progress.bottom = 0.765;
        }
        // The default locale belongs to the whole process, so it is set back before the
        // comparison: a failing QCOMPARE returns at once and would leave German numbers to the
        // tests after it.
        QLocale::setDefault(QLocale(locale));
        const QString got = DeepViewProgressText(progress);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(got, text);
    }

    // While Deep View is on the status bar tells its growing, its end and its zoom instead of
    // the run's, which it tells again once Deep View is off.
    void theStatusBarTellsWhatDeepViewDoes() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StartHeld();
        ProgressPane* pane = m_app->Frame()->Progress();
        // The pane is brought up to date by hand before its text is kept; with the run held, the
        // same text has to come back at the end.
        pane->Refresh();
        const QString run = pane->text();
        QVERIFY2(run.startsWith(QStringLiteral("Paused at ")), qPrintable(run));
        Dispatch(cmd::kDeepView);
        // Nothing has been polled yet: the growth has only started.
        QVERIFY(Deep().Growing());
        QVERIFY(pane->IsPolling());
        // The third group captures the whole amount after "of", prefix included, for the
        // comparison with the plan. The rate is optional, as none may have been measured this
        // early.
        const QRegularExpression growing(QStringLiteral(
            R"(^Deep View growing: \d+(\.\d+)?( [kMGT])? of (\d+(\.\d+)?( [kMGT])?) )"
            R"(steps(, \d+(\.\d+)? ([kMGT] )?steps/s)?; whole period$)"));
        const QRegularExpressionMatch match = growing.match(pane->text());
        QVERIFY2(match.hasMatch(), qPrintable(pane->text()));
        // The plan is made from the same quilt, cells, threads and step limit as the view's own,
        // so its iterations are the total that the pane has to tell.
        const DeepViewPlan plan =
            PlanDeepView(QuiltOf(*m_app), DeepViewCells(Window(), 1),
                         DeepViewThreads(DefaultDeepThreads()), kDeepViewMostSteps);
        QCOMPARE(match.captured(3),
                 QString::fromStdString(ShortAmount(static_cast<double>(plan.job.iterations))));
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing(), kSettleMs);
        QCOMPARE(Deep().Progress().stage, DeepViewProgress::Stage::Finished);
        QVERIFY(Deep().Progress().steps > 0);
        QVERIFY(Deep().Progress().steps <= plan.job.iterations);
        // The text is held against the steps really done, which may be fewer than planned.
        QCOMPARE(pane->text(), QStringLiteral("Deep View finished: %1 steps; whole period")
                                   .arg(QString::fromStdString(
                                       ShortAmount(static_cast<double>(Deep().Progress().steps)))));
        QVERIFY(!pane->IsPolling());

        // Zoomed, it tells the part of the tile shown at once, and grows it.
        QTest::keyClick(m_app->Frame(), Qt::Key_Equal, Qt::ControlModifier);
        // The region is read back from the view, so this checks that the pane tells it at once and
        // in the right form, not that the zoom chose the right part.
        const TileRegion region = *Deep().ShownRegion();
        const QString zoom = QStringLiteral("; zoom \u00d71.25, x %1\u2013%2, y %3\u2013%4")
                                 .arg(region.left, 0, 'f', 3)
                                 .arg(region.right, 0, 'f', 3)
                                 .arg(region.top, 0, 'f', 3)
                                 .arg(region.bottom, 0, 'f', 3);
        QVERIFY2(pane->text().endsWith(zoom), qPrintable(pane->text()));
        QTRY_VERIFY_WITH_TIMEOUT(
            Deep().Starts() == 2 && !Deep().Growing() && !Deep().TimersActive(), kSettleMs);
        QVERIFY2(pane->text().startsWith(QStringLiteral("Deep View finished: ")),
                 qPrintable(pane->text()));
        QVERIFY2(pane->text().endsWith(zoom), qPrintable(pane->text()));

        Dispatch(cmd::kDeepView);
        QCOMPARE(pane->text(), run);
    }

  private:
    void Start() { StartProgramInWindow(false); }
    // The whole view's picture of the counts the view's trajectories give up to the round
    // shown, grown here again, toned in the colours the program has now.
    QImage WholeViewGrown() {
        DeepViewOrder order;
        order.quilt = QuiltOf(*m_app);
        order.period = static_cast<std::uint32_t>(ShownPeriod(m_app->m_nViewPeriod));
        const QSize view = m_app->View()->size();
        order.window = DeviceSize{view.width(), view.height()};
        order.threads = DeepViewThreads(DefaultDeepThreads());
        order.colours = DeepViewColours{
            DeepPictureTone(m_app->DeepPictures().Proposal(std::string(), std::string())),
            m_app->m_palette, 0};
        const std::uint32_t cells = DeepViewGridCells(order);
        // With another grid the plan would have other rounds and ShownRound would not fit it. The
        // null image returned instead makes the caller's comparison fail.
        if (cells != Deep().ShownCells()) {
            return {};
        }
        const DeepViewPlan plan = PlanDeepView(order.quilt, cells, order.threads, order.mostSteps);
        DeepJob job = plan.job;
        // The job ends where the shown round ended, so the counts hold that round and all before
        // it, and nothing of later ones.
        job.last = plan.ends[Deep().ShownRound()];
        auto counts = std::make_shared<DeepCounts>(cells);
        if (GrowDeep(job, *counts) != DeepOutcome::Done) {
            return {};
        }
        const DeepViewFrame frame = ToneDeepView(counts, order, order.colours);
        QImage picture(view, QImage::Format_RGB32);
        for (int y = 0; y < view.height(); ++y) {
            // The offset counts pixels and the length counts bytes: in a view 360 wide, row 2
            // starts 720 pixels in and copies 1440 bytes. The cast keeps the product out of int.
            std::memcpy(picture.scanLine(y),
                        frame.pixels.data() + static_cast<std::size_t>(y) * view.width(),
                        static_cast<std::size_t>(view.width()) * 4);
        }
        return picture;
    }
    void StartHeld() { StartProgramInWindow(true); }
    DeviceSize Window() const {
        const QSize size = m_app->View()->size();
        return DeviceSize{size.width(), size.height()};
    }
};

// The macro supplies main with the application object that widgets need. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(DeepViewTest)
#include "deep_view_test.moc"
