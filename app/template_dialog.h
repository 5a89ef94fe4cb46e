// TemplateDialog: a modal dialog laid out from its template in dialog units, with its controls
// found by their template IDs.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "app/dialog_layout.h"
#include "params/dialog_text.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mosaikon {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

class TemplateDialog : public QDialog {
    Q_OBJECT
  public:
    // The dialog has no owner window unless one is given, as the templates are run.
    TemplateDialog(const QString& caption, const QFont& font, const QRect& placeDu,
                   QWidget* parent = nullptr);

    // The control with template ID `id`, or null.
    QWidget* Control(int id) const;
    QLineEdit* Edit(int id) const;
    QCheckBox* Check(int id) const;
    const DialogUnits& Units() const { return m_units; }

    // Fills an edit as the dialog does when it opens, its text shown from the start.
    void SetEditText(int id, const std::string& text);
    std::string EditText(int id) const;

    // The control of a refused field gets its message, then the focus with its text selected;
    // the dialog stays open.
    void ShowFailure(const FieldFailure& failure);

  protected:
    QPushButton* AddButton(int id, const QString& text, const QRect& du, bool isDefault);
    QLineEdit* AddEdit(int id, const QRect& du);
    QCheckBox* AddCheck(int id, const QString& text, const QRect& du);
    QLabel* AddLabel(const QString& text, const QRect& du);
    QLabel* AddIcon(int x, int y);

  private:
    DialogUnits m_units;
};

// Object name of the control with template ID `id`.
QString ControlName(int id);

}  // namespace mosaikon
