/*
 * Runs the window of an Explore sheet: worker threads grow the cells, and a timer on the window's
 * thread shows them once they are ready. A new sheet goes through Start, which retires the old
 * one, takes the order into m_order, makes the sheet and starts the timer. ShowNewCells then moves
 * m_shown up to the count of cells ready, and only cells below m_shown can be picked or varied.
 * The same timer drops retired sheets once their workers have stopped.
 */
#include "app/explore_wnd.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/explore_grid.h"
#include "app/mosk_app.h"
#include "commands/deep_picture_form.h"

namespace mosaikon {

namespace {

// Often enough that a thumbnail shows within a frame or two of being grown.
constexpr int kPollMs = 20;

// The line length is given because QImage otherwise expects lines padded to 4 bytes, while these
// are packed at 3 bytes a pixel.
QImage ThumbnailImage(const ExploreCell& cell) {
    const int side = static_cast<int>(kExploreThumbSide);
    // A copy: the image outlives the sheet that grew it.
    return QImage(cell.rgb.data(), side, side, side * 3, QImage::Format_RGB888).copy();
}

}  // namespace

CExploreWnd::CExploreWnd(CMoskApp& app, double seed, QWidget* owner)
    : QWidget(owner, Qt::Window), m_app(app) {
    setObjectName(QStringLiteral("CExploreWnd"));
    // The program ends with its main window, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(tr("Explore"));
    m_grid = new CExploreGrid(this);
    m_size = new QComboBox(this);
    // Filled before currentIndexChanged is connected: the first item makes itself current, and
    // SizeChosen would start a sheet ahead of the constructor's own order.
    for (std::uint32_t n = kExploreMinSide; n <= kExploreMaxSide; ++n) {
        m_size->addItem(QStringLiteral("%1 x %1").arg(n), n);
    }
    m_more = new QPushButton(tr("&More"), this);
    m_random = new QPushButton(tr("&Random"), this);
    m_vary = new QPushButton(tr("&Vary"), this);
    m_spread = new QDoubleSpinBox(this);
    m_spread->setRange(kExploreMinSpread, kExploreMaxSpread);
    m_spread->setDecimals(3);
    m_spread->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    m_spread->setValue(kExploreDefaultSpread);
    m_spread->setToolTip(tr("How far the variations move the quilt's parameters"));
    m_status = new QLabel(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Sheet"), this));
    bar->addWidget(m_size);
    bar->addWidget(m_more);
    bar->addWidget(m_random);
    bar->addSpacing(12);
    bar->addWidget(m_vary);
    bar->addWidget(new QLabel(tr("Spread"), this));
    bar->addWidget(m_spread);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 0, Qt::AlignCenter);
    layout->addWidget(m_status);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_grid, &CExploreGrid::Picked, this, &CExploreWnd::Pick);
    connect(m_grid, &CExploreGrid::VaryAsked, this, &CExploreWnd::Vary);
    connect(m_more, &QPushButton::clicked, this, &CExploreWnd::More);
    connect(m_random, &QPushButton::clicked, this, &CExploreWnd::Random);
    // A lambda because clicked carries a checked flag, which connected directly would arrive as
    // the cell number.
    connect(m_vary, &QPushButton::clicked, this, [this] { Vary(m_grid->Current()); });
    connect(m_size, &QComboBox::currentIndexChanged, this, &CExploreWnd::SizeChosen);
    connect(m_spread, &QDoubleSpinBox::valueChanged, this, &CExploreWnd::SpreadChosen);
    connect(&m_poll, &QTimer::timeout, this, &CExploreWnd::ShowNewCells);
    // Back, Forward and the history change the quilt under the window's word on it.
    connect(&m_app, &CMoskApp::QuiltMayHaveChanged, this, &CExploreWnd::ShowStatus);
    m_poll.setInterval(kPollMs);

    ExploreOrder order;
    order.seed = seed;
    Start(order);
    m_grid->setFocus();
}

CExploreWnd::~CExploreWnd() = default;

void CExploreWnd::Start(const ExploreOrder& order) {
    if (m_sheet) {
        m_sheet->Stop();
        m_retired.push_back(std::move(m_sheet));
    }
    m_order = order;
    // Threads, tone and grid size are set afresh for each sheet, so callers can pass on a copy of
    // m_order and whatever it holds in these three is replaced.
    m_order.threads = m_threads;
    // The thumbnails in the colours and exposure the Deep Picture dialog last took.
    m_order.tone = DeepPictureTone(m_app.DeepPictures().Proposal(std::string(), std::string()));
    m_order.gridSize = m_app.m_nGridSize;
    m_sheet = std::make_unique<ExploreSheet>(m_order);
    m_shown = 0;
    m_grid->Reset(static_cast<int>(m_order.rows), static_cast<int>(m_order.columns));
    FitToScreen();
    // Selecting the new size would otherwise emit currentIndexChanged, and SizeChosen would call
    // Start again from within Start.
    const QSignalBlocker block(m_size);
    m_size->setCurrentIndex(m_size->findData(m_order.rows));
    m_poll.start();
    ShowStatus();
}

void CExploreWnd::StopGrowing() {
    m_poll.stop();
    if (m_sheet) {
        m_sheet->Stop();
    }
    for (const std::unique_ptr<ExploreSheet>& sheet : m_retired) {
        sheet->Stop();
    }
}

void CExploreWnd::FitToScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr || layout() == nullptr) {
        return;
    }
    // What the window needs besides the thumbnails: its bars, margins and frame.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    // The layout's hint less the grid's leaves what the rest takes. If the layout asks for 540
    // pixels of height, the grid for 430 and the frame for 30, then 140 are taken; a screen of
    // 1040 leaves 900, and 4 rows get at most 894 / 4 - 6 = 217 each.
    const QSize around = layout()->sizeHint() - m_grid->sizeHint() + frame;
    const QSize room = screen->availableGeometry().size() - around;
    m_grid->SetThumbSide(CExploreGrid::FitThumbSide(room, m_grid->Rows(), m_grid->Columns(),
                                                    screen->devicePixelRatio()));
    if (isVisible()) {
        // Applies the new size at once, so that frameGeometry below gives the grown window and not
        // the old one.
        layout()->activate();
        // A window grown past the screen's edge comes back within it.
        const QRect available = screen->availableGeometry();
        QRect placed = frameGeometry();
        // Right and bottom come first, left and top last: a window larger than the screen then
        // keeps its top left corner in view.
        placed.moveRight(std::min(placed.right(), available.right()));
        placed.moveBottom(std::min(placed.bottom(), available.bottom()));
        placed.moveLeft(std::max(placed.left(), available.left()));
        placed.moveTop(std::max(placed.top(), available.top()));
        move(placed.topLeft());
    }
}

void CExploreWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor's fit ran on a hidden window, so it left out the frame and did not move the
    // window.
    FitToScreen();
}

void CExploreWnd::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The boxes pass Enter on: it picks as it does on the thumbnails.
            Pick(m_grid->Current());
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

bool CExploreWnd::AllShown() const {
    return m_sheet && m_shown == m_sheet->Cells();
}

const ExploreQuilt* CExploreWnd::CellQuilt(int k) const {
    // Checking m_shown first keeps this from reading a cell that a worker may still be writing.
    // The pointer leads into m_sheet and is not to be kept past the next Start.
    if (!m_sheet || k < 0 || static_cast<std::uint32_t>(k) >= m_shown ||
        !m_sheet->Cell(static_cast<std::uint32_t>(k)).found) {
        return nullptr;
    }
    return &m_sheet->Cell(static_cast<std::uint32_t>(k)).quilt;
}

void CExploreWnd::DropEndedSheets() {
    std::erase_if(m_retired,
                  [](const std::unique_ptr<ExploreSheet>& sheet) { return sheet->Stopped(); });
}

void CExploreWnd::ShowNewCells() {
    DropEndedSheets();
    // Read once per tick: with 5 shown and 8 ready, cells 5, 6 and 7 are shown, and those that
    // become ready meanwhile wait for the next tick.
    const std::uint32_t ready = m_sheet->CellsReady();
    for (; m_shown < ready; ++m_shown) {
        const ExploreCell& cell = m_sheet->Cell(m_shown);
        m_grid->SetCell(static_cast<int>(m_shown), cell.found ? ThumbnailImage(cell) : QImage(),
                        cell.found ? QString::fromStdString(cell.quilt.name) : QString());
    }
    // The timer also clears m_retired, so it runs on until the old sheets are gone even when the
    // new one is complete.
    if (AllShown() && m_retired.empty()) {
        m_poll.stop();
    }
    ShowStatus();
}

void CExploreWnd::ShowStatus() {
    QString text = m_order.base
                       ? tr("Variations of %1 by %2").arg(m_baseName).arg(m_order.base->spread)
                       : tr("Random quilts");
    // The seed is written out in full: 12345678 passed as a plain double would show as
    // 1.23457e+07.
    text += tr(", seed %1: %2 of %3 drawn")
                .arg(QString::number(m_order.seed, 'f', 0))
                .arg(m_shown)
                .arg(m_sheet->Cells());
    // Only while the program's quilt is still the pick: Back and Forward go elsewhere.
    if (!m_picked.isEmpty() && m_picked == QString::fromLatin1(m_app.m_szQuiltName)) {
        text += tr("; the quilt is now %1's").arg(m_picked);
    }
    m_status->setText(text);
}

void CExploreWnd::More() {
    ExploreOrder next = m_order;
    next.seed += ExploreDrawsOf(m_order);
    Start(next);
}

void CExploreWnd::Random() {
    ExploreOrder next = m_order;
    next.seed += ExploreDrawsOf(m_order);
    next.base.reset();
    Start(next);
}

void CExploreWnd::Vary(int k) {
    const ExploreQuilt* quilt = CellQuilt(k);
    if (quilt == nullptr) {
        return;
    }
    ExploreOrder next = m_order;
    next.seed += ExploreDrawsOf(m_order);
    next.base = ExploreBase{quilt->quilt, m_spread->value()};
    // Set before Start, whose ShowStatus already names the quilt being varied.
    m_baseName = QString::fromStdString(quilt->name);
    Start(next);
}

void CExploreWnd::Pick(int k) {
    const ExploreQuilt* quilt = CellQuilt(k);
    if (quilt == nullptr) {
        return;
    }
    if (!m_app.TakeQuilt(quilt->quilt)) {
        m_status->setText(
            tr("The quilt cannot change while a deep picture grows or a new "
               "setup is asked for"));
        return;
    }
    // The name the program gives the quilt, as the history keeps it.
    m_picked = QString::fromLatin1(m_app.m_szQuiltName);
    ShowStatus();
}

void CExploreWnd::SizeChosen() {
    ExploreOrder next = m_order;
    next.rows = next.columns = m_size->currentData().toUInt();
    Start(next);
    // The keys go on working the thumbnails.
    m_grid->setFocus();
}

void CExploreWnd::SpreadChosen() {
    // A sheet of variations is drawn again at once; a random sheet keeps the spread for Vary.
    if (m_order.base) {
        // The seed stays and only the spread changes. Each change of the value retires a sheet, so
        // several may be ending at once.
        ExploreOrder next = m_order;
        next.base->spread = m_spread->value();
        Start(next);
    }
}

}  // namespace mosaikon
