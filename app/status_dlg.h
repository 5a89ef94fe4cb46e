// CStatusDlg: the "Status" dialog, the run's iteration counter and its maximum.
#pragma once

#include "app/template_dialog.h"
#include "commands/small_forms.h"

class QPushButton;

namespace mosaikon {

class CStatusDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CStatusDlg(QWidget* parent = nullptr);

    void Load(const StatusFormValues& values);
    const StatusFormValues& Values() const { return m_values; }

    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

  public slots:
    void accept() override;

  private:
    StatusFormValues m_values;
};

}  // namespace mosaikon
