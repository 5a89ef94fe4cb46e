#include "app/deep_picture_dlg.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/dialog_layout.h"
#include "app/dialog_port.h"
#include "app/message_box.h"

namespace mosaikon {

namespace {

// The tones as the renderer's --tone names them, with what each does.
const struct {
    Tone tone;
    const char* label;
} kTones[] = {
    {Tone::Log, "Logarithmic (log)"},
    {Tone::Linear, "Linear (linear)"},
    {Tone::ProgramRule, "The program's own (program)"},
};

constexpr int kLabelX = 7, kLabelWidth = 70, kFieldX = 80;

}  // namespace

CDeepPictureDlg::CDeepPictureDlg(DialogPort& dialogs, QWidget* parent)
    : TemplateDialog(QStringLiteral("Deep Picture"), DialogFont(QStringLiteral("MS Sans Serif"), 8),
                     QRect(30, 20, 250, 150), parent),
      m_dialogs(dialogs) {
    setObjectName(QStringLiteral("CDeepPictureDlg"));
    AddButton(kIdOk, QStringLiteral("OK"), QRect(193, 6, 50, 14), true);
    AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(193, 23, 50, 14), false);
    const struct {
        int id;
        const char* label;
        int width;
    } fields[] = {
        {kIdcDeepCells, "Cells (20 to 8192)", 50},
        {kIdcDeepSteps, "Recorded steps", 80},
        {kIdcDeepPeriod, "Period", 50},
        {kIdcDeepTone, "Tone", 0},
        {kIdcDeepGamma, "Gamma (0.1 to 10)", 50},
        {kIdcDeepDpi, "DPI", 50},
    };
    int y = 7;
    for (const auto& field : fields) {
        AddLabel(QString::fromLatin1(field.label), QRect(kLabelX, y + 2, kLabelWidth, 10));
        if (field.id == kIdcDeepTone) {
            AddToneBox(QRect(kFieldX, y, 105, 12));
        } else {
            connect(AddEdit(field.id, QRect(kFieldX, y, field.width, 12)), &QLineEdit::textChanged,
                    this, &CDeepPictureDlg::UpdateSize);
        }
        y += 16;
    }
    AddLabel(QStringLiteral("File"), QRect(kLabelX, y + 3, 20, 10));
    AddEdit(kIdcDeepFile, QRect(30, y + 1, 160, 12));
    m_pBrowse = AddButton(0, QStringLiteral("Browse..."), QRect(193, y, 50, 14), false);
    m_pBrowse->setObjectName(QStringLiteral("browseButton"));
    connect(m_pBrowse, &QPushButton::clicked, this, &CDeepPictureDlg::Browse);
    m_pSize = AddLabel(QString(), QRect(kLabelX, y + 19, 236, 20));
    m_pSize->setObjectName(kDeepSizeLabelName);
}

void CDeepPictureDlg::AddToneBox(const QRect& du) {
    m_pTone = new QComboBox(this);
    m_pTone->setObjectName(ControlName(kIdcDeepTone));
    for (const auto& t : kTones) {
        m_pTone->addItem(QString::fromLatin1(t.label), static_cast<int>(t.tone));
    }
    PlaceControl(*m_pTone, Units(), du.x(), du.y(), du.width(), du.height());
    connect(m_pTone, &QComboBox::currentIndexChanged, this, &CDeepPictureDlg::UpdateGamma);
}

void CDeepPictureDlg::Load(const DeepPictureValues& values) {
    m_values = values;
    const DeepPictureText text = FormatDeepPictureForm(values);
    SetEditText(kIdcDeepCells, text.cells);
    SetEditText(kIdcDeepSteps, text.iterations);
    SetEditText(kIdcDeepPeriod, text.period);
    SetEditText(kIdcDeepGamma, text.gamma);
    SetEditText(kIdcDeepDpi, text.dpi);
    SetEditText(kIdcDeepFile, text.file);
    m_pTone->setCurrentIndex(m_pTone->findData(static_cast<int>(text.tone)));
    UpdateGamma();
    UpdateSize();
}

DeepPictureText CDeepPictureDlg::Text() const {
    DeepPictureText t;
    t.cells = EditText(kIdcDeepCells);
    t.iterations = EditText(kIdcDeepSteps);
    t.period = EditText(kIdcDeepPeriod);
    t.tone = static_cast<Tone>(m_pTone->currentData().toInt());
    t.gamma = EditText(kIdcDeepGamma);
    t.dpi = EditText(kIdcDeepDpi);
    t.file = EditText(kIdcDeepFile);
    return t;
}

void CDeepPictureDlg::UpdateSize() {
    m_pSize->setText(QString::fromStdString(DeepPictureSizeText(Text())));
}

void CDeepPictureDlg::UpdateGamma() {
    // The palette's own rule has no gamma to lift the faint cells with.
    Edit(kIdcDeepGamma)->setEnabled(Text().tone != Tone::ProgramRule);
}

void CDeepPictureDlg::Browse() {
    const QFileInfo current(Edit(kIdcDeepFile)->text());
    FileDialogRequest request;
    request.directory = current.path();
    request.fileName = current.fileName();
    request.filters = {QStringLiteral("PNG FILES (*.png)")};
    request.defaultSuffix = QStringLiteral("png");
    if (const std::optional<QString> path = m_dialogs.GetSaveFileName(request)) {
        Edit(kIdcDeepFile)->setText(*path);
        m_strConfirmed = *path;
    }
}

bool CDeepPictureDlg::ConfirmReplace(const QString& path) {
    if (path == m_strConfirmed || !QFileInfo::exists(path)) {
        return true;
    }
    // As for a refused field: the file takes the focus before the question opens, so that the
    // dialog finds it there, and not on OK, when the question has gone.
    QLineEdit* file = Edit(kIdcDeepFile);
    file->setFocus(Qt::OtherFocusReason);
    file->selectAll();
    QMessageBox box(QMessageBox::Warning, kAppName,
                    QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("appMessageBox"));
    box.setDefaultButton(QMessageBox::No);
    ApplyDialogGrey(box);
    if (box.exec() == QMessageBox::Yes) {
        return true;
    }
    file->setFocus(Qt::OtherFocusReason);
    return false;
}

void CDeepPictureDlg::accept() {
    DeepPictureValues values = m_values;
    if (const auto failure = ReadDeepPictureForm(Text(), values)) {
        ShowFailure(*failure);
        return;
    }
    // The picture is written long after the dialog has gone: a relative name must not depend
    // on where the program happens to run then.
    values.file = QFileInfo(QString::fromStdString(values.file)).absoluteFilePath().toStdString();
    if (const auto failure = CheckDeepPictureFolder(values.file)) {
        ShowFailure(*failure);
        return;
    }
    if (!ConfirmReplace(QString::fromStdString(values.file))) {
        return;
    }
    m_values = values;
    TemplateDialog::accept();
}

}  // namespace mosaikon
