/*
 * Shows a run's iteration count beside an editable maximum. Load formats both numbers into the
 * edits; accept reads both texts back through ReadStatusForm into m_values and closes the dialog
 * only if no failure comes back.
 */
#include "app/status_dlg.h"

#include <QLineEdit>
#include <QPushButton>

namespace mosaikon {

CStatusDlg::CStatusDlg(QWidget* parent)
    : TemplateDialog(QStringLiteral("Status"), DialogFont(QStringLiteral("Centaur"), 10),
                     QRect(200, 50, 205, 76), parent) {
    setObjectName(QStringLiteral("CStatusDlg"));
    m_okButton = AddButton(kIdOk, QStringLiteral("OK"), QRect(147, 6, 50, 14), true);
    m_cancelButton = AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(147, 25, 50, 14), false);
    QLineEdit* count = AddEdit(kIdcIterationCount, QRect(7, 13, 71, 17));
    // Read-only stops typing but leaves the text readable by EditText, so accept can still pass
    // the count through the form along with the maximum.
    count->setReadOnly(true);
    ShowAsReadOnly(*count);
    AddLabel(QStringLiteral("Iteration Count"), QRect(82, 14, 60, 10));
    AddEdit(kIdcMaxIterations, QRect(7, 42, 71, 17));
    AddLabel(QStringLiteral("Max Iterations"), QRect(82, 44, 60, 10));
}

void CStatusDlg::Load(const StatusFormValues& values) {
    m_values = values;
    const StatusFormText text = FormatStatusForm(values);
    SetEditText(kIdcMaxIterations, text.maxIterations);
    SetEditText(kIdcIterationCount, text.count);
}

void CStatusDlg::accept() {
    StatusFormText text;
    text.maxIterations = EditText(kIdcMaxIterations);
    text.count = EditText(kIdcIterationCount);
    if (const auto failure = ReadStatusForm(text, m_values)) {
        ShowFailure(*failure);
        return;
    }
    TemplateDialog::accept();
}

}  // namespace mosaikon
