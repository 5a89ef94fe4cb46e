// CViewPeriodDlg: "Set View Quilt Periods", how many periods the view repeats each way.
#pragma once

#include <cstdint>

#include "app/template_dialog.h"

namespace mosaikon {

class CViewPeriodDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CViewPeriodDlg(QWidget* parent = nullptr);

    void Load(std::uint16_t period);

    std::uint16_t m_period = 0;

  public slots:
    void accept() override;
};

}  // namespace mosaikon
