// CHistoryDlg: the quilts of the history with their thumbnails, newest first, to star or open.
#pragma once

#include <QDialog>
#include <cstddef>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace mosaikon {

class HistoryKeeper;

// Text of an entry's star: filled for a favourite.
inline const QString kFavouriteStar = QString(QChar(0x2605));
inline const QString kPlainStar = QString(QChar(0x2606));

class CHistoryDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CHistoryDlg(HistoryKeeper& keeper, QWidget* parent = nullptr);

    // The entry to open once the dialog has been accepted (Open, a double-click or Enter).
    std::optional<std::size_t> Chosen() const { return m_chosen; }

    QListWidget* m_pList = nullptr;
    QPushButton* m_pStarButton = nullptr;
    QPushButton* m_pOpenButton = nullptr;
    QPushButton* m_pCloseButton = nullptr;

  private:
    void Fill();
    void ShowEntry(QListWidgetItem* item, std::size_t index);
    void ToggleStar();
    void OpenSelected();
    void UpdateButtons();

    HistoryKeeper& m_keeper;
    std::optional<std::size_t> m_chosen;
};

}  // namespace mosaikon
