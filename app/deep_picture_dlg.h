// CDeepPictureDlg: "Deep Picture", the cells, steps, period, tone, gamma, density and file of a
// deep picture of the current quilt, with the picture's size as the fields change.
#pragma once

#include <QString>

#include "app/template_dialog.h"
#include "commands/deep_picture_form.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace mosaikon {

class DialogPort;

// The object name of the label that shows the picture's size.
inline const QString kDeepSizeLabelName = QStringLiteral("deepPictureSize");

class CDeepPictureDlg : public TemplateDialog {
    Q_OBJECT
  public:
    // Browse asks for the file through `dialogs`.
    explicit CDeepPictureDlg(DialogPort& dialogs, QWidget* parent = nullptr);

    void Load(const DeepPictureValues& values);
    // The values as OK read them (only meaningful after OK).
    const DeepPictureValues& Values() const { return m_values; }
    DeepPictureText Text() const;

    QComboBox* ToneBox() const { return m_pTone; }
    QLabel* SizeLabel() const { return m_pSize; }
    QPushButton* BrowseButton() const { return m_pBrowse; }

  public slots:
    // Reads and checks the fields in order, then the file's folder, then asks before an
    // existing file is replaced (unless Browse asked already); a refusal keeps the dialog open.
    void accept() override;

  private:
    void AddToneBox(const QRect& du);
    void Browse();
    void UpdateSize();
    void UpdateGamma();
    bool ConfirmReplace(const QString& path);

    DialogPort& m_dialogs;
    DeepPictureValues m_values;
    QComboBox* m_pTone = nullptr;
    QLabel* m_pSize = nullptr;
    QPushButton* m_pBrowse = nullptr;
    // The file the save dialog confirmed, replacement included.
    QString m_strConfirmed;
};

}  // namespace mosaikon
