/*
 * Draws the frame timeline and turns pointer input into seeks, picks, text moves and box
 * selection. Zoom, picks and lane scroll live in the playback's edits rather than in the widget,
 * so they survive when the panel is built again; refresh copies that state into the controls,
 * ruler and lanes. Painting and hit testing share xOf, which places a time relative to the fixed
 * play head, so the two must change together. A drag runs through pressAt, moveTo and release,
 * with drag_ saying what the moves act on.
 */
#include "app/screens/live_studio/frames/frame_timeline_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/frames/frame_time_map.h"
#include "app/screens/live_studio/frames/frame_timeline_edits.h"
#include "app/screens/live_studio/frames/frame_timeline_lanes.h"
#include "app/screens/live_studio/frames/frame_timeline_playback.h"
#include "app/screens/live_studio/frames/frame_timeline_ruler.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Serves both as the controls row's fixed height and as laneTop, so the painted lanes and hit
// tests start right where the row ends.
constexpr double kTimelineControlsH = 36;

// The opacity replaces whatever alpha the colour value carries.
QColor timelineShade(std::uint32_t argb, double opacity)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(opacity);
    return c;
}

void timelineBar(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border, double width)
{
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    p.fillPath(path, fill);
    p.setPen(QPen(border, width));
    p.drawPath(path);
}

} // namespace

FrameTimelinePanel::FrameTimelinePanel(StudioCanvas& layout, QWidget* parent)
    : QWidget(parent), layout_(layout), play_(layout.playback())
{
    setMinimumHeight(160);
    auto* controls = new QWidget(this);
    controls->setFixedHeight(int(kTimelineControlsH));
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(8, 4, 8, 4);
    playButton_ = new ZqButton(QString(), controls);
    connect(playButton_, &QAbstractButton::clicked, this, [this] { play_.play(); });
    readout_ = new QLabel(controls);
    QFont f = readout_->font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    readout_->setFont(f);
    startHere_ = new ZqButton(tr("Start here"), controls);
    startHere_->setIcon(ZqIcon::Glyph::place);
    startHere_->setFixedWidth(112);
    startHere_->setToolTip(
        tr("Pick a text bar, put the playhead where it should appear, then press this (or double-click the bar)."));
    // The click can lead to the desk replacing this panel, button included. The work is therefore
    // queued to run after the click handler has returned, and it captures only the canvas, never
    // the panel.
    StudioCanvas* owner = &layout_;
    connect(startHere_, &QAbstractButton::clicked, owner,
            [owner] { QMetaObject::invokeMethod(owner, [owner] { startHere(*owner); }, Qt::QueuedConnection); });
    photoNote_ = new QLabel(tr("A photo frame has no timeline."), controls);
    zoomOut_ = new ZqButton(QStringLiteral("−"), controls);
    zoomOut_->setToolTip(tr("Zoom out (Ctrl + wheel)"));
    zoomIn_ = new ZqButton(QStringLiteral("+"), controls);
    zoomIn_->setToolTip(tr("Zoom in (Ctrl + wheel)"));
    auto* fit = new ZqButton(tr("Fit"), controls);
    fit->setToolTip(tr("Fit the whole clip"));
    // Changing the zoom in edits repaints nothing by itself, so each zoom button calls refresh
    // afterwards.
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] { play_.edits.zoomBy(0.7); refresh(); });
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] { play_.edits.zoomBy(1.4); refresh(); });
    connect(fit, &QAbstractButton::clicked, this, [this] {
        play_.edits.zoom = FrameTimelineEdits::fitZoom(laneWidth(), shownLength());
        // An explicit fit counts as final: a clip length that arrives later must not fit again
        // over it.
        play_.edits.fitBeforeClip = false;
        refresh();
    });
    row->addWidget(playButton_);
    row->addWidget(readout_);
    row->addWidget(startHere_);
    row->addWidget(photoNote_);
    row->addStretch(1);
    row->addWidget(zoomOut_);
    row->addWidget(zoomIn_);
    row->addWidget(fit);

    ruler_ = new FrameTimelineRuler(this);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    lanes_ = new FrameTimelineLanes(*this, layout_, scroll_);
    scroll_->setWidget(lanes_);
    // The lanes' scroll outlives the panel, which the desk builds again on every change.
    lanes_->refresh();
    scroll_->verticalScrollBar()->setValue(play_.edits.laneScroll);
    // Connected after the stored value is restored. A scroll bar clamps values to its range, and
    // an earlier connection would write such a clamped value over the stored one.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        play_.edits.laneScroll = v;
        lanes_->update();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(controls);
    // Leaves a gap for the ruler, which refresh positions by hand, and for the Frame lane, which
    // the panel paints. Neither is in the layout.
    column->addSpacing(int(kRulerH + kFrameH));
    column->addWidget(scroll_, 1);
    connect(&play_, &FrameTimelinePlayback::headChanged, this, [this] { refresh(); });
    connect(&play_, &FrameTimelinePlayback::rebuild, this, [this] { refresh(); });
    // A scene changed elsewhere (texts or boxes added, moved or removed) while the desk
    // keeps this panel: its lanes' buttons follow.
    connect(&layout_.screen(), &LiveStudio::studioChanged, this, [this] { refresh(); });
    refresh();
}

LiveScene* FrameTimelinePanel::scene() const { return layout_.draft(); }

FrameTimelineEdits& FrameTimelinePanel::edits() const { return play_.edits; }

// True only for a scene whose frame data can be read, is not an image, and has a playback length
// above zero. Seeking, part bars and the play-head line depend on it.
bool FrameTimelinePanel::hasClip() const
{
    const LiveScene* s = scene();
    const std::optional<StudioData> data = s ? SceneFrameData::read(*s) : std::nullopt;
    return data && !data->fgIsImage && play_.length() > 0;
}

// Without a clip the axis shows ten seconds, so zoom and text bars still have a scale to work
// with.
double FrameTimelinePanel::shownLength() const { return hasClip() ? play_.length() : 10.0; }

// The 16 is a margin of 8 pixels on each side. The floor of 40 keeps the width positive in a very
// narrow panel.
double FrameTimelinePanel::laneWidth() const
{
    return std::max(width() - 16.0 - FrameTimelineEdits::kLabelW, 40.0);
}

double FrameTimelinePanel::laneTop() const { return kTimelineControlsH; }

// Zoom is pixels per second. In a lane 1000 wide the head stands at 150; with zoom 100 and the
// head at 2 s, second 3 lands at 250 and second 0 at -50, left of the lane. Callers clamp or clip
// where that matters.
double FrameTimelinePanel::xOf(double sec) const
{
    const double head = hasClip() ? play_.head() : 0;
    return (sec - head) * play_.edits.zoom + headX();
}

QString FrameTimelinePanel::readout() const
{
    if (!hasClip())
        return tr("No frame clip");
    return QStringLiteral("%1s / %2s").arg(play_.head(), 0, 'f', 2).arg(shownLength(), 0, 'f', 2);
}

void FrameTimelinePanel::refresh()
{
    // The first fit waits for the width the desk lays the panel out at: a panel built
    // before its layout would keep the narrowest zoom for good. Shown before the engine
    // reported the clip's length, it fits once more when the length comes.
    const bool clip = hasClip();
    FrameTimelineEdits& edits = play_.edits;
    const bool laidOut = isVisible() && width() - 16.0 - FrameTimelineEdits::kLabelW >= 40;
    // Shown without a clip, the first pass fits ten seconds and sets fitBeforeClip. The pass that
    // first sees a clip fits its real length and clears the flag, after which refresh leaves a
    // positive zoom alone.
    if (laidOut && (!(edits.zoom > 0) || (edits.fitBeforeClip && clip))) {
        edits.zoom = FrameTimelineEdits::fitZoom(laneWidth(), shownLength());
        edits.fitBeforeClip = !clip;
    }
    playButton_->setEnabled(clip);
    playButton_->setIcon(play_.paused() ? ZqIcon::Glyph::play : ZqIcon::Glyph::stop);
    playButton_->setToolTip(play_.paused() ? tr("Play (Space)") : tr("Pause (Space)"));
    readout_->setText(readout());
    const LiveScene* s = scene();
    const std::optional<StudioData> data = s ? SceneFrameData::read(*s) : std::nullopt;
    photoNote_->setVisible(data && data->fgIsImage);
    startHere_->setVisible(s && !s->texts.empty());
    startHere_->setEnabled(play_.edits.text.has_value());
    zoomOut_->setEnabled(play_.edits.zoom > FrameTimelineEdits::kMinZoom);
    zoomIn_->setEnabled(play_.edits.zoom < FrameTimelineEdits::kMaxZoom);
    const ZqColors& c = ZqColors::of(this);
    ruler_->setGeometry(QRect(int(8 + FrameTimelineEdits::kLabelW), int(laneTop()), int(laneWidth()), int(kRulerH)));
    ruler_->setValues({clip ? play_.head() : 0, play_.edits.zoom, headX(), shownLength(),
                       QColor::fromRgba(c.textMuted), QColor::fromRgba(c.textMuted)});
    lanes_->refresh();
    // Only the Frame lane and the play-head tag are painted by the panel itself.
    update(QRect(0, int(laneTop() + kRulerH), width(), int(kFrameH)));
    // The tag is 60 pixels wide and centred on the head; 62 adds a pixel on each side for smoothed
    // edges. Widening the tag in paintEvent means widening this area too, or old digits stay
    // behind.
    update(QRect(0, int(laneTop()), width(), int(kRulerH)).intersected(
        QRect(int(8 + FrameTimelineEdits::kLabelW + headX() - 31), int(laneTop()), 62, int(kRulerH))));
}

// A new width moves headX and every bar, while refresh repaints only strips of the panel, hence
// the full update.
void FrameTimelinePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
    update();
}

// The first fit needs a visible panel, so a resize that came before showing could not do it. This
// call makes up for that.
void FrameTimelinePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void FrameTimelinePanel::paintLaneStrip(QPainter& p, double top, double height) const
{
    const ZqColors& c = ZqColors::of(this);
    const double left = 8 + FrameTimelineEdits::kLabelW;
    // With a clip the strip covers only the clip's visible span. In a lane 1000 wide at zoom 100,
    // with the head at 0, a 5 s clip gives a strip from 150 to 650.
    const double w = hasClip() ? std::clamp(xOf(shownLength()), 0.0, laneWidth()) : laneWidth();
    const double from = hasClip() ? std::clamp(xOf(0), 0.0, laneWidth()) : 0.0;
    const QColor strip = c.isDark() ? timelineShade(0xFFFFFFFF, 0.03) : QColor(0xFFF7F8FA);
    p.fillRect(QRectF(left + from, top, std::max(w - from, 0.0), height), strip);
    p.fillRect(QRectF(8, top + height - 1, FrameTimelineEdits::kLabelW + laneWidth(), 1),
               timelineShade(c.border, 1));
}

void FrameTimelinePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZqColors& c = ZqColors::of(this);
    p.fillRect(rect(), QColor::fromRgba(c.panel));
    if (!scene())
        return;
    const double top = laneTop();
    paintFrameLane(p, top + kRulerH);
    // Painted after the Frame lane so that the play-head line lies over the part bars.
    if (hasClip()) {
        const double x = 8 + FrameTimelineEdits::kLabelW + headX();
        p.fillRect(QRectF(x - 1, top, 2, kRulerH + kFrameH), QColor::fromRgba(c.red));
        const QRectF tag(x - 30, top, 60, 16);
        p.fillRect(tag, QColor::fromRgba(c.red));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("%1s").arg(play_.head(), 0, 'f', 2));
    }
    if (play_.edits.marquee) {
        p.save();
        // The rectangle is stored relative to the left margin and laneTop, so it is shifted back
        // here. It is cut at the Frame lane's bottom because the scrolled lanes are a separate
        // widget covering the rest.
        p.setClipRect(QRectF(0, top, width(), kRulerH + kFrameH));
        const QRectF m = play_.edits.marquee->translated(8, top);
        p.fillRect(m, timelineShade(c.accent, 0.1));
        p.setPen(QColor::fromRgba(c.accent));
        p.drawRect(m);
        p.restore();
    }
}

void FrameTimelinePanel::paintFrameLane(QPainter& p, double top)
{
    const ZqColors& c = ZqColors::of(this);
    const double left = 8 + FrameTimelineEdits::kLabelW;
    paintLaneStrip(p, top, kFrameH);
    ZqIcon(ZqIcon::Glyph::camera).paint(p, QRectF(8, top + 8, 14, 14), 12, QColor::fromRgba(c.textMuted));
    p.setPen(QColor::fromRgba(c.text));
    p.drawText(QRectF(26, top, FrameTimelineEdits::kLabelW - 18, kFrameH), Qt::AlignVCenter, tr("Frame"));
    if (!hasClip())
        return;
    const std::vector<StudioSegment> parts = play_.kept();
    p.save();
    // Bars can start far left of the lane or run past its right end; the clip keeps them off the
    // label cell.
    p.setClipRect(QRectF(left, top, laneWidth(), kFrameH));
    double sum = 0;
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const double d = parts[k].duration();
        // Parts lie end to end in output time, so each starts at the sum of those before it. At
        // zoom 100 with the head at 0 and headX 150, parts of 2 s and 3 s sit at 150 (200 wide)
        // and 350 (300 wide). The minimum of 2 pixels keeps a tiny part visible.
        const QRectF bar(left + xOf(sum), top + 4, std::max(d * play_.edits.zoom, 2.0), kFrameH - 8);
        sum += d;
        const bool chosen = layout_.state().desk.tlPart == int(k);
        const QColor ring = chosen ? (c.isDark() ? QColor(Qt::white) : QColor(0xFF0B2E7A)) : QColor::fromRgba(c.accent);
        timelineBar(p, bar, timelineShade(c.accent, chosen ? 1.0 : 0.78), ring, chosen ? 2 : 1);
        p.setPen(Qt::white);
        p.drawText(bar.adjusted(6, 0, -4, 0), Qt::AlignVCenter,
                   parts.size() == 1 ? tr("Frame clip") : tr("Part %1").arg(k + 1));
    }
    p.restore();
}

// Repeats the bar geometry of paintFrameLane, including the 2 pixel minimum, so that what is drawn
// is what is hit. Where widened bars overlap, the earlier part wins.
std::optional<int> FrameTimelinePanel::partAt(QPointF at) const
{
    const double y = at.y() - laneTop();
    const double x = at.x() - 8 - FrameTimelineEdits::kLabelW;
    if (!hasClip() || y < kRulerH || y >= kRulerH + kFrameH || x < 0)
        return std::nullopt;
    const std::vector<StudioSegment> parts = play_.kept();
    double sum = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const double d = parts[k].duration();
        const double from = xOf(sum);
        sum += d;
        if (x >= from && x < from + std::max(d * play_.edits.zoom, 2.0))
            return int(k);
    }
    return std::nullopt;
}

std::optional<int> FrameTimelinePanel::textAt(QPointF at) const
{
    const LiveScene* s = scene();
    if (!s || at.y() < lanesTop())
        return std::nullopt;
    // The scroll offset is added because the point is in panel coordinates: scrolled down by one
    // lane height, a point just below lanesTop is row 1.
    const int i = int(std::floor((at.y() - lanesTop() + play_.edits.laneScroll) / FrameTimelineEdits::kLaneH));
    if (i < 0 || i >= int(s->texts.size()) || at.x() < 8 + FrameTimelineEdits::kLabelW)
        return std::nullopt;
    const double start = std::clamp(s->texts[std::size_t(i)].inTimeMs / 1000.0, 0.0, shownLength());
    // A text has a start but no end here, so anything from its start rightwards counts as its bar.
    // The start is clamped to the shown length, which keeps a text set later than the clip
    // reachable.
    return at.x() >= 8 + FrameTimelineEdits::kLabelW + xOf(start) ? std::optional<int>(i) : std::nullopt;
}

std::optional<int> FrameTimelinePanel::sourceAt(QPointF at) const
{
    const LiveScene* s = scene();
    if (!s || at.y() < lanesTop() || at.x() < 8 + FrameTimelineEdits::kLabelW + xOf(0))
        return std::nullopt;
    // Box rows follow the text rows, so the number of texts is subtracted first.
    const int row = int(std::floor((at.y() - lanesTop() + play_.edits.laneScroll) / FrameTimelineEdits::kLaneH))
                    - int(s->texts.size());
    std::vector<int> order = s->drawOrder(layout_.state().portrait());
    if (row < 0 || row >= int(order.size()))
        return std::nullopt;
    // The drawing order runs from bottom to top while the lanes show the topmost first. With two
    // texts and the order 0, 2, 1, rows 2, 3 and 4 are boxes 1, 2 and 0. The result is the box's
    // index in the scene, not its row.
    std::reverse(order.begin(), order.end());
    return order[std::size_t(row)];
}

void FrameTimelinePanel::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event travels on to the parent widget.
    if (!wheelAt(event->position(), *event))
        event->ignore();
}

bool FrameTimelinePanel::wheelAt(QPointF at, const QWheelEvent& event)
{
    const double d = FrameTimelineEdits::wheelDelta(event.angleDelta(), event.pixelDelta());
    const Qt::KeyboardModifiers m = event.modifiers();
    const FrameTimelineEdits::WheelStep step =
        FrameTimelineEdits::wheel(d, m & (Qt::ControlModifier | Qt::AltModifier), m & Qt::ShiftModifier,
                                  at.y() - laneTop(), play_.edits.zoom, hasClip());
    if (step.zoomFactor) {
        play_.edits.zoomBy(*step.zoomFactor);
        refresh();
        return true;
    }
    if (step.seekBy) {
        // Deferred, since a wheel turn sends many small seeks in a row. No refresh is called here;
        // the panel follows the playback's headChanged signal.
        play_.seek(play_.head() + *step.seekBy, false);
        return true;
    }
    return false;
}

void FrameTimelinePanel::mousePressEvent(QMouseEvent* event)
{
    pressAt(event->position(), event->button(), event->modifiers());
}

void FrameTimelinePanel::pressAt(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Set for every press, including one that ends up hitting nothing.
    layout_.state().desk.timelineKeys = true;
    pressAt_ = at;
    lastX_ = at.x();
    const double y = at.y() - laneTop();
    // The middle button scrubs from anywhere in the panel and starts at once from the current
    // head, without jumping to the pointer.
    if (button == Qt::MiddleButton && hasClip()) {
        drag_ = Drag::middle;
        play_.scrubStart(play_.head());
        return;
    }
    if (button != Qt::LeftButton || y < 0)
        return;
    if (y < kRulerH && hasClip()) {
        drag_ = Drag::ruler;
        const double x = at.x() - 8 - FrameTimelineEdits::kLabelW;
        // Seeks to the time under the pointer: with headX 150, zoom 100 and the head at 2 s, a
        // press at lane position 350 gives 4 s. Scrubbing starts only with the first move, so a
        // plain tap stays a single seek.
        play_.seek(play_.head() + (x - headX()) / play_.edits.zoom, true);
        return;
    }
    if (const std::optional<int> k = partAt(at)) {
        layout_.state().desk.tlPart = *k;
        update();
        return;
    }
    LiveScene* s = scene();
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (const std::optional<int> t = textAt(at); s && t) {
        // The pick is updated before groupStart so that the drag begins from the new set of picked
        // texts. With Ctrl held, the canvas selection is left as it was.
        play_.edits.tapText(*s, *t, ctrl);
        if (!ctrl) {
            layout_.state().selText = *t;
            layout_.state().selWindow.reset();
        }
        drag_ = Drag::text;
        dragText_ = t;
        play_.edits.groupStart(*s, *t);
        refresh();
        layout_.rebuild();
        return;
    }
    if (const std::optional<int> box = sourceAt(at)) {
        StudioCanvas* owner = &layout_;
        const int index = *box;
        // Queued on the canvas with a copied index for the same reason as the "Start here" click:
        // selecting may replace this panel while its press handler is still running.
        QMetaObject::invokeMethod(owner, [owner, index] { owner->layoutSelectBox(index); }, Qt::QueuedConnection);
        return;
    }
    // A tap no bar takes clears the picks; a drag from here draws the rectangle.
    drag_ = Drag::marquee;
    layout_.state().desk.tlPart.reset();
    play_.edits.text.reset();
    // The point is passed relative to the left margin and laneTop, the same origin paintEvent uses
    // to draw the rectangle.
    if (s)
        play_.edits.marqueeStep(*s, at - QPointF(8, laneTop()), {play_.head(), shownLength(), headX(),
                                                                  double(play_.edits.laneScroll)},
                                true, ctrl);
    refresh();
}

void FrameTimelinePanel::mouseMoveEvent(QMouseEvent* event) { moveTo(event->position()); }

void FrameTimelinePanel::moveTo(QPointF at)
{
    const double dx = at.x() - lastX_;
    // Updated on each move, so dx is the distance since the last event and not since the press.
    lastX_ = at.x();
    LiveScene* s = scene();
    switch (drag_) {
    case Drag::ruler:
    case Drag::middle:
        if (play_.edits.zoom > 0) {
            if (!layout_.state().desk.tlScrubbing)
                play_.scrubStart(play_.head());
            // Subtracted because the content follows the pointer: at zoom 100, dragging 50 pixels
            // to the right brings earlier times under the head and moves it back by 0.5 s.
            play_.scrubUpdate(play_.head() - dx / play_.edits.zoom);
        }
        break;
    case Drag::text:
        if (s && dragText_ && play_.edits.groupMove(*s, *dragText_, dx, play_.head(), shownLength())) {
            layout_.state().desk.previewSentScene.clear();
            lanes_->update();
        }
        break;
    case Drag::marquee:
        if (s)
            play_.edits.marqueeStep(*s, at - QPointF(8, laneTop()),
                                    {play_.head(), shownLength(), headX(), double(play_.edits.laneScroll)}, false,
                                    false);
        update();
        lanes_->update();
        break;
    case Drag::none:
        break;
    }
}

void FrameTimelinePanel::mouseReleaseEvent(QMouseEvent*) { release(); }

void FrameTimelinePanel::release()
{
    // Cleared before anything else runs, so a call coming back into the panel from the steps below
    // finds no drag in progress.
    const Drag was = std::exchange(drag_, Drag::none);
    if ((was == Drag::ruler || was == Drag::middle) && layout_.state().desk.tlScrubbing)
        play_.scrubEnd();
    if (was == Drag::text) {
        play_.edits.groupEnd();
        // One checkpoint per press on a text, taken at release, instead of one for each move.
        layout_.layoutCheckpoint();
    }
    if (was == Drag::marquee)
        play_.edits.marqueeEnd();
    dragText_.reset();
    update();
    lanes_->update();
}

void FrameTimelinePanel::mouseDoubleClickEvent(QMouseEvent* event) { doubleClickAt(event->position()); }

void FrameTimelinePanel::doubleClickAt(QPointF at)
{
    // The text is named explicitly, so a double click works whatever is picked at the time.
    if (const std::optional<int> t = textAt(at))
        startHere(layout_, t);
}

// Static and given the canvas, so a queued call can run after the panel that asked for it is gone.
// A given index takes precedence over the picked text.
void FrameTimelinePanel::startHere(StudioCanvas& layout, std::optional<int> index)
{
    LiveScene* s = layout.draft();
    if (!s)
        return;
    FrameTimelinePlayback& play = layout.playback();
    const std::optional<int> i = index ? index : play.edits.text;
    // The pick outlives the panel and the texts can change meanwhile, so the index is checked
    // against the current scene.
    if (!i || *i < 0 || *i >= int(s->texts.size()))
        return;
    // A returned string is the reason the start was refused. It is shown to the user, and no
    // checkpoint or rebuild follows.
    if (const std::optional<QString> refusal = play.edits.startHere(*s, play.head(), index)) {
        layout.screen().toast(*refusal);
        return;
    }
    layout.state().desk.previewSentScene.clear();
    layout.layoutCheckpoint();
    emit play.rebuild();
}

void FrameTimelinePanel::moveSource(StudioCanvas& layout, int index, int dir)
{
    LiveScene* s = layout.draft();
    const bool portrait = layout.state().portrait();
    // Checked before materialize, so a move that is not possible leaves the scene as it was.
    if (!s || !FrameTimelineEdits::sourceCanMove(*s, index, dir, portrait))
        return;
    layout.materialize(*s);
    FrameTimelineEdits::sourceMove(*s, index, dir, portrait);
    // The moved box is selected under the index it was given, and a text selection is dropped so
    // that only the box stays selected.
    layout.state().selWindow = index;
    layout.state().selText.reset();
    layout.layoutChanged();
}
