/*
 * Lays out the form for editing a quilt's parameters and moves values between its controls and
 * m_values. Load formats a set of values through FormatQuiltForm and fills the controls. When the
 * form is accepted, Text collects the controls' contents again and ReadQuiltForm turns them into
 * m_values. The control ids tie these steps together, so a new field needs a control in the
 * constructor and a line in both Load and Text.
 */
#include "params/set_quilt_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace mosaikon {

namespace {

std::string TextOf(const TemplateDialog& dialog, int id) {
    return dialog.Edit(id)->text().toStdString();
}

}  // namespace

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
    // The bracketed ranges are label text and limit nothing here. They match what RandomNewQuilt
    // draws: lambda is unit x 0.4 - 0.2, so -0.2 to 0.2, and gamma is unit x 0.161 - 0.05, whose
    // top of 0.111 is shown as 0.11.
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
    // The unformatted values are kept as well as shown; accept later passes this same object to
    // ReadQuiltForm as the place for the result.
    m_values = values;
    const QuiltFormText text = FormatQuiltForm(values);
    Edit(kIdcAlpha)->setText(QString::fromStdString(text.alpha));
    Edit(kIdcBeta)->setText(QString::fromStdString(text.beta));
    Edit(kIdcGamma)->setText(QString::fromStdString(text.gamma));
    Edit(kIdcLambda)->setText(QString::fromStdString(text.lambda));
    Edit(kIdcOmega)->setText(QString::fromStdString(text.omega));
    Check(kIdcOffset)->setChecked(text.bOffset);
    Edit(kIdcSize)->setText(QString::fromStdString(text.size));
    Check(kIdcUseRandom)->setChecked(text.bUseRandom);
    Edit(kIdcEmm)->setText(QString::fromStdString(text.emm));
}

QuiltFormText CSetQuiltDlg::Text() const {
    QuiltFormText text;
    text.alpha = TextOf(*this, kIdcAlpha);
    text.beta = TextOf(*this, kIdcBeta);
    text.gamma = TextOf(*this, kIdcGamma);
    text.lambda = TextOf(*this, kIdcLambda);
    text.omega = TextOf(*this, kIdcOmega);
    text.bOffset = Check(kIdcOffset)->isChecked();
    text.size = TextOf(*this, kIdcSize);
    text.bUseRandom = Check(kIdcUseRandom)->isChecked();
    text.emm = TextOf(*this, kIdcEmm);
    return text;
}

void CSetQuiltDlg::accept() {
    // A failure returns before TemplateDialog::accept, so a form that cannot be read is reported
    // and not accepted.
    if (const auto failure = ReadQuiltForm(Text(), m_values)) {
        ShowFailure(*failure);
        return;
    }
    TemplateDialog::accept();
}

}  // namespace mosaikon
