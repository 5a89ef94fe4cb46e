// CAboutDlg: the "About MOSK" box.
#pragma once

#include "app/template_dialog.h"

namespace mosaikon {

class CAboutDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace mosaikon
