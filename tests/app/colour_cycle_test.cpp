// Cycle Colours, Cycle Speed and Save Colour Loop in the program: the picture on the screen
// turning its colours without being composed, the stored colours untouched, the speed kept in
// the profile, and the loop file read back by Pillow.
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "app/command_ids.h"
#include "app/deep_picture_notice.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "commands/colour_loop.h"
#include "display/palette_rotation.h"
#include "engine/hit_grid.h"
#include "program_test.h"
#include "records/crt_rand.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// The longest a state the checks wait for may take on a loaded machine.
constexpr int kSettleMs = 20000;

// The picture as the Pillow check reads it: sizes, the 256 colours, the indices top row first.
void WritePictureFile(const QString& path, const QImage& picture) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    const std::uint32_t sides[] = {static_cast<std::uint32_t>(picture.width()),
                                   static_cast<std::uint32_t>(picture.height())};
    out.write(reinterpret_cast<const char*>(sides), sizeof sides);
    for (QRgb c : picture.colorTable()) {
        const char rgb[] = {static_cast<char>(qRed(c)), static_cast<char>(qGreen(c)),
                            static_cast<char>(qBlue(c))};
        out.write(rgb, 3);
    }
    for (int y = 0; y < picture.height(); ++y) {
        out.write(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width());
    }
}

bool PillowReadsTheLoop(const QString& gif, const QString& raw) {
    const std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_GIF_LOOP_CHECK + " " +
                                gif.toStdString() + " " + raw.toStdString() + " 255";
    return std::system(command.c_str()) == 0;
}

}  // namespace

class ColourCycleTest : public ProgramTest {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        StartProgram(8.0);
        m_app->Idle().Pause();
        // Counts that reach many palette entries, 0 among them.
        SetCells([](int x, int y) { return x * 3 + y % 11; });
        m_app->View()->RebuildAndView();
        m_app->View()->grab();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        m_composed = m_app->m_hImage;
        m_stored = QuiltPicture(*m_app);
        QCOMPARE(m_stored.colorTable().size(), 256);
    }
    void cleanup() { EndProgram(); }

    // Off at start, and no timer runs while it is off.
    void cyclingIsOffAtStart() {
        QVERIFY(!m_app->IsColourCycling());
        QVERIFY(!m_app->Cycle().IsEnabled());
        QCOMPARE(m_app->Cycle().Step(), 0);
        QCOMPARE(m_app->Cycle().Speed(), ColourCycle::kDefaultSpeed);
        QVERIFY(!m_app->Frame()->Action(cmd::kCycleColours)->isChecked());
        QVERIFY(m_app->Frame()->Action(cmd::kCycleColours)->isCheckable());
    }

    // Every pixel the view shows is its index's colour turned by the cycle's step: the
    // stored picture, the palette table and the display palette stay as they were.
    void theScreenTurnsItsColoursWithoutComposing() {
        const PaletteTable table = m_app->m_palette;
        const auto lookup = m_app->m_pPalette->colours;
        Dispatch(cmd::kCycleColours);
        QVERIFY(m_app->IsColourCycling());
        QVERIFY(m_app->Frame()->Action(cmd::kCycleColours)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->Cycle().Step() >= 3, kSettleMs);
        const int step = m_app->View()->ColourStep();
        QCOMPARE(step, m_app->Cycle().Step());
        QVERIFY(ShowsTurned(step));
        QVERIFY(m_app->m_hImage == m_composed);
        QVERIFY(std::memcmp(&m_app->m_palette, &table, sizeof table) == 0);
        QVERIFY(m_app->m_pPalette->colours == lookup);
        QCOMPARE(m_app->View()->m_bRebuild, std::int16_t{0});

        Dispatch(cmd::kCycleColours);
        QVERIFY(!m_app->IsColourCycling());
        QVERIFY(!m_app->Frame()->Action(cmd::kCycleColours)->isChecked());
        QCOMPARE(m_app->Cycle().Step(), 0);
        QCOMPARE(m_app->View()->ColourStep(), 0);
        QVERIFY(ShowsTurned(0));
    }

    // Step by step a whole turn, through the signal the view follows; entry 0 never moves.
    void eachTickTurnsOneStepAndATurnComesBack() {
        int signalled = -1;
        connect(&m_app->Cycle(), &ColourCycle::StepChanged, this, [&](int k) { signalled = k; });
        for (int k = 1; k <= kCycleLength; ++k) {
            m_app->Cycle().Advance();
            QCOMPARE(signalled, k % kCycleLength);
            if (k == 1 || k == 128 || k == 254 || k == 255) {
                QVERIFY2(ShowsTurned(k % kCycleLength), qPrintable(QString::number(k)));
            }
        }
        QCOMPARE(m_app->Cycle().Step(), 0);
    }

    void theSpeedIsAskedAndKeptInTheProfile() {
        const QString profile = Path(QStringLiteral("speed.INI"));
        EndProgram();
        StartProgram(8.0, profile);
        ModalScript script;
        int shown = 0;
        script.Expect("QInputDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QInputDialog*>(w);
            shown = dialog->intValue();
            dialog->setIntValue(50);
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
        });
        script.Expect("QInputDialog", [&](QWidget* w) {
            static_cast<QInputDialog*>(w)->setIntValue(7);
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Cancel")));
        });
        Dispatch(cmd::kCycleSpeed);
        Dispatch(cmd::kCycleSpeed);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QCOMPARE(shown, ColourCycle::kDefaultSpeed);
        QCOMPARE(m_app->Cycle().Speed(), 50);
        Dispatch(cmd::kCycleColours);
        m_app->ExitInstance(0);
        m_app.reset();
        QFile file(profile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("CycleSpeed=50"));
        file.close();
        // The speed comes back; cycling starts off all the same.
        MakeProgram(8.0, profile);
        StartKeepingTheQuilt(*m_app);
        QCOMPARE(m_app->Cycle().Speed(), 50);
        QVERIFY(!m_app->IsColourCycling());
    }

    // The loop is the shown picture from its stored colours on, whatever step the screen is
    // at: 255 frames, frame j turned j steps.
    void theLoopFileHoldsOneTurnOfTheShownPicture() {
        Dispatch(cmd::kCycleColours);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->Cycle().Step() >= 2, kSettleMs);
        const QString gif = Path(QStringLiteral("loop.gif"));
        m_fake.saveAnswers = {gif};
        Dispatch(cmd::kSaveColourLoop);
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{1});
        const FileDialogRequest& asked = m_fake.saveRequests.front();
        QCOMPARE(asked.filters, QStringList({QStringLiteral("GIF FILES (*.gif)")}));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("gif"));
        QCOMPARE(asked.fileName, QString::fromUtf8(m_app->m_szQuiltName) + ".gif");
        const QString raw = Path(QStringLiteral("loop.raw"));
        WritePictureFile(raw, m_stored);
        QVERIFY(PillowReadsTheLoop(gif, raw));
        QVERIFY(m_app->m_hImage == m_composed);
    }

    // A written loop says so in the status bar, where; its button opens the folder, or says
    // which folder it could not open.
    void theLoopSaysWhereItWentAndOpensItsFolder() {
        const QString gif = Path(QStringLiteral("told.gif"));
        m_fake.saveAnswers = {gif};
        Dispatch(cmd::kSaveColourLoop);
        QVERIFY(QFile::exists(gif));
        DeepPictureNotice* notice = m_app->DeepNotice();
        QVERIFY(notice != nullptr);
        QCOMPARE(notice->parentWidget(), m_app->Frame()->statusBar());
        QVERIFY(notice->isVisibleTo(m_app->Frame()->statusBar()));
        QCOMPARE(notice->Label()->toolTip(),
                 QStringLiteral("Colour loop saved to ") + QDir::toNativeSeparators(gif));
        QVERIFY(notice->Label()->text().endsWith(QStringLiteral("/told.gif")));
        // It looks like what it is: a button, with a hand over it.
        QPushButton* open = notice->OpenFolderButton();
        QVERIFY(!open->isFlat());
        QCOMPARE(open->cursor().shape(), Qt::PointingHandCursor);
        QList<QUrl> asked;
        bool opens = true;
        notice->SetUrlOpener([&](const QUrl& url) {
            asked << url;
            return opens;
        });
        ModalScript script;
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(asked, QList<QUrl>({QUrl::fromLocalFile(m_dir.path())}));
        // Where no file manager is set for folders.
        opens = false;
        Shown told;
        AnswerMessage(script, told);
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(told.count, 1);
        QVERIFY2(told.text.contains(QDir::toNativeSeparators(m_dir.path())), qPrintable(told.text));
        QVERIFY2(told.text.contains(QStringLiteral("could not be opened")), qPrintable(told.text));
        QCOMPARE(script.Pending(), 0);
        // A later loop tells of itself in its place.
        const QString second = Path(QStringLiteral("second.gif"));
        m_fake.saveAnswers = {second};
        Dispatch(cmd::kSaveColourLoop);
        QCOMPARE(notice->Label()->toolTip(),
                 QStringLiteral("Colour loop saved to ") + QDir::toNativeSeparators(second));
    }

    void theLoopTellsWhatKeepsItFromBeingWritten() {
        ModalScript script;
        Shown failed;
        AnswerMessage(script, failed);
        m_fake.saveAnswers = {Path(QStringLiteral("no/such/folder/loop.gif"))};
        Dispatch(cmd::kSaveColourLoop);
        QCOMPARE(failed.count, 1);
        QCOMPARE(failed.text, QStringLiteral("Command failed."));
        QCOMPARE(failed.icon, QMessageBox::Critical);

        // Nothing composed yet: no picture to turn, and no file is asked for.
        Shown none;
        AnswerMessage(script, none);
        std::fill(m_app->m_hImage.begin(), m_app->m_hImage.end(), 0);
        Dispatch(cmd::kSaveColourLoop);
        QCOMPARE(none.count, 1);
        QCOMPARE(none.text, QString::fromLatin1(kNoPictureForLoop));
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{1});
        QCOMPARE(script.Pending(), 0);
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    }

    // The image saves write the palette table's colours: a save while the screen cycles gives
    // the same bytes as one made with cycling off.
    void imageSavesAreTheSameWhileCycling() {
        const int commands[] = {cmd::kSaveImagePng, cmd::kSaveImageBmp, cmd::kSaveImagePcx};
        for (int command : commands) {
            // The same file name, as the quilt takes its name from it and a PNG carries that.
            const QString name = QStringLiteral("/picture%1").arg(command);
            QVERIFY(QDir().mkpath(Path(QStringLiteral("off"))));
            QVERIFY(QDir().mkpath(Path(QStringLiteral("on"))));
            const QString off = Path(QStringLiteral("off")) + name;
            const QString on = Path(QStringLiteral("on")) + name;
            // The PCX writer draws from rand: both saves start from the same draws.
            crt::srand(99);
            m_fake.saveAnswers = {off};
            m_fake.periodAnswers = {std::uint16_t{1}};
            Dispatch(command);
            Dispatch(cmd::kCycleColours);
            QTRY_VERIFY_WITH_TIMEOUT(m_app->Cycle().Step() >= 2, kSettleMs);
            crt::srand(99);
            m_fake.saveAnswers = {on};
            m_fake.periodAnswers = {std::uint16_t{1}};
            Dispatch(command);
            Dispatch(cmd::kCycleColours);
            const QByteArray bytes = ReadBytes(off);
            QVERIFY(!bytes.isEmpty());
            QCOMPARE(ReadBytes(on), bytes);
        }
    }

  private:
    // Whether the view paints every pixel in its index's colour turned `step` steps.
    bool ShowsTurned(int step) const {
        const QImage shown = m_app->View()
                                 ->grab(QRect(QPoint(0, 0), m_stored.size()))
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QList<QRgb> table = m_stored.colorTable();
        for (int y = 0; y < m_stored.height(); ++y) {
            for (int x = 0; x < m_stored.width(); ++x) {
                const int i = m_stored.pixelIndex(x, y);
                const int from = i == 0 ? 0 : 1 + (i - 1 + step) % kCycleLength;
                if (shown.pixel(x, y) != (table[from] | 0xFF000000u)) {
                    qWarning("step %d: (%d, %d) index %d shows %08x, not %08x", step, x, y, i,
                             shown.pixel(x, y), table[from]);
                    return false;
                }
            }
        }
        return true;
    }

    std::vector<std::uint8_t> m_composed;
    QImage m_stored;
};

QTEST_MAIN(ColourCycleTest)
#include "colour_cycle_test.moc"
