// CConvergedDlg: the borderless warning that the quilt converged to too few points.
#pragma once

#include "app/template_dialog.h"

class QPushButton;

namespace mosaikon {

inline constexpr const char* kConvergedText =
    "This Quilt converged to too few points. Restart it with a new Setup.";

class CConvergedDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CConvergedDlg(QWidget* parent = nullptr);

    QPushButton* m_okButton = nullptr;
};

}  // namespace mosaikon
