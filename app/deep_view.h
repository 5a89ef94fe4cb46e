// CDeepView: View Deep View, the current quilt grown as a deep picture that fills the view,
// refined as its counts grow, drawn over the program's own picture while it is on.
#pragma once

#include <QElapsedTimer>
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

#include "app/progress_pane.h"
#include "deep/deep_region.h"
#include "deep_view/deep_view_growth.h"
#include "deep_view/deep_view_picture.h"
#include "deep_view/deep_view_zoom.h"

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
    // The growing's rate is told once it has grown this long.
    static constexpr std::chrono::milliseconds kRateAfter{500};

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
    const Quilt* ShownQuilt() const {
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

    // The growing and the zoom, for the status bar.
    DeepViewProgress Progress() const;

    // Cycle Colours: the ramp's entries 1 to 255 shown turned `turn` steps (0: as they are) as
    // TurnedRamp turns them, the pixels looked up again from their places; nothing is grown
    // or toned anew.
    void Turn(int turn);
    // Follows Cycle Colours at step `step` of its 255: a ramp that goes there and back takes
    // two of its turns for one of its own.
    void FollowCycle(int step);
    // The most recorded steps a growth takes from the next start on: a test's short growth.
    void SetMostSteps(std::uint64_t steps) { m_nMostSteps = steps; }
    // The cycle's step the colours are turned to (0 to 254), and the turns after which the
    // shown colours come back (255, or 510 for a ramp that goes there and back).
    int Turned() const { return m_nTurn % kCycleSteps; }
    int CycleTurns() const;

  signals:
    // The view came to show a deep picture, or stopped showing one.
    void ShowsPictureChanged(bool shows);
    // It was turned on or off, started or ended a growth, or zoomed.
    void ProgressChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static constexpr int kCycleSteps = 255;
    static constexpr int kTurns = 510;  // both cycles come back after this many

    // The counts of the last whole period's picture of the quilt, drawn scaled wherever a
    // zoomed or moved picture leaves the window uncovered until its own picture is grown.
    struct Backdrop {
        std::shared_ptr<const DeepCounts> counts;
        double exposure = 0.0;
        // The exposure it was shown at, which it keeps.
        std::optional<TonePoints> points;
        ToneRange pointsRange;
    };

    DeepViewOrder OrderNow() const;
    DeepViewColours ColoursNow() const;
    void Restart(DeepViewOrder order);
    void Stop();
    void StopGrowth();
    void Poll();
    bool Replaces(const DeepViewFrame& frame) const;
    double ExposureToReplace(const DeepViewOrder& order) const;
    void Show(DeepViewFrame frame);
    void SetFrame(DeepViewFrame frame);
    void Retone(const DeepViewColours& colours);
    void QueueSync();
    void Paint();
    void SetPicture(QImage picture);
    void ColourTurned();
    void PaintPreview(QPainter& painter, DeviceSize window, std::uint32_t period);
    const QImage& BackdropCells();
    void PaintBackdrop(QPainter& painter, const DeepViewZoom& to, std::uint32_t repeats,
                       const QRectF& clip);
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
    // What is growing, or was grown last, in the colours now.
    std::optional<DeepViewOrder> m_shownOrder;
    // What the shown picture was made of, kept after the growing ends for new colours: an
    // earlier order's while a new growth has nothing as good yet.
    std::optional<DeepViewOrder> m_pictureOrder;
    std::optional<DeepViewFrame> m_frame;
    QImage m_picture;
    // The picture shown is an earlier order's, kept until a frame of the growing one has at
    // least m_dReplaceAt of exposure, or is its last.
    bool m_bKept = false;
    double m_dReplaceAt = 0.0;
    std::optional<Backdrop> m_backdrop;
    std::vector<RampPlace> m_backdropPlaces;  // in the colours numbered below
    QImage m_backdropCells;                   // one pixel a cell, in the colours and the turn below
    std::uint64_t m_nBackdropColours = 0;
    int m_nBackdropTurn = -1;
    int m_nTurn = 0;  // 0 to kTurns - 1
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
    // The growing's clock, and what the last growth grew once it ended by itself.
    QElapsedTimer m_growthClock;
    bool m_bGrowthEnded = false;
    std::uint64_t m_nEndedSteps = 0;
};

}  // namespace mosaikon
