// Deep View with Cycle Colours and Copy Picture: the deep picture's colours turn with the
// program's without growing again, and Copy Picture copies the deep picture while it shows.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <optional>

#include "app/colour_cycle.h"
#include "app/command_ids.h"
#include "app/deep_view.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "deep_view_fixture.h"
#include "display/palette_rotation.h"

using namespace mosaikon;
using namespace mosaikon::test;

class DeepViewTurnCopyTest : public DeepViewFixture {
    Q_OBJECT

  private slots:
    // The profile is written before the start, as the colours are to be in force from the first
    // picture. The black background lets CheckTurns tell empty pixels by their value.
    void init() {
        QVERIFY(m_dir.isValid());
        WriteProfile("[Deep Picture]\nColours=magma\nBackground=#000000\n");
        StartProgramInWindow(true);
    }
    void cleanup() { EndProgramInWindow(); }

    void aTurnRecoloursTheGrownPictureWithoutGrowing() {
        Dispatch(cmd::kDeepView);
        // Both conditions are needed: the cell count keeps the wait from ending while nothing has
        // been shown yet.
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
        CheckTurns();
    }

    // Zoomed, the picture's places come from the region's counts.
    void aZoomedPictureTurnsAsWell() {
        Dispatch(cmd::kDeepView);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
        const std::size_t starts = Deep().Starts();
        QTest::keyClick(m_app->Frame(), Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(m_app->Frame(), Qt::Key_Equal, Qt::ControlModifier);
        QVERIFY(Deep().ShownRegion());
        // Two key presses lead to one start. ShownGrid() tells that the region's own counts are
        // shown rather than the whole period's, and idle timers mean no later growth can disturb
        // the counters CheckTurns compares.
        QTRY_VERIFY_WITH_TIMEOUT(Deep().Starts() == starts + 1 && !Deep().Growing() &&
                                     Deep().ShownGrid() && !Deep().TimersActive(),
                                 kSettleMs);
        CheckTurns();
    }

    void cycleColoursTurnsTheDeepView() {
        Dispatch(cmd::kDeepView);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
        const std::size_t starts = Deep().Starts();
        Dispatch(cmd::kCycleColours);
        QVERIFY(m_app->IsColourCycling());
        QTRY_VERIFY_WITH_TIMEOUT(Deep().Turned() != 0, kSettleMs);
        // No events are handled between the wait's success and this line, so the cycle can't step
        // on between the two readings.
        QCOMPARE(Deep().Turned(), m_app->Cycle().Step());
        Dispatch(cmd::kCycleColours);
        // Switching the cycle off takes the turn back to 0, not just to a halt at the last step.
        QTRY_COMPARE_WITH_TIMEOUT(Deep().Turned(), 0, kSettleMs);
        QCOMPARE(Deep().Starts(), starts);
    }

    // Past the program's 255 steps Cycle Colours runs on through magma and back: the step
    // after 254 is no jump to the colours as grown. Stopped, they come back, whatever the step.
    void aCycleRunsOnPastItsStepsWithoutAJump() {
        Dispatch(cmd::kDeepView);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
        const QImage before = Deep().ShownPicture();
        Dispatch(cmd::kCycleColours);
        QVERIFY(m_app->IsColourCycling());
        // The cycle's own ticks come from the event loop, which does not run here.
        Deep().FollowCycle(254);
        Deep().FollowCycle(0);
        QCOMPARE(Deep().Turned(), 0);
        const QImage wrapped = Deep().ShownPicture();
        QVERIFY(wrapped != before);
        Deep().Turn(kCycleLength);
        QCOMPARE(Deep().ShownPicture(), wrapped);
        QCOMPARE(m_app->Cycle().Step(), 0);
        Dispatch(cmd::kCycleColours);
        QVERIFY(!m_app->IsColourCycling());
        QCOMPARE(Deep().ShownPicture(), before);
    }

    void copyPictureCopiesTheDeepPictureWhileItShows() {
        QAction* copy = m_app->Frame()->Action(cmd::kCopyPicture);
        QVERIFY(!copy->isEnabled());
        Dispatch(cmd::kDeepView);
        QTRY_VERIFY_WITH_TIMEOUT(!Deep().Growing() && Deep().ShownCells() != 0, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(copy->isEnabled(), kSettleMs);
        Dispatch(cmd::kCopyPicture);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()->hasImage(), kSettleMs);
        // Both sides are brought to RGB32, since QImage compares unequal when the formats differ
        // and the clipboard may hand back another one.
        QCOMPARE(Rgb32(QGuiApplication::clipboard()->image()), Rgb32(Deep().ShownPicture()));

        // Off again, the program's own picture is what shows and what is copied.
        Dispatch(cmd::kDeepView);
        QVERIFY(Deep().ShownPicture().isNull());
        Dispatch(cmd::kRebuildAndView);
        QTRY_VERIFY_WITH_TIMEOUT(copy->isEnabled(), kSettleMs);
        // Without this the deep picture copied earlier would still satisfy hasImage(), and the
        // wait would end before the new copy arrived.
        QGuiApplication::clipboard()->clear();
        Dispatch(cmd::kCopyPicture);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()->hasImage(), kSettleMs);
        QCOMPARE(Rgb32(QGuiApplication::clipboard()->image()),
                 Rgb32(m_app->View()->ShownPicture()));
    }

  private:
    // Turns the grown picture: lit pixels take other colours, empty ones keep the background,
    // a whole cycle and a turn back to 0 give the picture as grown, and nothing grows or tones
    // anew.
    void CheckTurns() {
        const QImage before = Deep().ShownPicture();
        const std::size_t rounds = Deep().GrowthRounds();
        const std::size_t starts = Deep().Starts();
        const std::size_t retones = Deep().Retones();

        Deep().Turn(100);
        const QImage turned = Deep().ShownPicture();
        QCOMPARE(turned.size(), before.size());
        int lit = 0, moved = 0;
        for (int y = 0; y < turned.height(); ++y) {
            for (int x = 0; x < turned.width(); ++x) {
                const bool empty = before.pixel(x, y) == qRgb(0, 0, 0);
                QCOMPARE(turned.pixel(x, y) == qRgb(0, 0, 0), empty);
                lit += !empty;
                moved += !empty && turned.pixel(x, y) != before.pixel(x, y);
            }
        }
        QVERIFY(lit > 0);
        QVERIFY2(moved > lit * 9 / 10, qPrintable(QString("%1 of %2").arg(moved).arg(lit)));
        QTRY_COMPARE_WITH_TIMEOUT(Grab(), Rgb32(turned), kSettleMs);

        // Magma does not come back to its first colour: it turns there and back, a whole
        // cycle being twice the program's turn, and half way its colours run backwards.
        QCOMPARE(Deep().CycleTurns(), 2 * kCycleLength);
        Deep().Turn(kCycleLength);
        QVERIFY(Deep().ShownPicture() != before);
        Deep().Turn(Deep().CycleTurns());
        QCOMPARE(Deep().ShownPicture(), before);
        Deep().Turn(37);
        Deep().Turn(0);
        QCOMPARE(Deep().ShownPicture(), before);
        QCOMPARE(Deep().GrowthRounds(), rounds);
        QCOMPARE(Deep().Starts(), starts);
        QCOMPARE(Deep().Retones(), retones);
        QVERIFY(!Deep().Growing());
    }
};

QTEST_MAIN(DeepViewTurnCopyTest)
#include "deep_view_turn_copy_test.moc"
