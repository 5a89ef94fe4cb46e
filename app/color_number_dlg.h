// CColorNumberDlg: "Select Color To Set", the number of the palette entry to choose a colour for.
#pragma once

#include <cstdint>

#include "app/template_dialog.h"

namespace mosaikon {

class CColorNumberDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CColorNumberDlg(QWidget* parent = nullptr);

    void Load(std::uint16_t number);

    std::uint16_t m_nColorNumber = 0;

  public slots:
    // "Change Color": only a number from 1 to 256 closes the dialog.
    void accept() override;
};

}  // namespace mosaikon
