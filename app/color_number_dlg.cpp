/*
 * Asks for the number of a palette entry: Load puts the current number in the edit field, and
 * accept reads the text back into m_nColorNumber.
 */
#include "app/color_number_dlg.h"

#include "commands/small_forms.h"

namespace mosaikon {

CColorNumberDlg::CColorNumberDlg(QWidget* parent)
    : TemplateDialog(QStringLiteral("Select Color To Set"),
                     DialogFont(QStringLiteral("MS Sans Serif"), 8), QRect(0, 0, 205, 54), parent) {
    setObjectName(QStringLiteral("CColorNumberDlg"));
    AddButton(kIdOk, QStringLiteral("Change Color"), QRect(129, 6, 74, 15), true);
    // "Done With Colors" ends the dialog as Cancel does.
    AddButton(kIdCancel, QStringLiteral("Done With Colors"), QRect(129, 23, 74, 16), false);
    AddEdit(kIdcColorNumber, QRect(7, 10, 22, 14));
    AddLabel(QStringLiteral("Color Number (1-256)"), QRect(36, 12, 75, 11));
}

void CColorNumberDlg::Load(std::uint16_t number) {
    m_nColorNumber = number;
    SetEditText(kIdcColorNumber, FormatColorNumber(number));
}

void CColorNumberDlg::accept() {
    // ReadColorNumber returns a value only on failure. That is shown and the base accept is
    // skipped, so the dialog stays open for another try.
    if (const auto failure = ReadColorNumber(EditText(kIdcColorNumber), m_nColorNumber)) {
        ShowFailure(*failure);
        return;
    }
    TemplateDialog::accept();
}

}  // namespace mosaikon
