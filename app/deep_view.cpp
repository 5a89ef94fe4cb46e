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
#include "commands/progress_text.h"
#include "deep/deep_grow.h"
#include "deep/region_picture_rows.h"
#include "deep_view/deep_view_picture.h"
#include "display/view_tiling.h"
#include "records/deep_job.h"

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
        m_resize.stop();
        m_zoomSettle.stop();
        m_zoom.reset();
        m_dragFrom.reset();
        Stop();
    }
    m_view.update();
    emit ProgressChanged();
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
    order.quilt = QuiltOf(m_app);
    order.period = static_cast<std::uint32_t>(ShownPeriod(m_app.m_nViewPeriod));
    order.window = WindowNow();
    order.colours = ColoursNow();
    order.mostSteps = m_nMostSteps;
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
    now.colours.number = ++m_nColoursNumber;
    m_shownOrder->colours = now.colours;
    if (m_pGrowth) {
        m_pGrowth->SetColours(now.colours);
    }
    Retone(now.colours);
}

// The shown picture, and the backdrop with it, in other colours from the counts kept.
void CDeepView::Retone(const DeepViewColours& colours) {
    if (!m_frame || !m_pictureOrder) {
        return;
    }
    m_pictureOrder->colours = colours;
    DeepViewFrame toned = ToneDeepViewAgain(*m_frame, *m_pictureOrder, colours);
    ++m_nRetones;
    SetFrame(std::move(toned));
}

void CDeepView::Restart(DeepViewOrder order) {
    // Asked only when a growth starts: counting the usable CPUs reads the system's files, and
    // the order is made on every paint.
    order.threads = DeepViewThreads(DefaultDeepThreads());
    // The same quilt elsewhere, larger or at another period: the last picture stays, moved and
    // scaled over what is known of the tile, until a new one is as good.
    const bool keep =
        m_pictureOrder && !m_picture.isNull() && order.quilt.SameAs(m_pictureOrder->quilt);
    if (keep) {
        StopGrowth();
    } else {
        Stop();
    }
    order.colours.number = ++m_nColoursNumber;
    m_bKept = keep;
    m_dReplaceAt = keep ? ExposureToReplace(order) : 0.0;
    m_shownOrder = order;
    if (keep && !SameColours(order.colours, m_pictureOrder->colours)) {
        Retone(order.colours);
    }
    m_pGrowth = std::make_unique<DeepViewGrowth>(std::move(order));
    ++m_nStarts;
    m_bGrowthEnded = false;
    m_growthClock.start();
    m_poll.start();
    emit ProgressChanged();
}

void CDeepView::StopGrowth() {
    m_poll.stop();
    if (m_pGrowth) {
        m_nRounds += m_pGrowth->RoundsDone();
        m_pGrowth.reset();
    }
    m_bGrowthEnded = false;
}

void CDeepView::Stop() {
    StopGrowth();
    m_shownOrder.reset();
    m_pictureOrder.reset();
    m_frame.reset();
    m_backdrop.reset();
    m_backdropPlaces.clear();
    m_backdropCells = QImage();
    m_bKept = false;
    SetPicture(QImage());
    emit ProgressChanged();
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

namespace {

// A picture's place over the tile.
DeepViewZoom PlaceOf(const DeepViewOrder& order) {
    return order.region ? RegionPlace(DeepViewRegion(order))
                        : WholeViewPlace(order.window, order.period);
}

// The part of a picture that shows the quilt, in its pixels: a whole period's ends where its
// tiles end, past them it is white.
QRectF CoverOf(const DeepViewOrder& order) {
    const double width = order.window.width;
    const double height = order.window.height;
    if (order.region) {
        return QRectF(0, 0, width, height);
    }
    const double side = PlaceOf(order).scale * std::max<std::uint32_t>(order.period, 1);
    return QRectF(0, 0, std::min(width, side), std::min(height, side));
}

// Where the pixels `cover` of a picture placed at `from` land in a window whose picture is
// placed at `to`, in device pixels.
QRectF Moved(const QRectF& cover, const DeepViewZoom& from, const DeepViewZoom& to) {
    const double s = to.scale / from.scale;
    return QRectF((from.left - to.left) * to.scale + cover.x() * s,
                  (from.top - to.top) * to.scale + cover.y() * s, cover.width() * s,
                  cover.height() * s);
}

}  // namespace

double CDeepView::ExposureToReplace(const DeepViewOrder& order) const {
    std::optional<ShownLayer> picture;
    if (m_frame && m_pictureOrder) {
        const QRectF cover = CoverOf(*m_pictureOrder);
        picture = ShownLayer{m_picturePlace, cover.width(), cover.height(), m_frame->exposure};
    }
    std::optional<ShownLayer> backdrop;
    if (m_backdrop) {
        const double side = 2.0 * m_backdrop->counts->cells();
        backdrop = ShownLayer{DeepViewZoom{0.0, 0.0, side}, side, side, m_backdrop->exposure};
    }
    return mosaikon::ExposureToReplace(picture, backdrop, PlaceOf(order), order.window);
}

bool CDeepView::Replaces(const DeepViewFrame& frame) const {
    return !m_bKept || frame.last || frame.exposure >= m_dReplaceAt;
}

void CDeepView::Poll() {
    if (!m_pGrowth) {
        m_poll.stop();
        return;
    }
    // Looked at before the frame: a growth that has ended has published its last one.
    const bool ended = m_pGrowth->Ended();
    if (std::optional<DeepViewFrame> frame = m_pGrowth->TakeFrame()) {
        if (frame->coloursNumber != m_shownOrder->colours.number) {
            DeepViewFrame toned = ToneDeepViewAgain(*frame, *m_shownOrder, m_shownOrder->colours);
            ++m_nRetones;
            frame = std::move(toned);
        }
        if (Replaces(*frame)) {
            Show(std::move(*frame));
        }
    }
    if (ended) {
        const DeepViewProgress grown = Progress();
        StopGrowth();
        m_bGrowthEnded = true;
        m_nEndedSteps = grown.steps;
        emit ProgressChanged();
    }
}

// A frame of the growing order: from now on the picture is its.
void CDeepView::Show(DeepViewFrame frame) {
    m_pictureOrder = m_shownOrder;
    m_bKept = false;
    if (frame.counts) {
        m_backdrop = Backdrop{frame.counts, frame.exposure, frame.points, frame.pointsRange};
        m_backdropPlaces.clear();
        m_backdropCells = QImage();
    }
    SetFrame(std::move(frame));
}

void CDeepView::SetFrame(DeepViewFrame frame) {
    const DeviceSize size = frame.window;
    const bool transparent =
        m_pictureOrder->colours.tone.background.kind == Background::Kind::Transparent &&
        m_pictureOrder->colours.tone.tone != Tone::ProgramRule;
    QImage picture(size.width, size.height,
                   transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull()) {
        return;
    }
    for (int y = 0; y < size.height; ++y) {
        std::memcpy(picture.scanLine(y),
                    frame.pixels.data() + static_cast<std::size_t>(y) * size.width,
                    static_cast<std::size_t>(size.width) * 4);
    }
    picture.setDevicePixelRatio(m_view.devicePixelRatioF());
    SetPicture(std::move(picture));
    m_pictureRegion = m_pictureOrder->region;
    m_picturePlace = PlaceOf(*m_pictureOrder);
    // The places stay for new colours and turns of the ramp; the colours are in the picture.
    frame.pixels = {};
    m_frame = std::move(frame);
    if (m_nTurn != 0) {
        ColourTurned();
    }
    m_view.update();
}

DeepViewProgress CDeepView::Progress() const {
    DeepViewProgress progress;
    if (m_zoom) {
        const DeviceSize window = WindowNow();
        const TileRegion region = ZoomedRegion(*m_zoom, window);
        progress.zoomed = true;
        progress.zoom = m_zoom->scale / WholeTileScale(window);
        progress.left = region.left;
        progress.top = region.top;
        progress.right = region.right;
        progress.bottom = region.bottom;
    }
    if (m_pGrowth) {
        const DeepJob& job = m_pGrowth->Plan().job;
        progress.stage = DeepViewProgress::Stage::Growing;
        progress.mostSteps = RecordedSteps(job);
        progress.steps = ShareOfShown(m_pGrowth->StepsDone(), MapSteps(job), progress.mostSteps);
        const double seconds = m_growthClock.nsecsElapsed() / 1e9;
        if (seconds >= kRateAfter.count() / 1000.0 && progress.steps > 0) {
            progress.stepsPerSecond = progress.steps / seconds;
        }
    } else if (m_bGrowthEnded) {
        progress.stage = DeepViewProgress::Stage::Finished;
        progress.steps = m_nEndedSteps;
    }
    return progress;
}

void CDeepView::Turn(int turn) {
    turn = ((turn % kTurns) + kTurns) % kTurns;
    if (turn == m_nTurn) {
        return;
    }
    m_nTurn = turn;
    if (m_frame && !m_picture.isNull()) {
        ColourTurned();
    }
    m_view.update();
}

void CDeepView::FollowCycle(int step) {
    if (step == 0 && !m_app.IsColourCycling()) {
        Turn(0);
        return;
    }
    Turn(m_nTurn + ((step - m_nTurn) % kCycleSteps + kCycleSteps) % kCycleSteps);
}

int CDeepView::CycleTurns() const {
    if (!m_frame || !m_pictureOrder) {
        return mosaikon::CycleTurns(RampCycle::Round);
    }
    const DeepViewColours& colours = m_pictureOrder->colours;
    const DeepTone tone = FrameTone(*m_frame, colours);
    return mosaikon::CycleTurns(CycleOfRamp(colours.tone, tone.Colours()));
}

void CDeepView::ColourTurned() {
    // Frames come toned unturned: the turn is one more look-up of the places kept.
    const DeepViewColours& colours = m_pictureOrder->colours;
    const DeepTone tone = FrameTone(*m_frame, colours);
    std::vector<std::uint32_t> pixels;
    ColourPixels(m_frame->places,
                 PlaceColours(tone, m_nTurn, CycleOfRamp(colours.tone, tone.Colours())), pixels);
    const int width = m_picture.width();
    for (int y = 0; y < m_picture.height(); ++y) {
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
    if (!m_bEnabled || zoom == m_zoom) {
        return;
    }
    m_zoom = zoom;
    m_zoomSettle.start();
    m_view.update();
    emit ProgressChanged();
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
    QPainter painter(&m_view);
    const DeviceSize window = WindowNow();
    const auto period = static_cast<std::uint32_t>(ShownPeriod(m_app.m_nViewPeriod));
    const std::optional<TileRegion> asked =
        m_zoom ? std::optional(ZoomedRegion(*m_zoom, window)) : std::nullopt;
    if (!m_pictureOrder || asked != m_pictureRegion || window != m_pictureOrder->window ||
        period != m_pictureOrder->period) {
        PaintPreview(painter, window, period);
        return;
    }
    const QRect area(QPoint(0, 0), m_picture.deviceIndependentSize().toSize());
    if (m_picture.hasAlphaChannel()) {
        PaintChequer(painter, area);
    }
    painter.drawImage(QPointF(0, 0), m_picture);
}

// Until the view's own picture comes, the last one where its pixels lie now, over the last
// picture of the whole period scaled to the same place: the view answers the wheel, the drag,
// Home and a resize at once, and shows nothing emptier than it knows. A zoomed view lies within
// its tile; the whole view is white past its tiles, as the program's is.
void CDeepView::PaintPreview(QPainter& painter, DeviceSize window, std::uint32_t period) {
    const DeepViewZoom to = m_zoom ? *m_zoom : WholeViewPlace(window, period);
    const std::uint32_t repeats = m_zoom ? 1 : std::max<std::uint32_t>(period, 1);
    const QRectF all(0, 0, window.width, window.height);
    const QRectF tiled =
        m_zoom ? all : all.intersected(QRectF(0, 0, to.scale * repeats, to.scale * repeats));
    const qreal dpr = m_view.devicePixelRatioF();
    painter.fillRect(m_view.rect(), Qt::white);
    if (m_picture.hasAlphaChannel()) {
        // Its squares as large as the picture's own, in the view's units.
        painter.setClipRect(QRectF(tiled.topLeft() / dpr, tiled.size() / dpr));
        PaintChequer(painter, m_view.rect());
    }
    painter.scale(1.0 / dpr, 1.0 / dpr);
    painter.setClipRect(tiled);
    if (!m_picture.hasAlphaChannel() && m_frame) {
        // Where nothing is known yet: the empty cells' colour, never white.
        painter.fillRect(tiled, QColor::fromRgb(m_frame->emptyColour));
    }
    if (m_backdrop) {
        PaintBackdrop(painter, to, repeats, tiled);
    }
    if (m_pictureOrder) {
        const QRectF cover = CoverOf(*m_pictureOrder);
        const QRectF target = Moved(cover, m_picturePlace, to);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != cover.size());
        painter.drawImage(target, m_picture, cover);
    }
}

// The backdrop's cells in the colours and the turn shown now, one pixel a cell, x across.
const QImage& CDeepView::BackdropCells() {
    const DeepViewColours& colours = m_pictureOrder->colours;
    if (!m_backdropCells.isNull() && m_nBackdropColours == colours.number &&
        m_nBackdropTurn == m_nTurn) {
        return m_backdropCells;
    }
    const DeepCounts& counts = *m_backdrop->counts;
    const DeepTone tone = m_backdrop->points && m_backdrop->pointsRange == colours.tone.range
                              ? DeepTone(counts.data(), counts.size(), colours.tone,
                                         colours.palette, *m_backdrop->points)
                              : DeepTone(counts, colours.tone, colours.palette);
    // A turn of the colours looks the places up again; only new colours place the cells anew.
    if (m_backdropPlaces.empty() || m_nBackdropColours != colours.number) {
        m_backdropPlaces = CellPlaces(counts, tone, colours.tone);
    }
    const std::vector<std::uint32_t> lookup =
        PlaceColours(tone, m_nTurn, CycleOfRamp(colours.tone, tone.Colours()));
    const int n = static_cast<int>(counts.cells());
    QImage cells(n, n, tone.transparent() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    m_nBackdropColours = colours.number;
    m_nBackdropTurn = m_nTurn;
    if (cells.isNull()) {
        m_backdropCells = QImage();
        return m_backdropCells;
    }
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(cells.scanLine(y));
        for (int x = 0; x < n; ++x) {
            row[x] = lookup[m_backdropPlaces[static_cast<std::size_t>(x) * n + y]];
        }
    }
    m_backdropCells = std::move(cells);
    return m_backdropCells;
}

// The backdrop's tiles at `to`, `repeats` of them each way from its corner, each mirrored as the
// program mirrors its grid: right of the tile's middle the columns as they are, left of it
// mirrored; above the middle the rows as they are, below it mirrored.
void CDeepView::PaintBackdrop(QPainter& painter, const DeepViewZoom& to, std::uint32_t repeats,
                              const QRectF& clip) {
    if (!m_pictureOrder) {
        return;
    }
    const QImage& cells = BackdropCells();
    if (cells.isNull()) {
        return;
    }
    const double side = to.scale;
    const double half = side / 2.0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, half != cells.width());
    const QRectF quarter(0, 0, half, half);
    const double left = -to.left * side;
    const double top = -to.top * side;
    const auto last = [&](double from, double till) {
        return std::min<double>(repeats, std::ceil((till - from) / side));
    };
    for (int ty = 0; ty < last(top, clip.bottom()); ++ty) {
        for (int tx = 0; tx < last(left, clip.right()); ++tx) {
            const QPointF middle(left + tx * side + half, top + ty * side + half);
            if (!clip.intersects(QRectF(middle - QPointF(half, half), QSizeF(side, side)))) {
                continue;
            }
            for (const auto& [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
                painter.save();
                // Above the middle the rows as they are, below it mirrored; left of it the
                // columns mirrored.
                painter.translate(middle.x(), sy > 0 ? middle.y() - half : middle.y() + half);
                painter.scale(sx, sy);
                painter.drawImage(quarter, cells);
                painter.restore();
            }
        }
    }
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
