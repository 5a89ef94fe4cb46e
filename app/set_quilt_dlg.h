// CSetQuiltDlg: the "Set Quilt " dialog, in which the user types a quilt's parameters.
#pragma once

#include "app/template_dialog.h"
#include "commands/quilt_form.h"

class QPushButton;

namespace mosaikon {

class CSetQuiltDlg : public TemplateDialog {
    Q_OBJECT
  public:
    // The form's members; the controls show them once the dialog is loaded.
    explicit CSetQuiltDlg(QWidget* parent = nullptr);

    // Writes the members into the controls, as the dialog does when it opens.
    void Load(const QuiltFormValues& values);
    // The members as OK read them back (only meaningful after OK).
    const QuiltFormValues& Values() const { return m_values; }
    QuiltFormText Text() const;

    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

  public slots:
    // OK: every field is read and checked in exchange order; the first refused one keeps the
    // dialog open.
    void accept() override;

  private:
    QuiltFormValues m_values;
};

}  // namespace mosaikon
