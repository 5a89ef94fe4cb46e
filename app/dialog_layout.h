// Dialog layout: fonts of the dialog templates, dialog units to pixels, and the dialog grey.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;
class QDialog;

namespace mosaikon {

// The background of every dialog and message box.
inline constexpr int kDialogGrey = 192;

// The template's font; a family this system lacks falls back to its sans-serif face.
QFont DialogFont(const QString& family, int points);

// Converts dialog units with the base units of a font: a horizontal unit is a quarter of the
// font's average letter width, a vertical unit an eighth of its height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    int X(int du) const;
    int Y(int du) const;
    QRect Rect(int x, int y, int width, int height) const;

    int BaseWidth() const { return m_nBaseWidth; }
    int BaseHeight() const { return m_nBaseHeight; }

  private:
    int m_nBaseWidth;
    int m_nBaseHeight;
};

// Grey background with black text, edits kept white.
void ApplyDialogGrey(QWidget& widget);
// A field the user cannot change gets the dialog's grey instead of the white of those one can.
void ShowAsReadOnly(QWidget& edit);

// Sets up a template dialog: font, caption, fixed client size and place in dialog units,
// the grey. Returns the units its controls are placed with.
DialogUnits SetUpDialog(QDialog& dialog, const QFont& font, const QString& caption,
                        const QRect& placeDu);

// Places a child control at a rectangle in dialog units.
void PlaceControl(QWidget& control, const DialogUnits& units, int x, int y, int width, int height);

}  // namespace mosaikon
