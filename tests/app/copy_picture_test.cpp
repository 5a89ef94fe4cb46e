// Quilt ▸ Copy Picture: the shown picture on the clipboard, on only while a picture shows; the
// framework's own Copy keeps doing nothing.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "engine/hit_grid.h"
#include "modal_script.h"
#include "program_test.h"

using namespace mosaikon;
using namespace mosaikon::test;

namespace {

// The longest a state the checks wait for may take on a loaded machine.
constexpr int kSettleMs = 20000;

constexpr QRgb kWhite = 0xFFFFFFFFu;

}  // namespace

class CopyPictureTest : public ProgramTest {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        StartProgram(5.0);
        m_app->Idle().Pause();
        // Every cell different along a row, so a tile placed a pixel off shows.
        SetCells([](int x, int y) { return 1 + x + 7 * (y % 9); });
        m_app->Frame()->resize(640, 520);
        m_app->Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->Frame()));
        QGuiApplication::clipboard()->setText(QStringLiteral("left by another program"));
    }
    void cleanup() { EndProgram(); }

    void itIsOffUntilAPictureShows() {
        QAction* copy = m_app->Frame()->Action(cmd::kCopyPicture);
        QVERIFY(!copy->isEnabled());
        QVERIFY(View()->ShownPicture().isNull());
        // Off, its key leaves the clipboard alone.
        QTest::keyClick(m_app->Frame(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("left by another program"));
        Dispatch(cmd::kRebuildAndView);
        QTRY_VERIFY_WITH_TIMEOUT(copy->isEnabled(), kSettleMs);
        // New settings hide the picture until the next rebuild, and the copy with it.
        ModalScript script;
        script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("OK"));
        Dispatch(cmd::kChooseQuilt);
        QCOMPARE(script.Pending(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!copy->isEnabled(), kSettleMs);
        QVERIFY(View()->ShownPicture().isNull());
    }

    void theClipboardGetsTheTilesAsShown() {
        m_app->m_nViewPeriod = 2;
        Dispatch(cmd::kRebuildAndView);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->Frame()->Action(cmd::kCopyPicture)->isEnabled(), kSettleMs);
        // The framework's Copy stays without a handler: Ctrl+C copies nothing.
        QVERIFY(!m_app->Frame()->Action(cmd::kEditCopy)->isEnabled());
        QTest::keyClick(m_app->Frame(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("left by another program"));
        QTest::keyClick(m_app->Frame(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()->hasImage(), kSettleMs);
        const QImage copied =
            QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = View()->devicePixelRatioF();
        QCOMPARE(copied.size(), View()->size() * dpr);
        const QImage picture = QuiltPicture(*m_app);
        QCOMPARE(picture.size(), QSize(200, 200));
        // Two periods side by side and one above the other, white beyond them.
        for (const QPoint p : {QPoint(0, 0), QPoint(37, 5), QPoint(199, 150), QPoint(101, 199)}) {
            QCOMPARE(copied.pixel(p), picture.pixel(p));
            QCOMPARE(copied.pixel(p + QPoint(200, 0)), picture.pixel(p));
            QCOMPARE(copied.pixel(p + QPoint(0, 200)), picture.pixel(p));
            QCOMPARE(copied.pixel(p + QPoint(200, 200)), picture.pixel(p));
        }
        QCOMPARE(copied.pixel(400, 10), kWhite);
        QCOMPARE(copied.pixel(10, 400), kWhite);
        QCOMPARE(copied.pixel(copied.width() - 1, copied.height() - 1), kWhite);
        // Exactly what the window shows.
        QCOMPARE(View()->grab().toImage().convertToFormat(QImage::Format_RGB32), copied);
    }

  private:
    CMoskView* View() const { return m_app->Frame()->View(); }
};

QTEST_MAIN(CopyPictureTest)
#include "copy_picture_test.moc"
