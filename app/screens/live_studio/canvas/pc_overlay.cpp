/*
 * A transparent widget draws a list of items and turns mouse, wheel and pinch input into calls of
 * their handlers. Painting goes through a kept picture, redrawn after setItems() or when the size
 * or pixel ratio changes. The last item in the list is drawn on top and hit first. A press, a
 * pinch and the hover each remember their item by key, not by pointer, because a handler may
 * replace the list; for the same reason handlers are copied before they are called.
 */
#include "app/screens/live_studio/canvas/pc_overlay.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QLineF>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

PcOverlay::PcOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // A press here commits a focused field first, so Delete and the arrows reach the desk.
    setFocusPolicy(Qt::ClickFocus);
    // Our own timer: the platform's tooltip delay differs between desktops.
    tooltipTimer_ = new QTimer(this);
    tooltipTimer_->setSingleShot(true);
    tooltipTimer_->setInterval(kTooltipMs);
    connect(tooltipTimer_, &QTimer::timeout, this, [this] { showTooltip(); });
    grabGesture(Qt::PinchGesture);
}

bool PcOverlay::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        // A touchpad's zoom arrives as begin, steps of a relative change, end.
        auto* g = static_cast<QNativeGestureEvent*>(event);
        switch (g->gestureType()) {
        case Qt::BeginNativeGesture:
            pinchBegin(g->position());
            return true;
        case Qt::ZoomNativeGesture:
            // A step without a begin starts the pinch itself; if no item takes it, pinch_ stays
            // empty and pinchUpdate() returns at once. Steps multiply up: two of 0.1 give 1.1 and
            // then 1.21.
            if (!pinch_)
                pinchBegin(g->position());
            pinchUpdate(pinch_ ? pinch_->factor * (1 + g->value()) : 1, g->position());
            return true;
        case Qt::EndNativeGesture:
            pinchEnd();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::Gesture) {
        auto* g = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(g->gesture(Qt::PinchGesture))) {
            const QPointF focal = mapFromGlobal(pinch->centerPoint());
            if (pinch->state() == Qt::GestureStarted)
                pinchBegin(focal);
            else if (pinch->state() == Qt::GestureUpdated)
                pinchUpdate(pinch->totalScaleFactor(), focal);
            else
                pinchEnd();
            g->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

void PcOverlay::pinchBegin(QPointF at)
{
    const PcOverlayItem* item = itemAt(at);
    pinch_.reset();
    if (!item || !item->onPinch)
        return;
    pinch_ = Pinch{item->key, 1, at};
    if (const auto handler = item->onPinchStart)
        handler();
}

void PcOverlay::pinchUpdate(double factor, QPointF focal)
{
    if (!pinch_)
        return;
    // Handlers get the total factor since the pinch began, but only the focal point's shift since
    // the last step.
    const QPointF delta = focal - pinch_->focal;
    pinch_->focal = focal;
    pinch_->factor = factor;
    if (const PcOverlayItem* item = byKey(pinch_->key); item && item->onPinch) {
        const auto handler = item->onPinch;
        handler(factor, delta);
    }
}

void PcOverlay::pinchEnd()
{
    if (!pinch_)
        return;
    const QString key = std::exchange(pinch_, std::nullopt)->key;
    if (const PcOverlayItem* item = byKey(key); item && item->onPinchEnd) {
        const auto handler = item->onPinchEnd;
        handler();
    }
}

void PcOverlay::setItems(std::vector<PcOverlayItem> items)
{
    // Pointers handed out by itemAt() and byKey() are invalid from here on; a press, pinch or
    // hover goes on if the new list has an item with the same key.
    items_ = std::move(items);
    drawnStale_ = true;
    repaintTurn_.request(this, [this] { update(); });
}

const PcOverlayItem* PcOverlay::itemAt(QPointF at) const
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->hittable() && it->rect.contains(at))
            return &*it;
    }
    return nullptr;
}

const PcOverlayItem* PcOverlay::byKey(const QString& key) const
{
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const PcOverlayItem& i) { return i.key == key; });
    return found == items_.end() ? nullptr : &*found;
}

std::optional<QString> PcOverlay::draggedKey() const
{
    if (press_ && press_->dragging)
        return press_->key;
    return std::nullopt;
}

void PcOverlay::paintEvent(QPaintEvent*)
{
    // The picture under the overlay repaints with every program picture, and the overlay
    // with it; its items change only when they are set again, so they are drawn once into
    // a picture that each repaint lays over (measured: a millisecond of the desk's thread
    // a picture for the boxes' buttons, words and glyphs, against 0.07 ms for the lay).
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (drawnStale_ || drawn_.size() != pixels || drawn_.devicePixelRatio() != dpr)
        drawItems(pixels, dpr);
    if (inked_.isEmpty())
        return;
    // Only where the items left ink: the overlay is mostly clear, and a lay of all of it
    // cost nearly what drawing the items did.
    QPainter painter(this);
    painter.setClipRegion(inked_);
    painter.drawImage(QPointF(0, 0), drawn_);
}

// The parts of the drawn items' picture that hold any ink, in bands of rows (widget pixels).
QRegion PcOverlay::inkedRegion(const QImage& drawn, qreal dpr)
{
    constexpr int kBand = 8;
    QRegion inked;
    const int w = drawn.width(), h = drawn.height();
    // One flag per picture column, set when some row of the band has ink there; each run of set
    // flags becomes one rectangle.
    std::vector<char> used(size_t(std::max(w, 0)));
    for (int top = 0; top < h; top += kBand) {
        std::fill(used.begin(), used.end(), 0);
        const int bottom = std::min(h, top + kBand);
        for (int y = top; y < bottom; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            for (int x = 0; x < w; ++x)
                used[size_t(x)] |= qAlpha(row[x]) != 0;
        }
        for (int x = 0; x < w;) {
            if (!used[size_t(x)]) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < w && used[size_t(x)])
                ++x;
            // Widget pixels, grown outward to whole ones.
            const QRectF part(from / dpr, top / dpr, (x - from) / dpr, (bottom - top) / dpr);
            // At a ratio of 2, columns 10 to 12 in rows 8 to 15 give x 5, width 1.5, y 4 and
            // height 4, widened to width 2 so that no ink at the edge is clipped.
            inked += part.toAlignedRect();
        }
    }
    return inked;
}

void PcOverlay::drawItems(QSize pixels, qreal dpr)
{
    drawnStale_ = false;
    if (drawn_.size() != pixels)
        drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that items draw in widget coordinates while the picture
    // holds device pixels.
    drawn_.setDevicePixelRatio(dpr);
    // A picture of unchanged size is reused, so the old items must be wiped first.
    drawn_.fill(Qt::transparent);
    QPainter painter(&drawn_);
    // As a painter on the widget itself starts.
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    painter.setBackground(palette().brush(backgroundRole()));
    painter.setFont(font());
    for (const PcOverlayItem& item : items_) {
        if (!item.paint)
            continue;
        // One item's pen, clip or transform must not carry over into the next.
        painter.save();
        item.paint(painter, item.rect);
        painter.restore();
    }
    painter.end();
    inked_ = inkedRegion(drawn_, dpr);
    ++itemDraws_;
}

void PcOverlay::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    tooltipTimer_->stop();
    QToolTip::hideText();
    if (event->button() == Qt::RightButton) {
        const PcOverlayItem* under = itemAt(at);
        if (under && under->onSecondaryClick) {
            const PcOverlayItem::Point handler = under->onSecondaryClick;
            handler(at, event->modifiers());
            event->accept();
            return;
        }
    }
    // A right press that no item handles arrives here too, ends with no item and goes on to the
    // parent.
    const PcOverlayItem* item = event->button() == Qt::LeftButton ? itemAt(at) : nullptr;
    if (!item) {
        press_.reset();
        event->ignore();
        return;
    }
    // Stored before the handler runs, since the move and release that follow find the item through
    // this key.
    press_ = Press{item->key, at, at, false};
    // A copy: the handler may rebuild the list under it.
    if (const PcOverlayItem::Point handler = item->onPress)
        handler(at, event->modifiers());
    event->accept();
}

void PcOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (!press_) {
        showCursorFor(at);
        hoverAt(at);
        event->ignore();
        return;
    }
    const PcOverlayItem* item = byKey(press_->key);
    if (!press_->dragging) {
        // The last point stays at the start until the slop is passed, so none of the way is lost:
        // a press at (100, 100) whose first move beyond the slop is at (110, 100) gives a first
        // delta of (10, 0).
        if (QLineF(press_->start, at).length() < kDragSlop)
            return;
        press_->dragging = true;
        if (item && item->onDragStart) {
            const PcOverlayItem::Point handler = item->onDragStart;
            handler(press_->start, event->modifiers());
            // onDragStart may have replaced the list, so the old pointer cannot serve for the
            // move.
            item = byKey(press_->key);
        }
    }
    const QPointF delta = at - press_->last;
    press_->last = at;
    if (item && item->onDragMove) {
        const auto handler = item->onDragMove;
        handler(delta, at, event->modifiers());
    }
    event->accept();
}

void PcOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (!press_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Taken out first, so the handler already sees no drag. The item may be gone by now; then
    // neither handler runs, yet the release is still accepted.
    const Press press = *std::exchange(press_, std::nullopt);
    const QPointF at = event->position();
    if (const PcOverlayItem* item = byKey(press.key)) {
        const PcOverlayItem::Point handler = press.dragging ? item->onDragEnd : item->onClick;
        if (handler)
            handler(at, event->modifiers());
    }
    event->accept();
}

void PcOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    const PcOverlayItem* item = event->button() == Qt::LeftButton ? itemAt(at) : nullptr;
    if (!item || !item->onDoubleClick) {
        // Without its own double click, the second press is a press like the first.
        mousePressEvent(event);
        return;
    }
    // press_ is not set here, so the release after a handled double click finds no press and calls
    // no onClick.
    const PcOverlayItem::Point handler = item->onDoubleClick;
    handler(at, event->modifiers());
    event->accept();
}

void PcOverlay::wheelEvent(QWheelEvent* event)
{
    const QPointF at = event->position();
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Up is negative, as the canvas arithmetic counts it.
    const double dx = pixels.isNull() ? -angle.x() : -pixels.x();
    // A wheel notch up with an angle of 120 gives dy = -120; pixel deltas, when there are any, are
    // taken instead.
    const double dy = pixels.isNull() ? -angle.y() : -pixels.y();
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (!it->hittable() || !it->rect.contains(at) || !it->onWheel)
            continue;
        const auto handler = it->onWheel;
        // A handler returning false passes the event to the next item below, so it must not
        // replace the list, which the loop is still walking.
        if (handler(at, dx, dy, event->modifiers())) {
            // One handler per event: the work area below never sees it.
            event->accept();
            return;
        }
    }
    if (onUnhandledWheel && onUnhandledWheel(event)) {
        event->accept();
        return;
    }
    event->ignore();
}

void PcOverlay::leaveEvent(QEvent* event)
{
    unsetCursor();
    hoverAt(std::nullopt);
    QWidget::leaveEvent(event);
}

void PcOverlay::showCursorFor(QPointF at)
{
    const PcOverlayItem* item = itemAt(at);
    setCursor(item ? item->cursor : Qt::ArrowCursor);
}

void PcOverlay::hoverAt(std::optional<QPointF> at)
{
    const PcOverlayItem* item = at ? itemAt(*at) : nullptr;
    const QString key = item ? item->key : QString();
    // Kept current on moves within the same item too, so the tooltip opens at the latest pointer
    // position although the timer is not restarted.
    if (at)
        hoverPoint_ = *at;
    if (key == hovered_)
        return;
    // hovered_ changes before the handlers run, and the item left hears false before the new one
    // hears true.
    const QString left = std::exchange(hovered_, key);
    tooltipTimer_->stop();
    QToolTip::hideText();
    // Copies: a handler may rebuild the list.
    if (const PcOverlayItem* old = left.isEmpty() ? nullptr : byKey(left); old && old->onHover) {
        const auto handler = old->onHover;
        handler(false);
    }
    if (const PcOverlayItem* now = key.isEmpty() ? nullptr : byKey(key)) {
        if (!now->tooltip.isEmpty())
            tooltipTimer_->start();
        if (now->onHover) {
            const auto handler = now->onHover;
            handler(true);
        }
    }
}

void PcOverlay::showTooltip()
{
    // The list may have changed while the timer ran, so the item and its text are checked again.
    const PcOverlayItem* item = hovered_.isEmpty() ? nullptr : byKey(hovered_);
    if (!item || item->tooltip.isEmpty())
        return;
    // Qt hides the tooltip once the pointer leaves the rectangle given last.
    QToolTip::showText(mapToGlobal(hoverPoint_.toPoint()), item->tooltip, this, item->rect.toAlignedRect());
}
