/*
 * Draws the ticker frames over the preview and turns the mouse on them into a click or a vertical
 * drag. The member frames_ supplies the geometry and does the drag arithmetic; the widget itself
 * adds hover, press and active state. A change of the graphics recomputes the mask, and the mask
 * decides where a press can land. A press notes the frame, the first move with the left button
 * begins the drag, and the release ends it or counts as a click.
 */
#include "app/screens/live_studio/graphics/live_scroll_frame_layer.h"

#include "app/config/zq_colors.h"
#include "app/models/live/elements/channel_graphic_names.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

// graphics must not be null, since frames_ binds a reference to it here; graphics_ is the guarded
// pointer that refreshMask and paintEvent test before asking for frames.
LiveScrollFrameLayer::LiveScrollFrameLayer(LiveChannelGraphics* graphics, QWidget* parent)
    : QWidget(parent)
    , graphics_(graphics)
    , frames_(*graphics)
{
    setObjectName(QStringLiteral("liveScrollFrameLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    connect(graphics, &LiveChannelGraphics::changed, this, [this] {
        refreshMask();
        update();
    });
}

void LiveScrollFrameLayer::setActive(bool active)
{
    active_ = active;
    refreshMask();
}

void LiveScrollFrameLayer::followStudio()
{
    LiveStudio* screen = graphics_ ? graphics_->screen() : nullptr;
    if (!screen)
        return;
    const auto follow = [this, screen] {
        const LiveStudioState& s = screen->state();
        setActive(s.previewOn && s.studioPc() && !s.canvas.hideControls && !s.canvas.lockScrollClock);
    };
    connect(screen, &LiveStudio::studioChanged, this, follow);
    follow();
}

void LiveScrollFrameLayer::refreshMask()
{
    QRegion region;
    if (graphics_ && graphics_->screen())
        for (const LiveScrollFrames::Frame& f : frames_.frames(width(), height()))
            region += f.rect.toAlignedRect();
    // The guide gets a band three pixels high, or the mask would cut its line away outside the
    // frames: guide 0.5 at height 400 gives rows 199 to 201.
    if (const std::optional<double> guide = frames_.guideY())
        region += QRect(0, int(std::round(*guide * height())) - 1, width(), 3);
    region &= rect();
    // An empty mask would be no mask at all: the layer would take every press.
    const bool shown = active_ && !region.isEmpty();
    if (shown)
        setMask(region);
    // A drag keeps the layer visible even when nothing is shown, because a hidden widget would
    // stop getting the moves and the release.
    setVisible(shown || dragging_);
}

void LiveScrollFrameLayer::resizeEvent(QResizeEvent*)
{
    refreshMask();
}

void LiveScrollFrameLayer::setHoverKey(std::optional<QString> key)
{
    if (hoverKey_ == key)
        return;
    hoverKey_ = std::move(key);
    update();
}

std::optional<int> LiveScrollFrameLayer::frameAt(const QPointF& at) const
{
    for (const LiveScrollFrames::Frame& f : frames_.frames(width(), height()))
        if (f.rect.contains(at))
            return f.index;
    return std::nullopt;
}

void LiveScrollFrameLayer::paintEvent(QPaintEvent*)
{
    if (!graphics_ || !graphics_->screen())
        return;
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool panelOpen = graphics_->screen()->state().inspector == StudioInspector::scroll;
    for (const LiveScrollFrames::Frame& f : frames_.frames(width(), height())) {
        const bool selected = panelOpen && f.index == graphics_->scrollIdx;
        const bool hovered = hoverKey_ == tickerGraphicNames(f.index).presetKey;
        if (!selected && !hovered)
            continue;
        const qreal border = selected ? 1.5 : 1.0;
        p.setPen(QPen(ZqText::color(c.accent, selected ? 1.0 : 0.55), border));
        p.setBrush(Qt::NoBrush);
        // Half the pen width is taken off each side, 0.75 for the selected border of 1.5, so the
        // stroke stays inside the rectangle and the mask does not cut it.
        p.drawRect(f.rect.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        const QString name = f.index == 1 ? tr("Scroll 2") : tr("Scroll 1");
        QFont font = ZqText::font(10, 700);
        const QFontMetricsF metrics(font);
        const QRectF tag(f.rect.left(), f.rect.top(), metrics.horizontalAdvance(name) + 8, metrics.height() + 2);
        p.setPen(Qt::NoPen);
        p.setBrush(ZqText::color(c.accent));
        p.drawRect(tag);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(tag, Qt::AlignCenter, name);
    }
    if (const std::optional<double> guide = frames_.guideY()) {
        const qreal y = std::round(*guide * height()) + 0.5;
        p.setPen(QPen(ZqText::color(c.accent), 1, Qt::DashLine));
        p.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

void LiveScrollFrameLayer::mousePressEvent(QMouseEvent* event)
{
    pressed_ = frameAt(event->position());
    if (!pressed_) {
        // The mask is in whole pixels and can hold the guide too, so a press may miss the exact
        // frames; ignored, it goes on to the parent widget.
        event->ignore();
        return;
    }
    lastY_ = event->position().y();
    dragging_ = false;
    event->accept();
}

void LiveScrollFrameLayer::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        const double y = event->position().y();
        // lastY_ still holds the press position at the first move, so the travel up to it counts
        // in the first step.
        if (!dragging_) {
            dragging_ = true;
            frames_.beginDrag(*pressed_);
        }
        frames_.drag(y - lastY_, height());
        lastY_ = y;
        refreshMask();
        update();
        return;
    }
    const std::optional<int> over = frameAt(event->position());
    setCursor(over ? Qt::SizeVerCursor : Qt::ArrowCursor);
    setHoverKey(over ? std::optional<QString>(tickerGraphicNames(*over).presetKey) : std::nullopt);
}

void LiveScrollFrameLayer::mouseReleaseEvent(QMouseEvent*)
{
    if (!pressed_)
        return;
    if (dragging_)
        frames_.endDrag();
    else
        frames_.select(*pressed_);
    pressed_.reset();
    dragging_ = false;
    // Visibility depends on dragging_, so refreshMask comes after it is cleared.
    refreshMask();
    update();
}

void LiveScrollFrameLayer::leaveEvent(QEvent*)
{
    setHoverKey(std::nullopt);
    unsetCursor();
}
