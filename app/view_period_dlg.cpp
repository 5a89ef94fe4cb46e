/*
 * Asks for one period as text in a single edit. Load stores the number and shows it; accept parses
 * the text with ReadViewPeriod straight into the public m_period, where the caller finds it after
 * OK.
 */
#include "app/view_period_dlg.h"

#include <QLineEdit>

#include "commands/small_forms.h"

namespace mosaikon {

CViewPeriodDlg::CViewPeriodDlg(QWidget* parent)
    : TemplateDialog(QStringLiteral("Set View Quilt Periods"),
                     DialogFont(QStringLiteral("MS Sans Serif"), 8), QRect(30, 20, 185, 46),
                     parent) {
    setObjectName(QStringLiteral("CViewPeriodDlg"));
    AddButton(kIdOk, QStringLiteral("OK"), QRect(129, 6, 50, 14), true);
    AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(129, 23, 50, 14), false);
    AddLabel(QStringLiteral("Period of Window View"), QRect(5, 10, 110, 8));
    AddEdit(kIdcViewPeriod, QRect(5, 25, 42, 15));
}

void CViewPeriodDlg::Load(std::uint16_t period) {
    m_period = period;
    SetEditText(kIdcViewPeriod, FormatViewPeriod(period));
}

void CViewPeriodDlg::accept() {
    if (const auto failure = ReadViewPeriod(EditText(kIdcViewPeriod), m_period)) {
        // On a refusal the base accept is not reached, so the dialog stays open with the text as
        // typed.
        ShowFailure(*failure);
        return;
    }
    TemplateDialog::accept();
}

}  // namespace mosaikon
