// CDeepPictureDlg: "Deep Picture", the cells, steps, period, tone, gamma, colours, background,
// density and file of a deep picture of the current quilt, with the picture's size as the fields
// change, a strip of the colours and a small preview of the quilt in them.
#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/deep_print_boxes.h"
#include "app/template_dialog.h"
#include "commands/deep_picture_form.h"
#include "commands/deep_picture_task.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace mosaikon {

class DialogPort;

// The object name of the label that shows the picture's size.
inline const QString kDeepSizeLabelName = QStringLiteral("deepPictureSize");
// The object names of the colours' strip and of the preview.
inline const QString kDeepStripName = QStringLiteral("deepColourStrip");
inline const QString kDeepPreviewName = QStringLiteral("deepPreview");

class CDeepPictureDlg : public TemplateDialog {
    Q_OBJECT
  public:
    // Browse asks for the file through `dialogs`.
    explicit CDeepPictureDlg(DialogPort& dialogs, QWidget* parent = nullptr);
    ~CDeepPictureDlg() override;

    // Grows the preview's counts on the task's threads; the window's thread only looks, now
    // and then, whether they have come, then tones them whenever a colour setting changes.
    void StartPreview(DeepPictureOrder order);

    // The part of the tile Deep View shows while zoomed: "Shown region only" is offered for
    // it, off at first, and when ticked the picture is that part (at no period). Without one
    // the box stays disabled and the picture is the whole tile.
    void OfferRegion(std::optional<TileRegion> region);

    void Load(const DeepPictureValues& values);
    // The values as OK read them (only meaningful after OK).
    const DeepPictureValues& Values() const { return m_values; }
    DeepPictureText Text() const;

    QComboBox* ToneBox() const { return m_pTone; }
    // The exposure: an editable box offering auto and max, LO:HI typed.
    QComboBox* RangeBox() const { return m_pRange; }
    QLabel* SizeLabel() const { return m_pSize; }
    QPushButton* BrowseButton() const { return m_pBrowse; }
    QCheckBox* RegionBox() const;
    QComboBox* ColoursBox() const { return m_pColours; }
    QComboBox* BackgroundBox() const { return m_pBackground; }
    QLabel* StripLabel() const { return m_pStrip; }
    QLabel* PreviewLabel() const { return m_pPreview; }
    const DeepPrintBoxes& PrintBoxes() const { return *m_pPrint; }
    // The preview as composed, before it is scaled into its label: one period of the whole
    // tile, or with "Shown region only" ticked the region's picture. Null while it grows.
    const QImage& PreviewPicture() const { return m_previewPicture; }

  public slots:
    // Reads and checks the fields in order, then the file's folder, then asks before an
    // existing file is replaced (unless Browse asked already); a refusal keeps the dialog open.
    void accept() override;

  private:
    void AddToneBox(const QRect& du);
    void AddRangeBox(const QRect& du);
    void AddColourBoxes(int y);
    void LoadColours(const DeepColourChoice& choice);
    void AddPreview();
    void ColoursChosen();
    void BackgroundChosen();
    bool ChooseColoursFile();
    bool ChooseBackgroundColour();
    DeepColourChoice Choice() const;
    void UpdateColours();
    void ShowPreview(const ToneSettings& settings);
    bool ShowsRegion() const;
    void StartRegionPreview();
    void LookForPreview();
    void Browse();
    void UpdateSize();
    void UpdateGamma();
    void RegionChosen();
    void ShowFieldsOffAsOff();
    void ToneChosen();
    bool ConfirmReplace(const QString& path);

    DialogPort& m_dialogs;
    DeepPictureValues m_values;
    QComboBox* m_pTone = nullptr;
    QComboBox* m_pRange = nullptr;
    QLabel* m_pSize = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QComboBox* m_pColours = nullptr;
    QComboBox* m_pBackground = nullptr;
    QLabel* m_pStrip = nullptr;
    QLabel* m_pPreview = nullptr;
    std::unique_ptr<DeepPrintBoxes> m_pPrint;
    // The choices before the last one, for a file or colour dialog that is cancelled.
    int m_nColours = 0;
    int m_nBackground = 0;
    std::optional<ToneRamp> m_fileColours;
    // The colours and background the program's tone replaced: they come back with another
    // tone, each unless another was chosen in between.
    std::optional<QString> m_keptColours;
    std::optional<QString> m_keptBackground;
    std::optional<TileRegion> m_offeredRegion;
    std::unique_ptr<DeepPictureTask> m_pPreviewTask;
    std::optional<DeepCounts> m_previewCounts;
    std::optional<PaletteTable> m_palette;
    bool m_bNoPreview = false;
    // The whole preview's order, which the region's is made from when the box is first ticked.
    std::optional<DeepPictureOrder> m_previewOrder;
    std::unique_ptr<DeepPictureTask> m_pRegionTask;
    std::optional<RegionCounts> m_regionCounts;
    bool m_bNoRegionPreview = false;
    QImage m_previewPicture;
    QTimer m_previewPoll;
    // The file the save dialog confirmed, replacement included.
    QString m_strConfirmed;
};

}  // namespace mosaikon
