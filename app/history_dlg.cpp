/*
 * Shows the quilt history as a list of icons, lets the user star entries, and reports which one to
 * open. Row k of the list stands for entry k of the keeper's history, and the methods rely on that
 * when they turn a row into an index; Fill sets it up, and ToggleStar fills the list again when
 * the entries change. Opening is left to the caller: OpenSelected stores the row in m_chosen and
 * accepts, and CMoskApp::ShowHistory then has the keeper open it.
 */
#include "app/history_dlg.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "app/history_keeper.h"

namespace mosaikon {

namespace {

// Where an entry has no picture yet (its quilt was never rebuilt), a grey square holds its place.
QPixmap EntryIcon(const HistoryEntry& entry) {
    const QImage thumbnail = ThumbnailImage(entry.thumbnail);
    QPixmap pixmap(kThumbnailSide, kThumbnailSide);
    pixmap.fill(QColor(192, 192, 192));
    // The picture is scaled to the whole square, so the icons share one size whatever the
    // thumbnail's own.
    if (!thumbnail.isNull()) {
        QPainter painter(&pixmap);
        painter.drawImage(QRect(0, 0, kThumbnailSide, kThumbnailSide), thumbnail);
    }
    return pixmap;
}

// Two lines, star and name above the local date and time, with a third for the entry at the
// cursor; entry.when is in seconds since the Unix epoch.
QString EntryText(const HistoryEntry& entry, bool current) {
    const QString when = QDateTime::fromSecsSinceEpoch(entry.when)
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    QString text = (entry.favourite ? kFavouriteStar : kPlainStar) + QLatin1Char(' ') +
                   QString::fromLatin1(entry.name) + QLatin1Char('\n') + when;
    if (current) {
        text += QStringLiteral("\n(current)");
    }
    return text;
}

}  // namespace

CHistoryDlg::CHistoryDlg(HistoryKeeper& keeper, QWidget* parent)
    : QDialog(parent), m_keeper(keeper) {
    setObjectName(QStringLiteral("CHistoryDlg"));
    setWindowTitle(QStringLiteral("Quilt History"));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("historyList"));
    m_pList->setViewMode(QListView::IconMode);
    m_pList->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    m_pList->setResizeMode(QListView::Adjust);
    // Icon mode would otherwise let the user drag the icons about.
    m_pList->setMovement(QListView::Static);
    m_pList->setWrapping(true);
    m_pList->setSpacing(6);
    m_pList->setGridSize(QSize(kThumbnailSide + 56, kThumbnailSide + 64));
    m_pStarButton = new QPushButton(QStringLiteral("&Favourite"), this);
    m_pOpenButton = new QPushButton(QStringLiteral("&Open"), this);
    m_pCloseButton = new QPushButton(QStringLiteral("Close"), this);
    m_pOpenButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pStarButton);
    buttons->addStretch(1);
    buttons->addWidget(m_pOpenButton);
    buttons->addWidget(m_pCloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    resize(640, 480);
    connect(m_pStarButton, &QPushButton::clicked, this, &CHistoryDlg::ToggleStar);
    connect(m_pOpenButton, &QPushButton::clicked, this, &CHistoryDlg::OpenSelected);
    connect(m_pCloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click, or Enter on the list.
    connect(m_pList, &QListWidget::itemActivated, this, &CHistoryDlg::OpenSelected);
    connect(m_pList, &QListWidget::currentRowChanged, this, &CHistoryDlg::UpdateButtons);
    Fill();
}

// Appends without clearing, so the list must be empty when this is called.
void CHistoryDlg::Fill() {
    const QuiltHistory& history = m_keeper.History();
    for (std::size_t k = 0; k < history.Entries().size(); ++k) {
        auto* item = new QListWidgetItem(m_pList);
        ShowEntry(item, k);
    }
    const int current = history.Cursor();
    // With nothing at the cursor the first entry is selected; in an empty list no row is, and
    // UpdateButtons then turns Favourite and Open off.
    m_pList->setCurrentRow(current >= 0 ? current : 0);
    UpdateButtons();
}

void CHistoryDlg::ShowEntry(QListWidgetItem* item, std::size_t index) {
    const HistoryEntry& entry = m_keeper.History().Entries()[index];
    item->setIcon(EntryIcon(entry));
    item->setText(EntryText(entry, static_cast<int>(index) == m_keeper.History().Cursor()));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

namespace {

// Which entries the history holds, in order: what tells whether the list must be shown anew.
std::vector<std::pair<std::int32_t, std::int64_t>> Identities(const QuiltHistory& history) {
    // The star and the thumbnail are left out, so starring an entry does not by itself count as a
    // change of the list.
    std::vector<std::pair<std::int32_t, std::int64_t>> ids;
    for (const HistoryEntry& e : history.Entries()) {
        ids.emplace_back(e.number, e.when);
    }
    return ids;
}

}  // namespace

void CHistoryDlg::ToggleStar() {
    const int row = m_pList->currentRow();
    if (row < 0) {
        return;
    }
    const auto before = Identities(m_keeper.History());
    // A copy, since the toggle may change or reallocate the entries and leave a reference
    // dangling.
    const HistoryEntry starred = m_keeper.History().Entries()[static_cast<std::size_t>(row)];
    m_keeper.ToggleFavourite(static_cast<std::size_t>(row));
    // Unstarring may let an old entry go, and the write may bring in the quilts of another
    // program that shares the history: the list is shown again then, on the same entry.
    if (Identities(m_keeper.History()) != before) {
        m_pList->clear();
        Fill();
        const std::vector<HistoryEntry>& entries = m_keeper.History().Entries();
        // Rows may have moved: if the entry was at row 5 and entry 2 went, it is now at row 4. If
        // it went itself, the selection Fill made stays.
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (entries[k].number == starred.number && entries[k].when == starred.when &&
                entries[k].name == starred.name) {
                m_pList->setCurrentRow(static_cast<int>(k));
                break;
            }
        }
        return;
    }
    ShowEntry(m_pList->item(row), static_cast<std::size_t>(row));
}

void CHistoryDlg::OpenSelected() {
    const int row = m_pList->currentRow();
    if (row < 0) {
        return;
    }
    // Stored before accept, as the caller reads Chosen() once the dialog has returned Accepted.
    m_chosen = static_cast<std::size_t>(row);
    accept();
}

void CHistoryDlg::UpdateButtons() {
    const bool any = m_pList->currentRow() >= 0;
    m_pStarButton->setEnabled(any);
    m_pOpenButton->setEnabled(any);
}

}  // namespace mosaikon
