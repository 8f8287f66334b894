#include "app/screens/live_studio/frames/frame_timeline_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/frames/frame_time_map.h"
#include "app/screens/live_studio/frames/frame_timeline_edits.h"
#include "app/screens/live_studio/frames/frame_timeline_playback.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/live_studio_state.h"
#include "app/widgets/desk/zq_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::uint32_t kTimelineViolet = 0xFF7C4DFF;
constexpr std::uint32_t kTimelineTeal = 0xFF00897B;
constexpr double kTimelineControlsH = 36;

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

FrameTimelinePanel::FrameTimelinePanel(PcLayout& layout, QWidget* parent)
    : QWidget(parent), layout_(layout), play_(layout.playback())
{
    setMinimumHeight(160);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 4);
    playButton_ = new ZqButton(QString(), this);
    connect(playButton_, &QAbstractButton::clicked, this, [this] { play_.play(); });
    readout_ = new QLabel(this);
    QFont f = readout_->font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    readout_->setFont(f);
    photoNote_ = new QLabel(tr("A photo frame has no timeline."), this);
    zoomOut_ = new ZqButton(QStringLiteral("−"), this);
    zoomOut_->setToolTip(tr("Zoom out (Ctrl + wheel)"));
    zoomIn_ = new ZqButton(QStringLiteral("+"), this);
    zoomIn_->setToolTip(tr("Zoom in (Ctrl + wheel)"));
    auto* fit = new ZqButton(tr("Fit"), this);
    fit->setToolTip(tr("Fit the whole clip"));
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] { play_.edits.zoomBy(0.7); refresh(); });
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] { play_.edits.zoomBy(1.4); refresh(); });
    connect(fit, &QAbstractButton::clicked, this, [this] {
        play_.edits.zoom = FrameTimelineEdits::fitZoom(laneWidth(), shownLength());
        refresh();
    });
    row->addWidget(playButton_);
    row->addWidget(readout_);
    row->addWidget(photoNote_);
    row->addStretch(1);
    row->addWidget(zoomOut_);
    row->addWidget(zoomIn_);
    row->addWidget(fit);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addStretch(1);
    connect(&play_, &FrameTimelinePlayback::headChanged, this, [this] { refresh(); });
    connect(&play_, &FrameTimelinePlayback::rebuild, this, [this] { refresh(); });
    refresh();
}

LiveScene* FrameTimelinePanel::scene() const { return layout_.draft(); }

bool FrameTimelinePanel::hasClip() const
{
    const LiveScene* s = scene();
    const std::optional<StudioData> data = s ? SceneFrameData::read(*s) : std::nullopt;
    return data && !data->fgIsImage && play_.length() > 0;
}

double FrameTimelinePanel::shownLength() const { return hasClip() ? play_.length() : 10.0; }

double FrameTimelinePanel::laneWidth() const
{
    return std::max(width() - 16.0 - FrameTimelineEdits::kLabelW, 40.0);
}

double FrameTimelinePanel::laneTop() const { return kTimelineControlsH; }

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
    if (!(play_.edits.zoom > 0))
        play_.edits.zoom = FrameTimelineEdits::fitZoom(laneWidth(), shownLength());
    const bool clip = hasClip();
    playButton_->setEnabled(clip);
    playButton_->setIcon(play_.paused() ? ZqIcon::Glyph::play : ZqIcon::Glyph::stop);
    playButton_->setToolTip(play_.paused() ? tr("Play (Space)") : tr("Pause (Space)"));
    readout_->setText(readout());
    const LiveScene* s = scene();
    const std::optional<StudioData> data = s ? SceneFrameData::read(*s) : std::nullopt;
    photoNote_->setVisible(data && data->fgIsImage);
    zoomOut_->setEnabled(play_.edits.zoom > FrameTimelineEdits::kMinZoom);
    zoomIn_->setEnabled(play_.edits.zoom < FrameTimelineEdits::kMaxZoom);
    update();
}

void FrameTimelinePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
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
    paintRuler(p, top);
    paintFrameLane(p, top + kRulerH);
    const double lanes = top + kRulerH + kFrameH;
    paintTextLanes(p, lanes);
    paintSourceLanes(p, lanes + FrameTimelineEdits::kLaneH * double(scene()->texts.size()));
    if (hasClip()) {
        const double x = 8 + FrameTimelineEdits::kLabelW + headX();
        p.fillRect(QRectF(x - 1, top, 2, height() - top), QColor::fromRgba(c.red));
        const QRectF tag(x - 30, top, 60, 16);
        p.fillRect(tag, QColor::fromRgba(c.red));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("%1s").arg(play_.head(), 0, 'f', 2));
    }
    if (play_.edits.marquee) {
        const QRectF m = play_.edits.marquee->translated(8, top);
        p.fillRect(m, timelineShade(c.accent, 0.1));
        p.setPen(QColor::fromRgba(c.accent));
        p.drawRect(m);
    }
}

void FrameTimelinePanel::paintRuler(QPainter& p, double top)
{
    const ZqColors& c = ZqColors::of(this);
    const double pps = play_.edits.zoom;
    if (!(pps > 0))
        return;
    double step = 30;
    for (double s : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0})
        if (s * pps >= 56) {
            step = s;
            break;
        }
    const double minor = step / 5;
    const double head = hasClip() ? play_.head() : 0;
    const double left = 8 + FrameTimelineEdits::kLabelW;
    const double w = laneWidth();
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    p.save();
    p.setClipRect(QRectF(left, top, w, kRulerH));
    for (double g = std::floor((head - headX() / pps) / minor) * minor; g <= (w - headX()) / pps + head + 1e-9;
         g += minor) {
        if (g < -1e-9 || g > shownLength() + 1e-9)
            continue;
        const bool major = std::abs(g / step - std::round(g / step)) < 1e-6;
        const double x = left + xOf(g);
        p.fillRect(QRectF(x, top + kRulerH - (major ? 7 : 3), 1, major ? 7 : 3), timelineShade(c.textMuted, 1));
        if (major) {
            p.setPen(QColor::fromRgba(c.textMuted));
            const QString label = step >= 1 ? QStringLiteral("%1s").arg(qint64(std::llround(g)))
                                             : QStringLiteral("%1s").arg(g, 0, 'f', 1);
            p.drawText(QPointF(x + 2, top + 9), label);
        }
    }
    p.restore();
}

void FrameTimelinePanel::paintFrameLane(QPainter& p, double top)
{
    const ZqColors& c = ZqColors::of(this);
    const double left = 8 + FrameTimelineEdits::kLabelW;
    p.setPen(QColor::fromRgba(c.text));
    p.drawText(QRectF(8, top, FrameTimelineEdits::kLabelW, kFrameH), Qt::AlignVCenter, tr("Frame"));
    if (!hasClip())
        return;
    const std::vector<StudioSegment> parts = play_.kept();
    p.save();
    p.setClipRect(QRectF(left, top, laneWidth(), kFrameH));
    double sum = 0;
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const double d = parts[k].duration();
        const QRectF bar(left + xOf(sum), top + 4, std::max(d * play_.edits.zoom, 2.0), kFrameH - 8);
        sum += d;
        const bool chosen = layout_.state().desk.tlPart == int(k);
        timelineBar(p, bar, timelineShade(c.accent, chosen ? 1.0 : 0.78), chosen ? QColor(0xFF0B2E7A) : QColor::fromRgba(c.accent),
                    chosen ? 2 : 1);
        p.setPen(Qt::white);
        p.drawText(bar.adjusted(6, 0, -4, 0), Qt::AlignVCenter,
                   parts.size() == 1 ? tr("Frame clip") : tr("Part %1").arg(k + 1));
    }
    p.restore();
}

void FrameTimelinePanel::paintTextLanes(QPainter& p, double top)
{
    const ZqColors& c = ZqColors::of(this);
    const LiveScene* s = scene();
    const double left = 8 + FrameTimelineEdits::kLabelW;
    const double length = shownLength();
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    for (std::size_t i = 0; i < s->texts.size(); ++i) {
        const double y = top + FrameTimelineEdits::kLaneH * double(i);
        const LiveText& t = s->texts[i];
        p.setPen(QColor::fromRgba(c.text));
        const QString label = tr("Text %1").arg(i + 1);
        p.drawText(QRectF(8, y, FrameTimelineEdits::kLabelW, FrameTimelineEdits::kLaneH), Qt::AlignVCenter, label);
        if (t.locked || t.pinned) {
            const double after = 8 + p.fontMetrics().horizontalAdvance(label) + 4;
            ZqIcon(ZqIcon::Glyph::lock).paint(p, QRectF(after, y + 6, 14, 14), 12, QColor::fromRgba(c.textMuted));
        }
        const double start = std::clamp(t.inTimeMs / 1000.0, 0.0, length);
        const QRectF bar(left + xOf(start), y + 4,
                         std::max((length - t.inTimeMs / 1000.0) * play_.edits.zoom, 24.0), FrameTimelineEdits::kLaneH - 8);
        const bool chosen = play_.edits.picked.count(int(i)) > 0;
        p.save();
        p.setClipRect(QRectF(left, y, laneWidth(), FrameTimelineEdits::kLaneH));
        timelineBar(p, bar, chosen ? QColor::fromRgba(kTimelineViolet) : timelineShade(kTimelineViolet, 0.16),
                    timelineShade(kTimelineViolet, chosen ? 1 : 0.55), 1);
        p.setPen(chosen ? QColor(Qt::white) : (c.isDark() ? QColor(Qt::white) : QColor(0xFF3A2380)));
        p.drawText(bar.adjusted(6, 0, -4, 0), Qt::AlignVCenter,
                   tr("starts %1s").arg(t.inTimeMs / 1000.0, 0, 'f', 2));
        p.restore();
    }
}

void FrameTimelinePanel::paintSourceLanes(QPainter& p, double top)
{
    const ZqColors& c = ZqColors::of(this);
    LiveScene* s = scene();
    std::vector<int> order = s->drawOrder(layout_.state().portrait());
    std::reverse(order.begin(), order.end());
    const double left = 8 + FrameTimelineEdits::kLabelW;
    for (std::size_t row = 0; row < order.size(); ++row) {
        const int box = order[row];
        const double y = top + FrameTimelineEdits::kLaneH * double(row);
        const bool chosen = layout_.state().selWindow == box;
        p.setPen(QColor::fromRgba(c.text));
        p.drawText(QRectF(8, y, FrameTimelineEdits::kLabelW, FrameTimelineEdits::kLaneH), Qt::AlignVCenter,
                   tr("Source %1").arg(box + 1));
        const std::optional<LiveSource>& src =
            box < int(s->windows.size()) ? s->windows[std::size_t(box)] : std::optional<LiveSource>();
        const QString label = !src ? tr("Empty") : layout_.sourceLabel ? layout_.sourceLabel(*src) : tr("Source");
        const QRectF bar(left + xOf(0), y + 4, std::max(shownLength() * play_.edits.zoom, 24.0),
                         FrameTimelineEdits::kLaneH - 8);
        p.save();
        p.setClipRect(QRectF(left, y, laneWidth(), FrameTimelineEdits::kLaneH));
        timelineBar(p, bar, chosen ? QColor::fromRgba(kTimelineTeal) : timelineShade(kTimelineTeal, 0.16),
                    timelineShade(kTimelineTeal, chosen ? 1 : 0.55), 1);
        p.setPen(chosen || c.isDark() ? QColor(Qt::white) : QColor(0xFF00544A));
        p.drawText(bar.adjusted(6, 0, -4, 0), Qt::AlignVCenter, label);
        p.restore();
    }
}

std::optional<int> FrameTimelinePanel::textAt(QPointF at) const
{
    const LiveScene* s = scene();
    if (!s)
        return std::nullopt;
    const double lanes = laneTop() + kRulerH + kFrameH;
    const int i = int(std::floor((at.y() - lanes) / FrameTimelineEdits::kLaneH));
    if (i < 0 || i >= int(s->texts.size()) || at.x() < 8 + FrameTimelineEdits::kLabelW)
        return std::nullopt;
    const double start = std::clamp(s->texts[std::size_t(i)].inTimeMs / 1000.0, 0.0, shownLength());
    return at.x() >= 8 + FrameTimelineEdits::kLabelW + xOf(start) ? std::optional<int>(i) : std::nullopt;
}

void FrameTimelinePanel::wheelEvent(QWheelEvent* event)
{
    const double d = FrameTimelineEdits::wheelDelta(event->angleDelta(), event->pixelDelta());
    const Qt::KeyboardModifiers m = event->modifiers();
    const FrameTimelineEdits::WheelStep step =
        FrameTimelineEdits::wheel(d, m & (Qt::ControlModifier | Qt::AltModifier), m & Qt::ShiftModifier,
                                  event->position().y() - laneTop(), play_.edits.zoom, hasClip());
    if (step.zoomFactor) {
        play_.edits.zoomBy(*step.zoomFactor);
        refresh();
    } else if (step.seekBy) {
        play_.seek(play_.head() + *step.seekBy, false);
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void FrameTimelinePanel::mousePressEvent(QMouseEvent* event)
{
    layout_.state().desk.timelineKeys = true;
    pressAt_ = event->position();
    lastX_ = pressAt_.x();
    const double y = pressAt_.y() - laneTop();
    if (event->button() == Qt::MiddleButton && hasClip()) {
        drag_ = Drag::middle;
        play_.scrubStart(play_.head());
        return;
    }
    if (event->button() != Qt::LeftButton || y < 0)
        return;
    if (y < kRulerH && hasClip()) {
        drag_ = Drag::ruler;
        const double x = pressAt_.x() - 8 - FrameTimelineEdits::kLabelW;
        play_.seek(play_.head() + (x - headX()) / play_.edits.zoom, true);
        return;
    }
    LiveScene* s = scene();
    if (const std::optional<int> t = textAt(pressAt_); s && t) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        play_.edits.tapText(*s, *t, ctrl);
        if (!ctrl) {
            layout_.state().selText = *t;
            layout_.state().selWindow.reset();
        }
        drag_ = Drag::text;
        dragText_ = t;
        play_.edits.groupStart(*s, *t);
        layout_.rebuild();
        update();
        return;
    }
    drag_ = Drag::marquee;
    play_.edits.part.reset();
    play_.edits.text.reset();
    if (s)
        play_.edits.marqueeStep(*s, pressAt_ - QPointF(8, laneTop()), {play_.head(), shownLength(), headX(), 0}, true,
                                event->modifiers() & Qt::ControlModifier);
    update();
}

void FrameTimelinePanel::mouseMoveEvent(QMouseEvent* event)
{
    const double dx = event->position().x() - lastX_;
    lastX_ = event->position().x();
    LiveScene* s = scene();
    switch (drag_) {
    case Drag::ruler:
    case Drag::middle:
        if (play_.edits.zoom > 0) {
            if (!layout_.state().desk.tlScrubbing)
                play_.scrubStart(play_.head());
            play_.scrubUpdate(play_.head() - dx / play_.edits.zoom);
        }
        break;
    case Drag::text:
        if (s && dragText_ && play_.edits.groupMove(*s, *dragText_, dx, play_.head(), shownLength())) {
            layout_.state().desk.previewSentScene.clear();
            update();
        }
        break;
    case Drag::marquee:
        if (s)
            play_.edits.marqueeStep(*s, event->position() - QPointF(8, laneTop()),
                                    {play_.head(), shownLength(), headX(), 0}, false, false);
        update();
        break;
    case Drag::none:
        break;
    }
}

void FrameTimelinePanel::mouseReleaseEvent(QMouseEvent*)
{
    const Drag was = std::exchange(drag_, Drag::none);
    if ((was == Drag::ruler || was == Drag::middle) && layout_.state().desk.tlScrubbing)
        play_.scrubEnd();
    if (was == Drag::text) {
        play_.edits.groupEnd();
        layout_.layoutCheckpoint();
    }
    if (was == Drag::marquee)
        play_.edits.marqueeEnd();
    dragText_.reset();
    update();
}

void FrameTimelinePanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    LiveScene* s = scene();
    const std::optional<int> t = textAt(event->position());
    if (!s || !t)
        return;
    if (const std::optional<QString> refusal = play_.edits.startHere(*s, play_.head(), t)) {
        layout_.screen().toast(*refusal);
        return;
    }
    layout_.state().desk.previewSentScene.clear();
    layout_.layoutCheckpoint();
    update();
}
