/*
 * Lets the user fill in the form of a deep picture beside a small preview grown in the background.
 * Load puts values into the controls, Text gathers them again, and accept makes new values of them
 * once the form, the file and any replacement have passed. StartPreview supplies the palette and
 * the order; a timer then collects finished counts, which UpdateColours can redraw in other tones
 * without growing them again. The colour and background boxes have their last index on record, so
 * code that sets them blocks their signals and brings that record up to date itself.
 */
#include "app/deep_picture_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/dialog_layout.h"
#include "app/dialog_port.h"
#include "app/message_box.h"
#include "commands/deep_colours.h"
#include "commands/deep_picture_command.h"
#include "deep/deep_picture_rows.h"
#include "deep/density_smoothing.h"
#include "deep/print_rows.h"
#include "deep/print_tone.h"
#include "deep/region_picture_rows.h"
#include "display/colour_maps.h"
#include "display/palette_rgb.h"

namespace mosaikon {

namespace {

// The tones as the renderer's --tone names them, with what each does.
const struct {
    // Stored as the item's data in the tone box and read back from there, so the order of the rows
    // is free.
    Tone tone;
    const char* label;
} kTones[] = {
    {Tone::Log, "Logarithmic (log)"},
    {Tone::Linear, "Linear (linear)"},
    {Tone::EqHist, "Histogram equalised (eq-hist)"},
    {Tone::ProgramRule, "Program's own (program)"},
};

// In dialog units: labels run from 7 to 77 and fields start at 80. A box 110 wide ends at 190,
// just short of the buttons at 193.
constexpr int kLabelX = 7, kLabelWidth = 70, kFieldX = 80;
// The boxes reach up to the buttons' column, so that their longest entries show whole.
constexpr int kBoxWidth = 110;
// The preview spans 252 to 374 in a dialog 380 units wide.
constexpr int kPreviewX = 252, kPreviewSide = 122;

// The background choices with what --background takes for each; the ramp's entry 0 has none.
const struct {
    const char* label;
    // Kept as the item's data, and turned into a Background by Choice.
    const char* text;
} kBackgrounds[] = {
    {"Black", "#000000"},
    {"White", "#ffffff"},
    {"Transparent", "transparent"},
    {"The palette's entry 0", ""},
};
// The last entries of the boxes, which ask for a file and for a colour.
const QString kAskFile = QStringLiteral("File...");
const QString kAskColour = QStringLiteral("Colour...");
// Data of the two asking entries. ColoursChosen and BackgroundChosen recognise them by it, so no
// real choice may carry the same text.
const QString kAskData = QStringLiteral("?");

QImage StripOf(const ToneRamp& colours) {
    // One pixel per ramp entry; the label stretches the single row to its own size.
    QImage strip(256, 1, QImage::Format_RGB888);
    for (int k = 0; k < 256; ++k) {
        strip.setPixelColor(k, 0, QColor(colours[k].red, colours[k].green, colours[k].blue));
    }
    return strip;
}

// A picture of `width` x `height` pixels whose rows `compose` writes, in the tone's own form;
// a transparent one laid on a chequer, so that its empty cells show as such.
template <class Compose>
QImage PictureOf(int width, int height, const DeepTone& tone, const Compose& compose) {
    // The format has to match the bytes that the row composer writes: one per pixel for palette
    // indices, four with alpha, three without.
    const QImage::Format format = tone.indexed()       ? QImage::Format_Indexed8
                                  : tone.transparent() ? QImage::Format_RGBA8888
                                                       : QImage::Format_RGB888;
    QImage image(width, height, format);
    // An indexed image holds bare indices, so it needs the tone's colours as its table before it
    // can be shown.
    if (tone.indexed()) {
        QList<QRgb> table;
        for (const Rgb& c : tone.Colours()) {
            table.append(qRgb(c.red, c.green, c.blue));
        }
        image.setColorTable(table);
    }
    for (int y = 0; y < height; ++y) {
        compose(y, image.scanLine(y));
    }
    if (!tone.transparent()) {
        return image;
    }
    QImage laid(width, height, QImage::Format_RGB888);
    QPainter painter(&laid);
    // About 16 squares along the longer side: 128 pixels give squares of 8. Below 16 pixels the
    // division gives 0, which would keep the loops from advancing, hence the minimum of 1.
    const int square = std::max(1, std::max(width, height) / 16);
    for (int y = 0; y < height; y += square) {
        for (int x = 0; x < width; x += square) {
            // With squares of 8, the one at (8, 0) has 8 / 8 = 1, odd, and is grey; the one at (8,
            // 8) has 2 and is white.
            painter.fillRect(x, y, square, square,
                             ((x + y) / square) % 2 ? QColor(204, 204, 204) : Qt::white);
        }
    }
    painter.drawImage(0, 0, image);
    return laid;
}

// The picture of one period.
QImage PictureOf(const DeepCounts& counts, const DeepTone& tone) {
    DeepPictureRows rows(counts, tone, 1);
    const int side = static_cast<int>(rows.side());
    return PictureOf(side, side, tone, [&rows](int y, std::uint8_t* out) {
        rows.ComposeRow(static_cast<std::uint64_t>(y), out);
    });
}

// The picture of smoothed counts, in the tone of the counts themselves, as the renderer's
// --smooth writes it.
QImage SmoothedPictureOf(const DeepCounts& counts, const DeepTone& tone) {
    // The smoothed densities go through the print classes at 8 bits, which gives rows of the same
    // form as the unsmoothed picture. ShowPreview keeps indexed tones away from here.
    const DensityGrid densities = SmoothCounts(counts, SmoothingSettings{}, 1);
    const PrintTone print(tone, kDeepDepth8);
    const PrintCells cells(print, 1, PrintCells::Holding::Densities);
    PrintPictureRows rows(densities.Units(), cells, 1);
    const int side = static_cast<int>(rows.side());
    return PictureOf(side, side, tone, [&rows](int y, std::uint8_t* out) {
        rows.ComposeRow(static_cast<std::uint64_t>(y), out);
    });
}

// The picture of a region, as wide and as high as the region.
QImage PictureOf(const RegionCounts& counts, const DeepTone& tone) {
    const RegionPictureRows rows(counts, tone);
    return PictureOf(
        static_cast<int>(rows.width()), static_cast<int>(rows.height()), tone,
        [&rows](int y, std::uint8_t* out) { rows.ComposeRow(static_cast<std::uint32_t>(y), out); });
}

}  // namespace

CDeepPictureDlg::CDeepPictureDlg(DialogPort& dialogs, QWidget* parent)
    : TemplateDialog(QStringLiteral("Deep Picture"), DialogFont(QStringLiteral("MS Sans Serif"), 8),
                     QRect(30, 20, 380, 202), parent),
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
        {kIdcDeepRange, "Exposure (or LO:HI %)", 0},
        {kIdcDeepColours, "Colours", 0},
        {kIdcDeepBackground, "Background", 0},
        {kIdcDeepDpi, "DPI", 50},
    };
    // Nine rows, 16 units apart, start at 7, so the file row below them lands at 7 + 9 * 16 = 151.
    // The fixed positions beside the rows further down count on this spacing: the period, for one,
    // is at 7 + 2 * 16 = 39.
    int y = 7;
    for (const auto& field : fields) {
        AddLabel(QString::fromLatin1(field.label), QRect(kLabelX, y + 2, kLabelWidth, 10));
        if (field.id == kIdcDeepTone) {
            AddToneBox(QRect(kFieldX, y, kBoxWidth, 12));
        } else if (field.id == kIdcDeepRange) {
            AddRangeBox(QRect(kFieldX, y, 60, 12));
        } else if (field.id == kIdcDeepColours) {
            // This makes both boxes, which is why the background's own turn in the loop adds just
            // its label.
            AddColourBoxes(y);  // with the background's on the next row
        } else if (field.id != kIdcDeepBackground) {
            connect(AddEdit(field.id, QRect(kFieldX, y, field.width, 12)), &QLineEdit::textChanged,
                    this, &CDeepPictureDlg::UpdateSize);
        }
        y += 16;
    }
    // Beside the period, which a region's picture does without.
    QCheckBox* region =
        AddCheck(kIdcDeepRegion, QStringLiteral("Shown region only"), QRect(136, 40, 110, 12));
    // Off until OfferRegion brings a region to show.
    region->setEnabled(false);
    connect(region, &QCheckBox::toggled, this, &CDeepPictureDlg::RegionChosen);
    AddLabel(QStringLiteral("File"), QRect(kLabelX, y + 3, 20, 10));
    AddEdit(kIdcDeepFile, QRect(30, y + 1, 160, 12));
    m_pBrowse = AddButton(0, QStringLiteral("Browse..."), QRect(193, y, 50, 14), false);
    m_pBrowse->setObjectName(QStringLiteral("browseButton"));
    connect(m_pBrowse, &QPushButton::clicked, this, &CDeepPictureDlg::Browse);
    m_pSize = AddLabel(QString(), QRect(kLabelX, y + 19, 236, 20));
    m_pSize->setObjectName(kDeepSizeLabelName);
    // The gamma thus has two slots: the loop tied it to the size text, and this ties it to the
    // preview.
    connect(Edit(kIdcDeepGamma), &QLineEdit::textChanged, this, &CDeepPictureDlg::UpdateColours);
    // Beside the exposure: the sparse cells spread into veils, in the preview and the file.
    QCheckBox* smooth = AddCheck(kIdcDeepSmooth, QStringLiteral("Smooth sparse cells"),
                                 QRect(136, 7 + 16 * 5, 100, 12));
    connect(smooth, &QCheckBox::toggled, this, &CDeepPictureDlg::UpdateColours);
    // Beside the DPI and the gamma, the file's own choices.
    m_pPrint =
        std::make_unique<DeepPrintBoxes>(*this, Units(), 136, 7 + 16 * 7, 136, 7 + 16 * 4, 54);
    connect(m_pPrint->SupersampleBox(), &QComboBox::currentIndexChanged, this,
            &CDeepPictureDlg::UpdateSize);
    // Needs the gamma and period fields, which the loop above has made.
    ShowFieldsOffAsOff();
    AddPreview();
}

CDeepPictureDlg::~CDeepPictureDlg() = default;

QCheckBox* CDeepPictureDlg::RegionBox() const {
    return Check(kIdcDeepRegion);
}

void CDeepPictureDlg::OfferRegion(std::optional<TileRegion> region) {
    m_offeredRegion = region;
    // A preview of another region grown before is of no use now.
    m_pRegionTask.reset();
    m_regionCounts.reset();
    m_bNoRegionPreview = false;
    // Unticking would call RegionChosen through the signal, but only if the box was ticked.
    // Blocking it and calling the slot below runs it exactly once either way.
    const QSignalBlocker quiet(RegionBox());
    RegionBox()->setChecked(false);
    RegionBox()->setEnabled(region.has_value());
    RegionChosen();
}

void CDeepPictureDlg::RegionChosen() {
    // The period keeps its text while it is off, so unticking the box brings it back as it was.
    Edit(kIdcDeepPeriod)->setEnabled(!RegionBox()->isChecked());
    UpdateGamma();
    UpdateSize();
    // Comes last because it may start growing the region's preview.
    UpdateColours();
}

bool CDeepPictureDlg::ShowsRegion() const {
    // Both are needed: OfferRegion can withdraw the region, and the tick alone says nothing about
    // which one.
    return m_offeredRegion && RegionBox()->isChecked();
}

void CDeepPictureDlg::AddColourBoxes(int y) {
    m_pColours = new QComboBox(this);
    m_pColours->setObjectName(ControlName(kIdcDeepColours));
    // The order matters to ChooseColoursFile: built-in maps, the quilt palette, a chosen file if
    // there is one, and the asking entry last.
    for (const BuiltInColourMap& map : BuiltInColourMaps()) {
        m_pColours->addItem(QString::fromLatin1(map.name), QString::fromLatin1(map.name));
    }
    m_pColours->addItem(QStringLiteral("Quilt palette"), QStringLiteral("quilt"));
    m_pColours->addItem(kAskFile, kAskData);
    PlaceControl(*m_pColours, Units(), kFieldX, y, kBoxWidth, 12);
    m_pBackground = new QComboBox(this);
    m_pBackground->setObjectName(ControlName(kIdcDeepBackground));
    for (const auto& b : kBackgrounds) {
        m_pBackground->addItem(QString::fromLatin1(b.label), QString::fromLatin1(b.text));
    }
    m_pBackground->addItem(kAskColour, kAskData);
    PlaceControl(*m_pBackground, Units(), kFieldX, y + 16, kBoxWidth, 12);
    // Connected after both boxes are filled. The first item added to an empty box changes its
    // index, and the slots read both boxes through Choice.
    connect(m_pColours, &QComboBox::currentIndexChanged, this, &CDeepPictureDlg::ColoursChosen);
    connect(m_pBackground, &QComboBox::currentIndexChanged, this,
            &CDeepPictureDlg::BackgroundChosen);
}

void CDeepPictureDlg::AddPreview() {
    const QRect area = Units().Rect(kPreviewX, 7, kPreviewSide, kPreviewSide);
    // Dialog units scale differently across and down, so equal units need not give a square; the
    // shorter side is used for both.
    const int side = std::min(area.width(), area.height());
    m_pPreview = new QLabel(this);
    m_pPreview->setObjectName(kDeepPreviewName);
    m_pPreview->setGeometry(area.x(), area.y(), side, side);
    m_pPreview->setAlignment(Qt::AlignCenter);
    m_pPreview->setText(QStringLiteral("Growing a preview..."));
    m_pPreview->setFrameShape(QFrame::Box);
    const QRect strip = Units().Rect(kPreviewX, 7 + kPreviewSide + 4, kPreviewSide, 8);
    m_pStrip = new QLabel(this);
    m_pStrip->setObjectName(kDeepStripName);
    m_pStrip->setGeometry(strip.x(), strip.y(), side, strip.height());
    m_pStrip->setScaledContents(true);
    // Looks every 20 milliseconds. The timer does not run until a preview task is started.
    m_previewPoll.setInterval(20);
    connect(&m_previewPoll, &QTimer::timeout, this, &CDeepPictureDlg::LookForPreview);
}

// Starts the whole tile's preview and drops whatever was grown for an earlier order, the region's
// included. Until this has been called there is no palette, and UpdateColours does nothing.
void CDeepPictureDlg::StartPreview(DeepPictureOrder order) {
    m_palette = order.palette;
    m_previewCounts.reset();
    m_bNoPreview = false;
    m_pRegionTask.reset();
    m_regionCounts.reset();
    m_bNoRegionPreview = false;
    // A copy is kept before the order is moved into the task, because StartRegionPreview derives
    // its own order from it.
    m_previewOrder = order;
    m_pPreviewTask = std::make_unique<DeepPictureTask>(std::move(order));
    m_previewPoll.start();
    // Shows the colour strip at once, with the growing message in place of the picture.
    UpdateColours();
}

// Grown only once the region is asked for: most pictures are of the whole tile.
void CDeepPictureDlg::StartRegionPreview() {
    // Leaves m_bNoRegionPreview alone, so a later redraw tries again once both are there.
    if (!m_previewOrder || !m_offeredRegion) {
        return;
    }
    DeepPictureOrder order = DeepRegionPreviewOrder(*m_previewOrder, *m_offeredRegion);
    if (!CheckDeepRegion(*order.region).empty()) {
        // Without this mark ShowPreview would try the same refused region at each redraw; with it,
        // the dialog says that there is no preview.
        m_bNoRegionPreview = true;
        return;
    }
    m_pRegionTask = std::make_unique<DeepPictureTask>(std::move(order));
    m_previewPoll.start();
}

// Runs on the timer and takes the counts of whichever task has ended. The whole tile and the
// region are followed separately, so one can fail while the other still shows.
void CDeepPictureDlg::LookForPreview() {
    bool came = false;
    if (m_pPreviewTask && m_pPreviewTask->Ended()) {
        if (m_pPreviewTask->Outcome().result == DeepTaskResult::Grown) {
            m_previewCounts = m_pPreviewTask->TakeCounts();
        } else {
            m_bNoPreview = true;
        }
        // Dropped before UpdateColours below, since ShowPreview takes a region task that still
        // exists as one still growing.
        m_pPreviewTask.reset();
        came = true;
    }
    if (m_pRegionTask && m_pRegionTask->Ended()) {
        if (m_pRegionTask->Outcome().result == DeepTaskResult::Grown) {
            m_regionCounts = m_pRegionTask->TakeRegionCounts();
        } else {
            m_bNoRegionPreview = true;
        }
        m_pRegionTask.reset();
        came = true;
    }
    // The timer goes on while either task is left. If UpdateColours below starts a region's task,
    // that starts the timer again.
    if (!m_pPreviewTask && !m_pRegionTask) {
        m_previewPoll.stop();
    }
    if (came) {
        UpdateColours();
    }
}

DeepColourChoice CDeepPictureDlg::Choice() const {
    DeepColourChoice choice;
    if (const auto colours = DeepColoursNamed(m_pColours->currentData().toString().toStdString())) {
        choice.colours = *colours;
    }
    // The contents of a colour file were read when it was chosen or loaded, so redrawing does not
    // open the file again.
    if (choice.colours.kind == DeepColours::Kind::File) {
        choice.fileColours = m_fileColours;
    }
    const std::string background = m_pBackground->currentData().toString().toStdString();
    // An entry without text stands for the default Background and is not looked up by name.
    if (background.empty()) {
        choice.background = Background{};
    } else if (const auto named = BackgroundNamed(background)) {
        choice.background = *named;
    }
    return choice;
}

void CDeepPictureDlg::ColoursChosen() {
    // When the user cancels or the file is refused, the box goes back to the last real choice, so
    // that the asking entry does not stay selected.
    if (m_pColours->currentData().toString() == kAskData && !ChooseColoursFile()) {
        const QSignalBlocker quiet(m_pColours);
        m_pColours->setCurrentIndex(m_nColours);
    }
    // A new choice made by hand cancels what ToneChosen had put aside; leaving the program's tone
    // then keeps this choice and does not bring back the older one.
    if (m_pColours->currentIndex() != m_nColours) {
        m_keptColours.reset();
    }
    m_nColours = m_pColours->currentIndex();
    UpdateColours();
}

// Follows the same steps as ColoursChosen, with the colour dialog in place of the file dialog.
void CDeepPictureDlg::BackgroundChosen() {
    if (m_pBackground->currentData().toString() == kAskData && !ChooseBackgroundColour()) {
        const QSignalBlocker quiet(m_pBackground);
        m_pBackground->setCurrentIndex(m_nBackground);
    }
    if (m_pBackground->currentIndex() != m_nBackground) {
        m_keptBackground.reset();
    }
    m_nBackground = m_pBackground->currentIndex();
    UpdateColours();
}

// Returns false with the box untouched when the user cancels, when the path does not name a colour
// file, or when the file cannot be read; the last two show a message first.
bool CDeepPictureDlg::ChooseColoursFile() {
    FileDialogRequest request;
    request.filters = {QStringLiteral("Colour maps (*.ggr *.map)")};
    const std::optional<QString> path = m_dialogs.GetOpenFileName(request);
    if (!path) {
        return false;
    }
    const std::string name = path->toStdString();
    const std::optional<DeepColours> colours = DeepColoursNamed(name);
    if (!colours || colours->kind != DeepColours::Kind::File) {
        ShowAppMessage(this, QString::fromStdString(name + ": " + DeepColoursChoices() + "."));
        return false;
    }
    const DeepColoursFile read = ReadDeepColoursFile(name);
    if (!read.colours) {
        ShowAppMessage(this, QString::fromStdString(read.why));
        return false;
    }
    m_fileColours = read.colours;
    // Runs inside ColoursChosen, which redraws by itself afterwards; signals from here would call
    // it a second time.
    const QSignalBlocker quiet(m_pColours);
    // The asking entry is last. Just before it stands an earlier file, which the new one replaces,
    // or the quilt palette, which stays. The data there must be a name that DeepColoursNamed
    // knows, as the result is used unchecked.
    const int ask = m_pColours->count() - 1;
    if (DeepColoursNamed(m_pColours->itemData(ask - 1).toString().toStdString())->kind ==
        DeepColours::Kind::File) {
        m_pColours->removeItem(ask - 1);
    }
    // Goes in before the asking entry: with 5 entries the file takes index 4, the count becomes 6,
    // and 6 - 2 selects it.
    m_pColours->insertItem(m_pColours->count() - 1, QFileInfo(*path).fileName(), *path);
    m_pColours->setCurrentIndex(m_pColours->count() - 2);
    return true;
}

bool CDeepPictureDlg::ChooseBackgroundColour() {
    const Background now = Choice().background;
    const std::optional<Rgb> colour = m_dialogs.ChooseColor(
        now.kind == Background::Kind::Colour ? std::optional(now.colour) : std::nullopt);
    if (!colour) {
        return false;
    }
    const QString text =
        QString::fromStdString(BackgroundText(Background{Background::Kind::Colour, *colour}));
    const QSignalBlocker quiet(m_pBackground);
    // A colour whose text is already listed selects that entry, so it does not appear twice.
    int index = m_pBackground->findData(text);
    if (index < 0) {
        // The four fixed choices have indices 0 to 3, and a colour of the user's own takes 4. A
        // count of 5 means that just the asking entry follows them; a count of 6 means an earlier
        // colour at 4, which is removed first.
        const int first = static_cast<int>(std::size(kBackgrounds));
        if (m_pBackground->count() > first + 1) {
            m_pBackground->removeItem(first);
        }
        m_pBackground->insertItem(first, text, text);
        index = first;
    }
    m_pBackground->setCurrentIndex(index);
    return true;
}

// Redraws the strip and the preview from the fields as they stand. It is called while the user
// types, so it shows no messages and falls back on usable values.
void CDeepPictureDlg::UpdateColours() {
    if (!m_palette) {
        return;
    }
    // Works on a copy, so trying out colours leaves the loaded values as they were until accept.
    DeepPictureValues values = m_values;
    values.tone = static_cast<Tone>(m_pTone->currentData().toInt());
    values.colour = Choice();
    const std::optional<double> gamma = ParseReal(EditText(kIdcDeepGamma));
    // Text that is not a number, or a gamma outside the limits, counts as 1.0 here; accept reads
    // the field again by way of ReadDeepPictureForm.
    values.gamma = gamma && *gamma >= kMinToneGamma && *gamma <= kMaxToneGamma ? *gamma : 1.0;
    // A range half typed shows the picture in the one the dialog came with.
    values.range = ToneRangeNamed(m_pRange->currentText().toStdString()).value_or(values.range);
    const ToneSettings settings = DeepPictureTone(values);
    // Where the settings bring no ramp of their own, the strip shows the palette's colours.
    m_pStrip->setPixmap(
        QPixmap::fromImage(StripOf(settings.ramp.value_or(PaletteColours(*m_palette)))));
    ShowPreview(settings);
}

// The preview of what the picture will be of: the region's, grown when first asked for, or one
// period of the whole tile.
void CDeepPictureDlg::ShowPreview(const ToneSettings& settings) {
    const bool region = ShowsRegion();
    // Starts the region's task just once: not when its counts are there, when it is already
    // growing, or when it has failed.
    if (region && !m_regionCounts && !m_pRegionTask && !m_bNoRegionPreview) {
        StartRegionPreview();
    }
    // Cleared first, so that a null picture further down means there is nothing to show yet.
    // Otherwise the whole tile could stay on view after a switch to the region.
    m_previewPicture = QImage();
    if (region && m_regionCounts) {
        m_previewPicture =
            PictureOf(*m_regionCounts, RegionTone(*m_regionCounts, settings, *m_palette));
    } else if (!region && m_previewCounts) {
        const DeepTone tone(*m_previewCounts, settings, *m_palette);
        // The smoothing box can be ticked and yet disabled, since UpdateGamma does not untick it;
        // the tone is therefore asked as well, because palette indices cannot be averaged.
        m_previewPicture = Text().smooth && !tone.indexed()
                               ? SmoothedPictureOf(*m_previewCounts, tone)
                               : PictureOf(*m_previewCounts, tone);
    }
    if (!m_previewPicture.isNull()) {
        // The shape is kept, so a region twice as wide as high fills the width and half the
        // height, centred by the label's alignment.
        m_pPreview->setPixmap(
            QPixmap::fromImage(m_previewPicture)
                .scaled(m_pPreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else if (region ? m_bNoRegionPreview : m_bNoPreview) {
        // A label shows either text or a pixmap, so setting the text also removes the old picture.
        m_pPreview->setText(QStringLiteral("No preview"));
    } else {
        m_pPreview->setText(QStringLiteral("Growing a preview..."));
    }
}

void CDeepPictureDlg::AddToneBox(const QRect& du) {
    m_pTone = new QComboBox(this);
    m_pTone->setObjectName(ControlName(kIdcDeepTone));
    for (const auto& t : kTones) {
        m_pTone->addItem(QString::fromLatin1(t.label), static_cast<int>(t.tone));
    }
    PlaceControl(*m_pTone, Units(), du.x(), du.y(), du.width(), du.height());
    // Connected after the items are in: ToneChosen uses the colour boxes, which the constructor
    // makes later.
    connect(m_pTone, &QComboBox::currentIndexChanged, this, &CDeepPictureDlg::ToneChosen);
}

void CDeepPictureDlg::AddRangeBox(const QRect& du) {
    m_pRange = new QComboBox(this);
    m_pRange->setObjectName(ControlName(kIdcDeepRange));
    m_pRange->setEditable(true);
    // Ranges typed by hand are used but not added to the list, which keeps its two entries.
    m_pRange->setInsertPolicy(QComboBox::NoInsert);
    for (const char* range : {"auto", "max"}) {
        m_pRange->addItem(QString::fromLatin1(range));
    }
    PlaceControl(*m_pRange, Units(), du.x(), du.y(), du.width(), du.height());
    connect(m_pRange, &QComboBox::currentTextChanged, this, &CDeepPictureDlg::UpdateColours);
}

// Selects the colours and background of loaded values, adding entries for those the boxes do not
// list. Signals are blocked, so an asking entry cannot open its dialog from here.
void CDeepPictureDlg::LoadColours(const DeepColourChoice& choice) {
    const QSignalBlocker quietColours(m_pColours);
    const QSignalBlocker quietBackground(m_pBackground);
    const QString colours = QString::fromStdString(choice.colours.name);
    if (choice.colours.kind == DeepColours::Kind::File && choice.fileColours) {
        m_fileColours = choice.fileColours;
        m_pColours->insertItem(m_pColours->count() - 1, QFileInfo(colours).fileName(), colours);
    }
    // findData gives -1 for a name it does not know, and the maximum turns that into 0, the first
    // entry.
    m_pColours->setCurrentIndex(std::max(0, m_pColours->findData(colours)));
    const QString background = QString::fromStdString(BackgroundText(choice.background));
    if (m_pBackground->findData(background) < 0) {
        m_pBackground->insertItem(m_pBackground->count() - 1, background, background);
    }
    m_pBackground->setCurrentIndex(m_pBackground->findData(background));
    // With the signals blocked the slots did not record these, and they would otherwise return to
    // a stale index after a cancelled dialog.
    m_nColours = m_pColours->currentIndex();
    m_nBackground = m_pBackground->currentIndex();
}

void CDeepPictureDlg::Load(const DeepPictureValues& values) {
    // Stored first, because UpdateColours starts from m_values and ReadDeepPictureForm later
    // begins with a copy of them.
    m_values = values;
    const DeepPictureText text = FormatDeepPictureForm(values);
    SetEditText(kIdcDeepCells, text.cells);
    SetEditText(kIdcDeepSteps, text.iterations);
    SetEditText(kIdcDeepPeriod, text.period);
    SetEditText(kIdcDeepGamma, text.gamma);
    SetEditText(kIdcDeepDpi, text.dpi);
    SetEditText(kIdcDeepFile, text.file);
    // A change of index runs ToneChosen at once, which may switch the colour boxes. LoadColours
    // therefore has to come after this, so that the values' own colours win.
    m_pTone->setCurrentIndex(m_pTone->findData(static_cast<int>(text.tone)));
    {
        // Blocked so that the preview is not redrawn while the colours are still the old ones;
        // UpdateColours at the end does it once for the lot.
        const QSignalBlocker quiet(m_pRange);
        m_pRange->setEditText(QString::fromStdString(text.range));
    }
    LoadColours(values.colour);
    m_pPrint->Load(values.depth, values.supersample);
    {
        const QSignalBlocker quiet(Check(kIdcDeepSmooth));
        Check(kIdcDeepSmooth)->setChecked(values.smooth);
    }
    // The values' own colours, whatever their tone: none replaced to come back.
    m_keptColours.reset();
    // Forgets what ToneChosen may have put aside a few lines above, along with the colours.
    m_keptBackground.reset();
    UpdateGamma();
    UpdateSize();
    UpdateColours();
}

// Gathers the controls as they stand, without checking them. Disabled fields are read too, so
// switching one off does not by itself change what is returned.
DeepPictureText CDeepPictureDlg::Text() const {
    DeepPictureText t;
    t.cells = EditText(kIdcDeepCells);
    t.iterations = EditText(kIdcDeepSteps);
    t.period = EditText(kIdcDeepPeriod);
    t.tone = static_cast<Tone>(m_pTone->currentData().toInt());
    t.gamma = EditText(kIdcDeepGamma);
    t.range = m_pRange->currentText().toStdString();
    t.dpi = EditText(kIdcDeepDpi);
    t.file = EditText(kIdcDeepFile);
    t.colour = Choice();
    // The offered region goes along only when it is ticked; otherwise the text describes the whole
    // tile.
    if (RegionBox()->isChecked()) {
        t.region = m_offeredRegion;
    }
    t.depth = m_pPrint->Depth();
    t.supersample = m_pPrint->Supersample();
    t.smooth = Check(kIdcDeepSmooth)->isChecked();
    return t;
}

void CDeepPictureDlg::UpdateSize() {
    // Takes the unchecked text, as it runs at each edit of the fields tied to it.
    m_pSize->setText(QString::fromStdString(DeepPictureSizeText(Text())));
}

void CDeepPictureDlg::UpdateGamma() {
    // The palette's own rule has no gamma to lift the faint cells with.
    const Tone tone = Text().tone;
    // Depends on the tone and, further down, on the region, so it has to run after a change of
    // either; ToneChosen, RegionChosen and Load all call it.
    Edit(kIdcDeepGamma)->setEnabled(tone != Tone::ProgramRule);
    m_pPrint->SetEnabled(tone != Tone::ProgramRule);
    // The program's palette indices cannot be mixed, and a region has no neighbours past its
    // edges to spread into.
    Check(kIdcDeepSmooth)->setEnabled(tone != Tone::ProgramRule && !ShowsRegion());
    // Black and white points are the log and linear tones' own.
    m_pRange->setEnabled(tone == Tone::Log || tone == Tone::Linear);
}

void CDeepPictureDlg::ShowFieldsOffAsOff() {
    // The dialog's grey gives every state a white field and black text: off, the gamma and
    // the period take the dialog's grey and grey text, as a field that cannot be edited looks.
    for (const int id : {kIdcDeepGamma, kIdcDeepPeriod}) {
        QLineEdit* field = Edit(id);
        QPalette palette = field->palette();
        // Just the disabled colours are replaced, so the fields look as before once they are
        // enabled again.
        palette.setColor(QPalette::Disabled, QPalette::Base,
                         QColor(kDialogGrey, kDialogGrey, kDialogGrey));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
        field->setPalette(palette);
    }
}

void CDeepPictureDlg::ToneChosen() {
    // The program's rule gives the palette's indices: it comes with the palette and its entry 0,
    // and refuses other colours chosen after it, as the renderer does. What it replaced comes
    // back with another tone.
    const QSignalBlocker quietColours(m_pColours);
    const QSignalBlocker quietBackground(m_pBackground);
    if (Text().tone == Tone::ProgramRule) {
        // The data is kept, not the index, because adding or removing a chosen file or colour can
        // shift the entries.
        m_keptColours = m_pColours->currentData().toString();
        m_keptBackground = m_pBackground->currentData().toString();
        m_pColours->setCurrentIndex(m_pColours->findData(QStringLiteral("quilt")));
        m_pBackground->setCurrentIndex(m_pBackground->findData(QString()));
    } else {
        for (const auto& [box, kept] :
             {std::pair{m_pColours, &m_keptColours}, std::pair{m_pBackground, &m_keptBackground}}) {
            // Nothing is kept when the tone before was not the program's, so a change from log to
            // linear leaves both boxes alone. An entry that has gone from its box meanwhile is not
            // restored either.
            if (*kept && box->findData(**kept) >= 0) {
                box->setCurrentIndex(box->findData(**kept));
            }
            kept->reset();
        }
    }
    // Recorded here so that the next choice by hand is compared with what the box shows now, not
    // with what it showed before the tone changed.
    m_nColours = m_pColours->currentIndex();
    m_nBackground = m_pBackground->currentIndex();
    UpdateGamma();
    UpdateSize();
    UpdateColours();
}

void CDeepPictureDlg::Browse() {
    // The present name is split so that the dialog opens in its directory with the file name
    // filled in.
    const QFileInfo current(Edit(kIdcDeepFile)->text());
    FileDialogRequest request;
    request.directory = current.path();
    request.fileName = current.fileName();
    request.filters = {QStringLiteral("PNG FILES (*.png)")};
    request.defaultSuffix = QStringLiteral("png");
    if (const std::optional<QString> path = m_dialogs.GetSaveFileName(request)) {
        Edit(kIdcDeepFile)->setText(*path);
        // ConfirmReplace lets this exact path through without a question. If the name is edited to
        // another existing file afterwards, the question comes.
        m_strConfirmed = *path;
    }
}

bool CDeepPictureDlg::ConfirmReplace(const QString& path) {
    // A new file needs no question, nor does the path last picked through Browse.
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
    // Pressing Enter without reading must not replace the file.
    box.setDefaultButton(QMessageBox::No);
    ApplyDialogGrey(box);
    if (box.exec() == QMessageBox::Yes) {
        return true;
    }
    file->setFocus(Qt::OtherFocusReason);
    return false;
}

// The steps go from cheap to final: read the form, make the path absolute, check the file, ask
// about replacing it. Each refusal returns before the base class's accept, so the dialog stays
// open for another try.
void CDeepPictureDlg::accept() {
    // A copy, so that a refusal part of the way leaves m_values as loaded.
    DeepPictureValues values = m_values;
    if (const auto failure = ReadDeepPictureForm(Text(), values)) {
        ShowFailure(*failure);
        return;
    }
    // The picture is written long after the dialog has gone: a relative name must not depend
    // on where the program happens to run then.
    values.file = QFileInfo(QString::fromStdString(values.file)).absoluteFilePath().toStdString();
    if (const auto failure = CheckDeepPictureFile(values.file)) {
        ShowFailure(*failure);
        return;
    }
    // Gets the absolute path, so a relative name is compared with the path from Browse in its full
    // form.
    if (!ConfirmReplace(QString::fromStdString(values.file))) {
        return;
    }
    // Stored before the dialog closes, so that m_values holds the accepted choices by the time the
    // caller regains control.
    m_values = values;
    TemplateDialog::accept();
}

}  // namespace mosaikon
