// CExploreWnd: Quilt Explore's window, a sheet of random quilts (or of one quilt's variations)
// grown on worker threads and shown as they come; a pick makes a quilt the program's.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "explore/explore_sheet.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace mosaikon {

class CExploreGrid;
class CMoskApp;

class CExploreWnd : public QWidget {
    Q_OBJECT
  public:
    // A 4 x 4 sheet of random quilts from `seed`, growing at once; a window of its own that
    // stays with `owner`.
    CExploreWnd(CMoskApp& app, double seed, QWidget* owner = nullptr);
    ~CExploreWnd() override;

    // A new sheet in place of the one shown: the one before stops growing.
    void Start(const ExploreOrder& order);
    // Tells the sheets' workers to stop, without waiting for them (the window waits for them
    // when it goes); what is shown stays.
    void StopGrowing();
    // The worker threads of the sheets started from now on (0: one per usable CPU).
    void SetThreads(unsigned threads) { m_threads = threads; }

    const ExploreOrder& Order() const { return m_order; }
    // Whether every cell of the sheet is on the screen.
    bool AllShown() const;
    // Cell k's quilt once it is shown, else null.
    const ExploreQuilt* CellQuilt(int k) const;

    // The next sheet of the same kind (random quilts, or the same quilt's variations).
    void More();
    // A sheet of random quilts again.
    void Random();
    // A sheet of cell k's variations, by the spread of the spread box.
    void Vary(int k);
    // Makes cell k's quilt the program's, as Set Quilt's OK with its values.
    void Pick(int k);

    CExploreGrid* Grid() const { return m_grid; }
    QComboBox* SizeBox() const { return m_size; }
    QDoubleSpinBox* SpreadBox() const { return m_spread; }
    QPushButton* MoreButton() const { return m_more; }
    QPushButton* RandomButton() const { return m_random; }
    QLabel* StatusLabel() const { return m_status; }

  protected:
    // Enter picks the current cell wherever the focus is; Escape closes the window.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Thumbnails as large as the window's screen has room for, at most one device pixel each.
    void FitToScreen();
    void ShowNewCells();
    void DropEndedSheets();
    void ShowStatus();
    void SizeChosen();
    void SpreadChosen();

    CMoskApp& m_app;
    ExploreOrder m_order;
    unsigned m_threads = 0;
    std::unique_ptr<ExploreSheet> m_sheet;
    // Sheets given up, kept until their workers have ended so that none is waited for here.
    std::vector<std::unique_ptr<ExploreSheet>> m_retired;
    std::uint32_t m_shown = 0;
    QString m_baseName;  // the quilt the sheet varies
    QString m_picked;    // the history's name of the quilt last made the program's
    QTimer m_poll;
    CExploreGrid* m_grid = nullptr;
    QComboBox* m_size = nullptr;
    QDoubleSpinBox* m_spread = nullptr;
    QPushButton* m_more = nullptr;
    QPushButton* m_vary = nullptr;
    QPushButton* m_random = nullptr;
    QLabel* m_status = nullptr;
};

}  // namespace mosaikon
