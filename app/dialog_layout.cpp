#include "app/dialog_layout.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <utility>

namespace mosaikon {

namespace {

// Rounds a * b / c to the nearest whole number, halves away from zero: every dialog's size in
// pixels comes out of this rounding, so the same layout gives the same pixels each time.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

namespace {

// Faces drawn to the same letter widths as a template's font, so its texts fit their boxes.
QString MetricTwin(const QString& family) {
    static const std::pair<const char*, const char*> kTwins[] = {
        {"Arial", "Liberation Sans"},
        {"Arial", "Arimo"},
    };
    for (const auto& [face, twin] : kTwins) {
        if (family.compare(QLatin1String(face), Qt::CaseInsensitive) == 0 &&
            QFontDatabase::hasFamily(QString::fromLatin1(twin))) {
            return QString::fromLatin1(twin);
        }
    }
    return QString();
}

}  // namespace

QFont DialogFont(const QString& family, int points) {
    QFont font(family, points);
    font.setStyleHint(QFont::SansSerif);
    if (!QFontDatabase::hasFamily(family)) {
        // Left to itself a font substitution table may pick any face; the templates were
        // drawn for a plain sans-serif.
        const QString twin = MetricTwin(family);
        font.setFamily(twin.isEmpty() ? font.defaultFamily() : twin);
    }
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average of the 52 letters, rounded to the nearest pixel.
    m_nBaseWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_nBaseHeight = metrics.height();
    if (m_nBaseWidth < 1) {
        m_nBaseWidth = 1;
    }
    if (m_nBaseHeight < 1) {
        m_nBaseHeight = 1;
    }
}

int DialogUnits::X(int du) const {
    return MulDiv(du, m_nBaseWidth, 4);
}
int DialogUnits::Y(int du) const {
    return MulDiv(du, m_nBaseHeight, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
}

void ApplyDialogGrey(QWidget& widget) {
    QPalette palette = widget.palette();
    const QColor grey(kDialogGrey, kDialogGrey, kDialogGrey);
    palette.setColor(QPalette::Window, grey);
    palette.setColor(QPalette::Button, grey);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

void ShowAsReadOnly(QWidget& edit) {
    QPalette palette = edit.palette();
    const QColor grey(kDialogGrey, kDialogGrey, kDialogGrey);
    palette.setColor(QPalette::Base, grey);
    edit.setPalette(palette);
}

DialogUnits SetUpDialog(QDialog& dialog, const QFont& font, const QString& caption,
                        const QRect& placeDu) {
    dialog.setFont(font);
    dialog.setWindowTitle(caption);
    ApplyDialogGrey(dialog);
    const DialogUnits units(font);
    const QRect place = units.Rect(placeDu.x(), placeDu.y(), placeDu.width(), placeDu.height());
    dialog.setFixedSize(place.size());
    QPoint origin;
    if (QWidget* owner = dialog.parentWidget()) {
        origin = owner->mapToGlobal(QPoint(0, 0));
    } else if (QScreen* screen = dialog.screen()) {
        origin = screen->availableGeometry().topLeft();
    }
    dialog.move(origin + place.topLeft());
    return units;
}

void PlaceControl(QWidget& control, const DialogUnits& units, int x, int y, int width, int height) {
    control.setGeometry(units.Rect(x, y, width, height));
}

}  // namespace mosaikon
