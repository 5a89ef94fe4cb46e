// Save Image as PCX, BMP and PNG: the file and period dialogs, the files written, the quilt
// name taken from the file, and the messages of failed and refused saves.
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "app/command_ids.h"
#include "app/core_ports.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/template_dialog.h"
#include "app_fixture.h"
#include "commands/small_forms.h"
#include "engine/hit_grid.h"
#include "fake_dialogs.h"
#include "file_dialog_answer.h"
#include "modal_script.h"
#include "program_test.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// Copies the bytes instead of casting the pointer, so `at` needs no alignment. The value comes out
// in the host's byte order, which matches these little-endian headers on a little-endian machine.
// The caller must first check that `at + 4` bytes are there.
std::uint32_t Read32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

// The side of the square picture in the file, read from its own header.
int PictureSide(const QString& path) {
    // A file too short for its header falls through to QImage at the end, where a picture that
    // doesn't load has width 0 and so fails any comparison with a real size.
    const QByteArray bytes = ReadBytes(path);
    // 54 bytes are the BMP file header (14) and info header (40) together; the width is the 32-bit
    // field at offset 18.
    if (path.endsWith(QLatin1String(".bmp")) && bytes.size() >= 54) {
        return static_cast<int>(Read32(bytes, 18));
    }
    if (path.endsWith(QLatin1String(".pcx")) && bytes.size() >= 128) {
        // A PCX header stores the last column, not the width, as 16 bits at offset 8; the mask
        // drops the last row, which sits in the next two bytes. A picture 400 wide stores 399,
        // hence the + 1.
        return static_cast<int>(Read32(bytes, 8) & 0xFFFF) + 1;
    }
    return QImage(path).width();
}

bool IsWaitCursor() {
    // With no override cursor set Qt returns null, so the pointer is tested before its shape is
    // read.
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

}  // namespace

// Except in the Qt dialog test, answers are queued in m_fake before Dispatch, since the command
// runs its dialogs before it returns. A dialog that finds no queued answer counts as cancelled,
// and the cancelling tests rely on that.
class ImageSaveCommandsTest : public ProgramTest {
    Q_OBJECT

  private slots:
    // Runs before each data row too, so every row starts from the same cells and quilt name.
    void init() {
        QVERIFY(m_dir.isValid());
        StartProgram(5.0);
        // Pausing comes before the cells are set, so that the idle run can't step them while a
        // test compares pictures.
        m_app->Idle().Pause();
        // Values run from 5 to 44: cell (0, 0) is 5, and cell (3, 2) is 5 + (9 + 6) % 40 = 20.
        SetCells([](int x, int y) { return 5 + (x * x + 3 * y) % 40; });
        std::strcpy(m_app->m_szQuiltName, "Qs123456");
    }
    void cleanup() { EndProgram(); }

    void eachFormatAsksThenSavesAndTakesTheFilesName_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("filter");
        QTest::newRow("PCX") << cmd::kSaveImagePcx << ".pcx"
                             << "PCX FILES (*.pcx)";
        QTest::newRow("BMP") << cmd::kSaveImageBmp << ".bmp"
                             << "BMP FILES (*.bmp)";
        QTest::newRow("PNG") << cmd::kSaveImagePng << ".png"
                             << "PNG FILES (*.png)";
    }
    void eachFormatAsksThenSavesAndTakesTheFilesName() {
        QFETCH(int, command);
        QFETCH(QString, extension);
        QFETCH(QString, filter);
        const QString path = m_dir.filePath(QStringLiteral("MY QUILT") + extension);
        m_fake.saveAnswers.push_back(path);
        m_fake.periodAnswers.push_back(std::uint16_t{2});
        // Starts as true so that the check below also fails if the period dialog never opens.
        bool waitDuringPeriod = true;
        m_fake.onPeriod = [&] { waitDuringPeriod = IsWaitCursor(); };
        Dispatch(command);
        QCOMPARE(m_fake.saveRequests.size(), std::size_t{1});
        QCOMPARE(m_fake.saveRequests[0].fileName, QStringLiteral("Qs123456") + extension);
        QCOMPARE(m_fake.saveRequests[0].filters, QStringList({filter}));
        // The dialog takes the suffix without its dot: "pcx", not ".pcx".
        QCOMPARE(m_fake.saveRequests[0].defaultSuffix, extension.mid(1));
        QCOMPARE(m_fake.periodsShown, std::vector<std::uint16_t>({1}));
        QVERIFY(!waitDuringPeriod);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(m_app->m_nViewPeriod, std::int16_t{2});
        // One period is 200 pixels a side, so period 2 gives 400.
        QCOMPARE(PictureSide(path), 400);
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("MY QUILT"));
        // The next save proposes the new name; cancelled, it asks nothing more.
        Dispatch(command);
        QCOMPARE(m_fake.saveRequests[1].fileName, QStringLiteral("MY QUILT") + extension);
        QCOMPARE(m_fake.periodsShown.size(), std::size_t{1});
    }

    void cancellingTheFileDialogChangesNothing() {
        Dispatch(cmd::kSaveImageBmp);
        QCOMPARE(m_fake.unanswered, 1);
        QVERIFY(m_fake.periodsShown.empty());
        QCOMPARE(GetCell(*m_app, 0, 0), std::uint16_t{5});
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("Qs123456"));
    }

    void cancellingThePeriodDialogStillSaves() {
        // No period answer is queued, so the dialog is cancelled and the period set here stays in
        // force: 3 x 200 = 600 pixels.
        m_app->m_nViewPeriod = 3;
        const QString path = m_dir.filePath(QStringLiteral("three.pcx"));
        m_fake.saveAnswers.push_back(path);
        Dispatch(cmd::kSaveImagePcx);
        QCOMPARE(m_fake.periodsShown, std::vector<std::uint16_t>({3}));
        QCOMPARE(PictureSide(path), 600);
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("three"));
    }

    void aFailedWriteSaysCommandFailed_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("path");
        QTest::newRow("BMP into no folder") << cmd::kSaveImageBmp << "gone/x.bmp";
        // /dev/full can be opened, but writes to it fail with "no space left", so these rows reach
        // the failure while writing; the BMP row already fails because its folder doesn't exist.
        QTest::newRow("PCX, disk full") << cmd::kSaveImagePcx << "/dev/full";
        QTest::newRow("PNG, disk full") << cmd::kSaveImagePng << "/dev/full";
    }
    void aFailedWriteSaysCommandFailed() {
        QFETCH(int, command);
        QFETCH(QString, path);
        m_fake.saveAnswers.push_back(path.startsWith(QLatin1Char('/')) ? path
                                                                       : m_dir.filePath(path));
        m_fake.periodAnswers.push_back(std::uint16_t{1});
        // The script must exist before Dispatch: the message box blocks inside it, and only the
        // script's timer, running in the box's own event loop, can answer.
        ModalScript script;
        Shown shown;
        AnswerMessage(script, shown);
        Dispatch(command);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(shown.text, QStringLiteral("Command failed."));
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QCOMPARE(shown.caption, QStringLiteral("MOSAIKON Windows Application"));
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("Qs123456"));
        // Neither a partial picture nor a temporary file may stay behind.
        QVERIFY(FolderEntries(m_dir.path()).isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void aPictureTooWideForPcxIsRefusedBeforeWriting() {
        m_fake.saveAnswers.push_back(m_dir.filePath(QStringLiteral("wide.pcx")));
        // 328 x 200 = 65600, more than the 16-bit columns of a PCX header can count.
        m_fake.periodAnswers.push_back(std::uint16_t{328});  // 65600 pixels wide
        ModalScript script;
        Shown shown;
        AnswerMessage(script, shown);
        Dispatch(cmd::kSaveImagePcx);
        QVERIFY(shown.text.contains(QStringLiteral("65600")));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QVERIFY(FolderEntries(m_dir.path()).isEmpty());
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("Qs123456"));
    }

    // Composed in the window's thread: beyond 16384 pixels a side no format writes anything,
    // and the refusal says why.
    void aPictureLargerThanTheBoundIsRefusedInEveryFormat_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("name");
        QTest::newRow("PCX") << cmd::kSaveImagePcx << "big.pcx";
        QTest::newRow("BMP") << cmd::kSaveImageBmp << "big.bmp";
        QTest::newRow("PNG") << cmd::kSaveImagePng << "big.png";
    }
    void aPictureLargerThanTheBoundIsRefusedInEveryFormat() {
        QFETCH(int, command);
        QFETCH(QString, name);
        m_fake.saveAnswers.push_back(m_dir.filePath(name));
        // The first period over the bound: 81 gives 16200 pixels, which still fits, and 82 gives
        // 16400.
        m_fake.periodAnswers.push_back(std::uint16_t{82});  // 16400 pixels a side
        ModalScript script;
        Shown shown;
        AnswerMessage(script, shown);
        Dispatch(command);
        QCOMPARE(script.Pending(), 0);
        QCOMPARE(shown.text, QStringLiteral("The picture of 16400 x 16400 pixels is too large to "
                                            "save: a picture may be at most 16384 x 16384 "
                                            "pixels. Choose a smaller view period."));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QCOMPARE(shown.caption, QStringLiteral("MOSAIKON Windows Application"));
        QVERIFY(FolderEntries(m_dir.path()).isEmpty());
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("Qs123456"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void thePngHoldsTheBmpsPixelsAndColours() {
        for (int k = 0; k < 256; ++k) {
            m_app->m_palette.entries[k].red = static_cast<std::uint8_t>(k);
            m_app->m_palette.entries[k].green = static_cast<std::uint8_t>(255 - k);
            // The cast keeps the low 8 bits, so blue wraps: k = 37 gives 259, stored as 3. The
            // three channels follow different rules, so swapped channels would show up in the
            // colour tables.
            m_app->m_palette.entries[k].blue = static_cast<std::uint8_t>(k * 7);
        }
        for (const char* name : {"same.bmp", "same.png"}) {
            m_fake.saveAnswers.push_back(m_dir.filePath(QString::fromLatin1(name)));
            m_fake.periodAnswers.push_back(std::uint16_t{2});
            Dispatch(QString::fromLatin1(name).endsWith(QLatin1String("bmp")) ? cmd::kSaveImageBmp
                                                                              : cmd::kSaveImagePng);
        }
        const QImage bmp(m_dir.filePath(QStringLiteral("same.bmp")));
        const QImage png(m_dir.filePath(QStringLiteral("same.png")));
        // With one byte per pixel, the row comparison below compares palette indices, and 400
        // bytes are exactly one row without padding.
        QCOMPARE(png.format(), QImage::Format_Indexed8);
        QCOMPARE(png.size(), QSize(400, 400));
        QCOMPARE(png.size(), bmp.size());
        QCOMPARE(png.colorTable(), bmp.colorTable());
        // Entry 9 by the rules above: red 9, green 255 - 9 = 246, blue 9 x 7 = 63.
        QCOMPARE(png.colorTable().value(9), qRgb(9, 246, 63));
        int distinct = 0;
        for (int y = 0; y < png.height(); ++y) {
            QVERIFY(std::memcmp(png.constScanLine(y), bmp.constScanLine(y), 400) == 0);
            // Counts the rows that differ from the top row in column 200, so that two equally
            // blank pictures can't pass.
            distinct += png.constScanLine(y)[200] != png.constScanLine(0)[200];
        }
        QVERIFY(distinct > 0);
    }

    void theQtDialogsOfAnImageSave() {
        // Without the fake port the program opens its real Qt dialogs, which the script answers
        // instead.
        m_app->SetDialogPort(nullptr);
        const QString path = m_dir.filePath(QStringLiteral("OLD.pcx"));
        // The file must already exist, or the save dialog wouldn't ask about overwriting and the
        // QMessageBox step would stay pending.
        WriteBytes(path, "an older picture");
        QString title, proposed, periodShown;
        QStringList filters;
        ModalScript script;
        // Steps are matched strictly in order: file dialog, overwrite question, period dialog.
        // Each copies what it sees into locals, because the windows are gone when Dispatch returns
        // and the values are compared.
        script.Expect("QFileDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            // "fileNameEdit" is the object name inside Qt's own file dialog, so this needs the
            // widget dialog, not a native one.
            proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            TypeAndAccept(dialog, path);
        });
        script.Expect("QMessageBox", [](QWidget* w) {
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("Yes")));
        });
        script.Expect("mosaikon::CViewPeriodDlg", [&](QWidget* w) {
            auto& dialog = static_cast<TemplateDialog&>(*w);
            periodShown = dialog.Edit(kIdcViewPeriod)->text();
            dialog.Edit(kIdcViewPeriod)->setText(QStringLiteral("3"));
            ModalScript::Click(ModalScript::Button(w, QStringLiteral("OK")));
        });
        Dispatch(cmd::kSaveImagePcx);
        QCOMPARE(script.Pending(), 0);
        QVERIFY(!script.TimedOut());
        QCOMPARE(title, QStringLiteral("Save As"));
        QCOMPARE(filters, QStringList({"PCX FILES (*.pcx)"}));
        QCOMPARE(proposed, QStringLiteral("Qs123456.pcx"));
        QCOMPARE(periodShown, QStringLiteral("1"));
        QCOMPARE(PictureSide(path), 600);
        QCOMPARE(std::string(m_app->m_szQuiltName), std::string("OLD"));
    }

    // Drives the port directly in the order of a save: BeginWait, the period dialog, EndWait. No
    // period answer is queued, so the wait cursor must also come back after a cancelled dialog.
    void theWaitCursorIsLiftedOnlyForThePeriodDialog() {
        AppImageSavePort port(m_fake);
        bool waitDuringPeriod = true;
        m_fake.onPeriod = [&] { waitDuringPeriod = IsWaitCursor(); };
        port.BeginWait();
        QVERIFY(IsWaitCursor());
        port.ChooseViewPeriod(1);
        QVERIFY(!waitDuringPeriod);
        QVERIFY(IsWaitCursor());
        port.EndWait();
        // A null cursor shows that each override was undone; one left on Qt's cursor stack would
        // still be returned here.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

QTEST_MAIN(ImageSaveCommandsTest)
#include "image_save_commands_test.moc"
