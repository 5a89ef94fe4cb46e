/*
 * Keeps a deep picture in step with the program's quilt, period, window and colours, and paints it
 * from an event filter on the view. A paint event queues Sync, which compares the order of this
 * moment with m_shownOrder and then restarts the growth, tones the kept frame again, or does
 * nothing. While a growth runs, Poll takes its frames and Show turns each into m_picture, keeping
 * the counts and places for later colours. Zoom, pan and resize change only what is asked for;
 * timers delay the new growth until the input is still, and the last picture is painted meanwhile.
 */
#include "app/deep_view.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "commands/deep_picture_form.h"
#include "commands/deep_view_picture.h"
#include "deep/deep_grow.h"
#include "deep/deep_job.h"
#include "deep/region_picture_rows.h"
#include "display/view_tiling.h"

namespace mosaikon {

namespace {

// The squares an empty cell of a transparent picture shows, as the Deep Picture dialog does.
void PaintChequer(QPainter& painter, const QRect& area) {
    constexpr int kSquare = 8;
    for (int y = area.top(); y <= area.bottom(); y += kSquare) {
        for (int x = area.left(); x <= area.right(); x += kSquare) {
            // From a corner at 0,0 the square at (8,0) gives 1 and is grey, the one at (8,8) gives
            // 2 and is white.
            painter.fillRect(x, y, kSquare, kSquare,
                             ((x + y) / kSquare) % 2 ? QColor(204, 204, 204) : Qt::white);
        }
    }
}

}  // namespace

CDeepView::CDeepView(CMoskApp& app, CMoskView& view, QObject* parent)
    : QObject(parent), m_app(app), m_view(view) {
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &CDeepView::Poll);
    // Each start of a running single-shot timer begins its interval again, so a burst of events
    // ends in one Sync after the last of them.
    m_resize.setSingleShot(true);
    m_resize.setInterval(kResizeSettle);
    connect(&m_resize, &QTimer::timeout, this, &CDeepView::Sync);
    m_zoomSettle.setSingleShot(true);
    m_zoomSettle.setInterval(kZoomSettle);
    connect(&m_zoomSettle, &QTimer::timeout, this, &CDeepView::Sync);
    MakeZoomKeys();
    m_view.installEventFilter(this);
}

// Ctrl+= too, for keyboards whose + needs Shift; the keys work only while Deep View is on.
void CDeepView::MakeZoomKeys() {
    const auto add = [this](QKeySequence keys, auto act) {
        // The view owns the shortcuts and may delete them first, hence the guarded pointers in the
        // list.
        auto* key = new QShortcut(keys, &m_view);
        key->setEnabled(false);
        connect(key, &QShortcut::activated, this, act);
        m_zoomKeys.emplace_back(key);
    };
    // Worked out at each key press, since the window's size may have changed since the keys were
    // made.
    const auto centre = [this] {
        const DeviceSize window = WindowNow();
        return QPointF(window.width / 2.0, window.height / 2.0);
    };
    const auto in = [this, centre] { ZoomBy(kDeepViewZoomStep, centre()); };
    const auto whole = [this] { SetZoom(std::nullopt); };
    add(QKeySequence(Qt::CTRL | Qt::Key_Plus), in);
    add(QKeySequence(Qt::CTRL | Qt::Key_Equal), in);
    add(QKeySequence(Qt::CTRL | Qt::Key_Minus),
        [this, centre] { ZoomBy(1.0 / kDeepViewZoomStep, centre()); });
    add(QKeySequence(Qt::CTRL | Qt::Key_0), whole);
    add(QKeySequence(Qt::Key_Home), whole);
}

// The view may be gone first: Qt drops the filter of an object that is deleted.
CDeepView::~CDeepView() = default;

void CDeepView::SetEnabled(bool on) {
    if (on == m_bEnabled) {
        return;
    }
    m_bEnabled = on;
    for (const QPointer<QShortcut>& key : m_zoomKeys) {
        if (key) {
            key->setEnabled(on);
        }
    }
    if (on) {
        Sync();
    } else {
        // A pending timer would otherwise still fire; the zoom is dropped too, so the next
        // switching on begins with the whole period.
        m_resize.stop();
        m_zoomSettle.stop();
        m_zoom.reset();
        m_dragFrom.reset();
        Stop();
    }
    m_view.update();
}

DeepViewColours CDeepView::ColoursNow() const {
    const DeepPictureValues values = m_app.DeepPictures().Proposal(std::string(), std::string());
    // The number 0 is only a start: Sync and Restart give the colours their real number before a
    // growth sees them.
    return DeepViewColours{DeepPictureTone(values), m_app.m_palette, 0};
}

DeviceSize CDeepView::WindowNow() const {
    const qreal dpr = m_view.devicePixelRatioF();
    // Rounded up so that no sliver stays uncovered: 801 wide at a ratio of 1.25 is 1001.25, so
    // 1002 device pixels.
    return DeviceSize{static_cast<int>(std::ceil(m_view.width() * dpr)),
                      static_cast<int>(std::ceil(m_view.height() * dpr))};
}

DeepViewOrder CDeepView::OrderNow() const {
    DeepViewOrder order;
    order.quilt = DeepQuiltOf(m_app);
    order.period = static_cast<std::uint32_t>(ShownPeriod(m_app.m_nViewPeriod));
    order.window = WindowNow();
    order.threads = DeepViewThreads(DefaultDeepThreads());
    order.colours = ColoursNow();
    order.mostSteps = m_nMostSteps;
    // Without a zoom the region stays unset, which stands for the whole period.
    if (m_zoom) {
        order.region = ZoomedRegion(*m_zoom, order.window);
    }
    return order;
}

void CDeepView::Sync() {
    if (!m_bEnabled) {
        return;
    }
    DeepViewOrder now = OrderNow();
    // While the window is being resized, zoomed or panned the picture waits for the last.
    if ((m_resize.isActive() || m_zoomSettle.isActive()) && m_shownOrder) {
        // Only window and region are held back: another quilt or period still restarts at once,
        // and new colours are still toned. When a settle timer fires it is no longer active, so
        // that Sync sees the new geometry, unless the other timer still runs.
        now.window = m_shownOrder->window;
        now.region = m_shownOrder->region;
    }
    if (!m_shownOrder || !now.quilt.SameAs(m_shownOrder->quilt) ||
        now.period != m_shownOrder->period || now.window != m_shownOrder->window ||
        now.region != m_shownOrder->region) {
        Restart(std::move(now));
        return;
    }
    if (SameColours(now.colours, m_shownOrder->colours)) {
        return;
    }
    // A frame toned in the old colours may still be on its way; Poll knows it by its older number.
    now.colours.number = ++m_nColoursNumber;
    m_shownOrder->colours = now.colours;
    // After the growth has ended only the kept frame is left to tone, and its counts are enough
    // for that.
    if (m_pGrowth) {
        m_pGrowth->SetColours(now.colours);
    }
    if (m_frame) {
        DeepViewFrame toned = ToneDeepViewAgain(*m_frame, *m_shownOrder, now.colours);
        ++m_nRetones;
        Show(std::move(toned));
    }
}

void CDeepView::Restart(DeepViewOrder order) {
    // Zoomed or panned: the last picture stays, moved, until the first new one.
    const bool keep = m_shownOrder && order.quilt.SameAs(m_shownOrder->quilt) &&
                      order.period == m_shownOrder->period &&
                      order.window == m_shownOrder->window && order.region != m_shownOrder->region;
    // Taken before Stop, which clears the picture. Stop leaves m_picturePlace and m_pictureRegion
    // alone, so they still describe the kept picture and Paint can move it to the new zoom.
    QImage kept = keep ? m_picture : QImage();
    Stop();
    m_picture = std::move(kept);
    // Numbered before the order is copied, so that m_shownOrder and the growth agree on which
    // colours the first frames carry.
    order.colours.number = ++m_nColoursNumber;
    m_shownOrder = order;
    m_pGrowth = std::make_unique<DeepViewGrowth>(std::move(order));
    ++m_nStarts;
    m_poll.start();
}

void CDeepView::Stop() {
    m_poll.stop();
    if (m_pGrowth) {
        // The growth's rounds are added before it goes, as its own count goes with it.
        m_nRounds += m_pGrowth->RoundsDone();
        m_pGrowth.reset();
    }
    m_shownOrder.reset();
    m_frame.reset();
    SetPicture(QImage());
}

void CDeepView::SetPicture(QImage picture) {
    const bool showed = !m_picture.isNull();
    m_picture = std::move(picture);
    // Signals only a change between no picture and some picture; one refined frame replacing
    // another is silent.
    if (showed != !m_picture.isNull()) {
        emit ShowsPictureChanged(!m_picture.isNull());
    }
}

void CDeepView::Poll() {
    // A growth implies a shown order, since Restart sets both and Stop clears both; the code below
    // relies on it. The order outlives a growth that ends by itself.
    if (!m_pGrowth) {
        m_poll.stop();
        return;
    }
    // Looked at before the frame: a growth that has ended has published its last one.
    const bool ended = m_pGrowth->Ended();
    if (std::optional<DeepViewFrame> frame = m_pGrowth->TakeFrame()) {
        // Toned before the colours last changed: toned again here, so that the old colours never
        // flash up.
        if (frame->coloursNumber != m_shownOrder->colours.number) {
            DeepViewFrame toned = ToneDeepViewAgain(*frame, *m_shownOrder, m_shownOrder->colours);
            ++m_nRetones;
            frame = std::move(toned);
        }
        Show(std::move(*frame));
    }
    if (ended) {
        m_nRounds += m_pGrowth->RoundsDone();
        m_pGrowth.reset();
        m_poll.stop();
    }
}

void CDeepView::Show(DeepViewFrame frame) {
    const DeviceSize size = frame.window;
    const bool transparent =
        m_shownOrder->colours.tone.background.kind == Background::Kind::Transparent &&
        m_shownOrder->colours.tone.tone != Tone::ProgramRule;
    QImage picture(size.width, size.height,
                   transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull()) {
        // A size of zero, or too little memory, gives a null image; the picture shown before then
        // stays.
        return;
    }
    for (int y = 0; y < size.height; ++y) {
        // Both formats take four bytes a pixel, so a row of the frame fits a scan line exactly.
        std::memcpy(picture.scanLine(y),
                    frame.pixels.data() + static_cast<std::size_t>(y) * size.width,
                    static_cast<std::size_t>(size.width) * 4);
    }
    picture.setDevicePixelRatio(m_view.devicePixelRatioF());
    SetPicture(std::move(picture));
    m_pictureRegion = m_shownOrder->region;
    m_picturePlace = m_shownOrder->region
                         ? RegionPlace(DeepViewRegion(*m_shownOrder))
                         : WholeViewPlace(m_shownOrder->window, m_shownOrder->period);
    // The places stay for new colours and turns of the ramp; the colours are in the picture.
    frame.pixels = {};
    m_frame = std::move(frame);
    // Must come after m_picture and m_frame are set, because the turn reads the one and writes the
    // other.
    if (m_nTurn != 0) {
        ColourTurned();
    }
    m_view.update();
}

void CDeepView::Turn(int turn) {
    if (turn == m_nTurn) {
        return;
    }
    // Kept even while there is no picture: Show applies it to the next frame.
    m_nTurn = turn;
    if (m_frame && !m_picture.isNull()) {
        ColourTurned();
        m_view.update();
    }
}

void CDeepView::ColourTurned() {
    // Frames come toned unturned: the turn is one more look-up of the places kept.
    const DeepViewColours& colours = m_shownOrder->colours;
    // A frame holds counts of a region or of the whole period; the tone must come from the kind it
    // has.
    const DeepTone tone = m_frame->regionCounts
                              ? RegionTone(*m_frame->regionCounts, colours.tone, colours.palette)
                              : DeepTone(*m_frame->counts, colours.tone, colours.palette);
    std::vector<std::uint32_t> pixels;
    ColourPixels(m_frame->places, PlaceColours(tone, m_nTurn), pixels);
    const int width = m_picture.width();
    for (int y = 0; y < m_picture.height(); ++y) {
        // scanLine first detaches an image that is shared, so a copy handed out by ShownPicture
        // keeps its colours.
        std::memcpy(m_picture.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width) * 4);
    }
}

std::uint32_t CDeepView::ShownCells() const {
    if (!m_frame) {
        return 0;
    }
    return m_frame->regionCounts ? m_frame->regionCounts->grid().cells() : m_frame->counts->cells();
}

std::optional<TileRegion> CDeepView::ShownRegion() const {
    if (!m_bEnabled || !m_zoom) {
        return std::nullopt;
    }
    // Taken from the zoom asked for, so it runs ahead of the picture until the settled growth
    // delivers; ShownGrid tells of the frame really shown.
    return ZoomedRegion(*m_zoom, WindowNow());
}

std::optional<DeepRegion> CDeepView::ShownGrid() const {
    if (!m_frame || !m_frame->regionCounts) {
        return std::nullopt;
    }
    return m_frame->regionCounts->grid().region();
}

void CDeepView::SetZoom(std::optional<DeepViewZoom> zoom) {
    // An unchanged zoom must not start the settle timer again, or it would put off the growth for
    // nothing.
    if (!m_bEnabled || zoom == m_zoom) {
        return;
    }
    m_zoom = zoom;
    m_zoomSettle.start();
    // Repaints at once with the old picture moved, long before the timer brings a new one.
    m_view.update();
}

void CDeepView::ZoomBy(double factor, QPointF at) {
    SetZoom(ZoomAbout(m_zoom, WindowNow(),
                      static_cast<std::uint32_t>(ShownPeriod(m_app.m_nViewPeriod)), factor, at.x(),
                      at.y()));
}

// The wheel zooms about the pointer; a drag with the left button pans a zoomed view.
bool CDeepView::HandleMouse(QEvent* event) {
    const qreal dpr = m_view.devicePixelRatioF();
    switch (event->type()) {
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const int delta = wheel->angleDelta().y();
            if (delta != 0) {
                // A common wheel notch is 120: one notch up multiplies by the step, two down
                // divide by its square, and a fine wheel's 30 gives the fourth root.
                ZoomBy(std::pow(kDeepViewZoomStep, delta / 120.0), wheel->position() * dpr);
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // An unzoomed view has nothing to pan, so the press goes on to the view's own
            // handling.
            if (mouse->button() != Qt::LeftButton || !m_zoom) {
                return false;
            }
            m_dragFrom = mouse->position() * dpr;
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Moving without the left button ends the drag, which also covers a release that never
            // came here.
            if (!m_dragFrom || !(mouse->buttons() & Qt::LeftButton)) {
                m_dragFrom.reset();
                return false;
            }
            const QPointF at = mouse->position() * dpr;
            // Measured from the last place, not from the press: a pointer going 100, 110, 125 pans
            // by 10 and then by 15.
            const QPointF by = at - *m_dragFrom;
            m_dragFrom = at;
            if (m_zoom) {
                SetZoom(PanBy(*m_zoom, WindowNow(), by.x(), by.y()));
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // The release is swallowed only if its press was, so the view never sees half a click.
            const bool dragged = m_dragFrom.has_value();
            m_dragFrom.reset();
            return dragged;
        }
        default:
            return false;
    }
}

QImage CDeepView::ShownPicture() const {
    return m_picture;
}

void CDeepView::QueueSync() {
    // Many paints before the event loop turns share one Sync.
    if (m_bSyncQueued) {
        return;
    }
    m_bSyncQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a paint brought on by this Sync can queue the next.
            m_bSyncQueued = false;
            Sync();
        },
        Qt::QueuedConnection);
}

void CDeepView::Paint() {
    // Qt lets a widget be painted only while its paint event is delivered, so Paint may be called
    // from the event filter's paint branch alone.
    QPainter painter(&m_view);
    const DeviceSize window = WindowNow();
    const std::optional<TileRegion> asked =
        m_zoom ? std::optional(ZoomedRegion(*m_zoom, window)) : std::nullopt;
    // Compares regions, not zooms in progress: back at the picture's own region it is drawn sharp
    // again. A resize without zoom stays here too, the old picture keeping its size until the new
    // growth.
    if (asked != m_pictureRegion) {
        PaintPreview(painter, window);
        return;
    }
    const QRect area(QPoint(0, 0), m_picture.deviceIndependentSize().toSize());
    if (m_picture.hasAlphaChannel()) {
        PaintChequer(painter, area);
    }
    painter.drawImage(QPointF(0, 0), m_picture);
}

// Until the zoom's own picture comes, the last one where its pixels lie now: the view answers
// the wheel and the drag at once. Past it, white, as around the program's tiles.
void CDeepView::PaintPreview(QPainter& painter, DeviceSize window) {
    const DeepViewZoom& from = m_picturePlace;
    const DeepViewZoom to =
        m_zoom
            ? *m_zoom
            : WholeViewPlace(window, static_cast<std::uint32_t>(ShownPeriod(m_app.m_nViewPeriod)));
    const qreal dpr = m_view.devicePixelRatioF();
    painter.fillRect(m_view.rect(), Qt::white);
    if (m_picture.hasAlphaChannel()) {
        PaintChequer(painter, m_view.rect());
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Places are in the tile's units and scales in device pixels per unit. With left 10 before and
    // 12 now, scale 4 and ratio 2, the shift is (10 - 12) * 4 / 2 = -4 logical pixels.
    painter.translate((from.left - to.left) * to.scale / dpr, (from.top - to.top) * to.scale / dpr);
    // Comes after the shift, which is already in the view's pixels and must not be scaled; from
    // scale 2 to 4 the picture doubles.
    painter.scale(to.scale / from.scale, to.scale / from.scale);
    painter.drawImage(QPointF(0, 0), m_picture);
}

bool CDeepView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_view || !m_bEnabled) {
        return QObject::eventFilter(watched, event);
    }
    if (HandleMouse(event)) {
        return true;
    }
    if (event->type() == QEvent::Resize) {
        // The refitted zoom needs no settle timer of its own, as the resize timer started below
        // holds back the growth.
        if (m_zoom) {
            m_zoom = RefitZoom(*m_zoom, WindowNow());
        }
        m_resize.start();
    } else if (event->type() == QEvent::Paint) {
        // The quilt, its period or its colours may have changed with whatever asked for the
        // paint: looked at after it, from the event loop.
        QueueSync();
        // Until the first frame the event falls through and the view paints its own tiles.
        if (!m_picture.isNull()) {
            // The program's picture is composed as before; only its tiles are not drawn.
            m_view.PrepareToPaint(m_app);
            Paint();
            // Returning true keeps the view's own paint handler from drawing over the picture.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace mosaikon
