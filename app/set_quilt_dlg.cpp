/*
 * Lays out a form of edits and check boxes and carries a quilt's parameters through it. Load turns
 * the values into text with FormatQuiltForm and fills the controls; Text collects the text again,
 * and accept hands it to ReadQuiltForm together with m_values, which receives the result. Each
 * step addresses a control by its ID, so an ID used in Load or Text must have been added in the
 * constructor.
 */
#include "app/set_quilt_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace mosaikon {

CSetQuiltDlg::CSetQuiltDlg(QWidget* parent)
    : TemplateDialog(QStringLiteral("Set Quilt "), DialogFont(QStringLiteral("Arial"), 8),
                     QRect(50, 50, 218, 175), parent) {
    setObjectName(QStringLiteral("CSetQuiltDlg"));
    m_okButton = AddButton(kIdOk, QStringLiteral("OK"), QRect(129, 6, 50, 14), true);
    m_cancelButton = AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(129, 23, 50, 14), false);
    struct Row {
        int id;
        int y;
        const char* label;
    };
    // The five rows stand 18 dialog units apart, from 18 to 90. The ranges are label text alone;
    // editing one here changes no check.
    const Row rows[] = {{kIdcLambda, 18, "Lamba [-0.2,  0.2]"},
                        {kIdcAlpha, 36, "Alpha [-0.4, 0.4]"},
                        {kIdcBeta, 54, "Beta [-0.6, 0.2]"},
                        {kIdcGamma, 72, "Gamma [-0.05, 0.11]"},
                        {kIdcOmega, 90, "Omega [-0.01, 0.01]"}};
    for (const Row& row : rows) {
        AddEdit(row.id, QRect(11, row.y, 40, 13));
        AddLabel(QString::fromLatin1(row.label), QRect(55, row.y, 67, 12));
    }
    AddEdit(kIdcEmm, QRect(11, 111, 40, 13));
    AddLabel(QStringLiteral("Emm"), QRect(55, 112, 67, 12));
    AddCheck(kIdcOffset, QStringLiteral("Offset [0.5 , 0.5]"), QRect(7, 135, 86, 12));
    AddCheck(kIdcUseRandom, QStringLiteral("Use Random Settings"), QRect(115, 135, 90, 12));
    AddEdit(kIdcSize, QRect(7, 156, 40, 12));
    AddLabel(QStringLiteral("Quilt Size / 2 [in pixels]"), QRect(51, 157, 87, 11));
    AddIcon(152, 68);
}

void CSetQuiltDlg::Load(const QuiltFormValues& values) {
    m_values = values;
    const QuiltFormText text = FormatQuiltForm(values);
    SetEditText(kIdcAlpha, text.alpha);
    SetEditText(kIdcBeta, text.beta);
    SetEditText(kIdcGamma, text.gamma);
    SetEditText(kIdcLambda, text.lambda);
    SetEditText(kIdcOmega, text.omega);
    Check(kIdcOffset)->setChecked(text.bOffset);
    SetEditText(kIdcSize, text.size);
    Check(kIdcUseRandom)->setChecked(text.bUseRandom);
    SetEditText(kIdcEmm, text.emm);
}

QuiltFormText CSetQuiltDlg::Text() const {
    // The strings are passed on unparsed, so input that is not a number stays as typed until
    // ReadQuiltForm sees it.
    QuiltFormText text;
    text.alpha = EditText(kIdcAlpha);
    text.beta = EditText(kIdcBeta);
    text.gamma = EditText(kIdcGamma);
    text.lambda = EditText(kIdcLambda);
    text.omega = EditText(kIdcOmega);
    text.bOffset = Check(kIdcOffset)->isChecked();
    text.size = EditText(kIdcSize);
    text.bUseRandom = Check(kIdcUseRandom)->isChecked();
    text.emm = EditText(kIdcEmm);
    return text;
}

void CSetQuiltDlg::accept() {
    if (const auto failure = ReadQuiltForm(Text(), m_values)) {
        ShowFailure(*failure);
        // Returning before the base accept keeps the dialog open, since QDialog::accept is what
        // hides it and sets the Accepted result.
        return;
    }
    TemplateDialog::accept();
}

}  // namespace mosaikon
