// What the window shows of a growing run: the progress pane of the status bar in each stage of
// the run, and the live picture that is rebuilt while the quilt grows.
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/progress_pane.h"
#include "app/quilt_view.h"
#include "app/template_dialog.h"
#include "app_fixture.h"
#include "engine/hit_grid.h"
#include "program_test.h"
#include "records/crt_rand.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

constexpr int kSettleMs = 20000;
// A run that does not end while a test watches it.
constexpr std::int32_t kEndless = 1000000000;

// The pane's numbers are grouped as the locale groups them: the tests run in one they set.
const QRegularExpression kGrowingText(
    QStringLiteral(R"(^([\d,]+) of ([\d,]+), \d+(\.\d+)? (G |M |k )?steps/s, ([\d,]+) hit )"
                   R"(cells, \d+ (s|min \d\d s|h \d\d min|d \d\d h) left$)"));

int Figure(const QString& grouped) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toInt(grouped);
}

}  // namespace

class RunProgressTest : public ProgramTest {
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() {
        QVERIFY(m_dir.isValid());
        // Every program draws its palette and first quilt from the one runtime generator: each
        // test starts it alike, so that its quilt does not hang on how many ran before it.
        crt::srand(1);
        MakeProgram(77.0);
    }
    void cleanup() { EndProgram(); }

    void theTextTellsEachStage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("iteration");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("text");
        const QString us = QStringLiteral("en_US");
        const int growing = static_cast<int>(RunProgress::Stage::Growing);
        QTest::newRow("finished") << us << static_cast<int>(RunProgress::Stage::Finished) << 3500001
                                  << 3500000 << 1e7 << 812 << "Finished";
        QTest::newRow("held") << us << static_cast<int>(RunProgress::Stage::Held) << 10000
                              << 3500000 << 0.0 << 812 << "Held";
        QTest::newRow("not measured yet") << us << growing << 4000 << 3500000 << 0.0 << 812
                                          << "4,000 of 3,500,000, 812 hit cells";
        QTest::newRow("millions a second") << us << growing << 1000000 << 3500000 << 18.34e6 << 812
                                           << "1,000,000 of 3,500,000, 18.3 M steps/s, 812 hit "
                                              "cells, 1 s left";
        QTest::newRow("thousands a second")
            << us << growing << 3000001 << 3500000 << 523456.0 << 812
            << "3,000,001 of 3,500,000, 523 k steps/s, 812 hit cells, 1 s left";
        QTest::newRow("minutes left")
            << us << growing << 1 << 3500000 << 5e4 << 812
            << "1 of 3,500,000, 50.0 k steps/s, 812 hit cells, 1 min 10 s left";
        QTest::newRow("hundreds a second") << us << growing << 999900 << 1000000 << 400.0 << 812
                                           << "999,900 of 1,000,000, 400 steps/s, 812 hit cells, "
                                              "1 s left";
        QTest::newRow("an hour and more") << us << growing << 1 << 1000000000 << 2e5 << 812
                                          << "1 of 1,000,000,000, 200 k steps/s, 812 hit cells, "
                                             "1 h 23 min left";
        QTest::newRow("at the maximum")
            << us << growing << 3500000 << 3500000 << 1e7 << 812
            << "3,500,000 of 3,500,000, 10.0 M steps/s, 812 hit cells, 1 s left";
        QTest::newRow("one hit cell")
            << us << growing << 4000 << 3500000 << 0.0 << 1 << "4,000 of 3,500,000, 1 hit cell";
        QTest::newRow("one hit cell at a rate")
            << us << growing << 1 << 3500000 << 5e4 << 1
            << "1 of 3,500,000, 50.0 k steps/s, 1 hit cell, 1 min 10 s left";
        QTest::newRow("the largest grid's cells")
            << us << growing << 116594657 << 1000000000 << 0.0 << 90000
            << "116,594,657 of 1,000,000,000, 90,000 hit cells";
        // Nothing steps while paused: a rate kept from before would tell a time left that
        // never comes.
        const int paused = static_cast<int>(RunProgress::Stage::Paused);
        QTest::newRow("paused, no rate kept")
            << us << paused << 1000000 << 3500000 << 18.34e6 << 812
            << "Paused at 1,000,000 of 3,500,000, 812 hit cells";
        QTest::newRow("paused with one cell")
            << us << paused << 10 << 3500000 << 0.0 << 1 << "Paused at 10 of 3,500,000, 1 hit cell";
        // Other locales group, and write decimals, their own way; C groups nothing.
        QTest::newRow("German") << QStringLiteral("de_DE") << growing << 116594657 << 1000000000
                                << 18.34e6 << 1234
                                << "116.594.657 of 1.000.000.000, 18,3 M steps/s, 1.234 hit "
                                   "cells, 49 s left";
        QTest::newRow("C") << QStringLiteral("C") << growing << 116594657 << 1000000000 << 18.34e6
                           << 1234
                           << "116594657 of 1000000000, 18.3 M steps/s, 1234 hit cells, 49 s "
                              "left";
    }
    void theTextTellsEachStage() {
        QFETCH(QString, locale);
        QFETCH(int, stage);
        QFETCH(int, iteration);
        QFETCH(int, maximum);
        QFETCH(double, rate);
        QFETCH(int, cells);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        RunProgress progress;
        progress.stage = static_cast<RunProgress::Stage>(stage);
        progress.iteration = iteration;
        progress.maxIterations = maximum;
        progress.hitCells = cells;
        progress.stepsPerSecond = rate;
        const QString got = ProgressText(progress);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(got, text);
    }

    // The pane's figures are the run's own; paused, it keeps them but no rate or time left.
    void aGrowingRunShowsItsCountRateCellsAndTimeLeft() {
        Start();
        m_app->m_lMaxIterations = kEndless;
        m_app->WakeIdle();
        ProgressPane* pane = m_app->Frame()->Progress();
        QVERIFY(pane->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(kGrowingText.match(pane->text()).hasMatch(), kSettleMs);
        QVERIFY(pane->IsPolling());
        // The stepping runs on this thread: nothing steps between the reading and the checks.
        pane->Refresh();
        const QRegularExpressionMatch figures = kGrowingText.match(pane->text());
        QVERIFY2(figures.hasMatch(), qPrintable(pane->text()));
        QCOMPARE(Figure(figures.captured(1)), m_app->m_lIteration);
        QCOMPARE(Figure(figures.captured(2)), kEndless);
        QCOMPARE(Figure(figures.captured(5)), HitCellCount(*m_app));
        QVERIFY(HitCellCount(*m_app) > 0);
        const IdlePause still(m_app->Idle());
        QVERIFY(!pane->IsPolling());
        QCOMPARE(pane->text(), QStringLiteral("Paused at %L1 of %L2, %L3 hit cells")
                                   .arg(m_app->m_lIteration)
                                   .arg(kEndless)
                                   .arg(HitCellCount(*m_app)));
        // The pane sits between the message pane and the lock indicators.
        QVERIFY(pane->x() > m_app->Frame()->MessagePane()->x());
        QVERIFY(pane->x() < m_app->Frame()->Indicator(cmd::kIndicatorCaps)->x());
    }

    // Inside the converged warning the run stands still, and the pane says so.
    void theConvergedWarningShowsTheRunPaused() {
        Start();
        FreeGrid(*m_app);  // every check finds no cells, so iteration 10000 restarts
        m_app->m_bUseRandom = 0;
        m_app->m_lMaxIterations = 60000;
        ProgressPane* pane = m_app->Frame()->Progress();
        QString during;
        ModalScript script;
        script.Expect("mosaikon::CConvergedDlg", [&](QWidget* window) {
            during = pane->text();
            ModalScript::Click(ModalScript::Button(window, QStringLiteral("OK")));
        });
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("Cancel"));
        m_app->WakeIdle();
        QTRY_VERIFY_WITH_TIMEOUT(script.Pending() == 0 && m_app->Idle().IsHeld(), kSettleMs);
        QCOMPARE(during, QStringLiteral("Paused at 10,000 of 60,000, 0 hit cells"));
    }

    void aRunPastItsMaximumShowsFinished() {
        Start();
        m_app->m_lMaxIterations = 20000;
        m_app->m_bUseRandom = 1;
        m_app->WakeIdle();
        ProgressPane* pane = m_app->Frame()->Progress();
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->Idle().IsActive(), kSettleMs);
        QCOMPARE(pane->text(), QStringLiteral("Finished"));
        QVERIFY(!pane->IsPolling());
    }

    void aHeldRunShowsHeld() {
        Start();
        FreeGrid(*m_app);  // every check finds no cells, so iteration 10000 restarts
        m_app->m_bUseRandom = 0;
        m_app->m_lMaxIterations = 60000;
        ModalScript script;
        script.Press("mosaikon::CConvergedDlg", QStringLiteral("OK"));
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("Cancel"));
        m_app->WakeIdle();
        ProgressPane* pane = m_app->Frame()->Progress();
        QTRY_VERIFY_WITH_TIMEOUT(script.Pending() == 0 && m_app->Idle().IsHeld(), kSettleMs);
        QCOMPARE(pane->text(), QStringLiteral("Held"));
        QVERIFY(!pane->IsPolling());
        // Woken, the run grows again and the pane says so.
        AllocGrid(*m_app, kGridCapacity);
        m_app->m_bUseRandom = 1;
        m_app->m_lMaxIterations = kEndless;
        m_app->WakeIdle();
        QTRY_VERIFY_WITH_TIMEOUT(kGrowingText.match(pane->text()).hasMatch(), kSettleMs);
    }

    void thePaneHidesAndRestsWithTheStatusBar() {
        Start();
        m_app->m_lMaxIterations = kEndless;
        m_app->WakeIdle();
        ProgressPane* pane = m_app->Frame()->Progress();
        QVERIFY(pane->IsPolling());
        m_app->Frame()->Dispatch(cmd::kViewStatusBar);
        QVERIFY(m_app->Frame()->statusBar()->isHidden());
        QVERIFY(!pane->isVisible());
        QVERIFY(!pane->IsPolling());
        QVERIFY(m_app->Idle().IsActive());
        m_app->Frame()->Dispatch(cmd::kViewStatusBar);
        QVERIFY(pane->isVisible());
        QVERIFY(pane->IsPolling());
        // The toolbar has nothing to do with it.
        m_app->Frame()->Dispatch(cmd::kViewToolbar);
        QVERIFY(pane->isVisible());
        QVERIFY(pane->IsPolling());
    }

    // Off, as at first start, the picture is composed only when asked for, however the quilt
    // grows.
    void withoutLivePictureThePictureStaysAsComposed() {
        Start();
        QVERIFY(!m_app->IsLivePicture());
        m_app->m_lMaxIterations = kEndless;
        m_app->Frame()->Dispatch(cmd::kRebuildAndView);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_bImageReady == 1, kSettleMs);
        const QImage composed = QuiltPicture(*m_app);
        const std::int32_t atComposition = m_app->m_lIteration;
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_lIteration > atComposition + 1000000, kSettleMs);
        m_app->Frame()->View()->repaint();
        QCOMPARE(m_app->Frame()->View()->m_bRebuild, std::int16_t{0});
        QCOMPARE(QuiltPicture(*m_app), composed);
        QVERIFY(!m_app->Live().IsPolling());
    }

    void liveThePictureIsRebuiltAsTheQuiltGrows() {
        Start();
        QCOMPARE(m_app->m_bImageReady, std::int16_t{0});
        m_app->m_lMaxIterations = kEndless;
        m_app->WakeIdle();
        m_app->Frame()->Dispatch(cmd::kLivePicture);
        QVERIFY(m_app->IsLivePicture());
        QVERIFY(m_app->Live().IsPolling());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_bImageReady == 1, kSettleMs);
        const QImage first = QuiltPicture(*m_app);
        QTRY_VERIFY_WITH_TIMEOUT(QuiltPicture(*m_app) != first, kSettleMs);
        // Turned off, it rests, and the picture stays as last composed.
        m_app->Frame()->Dispatch(cmd::kLivePicture);
        QVERIFY(!m_app->IsLivePicture());
        QVERIFY(!m_app->Live().IsPolling());
        m_app->Frame()->View()->repaint();
        const QImage last = QuiltPicture(*m_app);
        const std::int32_t atLast = m_app->m_lIteration;
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_lIteration > atLast + 1000000, kSettleMs);
        m_app->Frame()->View()->repaint();
        QCOMPARE(QuiltPicture(*m_app), last);
    }

    // When the run ends, the picture shows where it stopped: a Rebuild then changes nothing.
    void liveTheLastPictureIsTheFinishedQuilt() {
        Start();
        m_app->SetLivePicture(true);
        m_app->m_lMaxIterations = 300000;
        m_app->m_bUseRandom = 1;
        m_app->WakeIdle();
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->Idle().IsActive(), kSettleMs);
        QVERIFY(!m_app->Live().IsPolling());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->Frame()->View()->m_bRebuild == 0, kSettleMs);
        const QImage finished = QuiltPicture(*m_app);
        m_app->Frame()->Dispatch(cmd::kRebuildAndView);
        m_app->Frame()->View()->repaint();
        QCOMPARE(m_app->Frame()->View()->m_bRebuild, std::int16_t{0});
        QCOMPARE(QuiltPicture(*m_app), finished);
    }

    // The live picture is no Rebuild command: it never lets a held run go on.
    void liveAHeldRunStaysHeld() {
        Start();
        m_app->SetLivePicture(true);
        FreeGrid(*m_app);
        m_app->m_bUseRandom = 0;
        m_app->m_lMaxIterations = 60000;
        ModalScript script;
        script.Press("mosaikon::CConvergedDlg", QStringLiteral("OK"));
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("Cancel"));
        m_app->WakeIdle();
        QTRY_VERIFY_WITH_TIMEOUT(script.Pending() == 0 && m_app->Idle().IsHeld(), kSettleMs);
        QVERIFY(!m_app->Live().IsPolling());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->Frame()->View()->m_bRebuild == 0, kSettleMs);
        QVERIFY(m_app->Idle().IsHeld());
        QVERIFY(!m_app->Idle().IsActive());
        QCOMPARE(m_app->m_lIteration, 10000);
    }

    void livePictureIsRememberedInTheProfile() {
        Start();
        m_app->Frame()->Dispatch(cmd::kLivePicture);
        m_app->ExitInstance(0);
        QCOMPARE(QString::fromUtf8(ReadBytes(m_app->ProfilePath())),
                 QStringLiteral("[Settings]\nLivePicture=1\n"));
        m_app.reset();

        MakeProgram(78.0);
        Start();
        QVERIFY(m_app->IsLivePicture());
        QVERIFY(m_app->Frame()->Action(cmd::kLivePicture)->isChecked());
        // The Set Quilt dialog was cancelled: the live picture shows the first quilt at once.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->m_bImageReady == 1, kSettleMs);
        m_app->Frame()->Dispatch(cmd::kLivePicture);
        m_app->ExitInstance(0);
        QCOMPARE(QString::fromUtf8(ReadBytes(m_app->ProfilePath())),
                 QStringLiteral("[Settings]\nLivePicture=0\n"));
    }

  private:
    void Start() { QVERIFY(StartKeepingTheQuilt(*m_app)); }
};

QTEST_MAIN(RunProgressTest)
#include "run_progress_test.moc"
