// The palette commands in the program: their dialogs, the table they build, and the picture on
// the screen taking the new colours at once without being composed again.
#include <QColorDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/color_number_dlg.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "app/template_dialog.h"
#include "app_fixture.h"
#include "commands/small_forms.h"
#include "display/palette_commands.h"
#include "engine/hit_grid.h"
#include "fake_dialogs.h"
#include "program_test.h"
#include "records/crt_rand.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// The longest a state the checks wait for may take on a loaded machine.
constexpr int kSettleMs = 20000;

QRgb Colour(const PaletteEntry& e) {
    // The flags are left out and alpha comes as 255, so an entry compares equal to an opaque pixel
    // of the screen.
    return qRgb(e.red, e.green, e.blue);
}

// Gives the core the same answers the program got, to build the table it should have built.
class Replay : public PaletteCommandPort {
  public:
    // Keeps its own copy of the answers. ChooseColor takes one from the front at each call, so
    // there must be one left for every colour the command asks for.
    explicit Replay(std::deque<std::optional<Rgb>> colours) : m_colours(std::move(colours)) {}
    std::optional<Rgb> ChooseColor(std::optional<Rgb>) override {
        std::optional<Rgb> c = m_colours.front();
        m_colours.pop_front();
        return c;
    }
    std::optional<std::uint16_t> AskColorNumber(std::uint16_t) override { return std::nullopt; }

  private:
    std::deque<std::optional<Rgb>> m_colours;
};

// Counts the paints a widget gets, to see that a command asked for one.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    // A paint adds 1 and another event 0. Returning false passes the event on, so the watched
    // widget still paints.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

}  // namespace

class PaletteCommandsTest : public ProgramTest {
    Q_OBJECT

  private slots:
    // Qt Test runs this before each test and each data row, on one object: the program is new each
    // time, while m_at and m_counter carry over.
    void init() {
        QVERIFY(m_dir.isValid());
        StartProgram(8.0);
        m_app->Idle().Pause();
        // Counts rise by 30 every ten columns and repeat every seven rows: x = 37, y = 9 gives 90
        // + 2 = 92. They run from 0 to 276.
        SetCells([](int x, int y) { return (x / 10) * 30 + y % 7; });
        m_app->View()->RebuildAndView();
        Shot();
        // Kept as a copy, so that equal bytes after a command show that only the colours changed.
        m_composed = m_app->m_hImage;
        // Where the picture shows entry 0, as painted.
        const QImage picture = QuiltPicture(*m_app);
        // A negative x stands for "not found yet". Once a place is found, later runs skip the
        // search and rely on the same seed and cells giving the same picture.
        for (int x = 0; x < picture.width() && m_at.x() < 0; ++x) {
            if (picture.pixelIndex(x, 0) == 0) {
                m_at = QPoint(x, 0);
            }
        }
        QVERIFY(m_at.x() >= 0);
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        m_app->View()->installEventFilter(&m_counter);
    }
    void cleanup() { EndProgram(); }

    // Numbers count from 1 and entries from 0: 1 and 256 set entries 0 and 255, the cancelled
    // colour for 5 leaves entry 4 alone, and the empty number ends the asking.
    void selectPaletteColorsShowsItsColoursTogetherAtTheEnd() {
        const PaletteTable before = m_app->m_palette;
        m_fake.numberAnswers = {std::uint16_t{1}, std::uint16_t{256}, std::uint16_t{5},
                                std::nullopt};
        m_fake.colorAnswers = {Rgb{255, 0, 0}, Rgb{0, 255, 0}, std::nullopt};
        QRgb shownWhileAsking = 0;
        // Each question overwrites the reading, so the one kept is from the last question, when
        // red had already been chosen for entry 0.
        m_fake.onNumber = [&] { shownWhileAsking = m_app->m_pPalette->colours[0]; };
        const QRgb oldShown = Shot().pixel(m_at);
        // Read after Shot, because a grab sends the widget a paint event too, which the counter
        // would count.
        const int paints = m_counter.paints;
        Dispatch(cmd::kSelectPaletteColors);
        // The wait must come before the next Shot, whose own paint would satisfy it.
        QTRY_VERIFY_WITH_TIMEOUT(m_counter.paints > paints, kSettleMs);
        // Each question starts from the number given last, and the first from 0.
        QCOMPARE(m_fake.numbersShown, std::vector<std::uint16_t>({0, 1, 256, 5}));
        // The dialogs for 256 and 5 start from the colours those entries had; the one for entry 0
        // starts with none.
        QCOMPARE(m_fake.colorInitials,
                 std::vector<std::optional<Rgb>>({std::nullopt, Rgb{255, 0, 0}, Rgb{4, 0, 0}}));
        QCOMPARE(Colour(m_app->m_palette.entries[0]), qRgb(255, 0, 0));
        QCOMPARE(Colour(m_app->m_palette.entries[255]), qRgb(0, 255, 0));
        QCOMPARE(Colour(m_app->m_palette.entries[4]), Colour(before.entries[4]));
        QCOMPARE(m_app->m_palette.entries[255].flags, before.entries[255].flags);
        // Up to "Done With Colors" the screen kept its colours.
        QCOMPARE(shownWhileAsking, oldShown);
        QCOMPARE(Shot().pixel(m_at), qRgb(255, 0, 0));
        QVERIFY(m_app->m_hImage == m_composed);
        QCOMPARE(m_app->View()->m_bRebuild, std::int16_t{0});
    }

    void theCycleCommandsBuildTheirTableAndRecolour_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("Black to Choice") << cmd::kBlackToChoice << 1;
        QTest::newRow("Dual Choice") << cmd::kDualChoice << 2;
    }
    // The command runs twice from the same table, answers and seed: once in the program, then on a
    // copy through Replay.
    void theCycleCommandsBuildTheirTableAndRecolour() {
        QFETCH(int, command);
        QFETCH(int, dialogs);
        const std::deque<std::optional<Rgb>> answers = {Rgb{10, 20, 30}, Rgb{200, 100, 50}};
        m_fake.colorAnswers = answers;
        // Copied before Dispatch, which changes the program's table.
        PaletteTable expected = m_app->m_palette;
        crt::srand(1234);
        const int paints = m_counter.paints;
        Dispatch(command);
        QTRY_VERIFY_WITH_TIMEOUT(m_counter.paints > paints, kSettleMs);
        // Of the two answers, Black to Choice leaves one and Dual Choice none.
        QCOMPARE(m_fake.colorAnswers.size(), answers.size() - dialogs);
        const std::vector<std::optional<Rgb>> initials = {std::nullopt, Rgb{1, 0, 0}};
        QCOMPARE(m_fake.colorInitials,
                 std::vector<std::optional<Rgb>>(initials.begin(), initials.begin() + dialogs));

        // Puts the random source back where the program's run began, so that both runs draw the
        // same numbers.
        crt::srand(1234);
        Replay replay(answers);
        (command == cmd::kBlackToChoice ? BlackToChoice : DualChoice)(expected, replay);
        for (int k = 0; k < 256; ++k) {
            QCOMPARE(Colour(m_app->m_palette.entries[k]), Colour(expected.entries[k]));
            QCOMPARE(m_app->m_pPalette->colours[k], Colour(expected.entries[k]));
        }
        // Both commands are expected to put the first answer at entry 0.
        QCOMPARE(Shot().pixel(m_at), qRgb(10, 20, 30));
        QVERIFY(m_app->m_hImage == m_composed);
    }

    void theQtDialogsRefuseNumbersOutsideTheRangeAndStartFromTheEntry() {
        m_app->SetDialogPort(nullptr);
        ModalScript script;
        QString caption, firstText, lastText;
        QStringList messages;
        QColor initial;
        auto tryNumber = [&](const char* text, bool refused) {
            // The handler runs after tryNumber has returned, so it holds `text` by value; what it
            // holds by reference lives until the test ends.
            script.Expect("mosaikon::CColorNumberDlg", [&, text](QWidget* w) {
                auto& dialog = static_cast<TemplateDialog&>(*w);
                caption = dialog.windowTitle();
                // Null only until the first dialog has been read, so later ones don't overwrite
                // it.
                if (firstText.isNull()) {
                    firstText = dialog.Edit(kIdcColorNumber)->text();
                }
                dialog.Edit(kIdcColorNumber)->setText(QString::fromLatin1(text));
                ModalScript::Click(ModalScript::Button(w, QStringLiteral("Change Color")));
            });
            if (refused) {
                script.Expect("QMessageBox", [&](QWidget* w) {
                    messages << static_cast<QMessageBox*>(w)->text();
                    ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
                });
            }
        };
        // 0 and 257 lie just outside the range and "x" is no number; only 3 leads on to the colour
        // dialog, for entry 2.
        tryNumber("0", true);
        tryNumber("257", true);
        tryNumber("x", true);
        tryNumber("3", false);
        script.Expect("QColorDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QColorDialog*>(w);
            initial = dialog->currentColor();
            dialog->setCurrentColor(QColor(1, 2, 3));
            // Queued, so that this handler returns before the dialog closes.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        script.Expect("mosaikon::CColorNumberDlg", [&](QWidget* w) {
            lastText = static_cast<TemplateDialog&>(*w).Edit(kIdcColorNumber)->text();
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Done With Colors")));
        });
        // The dialogs open and are answered inside this call, so the whole script has to be in
        // place before it.
        Dispatch(cmd::kSelectPaletteColors);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QCOMPARE(caption, QStringLiteral("Select Color To Set"));
        QCOMPARE(firstText, QStringLiteral("0"));
        const QString range = QStringLiteral("Please enter an integer between 1 and 256.");
        QCOMPARE(messages, QStringList({range, range, "Please enter an integer."}));
        QCOMPARE(initial, QColor(2, 0, 0));
        QCOMPARE(lastText, QStringLiteral("3"));
        QCOMPARE(Colour(m_app->m_palette.entries[2]), qRgb(1, 2, 3));
        QCOMPARE(Shot().pixel(m_at), Colour(m_app->m_palette.entries[0]));
    }

  private:
    // m_at is used as a place in this grab, so its x must stay below 300.
    QImage Shot() const { return m_app->View()->grab(QRect(0, 0, 300, 50)).toImage(); }

    std::vector<std::uint8_t> m_composed;
    QPoint m_at{-1, -1};
    PaintCounter m_counter;
};

QTEST_MAIN(PaletteCommandsTest)
#include "palette_commands_test.moc"
