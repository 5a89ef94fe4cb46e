#include "app/deep_view.h"

#include <QEvent>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/mosk_app.h"
#include "app/quilt_view.h"
#include "commands/deep_picture_form.h"
#include "commands/deep_view_picture.h"
#include "deep/deep_grow.h"
#include "deep/deep_job.h"
#include "display/view_tiling.h"

namespace mosaikon {

namespace {

// The squares an empty cell of a transparent picture shows, as the Deep Picture dialog does.
void PaintChequer(QPainter& painter, const QRect& area) {
    constexpr int kSquare = 8;
    for (int y = area.top(); y <= area.bottom(); y += kSquare) {
        for (int x = area.left(); x <= area.right(); x += kSquare) {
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
    m_resize.setSingleShot(true);
    m_resize.setInterval(kResizeSettle);
    connect(&m_resize, &QTimer::timeout, this, &CDeepView::Sync);
    m_view.installEventFilter(this);
}

// The view may be gone first: Qt drops the filter of an object that is deleted.
CDeepView::~CDeepView() = default;

void CDeepView::SetEnabled(bool on) {
    if (on == m_bEnabled) {
        return;
    }
    m_bEnabled = on;
    if (on) {
        Sync();
    } else {
        m_resize.stop();
        Stop();
    }
    m_view.update();
}

DeepViewColours CDeepView::ColoursNow() const {
    const DeepPictureValues values = m_app.DeepPictures().Proposal(std::string(), std::string());
    return DeepViewColours{DeepPictureTone(values), m_app.m_palette, 0};
}

DeepViewOrder CDeepView::OrderNow() const {
    const qreal dpr = m_view.devicePixelRatioF();
    DeepViewOrder order;
    order.quilt = DeepQuiltOf(m_app);
    order.period = static_cast<std::uint32_t>(ShownPeriod(m_app.m_nViewPeriod));
    order.window = DeviceSize{static_cast<int>(std::ceil(m_view.width() * dpr)),
                              static_cast<int>(std::ceil(m_view.height() * dpr))};
    order.threads = DeepViewThreads(DefaultDeepThreads());
    order.colours = ColoursNow();
    return order;
}

void CDeepView::Sync() {
    if (!m_bEnabled) {
        return;
    }
    DeepViewOrder now = OrderNow();
    // While the window is being resized the picture waits for its last size.
    if (m_resize.isActive() && m_shownOrder) {
        now.window = m_shownOrder->window;
    }
    if (!m_shownOrder || !now.quilt.SameAs(m_shownOrder->quilt) ||
        now.period != m_shownOrder->period || now.window != m_shownOrder->window) {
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
    if (m_frame) {
        DeepViewFrame toned = ToneDeepView(m_frame->counts, *m_shownOrder, now.colours);
        toned.round = m_frame->round;
        toned.last = m_frame->last;
        ++m_nRetones;
        Show(std::move(toned));
    }
}

void CDeepView::Restart(DeepViewOrder order) {
    Stop();
    order.colours.number = ++m_nColoursNumber;
    m_shownOrder = order;
    m_pGrowth = std::make_unique<DeepViewGrowth>(std::move(order));
    ++m_nStarts;
    m_poll.start();
}

void CDeepView::Stop() {
    m_poll.stop();
    if (m_pGrowth) {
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
    if (showed != !m_picture.isNull()) {
        emit ShowsPictureChanged(!m_picture.isNull());
    }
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
            DeepViewFrame toned = ToneDeepView(frame->counts, *m_shownOrder, m_shownOrder->colours);
            toned.round = frame->round;
            toned.last = frame->last;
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
        return;
    }
    for (int y = 0; y < size.height; ++y) {
        std::memcpy(picture.scanLine(y),
                    frame.pixels.data() + static_cast<std::size_t>(y) * size.width,
                    static_cast<std::size_t>(size.width) * 4);
    }
    picture.setDevicePixelRatio(m_view.devicePixelRatioF());
    SetPicture(std::move(picture));
    // The places stay for new colours and turns of the ramp; the colours are in the picture.
    frame.pixels = {};
    m_frame = std::move(frame);
    if (m_nTurn != 0) {
        ColourTurned();
    }
    m_view.update();
}

void CDeepView::Turn(int turn) {
    if (turn == m_nTurn) {
        return;
    }
    m_nTurn = turn;
    if (m_frame && !m_picture.isNull()) {
        ColourTurned();
        m_view.update();
    }
}

void CDeepView::ColourTurned() {
    // Frames come toned unturned: the turn is one more look-up of the places kept.
    const DeepViewColours& colours = m_shownOrder->colours;
    const DeepTone tone(*m_frame->counts, colours.tone, colours.palette);
    std::vector<std::uint32_t> pixels;
    ColourPixels(m_frame->places, PlaceColours(tone, m_nTurn), pixels);
    const int width = m_picture.width();
    for (int y = 0; y < m_picture.height(); ++y) {
        std::memcpy(m_picture.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width) * 4);
    }
}

std::uint32_t CDeepView::ShownCells() const {
    return m_frame ? m_frame->counts->cells() : 0;
}

QImage CDeepView::ShownPicture() const {
    return m_picture;
}

void CDeepView::QueueSync() {
    if (m_bSyncQueued) {
        return;
    }
    m_bSyncQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bSyncQueued = false;
            Sync();
        },
        Qt::QueuedConnection);
}

void CDeepView::Paint() {
    QPainter painter(&m_view);
    const QRect area(QPoint(0, 0), m_picture.deviceIndependentSize().toSize());
    if (m_picture.hasAlphaChannel()) {
        PaintChequer(painter, area);
    }
    painter.drawImage(QPointF(0, 0), m_picture);
}

bool CDeepView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_view || !m_bEnabled) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Resize) {
        m_resize.start();
    } else if (event->type() == QEvent::Paint) {
        // The quilt, its period or its colours may have changed with whatever asked for the
        // paint: looked at after it, from the event loop.
        QueueSync();
        if (!m_picture.isNull()) {
            // The program's picture is composed as before; only its tiles are not drawn.
            m_view.PrepareToPaint(m_app);
            Paint();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::optional<TileRegion> CDeepView::ShownRegion() const {
    return std::nullopt;
}

}  // namespace mosaikon
