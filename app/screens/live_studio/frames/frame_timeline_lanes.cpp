/*
 * Paints the text lanes with the source lanes below them, and carries the small lock and arrow
 * buttons over the label column. The panel supplies the scene, time axis, zoom and picked texts;
 * this widget reads them at each paint and stores only the key of the buttons it last built.
 * refresh() brings it up to date after a change. Mouse and wheel input is mapped to panel
 * coordinates and handed on, while button clicks reach the canvas through queued calls.
 */
#include "app/screens/live_studio/frames/frame_timeline_lanes.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/frames/frame_timeline_edits.h"
#include "app/screens/live_studio/frames/frame_timeline_panel.h"
#include "app/screens/live_studio/frames/frame_timeline_playback.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kLanesViolet = 0xFF7C4DFF;
constexpr std::uint32_t kLanesTeal = 0xFF00897B;
constexpr double kLaneBtnW = 16;
constexpr double kLaneBtnH = 20;

QColor lanesShade(std::uint32_t argb, double opacity)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(opacity);
    return c;
}

void lanesBar(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border)
{
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
}

// Boxes drawn last lie on top, so the reversed order puts the topmost box in the first lane. The
// buttons, their key and the painting all use this order, which keeps each button on its box's
// row.
std::vector<int> lanesTopmostFirst(const LiveScene& scene, bool portrait)
{
    std::vector<int> order = scene.drawOrder(portrait);
    std::reverse(order.begin(), order.end());
    return order;
}

} // namespace

FrameTimelineLanes::FrameTimelineLanes(FrameTimelinePanel& panel, StudioCanvas& layout, QWidget* parent)
    : QWidget(parent), panel_(panel), layout_(layout)
{
    // Without tracking, moves arrive only while a button is held, so moveTo() sees drags and not
    // hovering.
    setMouseTracking(false);
}

// Three texts and four boxes give 7 × 26 = 182 px; no scene gives 0.
int FrameTimelineLanes::contentHeight() const
{
    const LiveScene* s = panel_.scene();
    if (!s)
        return 0;
    const std::size_t boxes = s->drawOrder(layout_.state().portrait()).size();
    return int(FrameTimelineEdits::kLaneH * double(s->texts.size() + boxes));
}

ZqButton* FrameTimelineLanes::laneButton(const ZqIcon& icon, const QString& tooltip, std::function<void()> action,
                                         QWidget* parent)
{
    auto* b = new ZqButton(QString(), parent);
    b->setSmall(true);
    b->setIcon(icon);
    b->setToolTip(tooltip);
    b->setFixedSize(int(kLaneBtnW), int(kLaneBtnH));
    // An empty action leaves the button visible but disabled, which is how a box that cannot move
    // shows its arrow.
    b->setEnabled(bool(action));
    if (action)
        QObject::connect(b, &QAbstractButton::clicked, b, [action] { action(); });
    return b;
}

// Encodes what the buttons depend on: each text's two lock flags, then each box in lane order with
// whether it can go up and down. A text that is pinned but not locked and a box 2 that can only go
// up give "t01b210". Anything new that changes a button must be added here, or refresh() keeps the
// old ones.
QString FrameTimelineLanes::buttonsKey() const
{
    const LiveScene* s = panel_.scene();
    if (!s)
        return {};
    const bool portrait = layout_.state().portrait();
    QString key;
    for (const LiveText& t : s->texts)
        key += QStringLiteral("t%1%2").arg(int(t.locked)).arg(int(t.pinned));
    for (int box : lanesTopmostFirst(*s, portrait))
        key += QStringLiteral("b%1%2%3")
                   .arg(box)
                   .arg(int(FrameTimelineEdits::sourceCanMove(*s, box, 1, portrait)))
                   .arg(int(FrameTimelineEdits::sourceCanMove(*s, box, -1, portrait)));
    return key;
}

void FrameTimelineLanes::refresh()
{
    setMinimumHeight(contentHeight());
    // An unchanged key keeps the existing buttons, so a moved play head or bar costs only a
    // repaint.
    if (const QString key = buttonsKey(); key != buttonsKey_) {
        buttonsKey_ = key;
        rebuildButtons();
    }
    update();
}

void FrameTimelineLanes::rebuildButtons()
{
    // The old buttons are deleted at once, so this must not run inside one of their click
    // handlers.
    qDeleteAll(findChildren<ZqButton*>(Qt::FindDirectChildrenOnly));
    const LiveScene* s = panel_.scene();
    if (!s)
        return;
    // The actions run after the click has finished: they rebuild the desk, which may
    // replace this panel and its buttons.
    StudioCanvas* layout = &layout_;
    // Wraps a step so that a click only queues it on the canvas; nothing captured belongs to this
    // widget or its buttons.
    auto later = [layout](std::function<void(StudioCanvas&)> step) {
        return [layout, step] { QMetaObject::invokeMethod(layout, [layout, step] { step(*layout); }, Qt::QueuedConnection); };
    };
    // The buttons end at x = 8 + 104 − 2 = 110, so a lock starts at 94; in lane 1 its y is 26 + 3
    // = 29.
    const double right = 8 + FrameTimelineEdits::kLabelW - 2;
    const double lane = FrameTimelineEdits::kLaneH;
    for (std::size_t i = 0; i < s->texts.size(); ++i) {
        const LiveText& t = s->texts[i];
        // A locked text cannot be released here, so it gets no button, only the lock icon in its
        // bar.
        if (t.locked)
            continue;
        const int index = int(i);
        ZqButton* b = laneButton(ZqIcon::Glyph::lock, t.pinned ? tr("Unlock") : tr("Lock"),
                                 later([index](StudioCanvas& l) { l.toggleTextLock(index); }), this);
        b->move(int(right - kLaneBtnW), int(lane * double(i) + (lane - kLaneBtnH) / 2));
        b->show();
    }
    const bool portrait = layout_.state().portrait();
    const std::vector<int> order = lanesTopmostFirst(*s, portrait);
    const double top = lane * double(s->texts.size());
    for (std::size_t row = 0; row < order.size(); ++row) {
        const int box = order[row];
        const double y = top + lane * double(row) + (lane - kLaneBtnH) / 2;
        for (const int dir : {1, -1}) {
            std::function<void()> action;
            if (FrameTimelineEdits::sourceCanMove(*s, box, dir, portrait))
                action = later([box, dir](StudioCanvas& l) { FrameTimelinePanel::moveSource(l, box, dir); });
            ZqButton* b = laneButton(dir > 0 ? ZqIcon::Glyph::arrowUp : ZqIcon::Glyph::arrowDown,
                                     dir > 0 ? tr("Bring up") : tr("Send down"), std::move(action), this);
            // Up lands at 110 − 32 − 2 = 76 and down at 94, which leaves 2 px between the two 16
            // px buttons.
            b->move(int(right - kLaneBtnW * (dir > 0 ? 2 : 1) - (dir > 0 ? 2 : 0)), int(y));
            b->show();
        }
    }
}

void FrameTimelineLanes::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZqColors& c = ZqColors::of(this);
    p.fillRect(rect(), QColor::fromRgba(c.panel));
    const LiveScene* s = panel_.scene();
    if (!s)
        return;
    paintTextLanes(p);
    paintSourceLanes(p, FrameTimelineEdits::kLaneH * double(s->texts.size()));
    // The play head and the rectangle are painted after the lanes so that the bars do not cover
    // them.
    const double left = 8 + FrameTimelineEdits::kLabelW;
    if (panel_.hasClip()) {
        const double x = left + panel_.headX();
        p.fillRect(QRectF(x - 1, 0, 2, height()), QColor::fromRgba(c.red));
    }
    if (const auto& m = panel_.edits().marquee) {
        // The rectangle is kept in the panel's lane-area coordinates.
        const QPointF origin = mapFrom(&panel_, QPointF(8, panel_.laneTop()).toPoint());
        const QRectF r = m->translated(origin);
        p.fillRect(r, lanesShade(c.accent, 0.1));
        p.setPen(QColor::fromRgba(c.accent));
        p.drawRect(r);
    }
}

// Needs a scene; paintEvent() returns before calling this when there is none.
void FrameTimelineLanes::paintTextLanes(QPainter& p)
{
    const ZqColors& c = ZqColors::of(this);
    const LiveScene* s = panel_.scene();
    const double left = 8 + FrameTimelineEdits::kLabelW;
    const double length = panel_.shownLength();
    const double lane = FrameTimelineEdits::kLaneH;
    const double zoom = panel_.edits().zoom;
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    for (std::size_t i = 0; i < s->texts.size(); ++i) {
        const double y = lane * double(i);
        const LiveText& t = s->texts[i];
        panel_.paintLaneStrip(p, y, lane);
        ZqIcon(ZqIcon::Glyph::text).paint(p, QRectF(8, y + 6, 14, 14), 12, QColor::fromRgba(c.textMuted));
        p.setPen(QColor::fromRgba(c.text));
        p.drawText(QRectF(26, y, FrameTimelineEdits::kLabelW - 18 - kLaneBtnW, lane), Qt::AlignVCenter,
                   tr("Text %1").arg(i + 1));
        // Only the position is clamped, so a text past the end still shows as a 24 px bar starting
        // there. At 64 px per second on a 10 s axis, a start at 8 s gives a width of 128 px, and
        // one at 9.9 s gives 6.4, raised to 24.
        const double start = std::clamp(t.inTimeMs / 1000.0, 0.0, length);
        const QRectF bar(left + panel_.xOf(start), y + 4, std::max((length - t.inTimeMs / 1000.0) * zoom, 24.0),
                         lane - 8);
        const bool chosen = panel_.edits().picked.count(int(i)) > 0;
        // The clip keeps a bar that begins left of the lane out of the label column; restore()
        // lifts it before the next row's label.
        p.save();
        p.setClipRect(QRectF(left, y, panel_.laneWidth(), lane));
        lanesBar(p, bar, chosen ? QColor::fromRgba(kLanesViolet) : lanesShade(kLanesViolet, 0.16),
                 lanesShade(kLanesViolet, chosen ? 1 : 0.55));
        // A chosen bar is solid violet and takes white ink; the others are a 16% tint over the
        // lane, so their ink follows the theme.
        const QColor ink = chosen ? QColor(Qt::white) : (c.isDark() ? QColor(Qt::white) : QColor(0xFF3A2380));
        ZqIcon(t.locked || t.pinned ? ZqIcon::Glyph::lock : ZqIcon::Glyph::dragHandle)
            .paint(p, QRectF(bar.left() + 4, bar.top() + 3, 12, 12), 12, chosen ? ink : QColor::fromRgba(kLanesViolet));
        p.setPen(ink);
        p.drawText(bar.adjusted(20, 0, -4, 0), Qt::AlignVCenter, tr("starts %1s").arg(t.inTimeMs / 1000.0, 0, 'f', 2));
        p.restore();
    }
}

void FrameTimelineLanes::paintSourceLanes(QPainter& p, double top)
{
    const ZqColors& c = ZqColors::of(this);
    const LiveScene* s = panel_.scene();
    const std::vector<int> order = lanesTopmostFirst(*s, layout_.state().portrait());
    const double left = 8 + FrameTimelineEdits::kLabelW;
    const double lane = FrameTimelineEdits::kLaneH;
    for (std::size_t row = 0; row < order.size(); ++row) {
        const int box = order[row];
        const double y = top + lane * double(row);
        const bool chosen = layout_.state().selWindow == box;
        panel_.paintLaneStrip(p, y, lane);
        if (chosen)
            p.fillRect(QRectF(0, y, left, lane), lanesShade(c.accent, 0.1));
        ZqIcon(ZqIcon::Glyph::layers).paint(p, QRectF(8, y + 6, 14, 14), 12, QColor::fromRgba(c.textMuted));
        p.setPen(QColor::fromRgba(c.text));
        // The number comes from the box and not the row, so a source keeps it when moved; box 0 is
        // Source 1.
        p.drawText(QRectF(26, y, FrameTimelineEdits::kLabelW - 20 - 2 * kLaneBtnW, lane), Qt::AlignVCenter,
                   tr("Source %1").arg(box + 1));
        // A box beyond the window list reads as empty. The conditional yields a temporary, which
        // the const reference keeps alive for the rest of the loop pass.
        const std::optional<LiveSource>& src =
            box < int(s->windows.size()) ? s->windows[std::size_t(box)] : std::optional<LiveSource>();
        const QString label = !src ? tr("Empty") : layout_.sourceLabel ? layout_.sourceLabel(*src) : tr("Source");
        const QRectF bar(left + panel_.xOf(0), y + 4, std::max(panel_.shownLength() * panel_.edits().zoom, 24.0),
                         lane - 8);
        // Both the list and the index are tested first, because a scene may have no custom boxes.
        const bool pinned = s->customRects && box < int(s->customRects->size())
                            && (*s->customRects)[std::size_t(box)].pinned;
        p.save();
        p.setClipRect(QRectF(left, y, panel_.laneWidth(), lane));
        lanesBar(p, bar, chosen ? QColor::fromRgba(kLanesTeal) : lanesShade(kLanesTeal, 0.16),
                 lanesShade(kLanesTeal, chosen ? 1 : 0.55));
        // The label moves from 6 to 20 px to clear the 12 px lock drawn at 4.
        double textLeft = 6;
        if (pinned) {
            ZqIcon(ZqIcon::Glyph::lock)
                .paint(p, QRectF(bar.left() + 4, bar.top() + 3, 12, 12), 11,
                       chosen ? QColor(Qt::white) : QColor(0xFF00695C));
            textLeft = 20;
        }
        p.setPen(chosen || c.isDark() ? QColor(Qt::white) : QColor(0xFF00544A));
        p.drawText(bar.adjusted(textLeft, 0, -4, 0), Qt::AlignVCenter, label);
        p.restore();
    }
}

// An ignored wheel event travels on to the parent widget, so only a turn the panel refused is
// ignored.
void FrameTimelineLanes::wheelEvent(QWheelEvent* event)
{
    // What the panel does not take scrolls the lanes.
    if (!panel_.wheelAt(mapTo(&panel_, event->position().toPoint()), *event))
        event->ignore();
}

// The panel handles press, moves and release as one gesture, so each position is mapped to its
// coordinates. release() takes no position, which means the last move decides where a drag ends.
void FrameTimelineLanes::mousePressEvent(QMouseEvent* event)
{
    panel_.pressAt(mapTo(&panel_, event->position().toPoint()), event->button(), event->modifiers());
}

void FrameTimelineLanes::mouseMoveEvent(QMouseEvent* event)
{
    panel_.moveTo(mapTo(&panel_, event->position().toPoint()));
}

void FrameTimelineLanes::mouseReleaseEvent(QMouseEvent*) { panel_.release(); }

void FrameTimelineLanes::mouseDoubleClickEvent(QMouseEvent* event)
{
    panel_.doubleClickAt(mapTo(&panel_, event->position().toPoint()));
}
