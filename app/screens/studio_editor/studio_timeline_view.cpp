/*
 * Draws the composite timeline and turns mouse input on it into calls on the controller and
 * changes to its model. Methods read that model afresh, and refresh() brings the header, the
 * placed lane widgets and the painting in line with it. Heights build on bodyTop() and x positions
 * on xOfTime(), which painting and hit testing share so that a press meets what was drawn. A press
 * is first offered to the chips, save icon, text lanes and label; what none of them takes may
 * select a part and then starts a drag. Moves scrub by that drag and the release ends it.
 */
#include "app/screens/studio_editor/studio_timeline_view.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/screens/studio_editor/ruler_painter.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_media_cache.h"
#include "app/screens/studio_editor/wave_painter.h"
#include "app/widgets/material_icon.h"

namespace {

constexpr int kTimelineHeaderH = 34;
constexpr int kTimelineChipsH = 46;
constexpr int kTimelineWarningH = 34;
constexpr int kTimelineRulerH = 20;
// The ruler's second labels sit from 14 to about 24 below its top: the lane starts below
// them so no label is cut off.
constexpr int kTimelineRulerToLane = 6;
constexpr int kTimelineLaneH = 32;
constexpr int kTimelineLabelW = 90;
const QColor kTimelineAmber(0xFF, 0xB3, 0x00);

// The stylesheet's plain rule sets white for every state of the button, so the second rule is
// needed for a disabled one to look faint.
QToolButton* timelineHeaderButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton{color:white;font-size:15px;padding:0 4px;}"
                                    "QToolButton:disabled{color:rgba(255,255,255,0.25);}"));
    return b;
}

} // namespace

// The controller is held by reference and must outlive the view. The closing refresh() gives the
// header its first texts and enabled states.
StudioTimelineView::StudioTimelineView(StudioEditorController& controller, QWidget* parent)
    : QWidget(parent)
    , c_(controller)
{
    setObjectName(QStringLiteral("studioTimeline"));
    setMinimumHeight(150);
    // With this attribute Qt does not clear the widget before painting, so paintEvent() has to
    // fill the whole rectangle itself, which it does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(6, 2, 6, 2);
    play_ = timelineHeaderButton(QStringLiteral("▶"), QStringLiteral("Play"), header_);
    time_ = new QLabel(header_);
    time_->setObjectName(QStringLiteral("studioTimeLabel"));
    time_->setStyleSheet(QStringLiteral("color:white;font-size:11px;"));
    zoomOut_ = timelineHeaderButton(QStringLiteral("−"), QStringLiteral("Zoom out timeline"), header_);
    zoomIn_ = timelineHeaderButton(QStringLiteral("+"), QStringLiteral("Zoom in timeline"), header_);
    undo_ = timelineHeaderButton(QStringLiteral("↶"), QStringLiteral("Undo"), header_);
    redo_ = timelineHeaderButton(QStringLiteral("↷"), QStringLiteral("Redo"), header_);
    zoomOut_->setObjectName(QStringLiteral("timelineZoomOut"));
    zoomIn_->setObjectName(QStringLiteral("timelineZoomIn"));
    undo_->setObjectName(QStringLiteral("timelineUndo"));
    redo_->setObjectName(QStringLiteral("timelineRedo"));
    play_->setObjectName(QStringLiteral("timelinePlay"));
    row->addWidget(play_);
    row->addWidget(time_);
    row->addStretch(1);
    for (QToolButton* b : {zoomOut_, zoomIn_, undo_, redo_})
        row->addWidget(b);
    // The result of togglePlay() is dropped, nothing here waits for it. The button's sign changes
    // only when refresh() next reads m.playing.
    connect(play_, &QToolButton::clicked, this, [this] {
        auto t = c_.togglePlay();
        Q_UNUSED(t);
    });
    connect(zoomOut_, &QToolButton::clicked, this, [this] { c_.zoomTimeline(0.7); });
    connect(zoomIn_, &QToolButton::clicked, this, [this] { c_.zoomTimeline(1.4); });
    connect(undo_, &QToolButton::clicked, this, [this] { c_.undo(); });
    connect(redo_, &QToolButton::clicked, this, [this] { c_.redo(); });
    refresh();
}

// The first text names tools of the image mode. paintEvent() passes false for a frame studio,
// which therefore gets the second text.
QString StudioTimelineView::stillNotice(bool imageMode)
{
    return imageMode ? QStringLiteral("Still image — use Crop and Blur below")
                     : QStringLiteral("Still image — adjust position, size & chroma below");
}

// True for a foreground that is a picture. It hides the header and lane widgets, cuts painting
// down to the notice and makes presses do nothing.
bool StudioTimelineView::still() const
{
    return c_.model().data.fgIsImage;
}

// Height of the band between header and body. A frame studio is tested first, so its band can hold
// the long-frame warning but not chips; logo and clip modes have no band. A value above 0 outside
// the frame studio is also what lets the chips be painted and pressed.
int StudioTimelineView::chipsHeight() const
{
    const StudioEditorModel& m = c_.model();
    if (m.frameStudio)
        return longFrame() ? kTimelineWarningH : 0;
    return m.logoMode || m.clipMode ? 0 : kTimelineChipsH;
}

// The limit is 10.5 and not 10 because the warning rounds its figure: 10.4 s gives no warning,
// 10.6 s is announced as 11s, so the text does not call a frame of "10s" too long.
bool StudioTimelineView::longFrame() const
{
    const StudioEditorModel& m = c_.model();
    return m.frameStudio && !m.data.fgPath.isEmpty() && m.data.keptDurationSec() > 10.5;
}

QString StudioTimelineView::longFrameWarning(double keptSec)
{
    return QStringLiteral("This frame is %1s. A long frame can make your live slow or jerky — %2s is recommended. "
                          "Use Split and Delete part to shorten it.")
        .arg(qRound(keptSec))
        .arg(10);
}

// Moves with the band: 34 + 46 = 80 with chips, 34 + 34 = 68 with the warning, 34 with neither.
// Everything below is measured from here, so it shifts when a frame becomes long.
int StudioTimelineView::bodyTop() const
{
    return kTimelineHeaderH + chipsHeight();
}

// The model's scrubSec sits at 40 % of the width and other times lie pxPerSec apart from it. With
// width 1000, scrubSec 5 and 100 px per second, t = 5 gives 400, t = 7 gives 600 and t = 0 gives
// -100, which is off the left edge.
double StudioTimelineView::xOfTime(double t) const
{
    const StudioEditorModel& m = c_.model();
    return 0.4 * width() + (t - m.scrubSec) * m.pxPerSec;
}

// With chips shown the lane runs from 80 + 20 + 6 = 106 to 138. The extra lanes and the waveform
// hang from its bottom edge, and presses are tested against the same rectangle.
QRectF StudioTimelineView::laneRect() const
{
    return QRectF(4, bodyTop() + kTimelineRulerH + kTimelineRulerToLane, width() - 8, kTimelineLaneH);
}

// The label keeps its place at the left of the lane while the blocks scroll beneath it, so it does
// not use xOfTime().
QRectF StudioTimelineView::labelRect() const
{
    const QRectF lane = laneRect();
    return QRectF(lane.left(), lane.top(), kTimelineLabelW, lane.height());
}

void StudioTimelineView::refresh()
{
    const StudioEditorModel& m = c_.model();
    header_->setVisible(!still());
    play_->setText(m.playing ? QStringLiteral("❚❚") : QStringLiteral("▶"));
    play_->setToolTip(m.playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // A frame studio shows the position to the millisecond, other modes to a tenth: 2.5 of 10
    // seconds reads "2.500s / 10.0s" or "2.5s / 10.0s".
    time_->setText(QStringLiteral("%1s / %2s").arg(m.scrubSec, 0, 'f', m.frameStudio ? 3 : 1).arg(m.dur(), 0, 'f', 1));
    // The buttons go grey at 20 px per second or less and at 480 or more. The wheel calls
    // zoomTimeline() without looking at them.
    zoomOut_->setEnabled(m.pxPerSec > 20);
    zoomIn_->setEnabled(m.pxPerSec < 480);
    undo_->setEnabled(c_.history().canUndo());
    redo_->setEnabled(c_.history().canRedo());
    // The lanes' top and visibility depend on the model as well as on the size, so a resize alone
    // would not keep them in place.
    placeLaneWidgets();
    update();
}

// The pointers are stored plainly and the widgets are not given a new parent here. They must stay
// alive while set, and be children of this view for the coordinates to fit.
void StudioTimelineView::setLaneWidgets(QWidget* effectLane, QWidget* watermarkLane)
{
    effectLane_ = effectLane;
    watermarkLane_ = watermarkLane;
    placeLaneWidgets();
}

void StudioTimelineView::placeLaneWidgets()
{
    const StudioEditorModel& m = c_.model();
    const bool shown = !m.frameStudio && m.clipMode && !m.data.fgPath.isEmpty() && !still();
    const double below = laneRect().bottom() + 2 + WavePainter::kStripHeight;
    if (effectLane_) {
        effectLane_->setGeometry(4, int(below + 3), width() - 8, 34);
        effectLane_->setVisible(shown);
        effectLane_->update();
    }
    if (watermarkLane_) {
        watermarkLane_->setGeometry(4, int(below + 40), width() - 8, 30);
        // The watermark lane has one condition more than the effect lane: it stays hidden in image
        // mode.
        watermarkLane_->setVisible(shown && !m.imageMode);
        watermarkLane_->update();
    }
}

// The header is in no layout of this view, so its width has to be set by hand on each resize, as
// with the lanes.
void StudioTimelineView::resizeEvent(QResizeEvent*)
{
    header_->setGeometry(0, 0, width(), kTimelineHeaderH);
    placeLaneWidgets();
}

// Two equal chips with 4 px at the sides and 8 px between them: at width 400 each is 192 wide,
// from 4 to 196 and from 204 to 396. The middle, 200, falls in the gap, which is why
// mousePressEvent() can split the band at half the width.
void StudioTimelineView::paintChips(QPainter& p)
{
    const StudioEditorModel& m = c_.model();
    const double w = (width() - 8 - 8) / 2.0;
    const struct {
        StudioEditorModel::Layer layer;
        const char* label;
        bool has;
    } chips[] = {{StudioEditorModel::Layer::background, "Background", m.data.bgPath.has_value()},
                 {StudioEditorModel::Layer::overlay, "Overlay", m.data.overlayPath.has_value()}};
    for (int i = 0; i < 2; ++i) {
        const QRectF r(4 + i * (w + 8), kTimelineHeaderH + 4, w, 38);
        const bool sel = m.selLayer == chips[i].layer;
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, sel ? QColor(0x3A, 0x4A, 0x5A) : QColor(0x26, 0x26, 0x26));
        p.setPen(QPen(sel ? QColor(255, 255, 255, 160) : QColor(255, 255, 255, 40), 1));
        p.drawPath(path);
        const QRectF thumb(r.left() + 5, r.top() + 5, 28, 28);
        p.fillRect(thumb, QColor(0x1A, 0x1A, 0x1A));
        // An empty layer gets a green plus, and its path is not read: the optional may be
        // dereferenced only in the other branch.
        if (!chips[i].has) {
            p.setPen(QPen(QColor(0x4C, 0xAF, 0x50), 2));
            p.drawLine(thumb.center() - QPointF(7, 0), thumb.center() + QPointF(7, 0));
            p.drawLine(thumb.center() - QPointF(0, 7), thumb.center() + QPointF(0, 7));
        } else {
            // A background clip cannot be loaded as a QImage, so its picture is the media cache's
            // frame nearest to 0.5 s. If no picture comes back the dark square stays.
            const bool bgClip = chips[i].layer == StudioEditorModel::Layer::background && !m.data.bgIsImage;
            const QString path = chips[i].layer == StudioEditorModel::Layer::background ? *m.data.bgPath : *m.data.overlayPath;
            const QImage img = bgClip ? c_.media().nearestThumb(path, 0.5) : QImage(path);
            if (!img.isNull())
                p.drawImage(thumb, img.scaled(28, 28, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        }
        QFont f = p.font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(sel ? Qt::white : QColor(255, 255, 255, 150));
        // Before the text lie 5 + 28 + 8 = 41 px, so taking 46 off the width leaves 5 px free at
        // the right.
        p.drawText(QRectF(thumb.right() + 8, r.top(), r.width() - 46, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromLatin1(chips[i].label));
    }
}

// Paints back to front under one rounded clip: lane, blocks, then the label, which must come last
// to cover blocks that scroll under it.
void StudioTimelineView::paintLane(QPainter& p)
{
    const StudioEditorModel& m = c_.model();
    const QRectF lane = laneRect();
    QPainterPath clip;
    clip.addRoundedRect(lane, 5, 5);
    p.fillPath(clip, QColor(255, 255, 255, 10));
    p.save();
    p.setClipPath(clip);
    if (m.data.fgPath.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        // Faint beside the white labels, yet readable on the lane: the ruler's 54 %.
        p.setPen(QColor(255, 255, 255, 138));
        p.drawText(lane, Qt::AlignCenter, QStringLiteral("← tap the label to add"));
    } else {
        // Running start of the next part in composite time. The parts are laid end to end whatever
        // their source times: after two parts of 4 s the third starts at 8.
        double u = 0;
        const auto parts = m.data.effectiveSegments();
        for (int i = 0; i < int(parts.size()); ++i) {
            const double len = parts[size_t(i)].duration();
            // At least 3 px, so that a very short part can still be seen and pressed. The block is
            // drawn 1 px in from each side, which leaves 2 px between neighbours.
            const double w = std::max(len * m.pxPerSec, 3.0);
            const QRectF block(xOfTime(u) + 1, lane.top(), w - 2, lane.height());
            const bool sel = m.selSegment && *m.selSegment == i;
            QPainterPath b;
            b.addRoundedRect(block, 4, 4);
            p.fillPath(b, sel ? QColor(0xFF, 0xB3, 0x00, int(255 * 0.35)) : QColor(255, 255, 255, int(255 * 0.14)));
            // Drawn over the fill but before the outline, so the pictures do not hide the amber
            // frame of a selected part.
            paintFilmstrip(p, block, parts[size_t(i)].s, parts[size_t(i)].e);
            p.setPen(sel ? QPen(kTimelineAmber, 2) : QPen(QColor(255, 255, 255, 90), 1));
            p.drawPath(b);
            // The width limit and the icon's place are worked out again in savePartIconRect(),
            // which the press is tested against. Both must change together.
            if (sel && w > 30) {
                const QRectF icon(block.right() - 3 - 20, block.top() + 2, 20, 20);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 150));
                p.drawEllipse(icon);
                p.setPen(kTimelineAmber);
                QFont f = p.font();
                f.setPixelSize(11);
                p.setFont(f);
                p.drawText(icon, Qt::AlignCenter, QStringLiteral("🔖"));
            }
            u += len;
        }
    }
    // the label box rides over the blocks
    const QRectF label = labelRect();
    const bool sel = m.selLayer == StudioEditorModel::Layer::foreground;
    p.fillRect(label, sel ? QColor(0x3A, 0x4A, 0x5A) : QColor(0x2E, 0x2E, 0x2E));
    QFont f = p.font();
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(sel ? Qt::white : QColor(255, 255, 255, 150));
    QString text = still() ? QStringLiteral("Image") : m.fgIsGif() ? QStringLiteral("GIF") : QStringLiteral("Video");
    if (m.frameStudio && m.data.fgPath.isEmpty())
        text = QStringLiteral("Video / Image");
    // A 15 px icon (a green add icon until a foreground is set, then the media kind's in
    // white), 4 px, then the label on one line.
    const bool empty = m.data.fgPath.isEmpty();
    // The icon is a word drawn as text in the icon font set below, so the painter's font has to be
    // put back before the label is drawn.
    const QString icon = empty ? QStringLiteral("add") : still() ? QStringLiteral("image") : m.fgIsGif() ? QStringLiteral("gif") : QStringLiteral("movie");
    const QRectF iconBox(label.left() + 6, label.center().y() - 7.5, 15, 15);
    QFont iconFont(MaterialIcon::family());
    iconFont.setPixelSize(15);
    p.setFont(iconFont);
    p.setPen(empty ? QColor(0x4C, 0xAF, 0x50) : QColor(Qt::white));
    p.drawText(iconBox, Qt::AlignCenter, icon);
    p.setFont(f);
    p.setPen(sel ? Qt::white : QColor(255, 255, 255, 150));
    // The icon ends 6 + 15 = 21 px into the 90 px label, so the text runs from 25 to 86. Longer
    // text is elided to these 61 px.
    const QRectF textBox(iconBox.right() + 4, label.top(), label.right() - 4 - (iconBox.right() + 4), label.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text, Qt::ElideRight, int(textBox.width())));
    p.restore();
}

void StudioTimelineView::paintExtraLanes(QPainter& p, double top)
{
    const StudioEditorModel& m = c_.model();
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    const auto lane = [&](double y, double h, const QString& label) {
        const QRectF r(4, y, width() - 8, h);
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        p.fillPath(path, QColor(255, 255, 255, 8));
        p.setPen(QColor(255, 255, 255, 110));
        p.drawText(r.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
    };
    if (m.frameStudio) {
        for (int i = 0; i < int(m.texts.size()); ++i) {
            const Json& t = m.texts[size_t(i)];
            // Milliseconds to seconds, 2500 becoming 2.5. A missing time counts as 0, and one past
            // the end is held at the end. std::clamp needs m.dur() to be 0 or more.
            const double start = std::clamp(t.value("inTimeMs", 0.0) / 1000.0, 0.0, m.dur());
            // Rows follow each other every 32 + 3 = 35 px. mousePressEvent() divides by the same
            // step to find the text pressed.
            const QRectF r(4, top + 3 + i * (kTimelineLaneH + 3), width() - 8, kTimelineLaneH);
            p.fillRect(r, QColor(255, 255, 255, 10));
            const double left = xOfTime(start);
            // The bar runs from the text's start to the end of the composite; 8 px keep one that
            // starts at the very end visible.
            const QRectF bar(left, r.top(), std::max((m.dur() - start) * m.pxPerSec, 8.0), r.height());
            p.fillRect(bar, QColor(255, 255, 255, 30));
            QString label;
            // The first item is used only if it is a string. When it is missing or blank after
            // trimming, the row is called by its number, starting with "Text 1".
            if (const auto items = t.find("items"); items != t.end() && items->is_array() && !items->empty()
                && (*items)[0].is_string())
                label = QString::fromStdString((*items)[0].get<std::string>()).trimmed();
            if (label.isEmpty())
                label = QStringLiteral("Text %1").arg(i + 1);
            p.setPen(Qt::white);
            p.drawText(bar.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
        }
        return;
    }
    paintWaveStrip(p, top);
    const double below = top + 2 + WavePainter::kStripHeight;
    if (m.clipMode && !m.data.fgPath.isEmpty() && !effectLane_) {
        lane(below + 3, 34, m.data.effect ? QStringLiteral("Effect ✓") : QStringLiteral("Effect"));
        if (!m.imageMode && !watermarkLane_)
            lane(below + 40, 30, m.data.wm ? QStringLiteral("Watermark ✓") : QStringLiteral("Watermark"));
    }
}

// Repeats the block arithmetic of paintLane(). A selected part starting at x = 400 and 200 px wide
// has its right edge at 599, so the icon spans 576 to 596. The result is null for parts of 30 px
// or less and for a selected index past the last part.
std::optional<QRectF> StudioTimelineView::savePartIconRect() const
{
    const StudioEditorModel& m = c_.model();
    if (m.data.fgPath.isEmpty() || !m.selSegment || still())
        return std::nullopt;
    double u = 0;
    const auto parts = m.data.effectiveSegments();
    for (int i = 0; i < int(parts.size()); ++i) {
        const double len = parts[size_t(i)].duration();
        const double w = std::max(len * m.pxPerSec, 3.0);
        if (i == *m.selSegment) {
            if (w <= 30)
                return std::nullopt;
            const double right = xOfTime(u) + 1 + w - 2;
            return QRectF(right - 3 - 20, laneRect().top() + 2, 20, 20);
        }
        u += len;
    }
    return std::nullopt;
}

// Tiles the block with cached frames of the source range s to e. Without cached frames the block
// keeps its plain fill.
void StudioTimelineView::paintFilmstrip(QPainter& p, const QRectF& block, double s, double e) const
{
    const StudioEditorModel& m = c_.model();
    const auto* thumbs = c_.media().thumbs(m.data.fgPath);
    const double bw = block.width(), bh = block.height();
    // Written as !(bw > 1) so that a NaN width is turned away as well. A part at the 3 px minimum
    // has a block 1 px wide and ends here.
    if (!thumbs || thumbs->empty() || !(bw > 1) || !(bh > 1) || !std::isfinite(bw) || !std::isfinite(bh))
        return;
    const QImage& first = thumbs->front().img;
    const double aspect = first.height() < 1 ? 16.0 / 9.0 : double(first.width()) / first.height();
    const double tw = std::max(bh * aspect, 8.0);
    // Enough tiles to cover the block, the last one cut by the clip: a 16:9 frame 32 px high is
    // about 57 wide, so 200 px take 4. After 400 tiles the strip stops, which bounds the work on a
    // block that is zoomed very wide.
    const int n = std::clamp(int(std::ceil(bw / tw)), 1, 400);
    const double span = e - s;
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(block, 3, 3);
    // Intersecting keeps the lane's own clip in force; replacing it would let blocks paint past
    // the lane's rounded ends.
    p.setClipPath(clip, Qt::IntersectClip);
    p.setOpacity(0.85);
    for (int k = 0; k < n; ++k) {
        // Each tile shows the middle of its share of the range: for 2 to 10 s in 4 tiles these are
        // 3, 5, 7 and 9 s. An empty range uses its start.
        const double at = span <= 0 ? s : s + (k + 0.5) / n * span;
        const QImage img = c_.media().nearestThumb(m.data.fgPath, at);
        const QRectF tile(block.left() + k * tw, block.top(), tw, bh);
        if (!img.isNull() && tile.right() >= 0 && tile.left() <= width())
            p.drawImage(tile, img);
    }
    p.restore();
}

// The strip's ground is painted even when there are no peaks, so the lane stays visible before a
// foreground or its waveform is there.
void StudioTimelineView::paintWaveStrip(QPainter& p, double top)
{
    const StudioEditorModel& m = c_.model();
    const QRectF strip(4, top + 2, width() - 8, WavePainter::kStripHeight);
    QPainterPath path;
    path.addRoundedRect(strip, 4, 4);
    p.fillPath(path, QColor(255, 255, 255, 8));
    const std::vector<double>* peaks = m.data.fgPath.isEmpty() ? nullptr : c_.media().peaks(m.data.fgPath);
    if (!peaks)
        return;
    // The painter's segment list is new on every paint; the peaks are the cache's own.
    const double playX = 0.4 * width() - strip.left();
    // The playhead is given in the strip's own coordinates, because the painter is moved to the
    // strip's corner below: at width 1000 it is 400 - 4 = 396.
    auto segs = std::make_shared<const std::vector<WaveSeg>>(WavePainter::segsOf(m.data, playX, m.scrubSec, m.pxPerSec));
    // The peaks are wrapped in a shared_ptr with an empty owner, which neither frees them nor
    // keeps them alive. That holds only because the painter is used up within this call.
    const WavePainter painter(std::shared_ptr<const std::vector<double>>(std::shared_ptr<void>(), peaks), std::move(segs));
    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    p.translate(strip.topLeft());
    painter.paint(p, strip.size());
    p.restore();
}

void StudioTimelineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x16, 0x16, 0x16));
    const StudioEditorModel& m = c_.model();
    if (still()) {
        QFont f = p.font();
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 170));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("🖼  ") + stillNotice(m.imageMode && !m.frameStudio));
        return;
    }
    // The warning takes the place of the chips, and chipsHeight() has already made room for it.
    // Only one of the two can show.
    if (longFrame()) {
        const QRectF band(0, kTimelineHeaderH, width(), kTimelineWarningH);
        p.fillRect(band, QColor(0x3A, 0x2A, 0x00));
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(QColor(0xFF, 0xB3, 0x00));
        p.drawText(band.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("⚠"));
        p.setPen(Qt::white);
        p.drawText(band.adjusted(28, 2, -8, -2), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                   longFrameWarning(c_.model().data.keptDurationSec()));
    } else if (chipsHeight() > 0) {
        paintChips(p);
    }
    const double playX = 0.4 * width();
    // The order counts: the ruler's picture reaches below its area, so the lanes go over it, and
    // the playhead comes last to cross them all.
    paintRuler(p, QRectF(0, bodyTop(), width(), kTimelineRulerH));
    paintLane(p);
    paintExtraLanes(p, laneRect().bottom());
    // the playhead
    p.fillRect(QRectF(playX - 1, bodyTop(), 2, height() - bodyTop()), QColor(0xF4, 0x43, 0x36));
    QPainterPath head;
    head.moveTo(playX - 8, bodyTop());
    head.lineTo(playX + 8, bodyTop());
    head.lineTo(playX, bodyTop() + 10);
    head.closeSubpath();
    p.fillPath(head, QColor(0xF4, 0x43, 0x36));
}

// Copies the kept ruler picture, drawing it anew first if needed. It stands apart from the lane
// painting, so a repaint that leaves the ruler as it was costs one image copy.
void StudioTimelineView::paintRuler(QPainter& p, const QRectF& area)
{
    const StudioEditorModel& m = c_.model();
    const RulerPainter ruler{m.scrubSec, m.dur(), m.pxPerSec, 0.4 * width()};
    const qreal dpr = devicePixelRatioF();
    // The labels hang below the ruler's 20 px (the lanes drawn later cover what they reach).
    const QSizeF drawn(area.width(), area.height() + 12);
    const QSize pixels = (drawn * dpr).toSize();
    // The size is compared in device pixels, so a move to a screen of another scale also redraws:
    // 800 x 32 at a ratio of 1.5 is 1200 x 48.
    if (!lastRuler_ || ruler.shouldRepaint(*lastRuler_) || rulerImage_.size() != pixels) {
        rulerImage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so the ruler is drawn in the same logical units as the
        // widget. The fill after it is needed because a new QImage starts with undefined pixels.
        rulerImage_.setDevicePixelRatio(dpr);
        rulerImage_.fill(Qt::transparent);
        QPainter rp(&rulerImage_);
        rp.setRenderHints(p.renderHints());
        ruler.paint(rp, QRectF(QPointF(0, 0), area.size()));
        lastRuler_ = ruler;
        ++rulerDraws_;
    }
    p.drawImage(area.topLeft(), rulerImage_);
}

// The tests run from the topmost target down and the first that takes the press returns. Selecting
// a part does not return, so the same press can select and then drag.
void StudioTimelineView::mousePressEvent(QMouseEvent* e)
{
    StudioEditorModel& m = c_.model();
    if (still())
        return;
    const QPointF pos = e->position();
    if (!c_.model().frameStudio && chipsHeight() > 0 && pos.y() >= kTimelineHeaderH && pos.y() < bodyTop()) {
        const bool left = pos.x() < width() / 2.0;
        m.selLayer = left ? StudioEditorModel::Layer::background : StudioEditorModel::Layer::overlay;
        m.tool.clear();
        m.effectMode = false;
        m.wmMode = false;
        // Called before the picker is asked for, so that what the screen closes on a selection is
        // closed before the picker opens. An occupied layer is only selected.
        if (onSelect)
            onSelect();
        const bool has = left ? m.data.bgPath.has_value() : m.data.overlayPath.has_value();
        if (!has && onPickLayer)
            onPickLayer(int(m.selLayer));
        emit c_.changed();
        return;
    }
    if (pos.y() < bodyTop())
        return;
    // Tested before the blocks because the icon lies on one. A result here also means that
    // selSegment is set, so it may be dereferenced.
    if (const auto icon = savePartIconRect(); icon && icon->contains(pos) && onSavePart) {
        onSavePart(*m.selSegment);
        return;
    }
    if (m.frameStudio && pos.y() > laneRect().bottom() + 3 && onFocusText) {
        // A press 40 px below the first row's top gives 40 / 35, cut to 1, the second text. The 3
        // px gap counts to the row above it. Below the last row the press goes on and becomes a
        // drag.
        const int i = int((pos.y() - laneRect().bottom() - 3) / (kTimelineLaneH + 3));
        if (i >= 0 && i < int(m.texts.size())) {
            onFocusText(i);
            return;
        }
    }
    if (laneRect().contains(pos) && m.frameStudio) {
        // The clip's lane takes the focus back from a box or text.
        m.focusedBox.reset();
        m.focusedText.reset();
        m.clipFocused = true;
    }
    // The label covers the blocks, so it must be asked before them; otherwise a press on it would
    // select a part hidden underneath.
    if (labelRect().contains(pos)) {
        m.selLayer = StudioEditorModel::Layer::foreground;
        m.tool.clear();
        m.effectMode = false;
        m.wmMode = false;
        if (onSelect)
            onSelect();
        if (m.data.fgPath.isEmpty() && onPickLayer)
            onPickLayer(int(StudioEditorModel::Layer::foreground));
        emit c_.changed();
        return;
    }
    if (laneRect().contains(pos) && !m.data.fgPath.isEmpty()) {
        double u = 0;
        const auto parts = m.data.effectiveSegments();
        for (int i = 0; i < int(parts.size()); ++i) {
            const double len = parts[size_t(i)].duration();
            const double left = xOfTime(u);
            // Uses the same start and 3 px minimum as paintLane(), but the full width without the
            // 1 px insets, so the gaps between blocks can be pressed too. The right edge belongs
            // to the next part.
            if (pos.x() >= left && pos.x() < left + std::max(len * m.pxPerSec, 3.0)) {
                m.selLayer = StudioEditorModel::Layer::foreground;
                m.selSegment = i;
                m.tool.clear();
                m.effectMode = false;
                m.wmMode = false;
                if (onSelect)
                    onSelect();
                emit c_.changed();
                break;
            }
            u += len;
        }
    }
    // The velocity starts at 0, so a press released without a move carries no speed over from the
    // drag before.
    dragging_ = true;
    lastPos_ = pos;
    dragVelocity_ = 0;
    lastMoveMs_ = QDateTime::currentMSecsSinceEpoch();
    c_.stopFling();
    c_.beginPinch();
}

void StudioTimelineView::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_)
        return;
    const double dx = e->position().x() - lastPos_.x();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Pixels per second over the last step alone: 6 px in 12 ms give 500. Two events in the same
    // millisecond would divide by zero, so the earlier value is kept then.
    if (now > lastMoveMs_)
        dragVelocity_ = dx * 1000.0 / double(now - lastMoveMs_);
    lastMoveMs_ = now;
    lastPos_ = e->position();
    if (dx != 0)
        c_.scrubBy(dx);
}

void StudioTimelineView::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging_)
        return;
    dragging_ = false;
    // A pointer held still sends no moves, so the last velocity would linger. After 80 ms without
    // a move it counts as 0.
    const bool recent = QDateTime::currentMSecsSinceEpoch() - lastMoveMs_ < 80;
    // A frame studio gets flingScrub() on every release, with 0 when there is no speed to pass on;
    // other modes call endScrub().
    if (c_.model().frameStudio)
        c_.flingScrub(recent ? dragVelocity_ : 0);
    else
        c_.endScrub();
}

void StudioTimelineView::wheelEvent(QWheelEvent* e)
{
    // An ignored wheel event goes on to the parent, so plain scrolling still works over the
    // timeline.
    if (!(e->modifiers() & Qt::AltModifier)) {
        e->ignore();
        return;
    }
    // X11 turns Alt+wheel into a horizontal delta: read either axis.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    // Only the sign of the delta counts, not its size. A delta of 0 on both axes falls on the
    // zoom-out side.
    c_.zoomTimeline(delta <= 0 ? 0.89 : 1.12);
    e->accept();
}
