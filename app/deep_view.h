// CDeepView: View Deep View, the current quilt grown as a deep picture that fills the view,
// refined as its counts grow, drawn over the program's own picture while it is on.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "commands/deep_view_growth.h"
#include "commands/deep_view_zoom.h"
#include "deep/deep_region.h"

class QPainter;

namespace mosaikon {

class CMoskApp;
class CMoskView;

class CDeepView : public QObject {
    Q_OBJECT
  public:
    // Frames are looked for this often while the counts grow.
    static constexpr std::chrono::milliseconds kPollInterval{40};
    // A resize restarts the growing once the window has kept its size this long.
    static constexpr std::chrono::milliseconds kResizeSettle{250};
    // A zoom or a pan grows again once the wheel or the drag has been still this long; the
    // picture shown meanwhile is the last one, moved and scaled.
    static constexpr std::chrono::milliseconds kZoomSettle{200};

    // Paints in place of `view`'s tiles while on; the view's own rebuilds go on as before.
    CDeepView(CMoskApp& app, CMoskView& view, QObject* parent = nullptr);
    ~CDeepView() override;

    void SetEnabled(bool on);
    bool IsEnabled() const { return m_bEnabled; }

    // Compares what is shown with the quilt, period, window and colours as they are now:
    // grows again for another quilt, period or window, tones again for other colours.
    void Sync();

    // The picture as the view shows it, in device pixels; null while there is none.
    QImage ShownPicture() const;
    // The quilt the shown picture was grown of; null while there is none.
    const DeepQuilt* ShownQuilt() const {
        return !m_picture.isNull() && m_shownOrder ? &m_shownOrder->quilt : nullptr;
    }
    // Whether its threads are growing, and whether any of its timers runs.
    bool Growing() const { return m_pGrowth != nullptr; }
    bool TimersActive() const {
        return m_poll.isActive() || m_resize.isActive() || m_zoomSettle.isActive();
    }
    // Rounds grown, pictures toned from counts already grown, and growths started, since the
    // view was made.
    std::size_t GrowthRounds() const { return m_nRounds; }
    std::size_t Retones() const { return m_nRetones; }
    std::size_t Starts() const { return m_nStarts; }
    // The grid the shown picture was grown in: 0 while there is none.
    std::uint32_t ShownCells() const;

    // The part of one tile the view shows while zoomed; nullopt for the whole period, or while
    // Deep View is off.
    std::optional<TileRegion> ShownRegion() const;
    // The region's grid the shown picture was grown in, and the round it was toned after
    // (0 first); nullopt and 0 for the whole period's picture or none.
    std::optional<DeepRegion> ShownGrid() const;
    std::size_t ShownRound() const { return m_frame ? m_frame->round : 0; }

    // Cycle Colours: the ramp's entries 1 to 255 shown turned `turn` steps (0: as they are),
    // the pixels looked up again from their places; nothing is grown or toned anew.
    void Turn(int turn);
    // The most recorded steps a growth takes from the next start on: a test's short growth.
    void SetMostSteps(std::uint64_t steps) { m_nMostSteps = steps; }
    int Turned() const { return m_nTurn; }

  signals:
    // The view came to show a deep picture, or stopped showing one.
    void ShowsPictureChanged(bool shows);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    DeepViewOrder OrderNow() const;
    DeepViewColours ColoursNow() const;
    void Restart(DeepViewOrder order);
    void Stop();
    void Poll();
    void Show(DeepViewFrame frame);
    void QueueSync();
    void Paint();
    void SetPicture(QImage picture);
    void ColourTurned();
    void PaintPreview(QPainter& painter, DeviceSize window);
    DeviceSize WindowNow() const;
    void MakeZoomKeys();
    void ZoomBy(double factor, QPointF at);
    void SetZoom(std::optional<DeepViewZoom> zoom);
    bool HandleMouse(QEvent* event);

    CMoskApp& m_app;
    CMoskView& m_view;
    bool m_bEnabled = false;
    bool m_bSyncQueued = false;
    std::uint64_t m_nColoursNumber = 0;
    std::unique_ptr<DeepViewGrowth> m_pGrowth;
    // What the shown picture was made of, kept after the growing ends for new colours.
    std::optional<DeepViewOrder> m_shownOrder;
    std::optional<DeepViewFrame> m_frame;
    QImage m_picture;
    int m_nTurn = 0;
    std::uint64_t m_nMostSteps = kDeepViewMostSteps;
    // Where the picture lies over the tile, and the region it shows (nullopt: the whole period).
    DeepViewZoom m_picturePlace;
    std::optional<TileRegion> m_pictureRegion;
    QTimer m_poll;
    QTimer m_resize;
    // The zoom asked for, and the drag's last pointer place in device pixels.
    std::optional<DeepViewZoom> m_zoom;
    std::optional<QPointF> m_dragFrom;
    QTimer m_zoomSettle;
    std::vector<QPointer<QShortcut>> m_zoomKeys;
    std::size_t m_nRounds = 0;
    std::size_t m_nRetones = 0;
    std::size_t m_nStarts = 0;
};

}  // namespace mosaikon
