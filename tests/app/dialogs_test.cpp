// The Set Quilt, Status, view-period, convergence and About dialogs: what OK and Cancel do
// to the state, the messages of refused fields, and the layout from dialog units.
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <functional>

#include "app/about_dlg.h"
#include "app/converged_dlg.h"
#include "app/dialog_layout.h"
#include "app/mosk_app.h"
#include "app/set_quilt_dlg.h"
#include "app/status_dlg.h"
#include "app/template_dialog.h"
#include "app/view_period_dlg.h"
#include "commands/quilt_form.h"
#include "commands/small_forms.h"
#include "engine/hit_grid.h"
#include "modal_script.h"
#include "params/random_new_quilt.h"

using namespace mosaikon;
using mosaikon::test::ModalScript;

namespace {

using Fill = std::function<void(TemplateDialog&)>;

// What the user saw when a field was refused.
struct Refusal {
    // Each member starts empty, so a step that never runs leaves values that the later comparisons
    // with real texts and names refuse.
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString focused;
    QString focusedUnderMessage;  // the dialog's focus while the message is open
    // Stays empty, like fieldText, when the focus is on something other than a line edit.
    QString selected;
    QString fieldText;
};

// Fills the dialog, presses OK, answers the message box, notes where the focus went, and
// leaves with Cancel.
void ScriptRefusal(ModalScript& script, const char* dialogClass, Fill fill, Refusal& seen) {
    // Three steps in the order the windows come up: the dialog, the message over it, then the same
    // dialog again, which a refusal leaves open. Queue them before opening the dialog, and keep
    // `seen` alive until it has closed, since the later steps write to it by reference.
    script
        .Expect(dialogClass,
                [fill](QWidget* w) {
                    // The cast is unchecked, so dialogClass has to name a class derived from
                    // TemplateDialog.
                    fill(static_cast<TemplateDialog&>(*w));
                    ModalScript::Click(ModalScript::Button(w, "OK"));
                })
        .Expect("QMessageBox",
                [&seen](QWidget* w) {
                    auto* box = static_cast<QMessageBox*>(w);
                    seen.caption = box->windowTitle();
                    seen.text = box->text();
                    seen.icon = box->icon();
                    // The box must have the refusing dialog as its parent. focusWidget() gives the
                    // child that holds the focus within that window even while the message box is
                    // the active one, so the focus can be read before the message is answered.
                    QWidget* dialogFocus = box->parentWidget()->focusWidget();
                    seen.focusedUnderMessage = dialogFocus ? dialogFocus->objectName() : QString();
                    ModalScript::Click(ModalScript::Button(w, "OK"));
                })
        .Expect(dialogClass, [&seen](QWidget* w) {
            QWidget* focus = w->focusWidget();
            seen.focused = focus ? focus->objectName() : QString();
            // qobject_cast gives null both for no focus and for a widget of another class, so
            // neither case is read as a field.
            if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
                seen.selected = edit->selectedText();
                seen.fieldText = edit->text();
            }
            // OK was refused, so the dialog's loop is still running; Cancel ends it and lets the
            // test go on.
            ModalScript::Click(ModalScript::Button(w, "Cancel"));
        });
}

// Plays a dialog that closes at the first try. `fill` runs before the click, so it can note what
// the dialog showed on opening as well as type new values. `button` is kept as a bare pointer, so
// pass a string literal.
void Answer(ModalScript& script, const char* dialogClass, Fill fill, const char* button) {
    script.Expect(dialogClass, [fill, button](QWidget* w) {
        fill(static_cast<TemplateDialog&>(*w));
        ModalScript::Click(ModalScript::Button(w, QString::fromLatin1(button)));
    });
}

void SetText(TemplateDialog& d, int id, const char* text) {
    d.Edit(id)->setText(QString::fromLatin1(text));
}

// The quilt-defining part of the state, to see that Cancel or a refusal changed nothing.
struct QuiltSnapshot {
    // Holds lambda, alpha, beta, gamma, omega, emm, shift X and shift Y, in the order Snap() lists
    // them.
    double p[8];
    std::int32_t iteration;
    std::int32_t max;
    std::int16_t period;
    std::int16_t useRandom;
    std::int16_t imageReady;
    std::uint16_t size;
    std::string name;
    bool operator==(const QuiltSnapshot& o) const {
        // Compares the doubles bit for bit, stricter than ==: a 0.0 that became -0.0 counts as a
        // change, and an untouched NaN does not. An array of doubles has no padding to upset
        // memcmp.
        return std::memcmp(p, o.p, sizeof p) == 0 && iteration == o.iteration && max == o.max &&
               period == o.period && useRandom == o.useRandom && imageReady == o.imageReady &&
               size == o.size && name == o.name;
    }
};

QuiltSnapshot Snap(const QuiltState& s) {
    // Filled by position, so this order must follow the members of QuiltSnapshot; two swapped
    // doubles would compile unnoticed. The braces refuse a narrowing conversion, so a state field
    // that grows wider than its copy here stops the build.
    return QuiltSnapshot{{s.m_dLambda, s.m_dAlpha, s.m_dBeta, s.m_dGamma, s.m_dOmega, s.m_dEmm,
                          s.m_dShiftX, s.m_dShiftY},
                         s.m_lIteration,
                         s.m_lMaxIterations,
                         s.m_nViewPeriod,
                         s.m_bUseRandom,
                         s.m_bImageReady,
                         s.m_nGridSize,
                         s.m_szQuiltName};
}

}  // namespace

// A test that goes through the program queues its answers first, because the call that opens a
// dialog comes back only once the dialog has closed; the checks follow that call. The layout tests
// at the end need no script: they build the dialog or its units directly.
class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before every test function and every data row, so no row sees what an
    // earlier one stored.
    void init() {
        m_app = std::make_unique<CMoskApp>(4242.0);
        AllocGrid(*m_app, kGridCapacity);
        RandomNewQuilt(*m_app);
        // Values a reset would visibly change: OK in Set Quilt must bring both to 0, while Cancel
        // and a refusal must leave 12345 and 1.
        m_app->m_lIteration = 12345;
        m_app->m_bImageReady = 1;
    }
    void cleanup() { m_app.reset(); }

    void setQuiltOpensWithTheQuiltAndCancelKeepsIt() {
        // A shift other than zero is what makes the Offset box come up checked.
        m_app->m_dShiftX = 0.5;
        m_app->m_dEmm = -1.7;  // shown truncated toward zero
        const QuiltSnapshot before = Snap(*m_app);
        ModalScript script;
        QString caption, alpha, emm, size;
        bool offset = false;
        Answer(
            script, "mosaikon::CSetQuiltDlg",
            [&](TemplateDialog& d) {
                caption = d.windowTitle();
                alpha = d.Edit(kIdcAlpha)->text();
                emm = d.Edit(kIdcEmm)->text();
                size = d.Edit(kIdcSize)->text();
                offset = d.Check(kIdcOffset)->isChecked();
            },
            "Cancel");
        m_app->ChooseQuilt();
        // Nothing pending means every scripted step ran. Without this check, a dialog that never
        // opened would show up only as empty strings below.
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(caption, QStringLiteral("Set Quilt "));
        QCOMPARE(alpha.toStdString(), FormatReal(m_app->m_dAlpha));
        // Tells truncation from rounding and from flooring, which would both show -1.7 as -2.
        QCOMPARE(emm, QStringLiteral("-1"));
        QCOMPARE(size, QStringLiteral("100"));
        QVERIFY(offset);
        // Also catches a dialog that writes its shown texts back on Cancel: Emm would turn from
        // -1.7 into -1.
        QVERIFY(Snap(*m_app) == before);
    }

    void setQuiltOkAppliesResetsAndRenames() {
        const std::string oldName = m_app->m_szQuiltName;
        ModalScript script;
        Answer(
            script, "mosaikon::CSetQuiltDlg",
            [](TemplateDialog& d) {
                // The blanks around the number are part of the test: the field has to read as
                // 0.25.
                SetText(d, kIdcAlpha, " 0.25 ");
                SetText(d, kIdcBeta, "-0.5");
                // Exactly the upper bound, which is allowed; the refusal rows try 0.1112.
                SetText(d, kIdcGamma, "0.1111");
                SetText(d, kIdcLambda, "-0.2");
                // Exponent notation is accepted too: 5e-3 is stored as 0.005.
                SetText(d, kIdcOmega, "5e-3");
                SetText(d, kIdcSize, "50");
                SetText(d, kIdcEmm, "2");
                // Clearing Offset has to set both shifts to 0, as checked below.
                d.Check(kIdcOffset)->setChecked(false);
            },
            "OK");
        m_app->ChooseQuilt();
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(m_app->m_dAlpha, 0.25);
        QCOMPARE(m_app->m_dBeta, -0.5);
        QCOMPARE(m_app->m_dGamma, 0.1111);
        QCOMPARE(m_app->m_dLambda, -0.2);
        QCOMPARE(m_app->m_dOmega, 0.005);
        QCOMPARE(m_app->m_dEmm, 2.0);
        QCOMPARE(m_app->m_dShiftX, 0.0);
        QCOMPARE(m_app->m_dShiftY, 0.0);
        QCOMPARE(m_app->m_nGridSize, std::uint16_t{50});
        // New settings start the quilt over: the counter falls from 12345 to 0 and the image no
        // longer counts as ready.
        QCOMPARE(m_app->m_lIteration, 0);
        QCOMPARE(m_app->m_bImageReady, std::int16_t{0});
        QVERIFY(oldName != m_app->m_szQuiltName);
        QVERIFY(m_app->Idle().IsActive());
    }

    void setQuiltRefusesTheFirstBadField_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        // 0 stands for no second bad field.
        QTest::addColumn<int>("alsoBad");  // a later field made bad too: the first one wins
        QTest::addColumn<QString>("message");
        // True for the range messages, which carry the warning icon; false for text that does not
        // parse, whose message has no icon.
        QTest::addColumn<bool>("exclamation");
        const QString number = QStringLiteral("Please enter a number.");
        const QString integer = QStringLiteral("Please enter an integer.");
        // Beta's bad text would bring up the same message, so only the focus check shows that
        // alpha was the one refused.
        QTest::newRow("alpha text") << kIdcAlpha << "abc" << kIdcBeta << number << false;
        QTest::newRow("alpha range")
            << kIdcAlpha << "0.5" << 0 << "Please enter a number between -0.4 and 0.4." << true;
        // Emm's text does not even parse, yet gamma's range is reported. Each field is therefore
        // parsed and range-checked before the next one is looked at.
        QTest::newRow("gamma above 0.1111")
            << kIdcGamma << "0.1112" << kIdcEmm
            << "Please enter a number between -5.e-002 and 0.1111." << true;
        QTest::newRow("omega range")
            << kIdcOmega << "0.02" << 0 << "Please enter a number between -1.e-002 and 1.e-002."
            << true;
        // The whole text has to be a number; a valid beginning such as 0.1 is not enough.
        QTest::newRow("lambda trailing text") << kIdcLambda << "0.1x" << 0 << number << false;
        QTest::newRow("size 19") << kIdcSize << "19" << kIdcEmm
                                 << "Please enter an integer between 20 and 299." << true;
        QTest::newRow("size 300") << kIdcSize << "300" << 0
                                  << "Please enter an integer between 20 and 299." << true;
        // The size is read as an unsigned 16-bit number, so 70000 (above 65535) and -5 fail as no
        // integer at all, while 300 parses and fails on the range.
        QTest::newRow("size 70000") << kIdcSize << "70000" << 0 << integer << false;
        QTest::newRow("size -5") << kIdcSize << "-5" << 0 << integer << false;
        // Emm is a double in the state, but its field takes whole numbers only.
        QTest::newRow("emm 1.5") << kIdcEmm << "1.5" << 0 << integer << false;
        QTest::newRow("emm 3") << kIdcEmm << "3" << 0 << "Please enter an integer between -2 and 2."
                               << true;
    }

    void setQuiltRefusesTheFirstBadField() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, alsoBad);
        QFETCH(QString, message);
        QFETCH(bool, exclamation);
        const QuiltSnapshot before = Snap(*m_app);
        ModalScript script;
        Refusal seen;
        ScriptRefusal(
            script, "mosaikon::CSetQuiltDlg",
            [&](TemplateDialog& d) {
                // Random settings would replace the typed values, yet they are checked first.
                d.Check(kIdcUseRandom)->setChecked(true);
                // Only the bad field is changed; the others keep the texts the dialog loaded from
                // the current quilt.
                d.Edit(field)->setText(text);
                if (alsoBad != 0) {
                    d.Edit(alsoBad)->setText(QStringLiteral("zz"));
                }
            },
            seen);
        m_app->ChooseQuilt();
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(seen.caption, QStringLiteral("MOSAIKON Windows Application"));
        QCOMPARE(seen.text, message);
        QCOMPARE(seen.icon, exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
        // The focus must be on the bad field already while the message is open, and still be there
        // after it closes.
        QCOMPARE(seen.focusedUnderMessage, ControlName(field));
        QCOMPARE(seen.focused, ControlName(field));
        // The whole text is selected, so typing replaces it.
        QCOMPARE(seen.selected, text);
        QVERIFY(Snap(*m_app) == before);
    }

    void statusShowsTheCounterAndOkSetsOnlyTheMaximum() {
        ModalScript script;
        QString count, max;
        bool readOnly = false;
        Answer(
            script, "mosaikon::CStatusDlg",
            [&](TemplateDialog& d) {
                count = d.Edit(kIdcIterationCount)->text();
                max = d.Edit(kIdcMaxIterations)->text();
                readOnly = d.Edit(kIdcIterationCount)->isReadOnly();
                // The largest maximum allowed; one more is refused in statusRefusals.
                SetText(d, kIdcMaxIterations, "1000000000");
                // Read-only stops the user's typing but not setText(), so this puts a 7 into the
                // field that OK must not store: the counter has to stay 12345.
                SetText(d, kIdcIterationCount, "7");
            },
            "OK");
        m_app->ShowIterationStatus();
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(count, QStringLiteral("12345"));
        QCOMPARE(max, QStringLiteral("3500000"));
        QVERIFY(readOnly);
        QCOMPARE(m_app->m_lMaxIterations, 1000000000);
        QCOMPARE(m_app->m_lIteration, 12345);
        QVERIFY(m_app->Idle().IsActive());
    }

    void statusCancelChangesNothing() {
        ModalScript script;
        Answer(
            script, "mosaikon::CStatusDlg",
            [](TemplateDialog& d) { SetText(d, kIdcMaxIterations, "200000"); }, "Cancel");
        m_app->ShowIterationStatus();
        QCOMPARE(m_app->m_lMaxIterations, 3500000);
    }

    void statusRefusals_data() {
        QTest::addColumn<std::int32_t>("iteration");
        QTest::addColumn<QString>("max");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        const QString range =
            QStringLiteral("Please enter an integer between 100000 and 1000000000.");
        QTest::newRow("99999") << 0 << "99999" << kIdcMaxIterations << range;
        QTest::newRow("1000000001") << 0 << "1000000001" << kIdcMaxIterations << range;
        // A negative number parses here and fails on the range, unlike the size field of Set
        // Quilt, where -5 is no integer.
        QTest::newRow("minus") << 0 << "-100000" << kIdcMaxIterations << range;
        QTest::newRow("text") << 0 << "lots" << kIdcMaxIterations
                              << QStringLiteral("Please enter an integer.");
        // The maximum is valid, but the counter loaded from the state is one past its bound. OK is
        // refused for a field the user cannot edit, and the focus goes there.
        QTest::newRow("counter past the bound")
            << 1000000001 << "1000000000" << kIdcIterationCount
            << QStringLiteral("Please enter an integer between 0 and 1000000000.");
    }

    void statusRefusals() {
        QFETCH(std::int32_t, iteration);
        QFETCH(QString, max);
        QFETCH(int, field);
        QFETCH(QString, message);
        // Set before the dialog opens, because the counter's field is filled from the state.
        m_app->m_lIteration = iteration;
        ModalScript script;
        Refusal seen;
        ScriptRefusal(
            script, "mosaikon::CStatusDlg",
            [&](TemplateDialog& d) { d.Edit(kIdcMaxIterations)->setText(max); }, seen);
        m_app->ShowIterationStatus();
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(seen.text, message);
        QCOMPARE(seen.focusedUnderMessage, ControlName(field));
        QCOMPARE(seen.focused, ControlName(field));
        // Compared with the focused field's own text and not with `max`, since in the counter row
        // the focus is on the other field.
        QCOMPARE(seen.selected, seen.fieldText);
        QCOMPARE(m_app->m_lMaxIterations, 3500000);
    }

    void viewPeriodOkStoresAnySixteenBitNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::int16_t>("stored");
        QTest::newRow("3") << "3" << std::int16_t{3};
        QTest::newRow("0") << "0" << std::int16_t{0};
        // Read as unsigned and stored in a signed 16-bit member: 40000 - 65536 = -25536.
        QTest::newRow("40000 reads back negative") << "40000" << std::int16_t{-25536};
    }

    void viewPeriodOkStoresAnySixteenBitNumber() {
        QFETCH(QString, text);
        QFETCH(std::int16_t, stored);
        ModalScript script;
        QString shown;
        Answer(
            script, "mosaikon::CViewPeriodDlg",
            [&](TemplateDialog& d) {
                shown = d.Edit(kIdcViewPeriod)->text();
                d.Edit(kIdcViewPeriod)->setText(text);
            },
            "OK");
        m_app->SetViewPeriod();
        QCOMPARE(shown, QStringLiteral("1"));
        QCOMPARE(m_app->m_nViewPeriod, stored);
    }

    void viewPeriodRefusesWhatIsNoSixteenBitNumber() {
        // Just below and just above the unsigned range 0 to 65535, and a text that is no number.
        // Each pass has its own script and Refusal, so nothing seen carries over.
        for (const char* bad : {"-1", "65536", "two"}) {
            ModalScript script;
            Refusal seen;
            ScriptRefusal(
                script, "mosaikon::CViewPeriodDlg",
                [bad](TemplateDialog& d) { SetText(d, kIdcViewPeriod, bad); }, seen);
            m_app->SetViewPeriod();
            QCOMPARE(script.Pending(), 0);
            QCOMPARE(seen.text, QStringLiteral("Please enter an integer."));
            QCOMPARE(seen.focusedUnderMessage, ControlName(kIdcViewPeriod));
            QCOMPARE(seen.focused, ControlName(kIdcViewPeriod));
            QCOMPARE(seen.selected, QString::fromLatin1(bad));
            QCOMPARE(m_app->m_nViewPeriod, std::int16_t{1});
        }
    }

    void convergedWarningIsABorderlessBoxWithOneButton() {
        ModalScript script;
        QString text;
        bool frameless = false;
        int buttons = 0;
        Answer(
            script, "mosaikon::CConvergedDlg",
            [&](TemplateDialog& d) {
                text = d.findChild<QLabel*>(QStringLiteral("convergedText"))->text();
                frameless = d.windowFlags().testFlag(Qt::FramelessWindowHint);
                // findChildren() searches the whole tree below the dialog, so a button nested in
                // another widget would be counted as well.
                buttons = static_cast<int>(d.findChildren<QPushButton*>().size());
            },
            "OK");
        m_app->ShowConvergedWarning();
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(text, QStringLiteral(
                           "This Quilt converged to too few points. Restart it with a new Setup."));
        QVERIFY(frameless);
        QCOMPARE(buttons, 1);
    }

    void aboutBoxClosesWithOk() {
        ModalScript script;
        QString caption;
        QStringList labels;
        Answer(
            script, "mosaikon::CAboutDlg",
            [&](TemplateDialog& d) {
                caption = d.windowTitle();
                // Collects every label, so the version is found wherever it stands, and a failure
                // can print all the texts.
                for (const QLabel* label : d.findChildren<QLabel*>()) {
                    labels << label->text();
                }
            },
            "OK");
        m_app->ShowAbout();
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(caption, QStringLiteral("About MOSK"));
        // The version the build was made of, the one --version prints.
        QVERIFY2(labels.contains(QStringLiteral("MOSAIKON Version " MOSAIKON_VERSION)),
                 qPrintable(labels.join(QLatin1Char('|'))));
    }

    void dialogsAreLaidOutInDialogUnitsOnGrey() {
        CSetQuiltDlg dialog;
        // The expected sizes come from the same font the dialog has to use, so the test holds
        // whichever face stands in for Arial on the machine.
        const DialogUnits units(DialogFont(QStringLiteral("Arial"), 8));
        QCOMPARE(dialog.size(), QSize(units.X(218), units.Y(175)));
        QCOMPARE(dialog.Control(kIdOk)->geometry(), units.Rect(129, 6, 50, 14));
        QCOMPARE(dialog.Control(kIdcSize)->geometry(), units.Rect(7, 156, 40, 12));
        QCOMPARE(dialog.palette().color(QPalette::Window), QColor(192, 192, 192));
        // The default button is the one Enter presses.
        QVERIFY(static_cast<QPushButton*>(dialog.Control(kIdOk))->isDefault());
        QVERIFY(units.BaseWidth() > 0 && units.BaseHeight() > 0);
    }

    void dialogUnitsFollowTheFontsMetrics() {
        const DialogUnits small(DialogFont(QStringLiteral("Arial"), 8));
        const DialogUnits large(DialogFont(QStringLiteral("Arial"), 16));
        QVERIFY(large.BaseWidth() > small.BaseWidth());
        // Four horizontal units make one base width and eight vertical units one base height, so
        // these two conversions must come out exact, with no rounding.
        QCOMPARE(small.X(4), small.BaseWidth());
        QCOMPARE(small.Y(8), small.BaseHeight());
    }

    void aMissingFontFallsBackToSansSerif() {
        const QFont font = DialogFont(QStringLiteral("No Such Face Anywhere"), 8);
        QVERIFY(font.family() != QStringLiteral("No Such Face Anywhere"));
        // The fallback changes the face only; the requested size has to survive, since dialog
        // units are derived from the font.
        QCOMPARE(font.pointSize(), 8);
        QCOMPARE(font.styleHint(), QFont::SansSerif);
    }

  private:
    std::unique_ptr<CMoskApp> m_app;
};

// Creates the application object before any test function runs, which the widgets need. The moc
// file is included after it because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
