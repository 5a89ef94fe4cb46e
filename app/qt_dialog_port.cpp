/*
 * Answers each question with a dialog built on the stack, filled in, run modally through the
 * application and read only when accepted; otherwise the answer is an empty optional. The two file
 * questions set their mode and share RunFileDialog, which applies the request. That also hooks in
 * MatchAllFilesWithStar, whose work waits for the dialog's event loop.
 */
#include "app/qt_dialog_port.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>

#include "app/color_number_dlg.h"
#include "app/mosk_app.h"
#include "app/view_period_dlg.h"

namespace mosaikon {

void MatchAllFilesWithStar(QFileDialog& dialog) {
    // The widget dialog reads "*.*" literally, which leaves out every name without a dot.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // The box is found by the name Qt's widget dialog gives it. It must exist by now, so the
    // caller turns the native dialog off first; without the box the filters stay as given.
    if (types == nullptr) {
        return;
    }
    QFileDialog* owner = &dialog;
    const auto widen = [owner, types] {
        // Entries such as "Text (*.txt)" are left to the dialog's own filtering.
        if (types->currentText().endsWith(QLatin1String("(*.*)"))) {
            if (auto* model = owner->findChild<QFileSystemModel*>()) {
                model->setNameFilters({QStringLiteral("*")});
            }
        }
    };
    // Queued: the dialog applies the filter it was given first, then this widens it.
    QObject::connect(types, &QComboBox::currentIndexChanged, owner, widen, Qt::QueuedConnection);
    // The connection reports only later changes of type; this call covers the type selected when
    // the dialog opens.
    QMetaObject::invokeMethod(owner, widen, Qt::QueuedConnection);
}

std::optional<QString> QtDialogPort::RunFileDialog(QFileDialog& dialog,
                                                   const FileDialogRequest& request) {
    // Qt's own dialog everywhere: it shows the filters as given and can be driven by tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The patterns must stay in the visible entries, because widening recognises its entry by the
    // text "(*.*)".
    dialog.setOption(QFileDialog::HideNameFilterDetails, false);
    if (!request.title.isEmpty()) {
        dialog.setWindowTitle(request.title);
    }
    if (!request.directory.isEmpty()) {
        dialog.setDirectory(request.directory);
    }
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    MatchAllFilesWithStar(dialog);
    // Comes after setDirectory: a name with a full path moves the dialog to that file's folder,
    // and would be overruled if the order were reversed.
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    // The second test guards first(), which must not be called on an empty list.
    if (m_app.RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogPort::GetOpenFileName(const FileDialogRequest& request) {
    QFileDialog dialog(m_app.DialogOwner());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog, request);
}

std::optional<QString> QtDialogPort::GetSaveFileName(const FileDialogRequest& request) {
    QFileDialog dialog(m_app.DialogOwner());
    // In this mode Qt asks before an existing file is chosen; AnyFile below admits names that do
    // not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // RunFileDialog sets a title only when the request has one, so this default survives exactly
    // when it is needed.
    if (request.title.isEmpty()) {
        dialog.setWindowTitle(QStringLiteral("Save As"));
    }
    return RunFileDialog(dialog, request);
}

std::optional<Rgb> QtDialogPort::ChooseColor(std::optional<Rgb> initial) {
    // The colour dialog has no owner window.
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Without an initial colour the dialog starts with its own.
    if (initial) {
        dialog.setCurrentColor(QColor(initial->red, initial->green, initial->blue));
    }
    if (m_app.RunModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    // Converted to RGB first, as a QColor may be held in another form such as HSV. Its components
    // then run from 0 to 255 and fit the 8-bit fields.
    const QColor chosen = dialog.selectedColor().toRgb();
    return Rgb{static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
               static_cast<std::uint8_t>(chosen.blue())};
}

std::optional<std::uint16_t> QtDialogPort::AskColorNumber(std::uint16_t shown) {
    CColorNumberDlg dialog(m_app.DialogOwner());
    dialog.Load(shown);
    if (m_app.RunModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    // Copied out of the dialog before it is destroyed on return.
    return dialog.m_nColorNumber;
}

std::optional<std::uint16_t> QtDialogPort::AskViewPeriod(std::uint16_t period) {
    CViewPeriodDlg dialog(m_app.DialogOwner());
    dialog.Load(period);
    if (m_app.RunModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    // Read only after acceptance, so a cancelled dialog never passes on a period.
    return dialog.m_period;
}

}  // namespace mosaikon
