// Quilt Explore: the sheet window fills on worker threads, a click or Enter makes a cell's
// quilt the program's, More and Vary draw new sheets, and the threads never change a sheet.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <cmath>

#include "app/command_ids.h"
#include "app/explore_grid.h"
#include "app/explore_wnd.h"
#include "app/history_keeper.h"
#include "app/mosk_app.h"
#include "display/colour_maps.h"
#include "explore/explore_sheet.h"
#include "program_test.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// Generous: a sheet is drawn within a second or two on an idle machine, and on a loaded one.
constexpr int kWaitMs = 60000;

// The quilt's parameters in one shape, so that a form's values and the program's state can be
// compared. Equality is exact, without a tolerance: a pick has to carry the numbers over
// unchanged.
struct Parameters {
    double alpha, beta, gamma, lambda, omega, emm, shift;
    bool operator==(const Parameters&) const = default;
};

// The form holds the shift as a flag where the state holds a number: an offset of 1 becomes 0.5,
// and 0 stays 0.0. The integer emm is widened to match the state's double.
Parameters OfValues(const QuiltFormValues& v) {
    return {v.m_alpha,
            v.m_beta,
            v.m_gamma,
            v.m_lambda,
            v.m_omega,
            double(v.m_emm),
            v.m_offset != 0 ? 0.5 : 0.0};
}

// The initialisers are matched by position, so their order here and in OfValues has to follow the
// fields of Parameters. The program object is itself passed as the state.
Parameters OfState(const QuiltState& s) {
    return {s.m_dAlpha, s.m_dBeta, s.m_dGamma, s.m_dLambda, s.m_dOmega, s.m_dEmm, s.m_dShiftX};
}

// A cell without a quilt gives an empty string instead of being left out, so an index into the
// list is still the cell's number.
QStringList Names(const CExploreWnd& w) {
    QStringList names;
    for (int k = 0; k < int(w.Order().rows * w.Order().columns); ++k) {
        const ExploreQuilt* q = w.CellQuilt(k);
        names << (q ? QString::fromStdString(q->name) : QString());
    }
    return names;
}

}  // namespace

// Tests the window through the program's commands and through real mouse and key events. Most
// tests open a sheet of a fixed seed with Sheet, wait for AllShown, act, and then compare the
// program's state with the form of the quilt in the cell. The wait matters because worker threads
// fill the cells, and CellQuilt can give null. Where the expected content is needed, a second
// ExploreSheet is grown from the window's own order.
class ExploreTest : public ProgramTest {
    Q_OBJECT

  private:
    // The window on a sheet of `seed`, every cell on the screen.
    CExploreWnd& Sheet(double seed, unsigned threads = 0) {
        // The command comes first because it brings up the window, and the thread count is set
        // before Start so that it applies to this sheet. Start replaces the sheet the command
        // opened with. Later calls within a test give the same window again, so anything needed
        // from an earlier sheet has to be copied first.
        Dispatch(cmd::kExplore);
        CExploreWnd& w = *m_app->ExploreWindow();
        w.SetThreads(threads);
        ExploreOrder order;
        order.seed = seed;
        w.Start(order);
        return w;
    }

  private slots:
    void init() { StartSteppingProgram(7.0); }
    void cleanup() { EndProgram(); }

    void theCommandOpensASheetThatFillsWithNamedThumbnails() {
        Dispatch(cmd::kExplore);
        CExploreWnd* w = m_app->ExploreWindow();
        QVERIFY(w != nullptr);
        QVERIFY(w->isVisible());
        QVERIFY(!w->isModal());
        QCOMPARE(w->Grid()->Rows(), 4);
        QCOMPARE(w->Grid()->Columns(), 4);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY_WITH_TIMEOUT(w->AllShown(), kWaitMs);
        // The same sheet as the core grows for its seed.
        ExploreSheet sheet(w->Order());
        // Blocks until the separately grown sheet is complete; its cells are read only after that.
        sheet.WaitDone();
        for (int k = 0; k < 16; ++k) {
            QVERIFY(w->CellQuilt(k) != nullptr);
            QCOMPARE(w->CellQuilt(k)->name, sheet.Cell(k).quilt.name);
            QCOMPARE(w->Grid()->NameOf(k), QString::fromStdString(sheet.Cell(k).quilt.name));
        }
        // The name shows on hover.
        const QPoint at = w->Grid()->CellRect(5).center();
        // The tooltip event is sent directly, with the position in both widget and screen
        // coordinates, so the test depends neither on the real pointer nor on the hover delay.
        QHelpEvent hover(QEvent::ToolTip, at, w->Grid()->mapToGlobal(at));
        QApplication::sendEvent(w->Grid(), &hover);
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), w->Grid()->NameOf(5), kWaitMs);
        // Asked again, the program brings back the same window.
        Dispatch(cmd::kExplore);
        // Compares the pointers: a second window with the same content would fail.
        QCOMPARE(m_app->ExploreWindow(), w);
    }

    // The thumbnails take the Deep Picture dialog's last colours and exposure, from the
    // profile here; the sheet holds the quilts it holds without them.
    void theThumbnailsFollowTheDeepPicturesLastChoices() {
        // The init step has already started a program, so it is ended before the profile is
        // written; the program started next finds the file in place. The cleanup step then ends
        // that second one.
        EndProgram();
        WriteBytes(Path(QStringLiteral("mosaikon.INI")),
                   QByteArray("[Deep Picture]\nColours=viridis\nBackground=#ffffff\n"
                              "Tone=linear\nExposure=2:99\n"));
        StartSteppingProgram(7.0);
        Dispatch(cmd::kExplore);
        CExploreWnd* w = m_app->ExploreWindow();
        QVERIFY(w != nullptr);
        const std::optional<ToneSettings>& tone = w->Order().tone;
        QVERIFY(tone.has_value());
        QCOMPARE(tone->tone, Tone::Linear);
        // The range is kept in thousandths of a percent: the profile's 2:99 becomes 2000 and
        // 99000.
        QVERIFY(tone->range == (ToneRange{ToneRange::Kind::Percentiles, 2000, 99000}));
        QVERIFY(tone->ramp == FindColourMap("viridis")->colours);
        QVERIFY(tone->background == (Background{Background::Kind::Colour, Rgb{255, 255, 255}}));
        QTRY_VERIFY_WITH_TIMEOUT(w->AllShown(), kWaitMs);
        // The same order without its tone, seed and size unchanged. Equal names in all sixteen
        // cells then show that the tone affects the colours and not the choice of quilts.
        ExploreOrder plain = w->Order();
        plain.tone.reset();
        ExploreSheet sheet(plain);
        sheet.WaitDone();
        for (int k = 0; k < 16; ++k) {
            QVERIFY(w->CellQuilt(k) != nullptr);
            QCOMPARE(w->CellQuilt(k)->name, sheet.Cell(k).quilt.name);
        }
    }

    void aClickMakesTheCellsQuiltTheProgramsAsSetQuiltWould() {
        CExploreWnd& w = Sheet(11.0);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        // Kept to show below that a pick replaces the quilt's parameters but leaves the grid size
        // and this setting alone.
        const std::uint16_t size = m_app->m_nGridSize;
        const std::int16_t useRandom = m_app->m_bUseRandom;
        const QuiltFormValues values = FormOfQuilt(w.CellQuilt(5)->quilt);
        // Without this check the comparison after the click could pass although the click did
        // nothing, if the program already had these parameters.
        QVERIFY(OfState(*m_app) != OfValues(values));
        QTest::mouseClick(w.Grid(), Qt::LeftButton, {}, w.Grid()->CellRect(5).center());
        QVERIFY(OfState(*m_app) == OfValues(values));
        // The pick goes into the history as the newest quilt.
        const HistoryEntry& newest = m_app->History().History().Entries().front();
        QVERIFY(OfValues(EntryForm(newest)) == OfValues(values));
        QCOMPARE(QString::fromStdString(newest.name), QString::fromLatin1(m_app->m_szQuiltName));
        QCOMPARE(m_app->m_nGridSize, size);
        QCOMPARE(m_app->m_bUseRandom, useRandom);
        // The picture of the former quilt no longer counts as ready after the pick.
        QCOMPARE(m_app->m_bImageReady, std::int16_t{0});
        QVERIFY(m_app->Idle().IsActive());  // its run goes on growing
        QCOMPARE(w.Grid()->Current(), 5);
    }

    void theKeyboardMovesAndPicks() {
        CExploreWnd& w = Sheet(12.0);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        CExploreGrid* grid = w.Grid();
        grid->setFocus();
        // On four columns Right adds 1 and Down adds 4. A move past the edge leaves the current
        // cell where it is: Up and Left at 0, Down at 13 (17 would lie beyond 15), and Right at
        // 15. The last move, Up from 15, ends on 11, the cell picked below.
        const struct {
            Qt::Key key;
            int current;
        } moves[] = {{Qt::Key_Up, 0},     {Qt::Key_Left, 0},   {Qt::Key_Right, 1},
                     {Qt::Key_Down, 5},   {Qt::Key_Right, 6},  {Qt::Key_Left, 5},
                     {Qt::Key_Down, 9},   {Qt::Key_Down, 13},  {Qt::Key_Down, 13},
                     {Qt::Key_Right, 14}, {Qt::Key_Right, 15}, {Qt::Key_Right, 15},
                     {Qt::Key_Up, 11}};
        for (const auto& m : moves) {
            QTest::keyClick(grid, m.key);
            QCOMPARE(grid->Current(), m.current);
        }
        const QuiltFormValues values = FormOfQuilt(w.CellQuilt(11)->quilt);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(OfState(*m_app) == OfValues(values));
    }

    void moreDrawsTheNextSheet() {
        CExploreWnd& w = Sheet(20.0);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        const QStringList before = Names(w);
        // Copied as a number before More is clicked, since the new sheet replaces the cells.
        const double lastSeed = w.CellQuilt(15)->seed;
        QTest::mouseClick(w.MoreButton(), Qt::LeftButton);
        // The next sheet starts after all the draws of this one, so the step is the order's number
        // of draws and not its sixteen cells. The seed is checked at once, before the cells have
        // filled.
        QCOMPARE(w.Order().seed, 20.0 + ExploreDrawsOf(w.Order()));
        QVERIFY(!w.Order().base);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        const QStringList after = Names(w);
        for (int k = 0; k < 16; ++k) {
            // A seed above the old sheet's last one shows that the new sheet does not repeat its
            // draws.
            QVERIFY(w.CellQuilt(k)->seed > lastSeed);
            QVERIFY2(after[k] != before[k], qPrintable(after[k]));
        }
    }

    void varyFillsTheSheetWithQuiltsNearTheChosenOne() {
        CExploreWnd& w = Sheet(30.0);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        w.Grid()->setFocus();
        QTest::keyClick(w.Grid(), Qt::Key_Right);
        QTest::keyClick(w.Grid(), Qt::Key_Right);
        // A copy, not the pointer: the V key draws a new sheet, while the chosen quilt is still
        // needed for every comparison below. Two steps right from cell 0 made it cell 2.
        const ExploreQuilt chosen = *w.CellQuilt(2);
        QTest::keyClick(w.Grid(), Qt::Key_V);
        QVERIFY(w.Order().base.has_value());
        QVERIFY(OfValues(FormOfQuilt(w.Order().base->quilt)) ==
                OfValues(FormOfQuilt(chosen.quilt)));
        // The first pass checks the sheet the V key drew with the default spread. The second sets
        // 0.01, and changing the value redraws the sheet around the same base.
        for (const double spread : {kExploreDefaultSpread, 0.01}) {
            if (spread != w.SpreadBox()->value()) {
                w.SpreadBox()->setValue(spread);  // a sheet of variations is drawn again
            }
            QCOMPARE(w.Order().base->spread, spread);
            QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
            for (int k = 0; k < 16; ++k) {
                const ExploreQuilt* q = w.CellQuilt(k);
                QVERIFY(q != nullptr && q->varied);
                // The spread is the full width of the allowed band as a share of the parameter's
                // range, so half lies on either side: with 0.01 alpha may move by at most 0.005 of
                // its range.
                QVERIFY(
                    std::abs(FormOfQuilt(q->quilt).m_alpha - FormOfQuilt(chosen.quilt).m_alpha) <=
                    spread * (kAlphaMax - kAlphaMin) / 2);
                QVERIFY(
                    std::abs(FormOfQuilt(q->quilt).m_gamma - FormOfQuilt(chosen.quilt).m_gamma) <=
                    spread * (kGammaMax - kGammaMin) / 2);
                // Only the continuous parameters wander; emm has to stay exactly the chosen
                // quilt's.
                QCOMPARE(FormOfQuilt(q->quilt).m_emm, FormOfQuilt(chosen.quilt).m_emm);
                QVERIFY(!q->quilt.SameAs(chosen.quilt));
            }
        }
        // Random leaves the variations for random quilts again.
        QTest::mouseClick(w.RandomButton(), Qt::LeftButton);
        QVERIFY(!w.Order().base);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        QVERIFY(!w.CellQuilt(0)->varied);
    }

    // The window names the pick as the history does, and only while it is the quilt.
    void theStatusNamesThePickAsTheHistoryDoesAndFollowsBackAndForward() {
        CExploreWnd& w = Sheet(11.0);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        QTest::mouseClick(w.Grid(), Qt::LeftButton, {}, w.Grid()->CellRect(5).center());
        const QString history =
            QString::fromStdString(m_app->History().History().Entries().front().name);
        const QString sheetName = QString::fromStdString(w.CellQuilt(5)->name);
        // The two names have to differ, or the status check below could not tell which of them the
        // window shows.
        QVERIFY(history != sheetName);
        const QString picked = QStringLiteral("; the quilt is now %1's").arg(history);
        QVERIFY2(w.StatusLabel()->text().endsWith(picked), qPrintable(w.StatusLabel()->text()));
        // Going back makes another quilt the program's, so the status has to drop the sentence;
        // going forward restores the pick, and the sentence with it.
        Dispatch(cmd::kQuiltBack);
        QVERIFY(QString::fromLatin1(m_app->m_szQuiltName) != history);
        QVERIFY2(!w.StatusLabel()->text().contains(QStringLiteral("the quilt is now")),
                 qPrintable(w.StatusLabel()->text()));
        Dispatch(cmd::kQuiltForward);
        QVERIFY2(w.StatusLabel()->text().endsWith(picked), qPrintable(w.StatusLabel()->text()));
    }

    // Enter picks, and Escape closes, wherever the window's focus is: on the thumbnails, or
    // in a box after it was used.
    void enterPicksAfterTheBoxesAndEscapeCloses() {
        CExploreWnd& w = Sheet(12.0);
        // Keyboard focus exists only in an active window, and the focus widget is asked for below.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.SizeBox()->setFocus();
        QTest::keyClick(w.SizeBox(), Qt::Key_Down);  // a sheet of 5 x 5
        QCOMPARE(w.Order().rows, 5u);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        // The keys go to whatever widget has the focus after the size box was used, rather than to
        // the grid by name. That it moves the current cell and picks is the point of the test.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        QTest::keyClick(focus, Qt::Key_Right);
        QCOMPARE(w.Grid()->Current(), 1);
        const QuiltFormValues values = FormOfQuilt(w.CellQuilt(1)->quilt);
        QTest::keyClick(focus, Qt::Key_Return);
        QVERIFY(OfState(*m_app) == OfValues(values));
        // From the spread box too.
        w.SpreadBox()->setFocus();
        // Sent straight to the grid while the spread box was given the focus: the current cell
        // moves from 1 to 2, so the Enter that follows has a new quilt to pick.
        QTest::keyClick(w.Grid(), Qt::Key_Right);
        const QuiltFormValues next = FormOfQuilt(w.CellQuilt(2)->quilt);
        QTest::keyClick(w.SpreadBox(), Qt::Key_Enter);
        QVERIFY(OfState(*m_app) == OfValues(next));
        QVERIFY(w.isVisible());
        QTest::keyClick(w.SpreadBox(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // Brought back as it was.
        Dispatch(cmd::kExplore);
        // Escape must hide the window and not destroy it, since `w` still refers to it here and
        // the order of 5 rows has to survive.
        QVERIFY(w.isVisible());
        QCOMPARE(w.Order().rows, 5u);
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void theSheetsSizeIsChosenInTheWindow() {
        CExploreWnd& w = Sheet(40.0);
        w.SizeBox()->setCurrentIndex(w.SizeBox()->findData(8u));
        QCOMPARE(w.Order().rows, 8u);
        QCOMPARE(w.Grid()->Columns(), 8);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        QVERIFY(w.CellQuilt(63) != nullptr);
        // A change of size redraws from the same seed instead of moving on as More does.
        QCOMPARE(w.Order().seed, 40.0);
    }

    void oneThreadAndEveryThreadShowTheSameSheet() {
        CExploreWnd& one = Sheet(50.0, 1);
        QTRY_VERIFY_WITH_TIMEOUT(one.AllShown(), kWaitMs);
        // Names and pictures are taken before the second call to Sheet, because `one` and `all`
        // refer to the same window and the second sheet replaces the first.
        const QStringList names = Names(one);
        std::vector<QImage> pictures;
        for (int k = 0; k < 16; ++k) {
            pictures.push_back(one.Grid()->grab(one.Grid()->CellRect(k)).toImage());
        }
        CExploreWnd& all = Sheet(50.0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(all.AllShown(), kWaitMs);
        QCOMPARE(Names(all), names);
        for (int k = 0; k < 16; ++k) {
            // The pixels are compared as well as the names, so a thumbnail that depended on the
            // order in which threads finish would fail.
            QCOMPARE(all.Grid()->grab(all.Grid()->CellRect(k)).toImage(), pictures[k]);
        }
    }

    void aPickIsRefusedWhileARestartAsksFromInsideAStep() {
        CExploreWnd& w = Sheet(60.0);
        QTRY_VERIFY_WITH_TIMEOUT(w.AllShown(), kWaitMs);
        const Parameters before = OfState(*m_app);
        // Puts the program in the middle of a step by hand. Both ways in are then tried: TakeQuilt
        // called directly has to return false, and a click has to leave every parameter as it was
        // and say so in the status line.
        m_app->m_bInStep = 1;
        QVERIFY(!m_app->TakeQuilt(w.CellQuilt(0)->quilt));
        QTest::mouseClick(w.Grid(), Qt::LeftButton, {}, w.Grid()->CellRect(0).center());
        m_app->m_bInStep = 0;
        QVERIFY(OfState(*m_app) == before);
        QVERIFY(w.StatusLabel()->text().startsWith(QStringLiteral("The quilt cannot change")));
    }
};

QTEST_MAIN(ExploreTest)
#include "explore_test.moc"
