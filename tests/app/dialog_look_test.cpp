// How the small dialogs look with the program's fonts: texts that fit their boxes, and a
// field that cannot be changed looking unlike one that can.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/converged_dlg.h"
#include "app/dialog_layout.h"
#include "app/status_dlg.h"
#include "commands/small_forms.h"

using namespace mosaikon;

class DialogLookTest : public QObject {
    Q_OBJECT

  private slots:
    // With fonts-liberation installed, the templates' Arial gets the face with its metrics.
    void arialTemplatesGetAFaceWithArialsMetrics() {
        if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))) {
            QSKIP("fonts-liberation is not installed");
        }
        for (const int points : {8, 10}) {
            QCOMPARE(QFontInfo(DialogFont(QStringLiteral("Arial"), points)).family(),
                     QStringLiteral("Liberation Sans"));
        }
    }

    void theConvergedTextFitsItsBox() {
        CConvergedDlg dialog;
        auto* text = dialog.findChild<QLabel*>(QStringLiteral("convergedText"));
        QVERIFY(text != nullptr);
        const QRect box = text->contentsRect();
        const QRect needed =
            QFontMetrics(text->font())
                .boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text->text());
        QVERIFY2(box.contains(needed), qPrintable(QStringLiteral("needs %1 x %2 in %3 x %4")
                                                      .arg(needed.width())
                                                      .arg(needed.height())
                                                      .arg(box.width())
                                                      .arg(box.height())));
        // Nothing else covers it: not the OK button, not the icon below.
        QVERIFY(!text->geometry().intersects(dialog.Control(kIdOk)->geometry()));
        auto* icon = dialog.findChild<QLabel*>(QStringLiteral("appIcon"));
        QVERIFY(!text->geometry().intersects(icon->geometry()));
        // With the template's own metrics the box is the template's.
        if (QFontInfo(text->font()).family() == QStringLiteral("Liberation Sans")) {
            QCOMPARE(text->geometry(), dialog.Units().Rect(4, 5, 111, 24));
        }
    }

    void theIterationCountIsShownReadOnly() {
        CStatusDlg dialog;
        QLineEdit* count = dialog.Edit(kIdcIterationCount);
        QLineEdit* maximum = dialog.Edit(kIdcMaxIterations);
        QVERIFY(count->isReadOnly());
        QVERIFY(!maximum->isReadOnly());
        const QColor grey(kDialogGrey, kDialogGrey, kDialogGrey);
        QCOMPARE(count->palette().color(QPalette::Base), grey);
        QCOMPARE(maximum->palette().color(QPalette::Base), QColor(Qt::white));
        // The difference shows on the screen, not only in the palette.
        dialog.Load(StatusFormValues{3500000, 12});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage shot = dialog.grab().toImage();
        const QPoint inCount = count->geometry().bottomRight() - QPoint(4, 4);
        const QPoint inMaximum = maximum->geometry().bottomRight() - QPoint(4, 4);
        QCOMPARE(shot.pixelColor(inCount * shot.devicePixelRatio()), grey);
        QCOMPARE(shot.pixelColor(inMaximum * shot.devicePixelRatio()), QColor(Qt::white));
    }
};

QTEST_MAIN(DialogLookTest)
#include "dialog_look_test.moc"
