/*
 * Draws the effect sections and keys as a strip that slides under a fixed playhead, and turns
 * presses on it into edits. Painting and hit testing both place times with xOfTime, so a press
 * lands on what is drawn there. Sections, keys, selection and zoom are read from the controller's
 * model, and edits go to its effect editor; the widget itself keeps just the grabbed handle and
 * the last pointer x. A press is offered to the label, then a handle, then a section, and is
 * otherwise ignored so that the parent receives it.
 */
#include "app/screens/studio_editor/studio_effect_lane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/tracking_effect_editor.h"

namespace {

const QColor kEffLaneBlue(0x81, 0xD4, 0xFA);

} // namespace

StudioEffectLane::StudioEffectLane(StudioEditorController& controller, QWidget* parent)
    : QWidget(parent)
    , c_(controller)
{
    setObjectName(QStringLiteral("studioEffectLane"));
    setFixedHeight(kHeight);
}

// A 992 px lane belongs to a 1000 px timeline: its playhead is at 400, which is 396 in lane
// coordinates.
double StudioEffectLane::playX() const
{
    // The lane sits 4 px in from the timeline's edges.
    return 0.4 * (width() + 8) - 4;
}

// With the playhead at 396, a play position of 10 s and 50 px per second, 12 s lands at 496;
// earlier times fall to the left and may be negative.
double StudioEffectLane::xOfTime(double t) const
{
    const StudioEditorModel& m = c_.model();
    return playX() + (t - m.scrubSec) * m.pxPerSec;
}

// Hit testing asks this too, so sections that are not drawn cannot be grabbed or selected.
bool StudioEffectLane::sectionsShown() const
{
    const StudioEditorModel& m = c_.model();
    return m.data.effect.has_value() || !m.keys.empty() || m.effectMode;
}

std::optional<std::pair<int, bool>> StudioEffectLane::handleAt(QPointF pos) const
{
    if (!sectionsShown() || pos.x() < kLabelWidth)
        return std::nullopt;
    const auto& wins = c_.model().effWins;
    // Later sections first: at a touching boundary the next section's start wins.
    for (int i = int(wins.size()) - 1; i >= 0; --i)
        for (const bool start : {true, false}) {
            // The grab zone is 18 px wide around a bar drawn 6 px wide. Start is tried before end,
            // so on a section too narrow to separate the two zones the start wins.
            const double x = xOfTime(start ? wins[size_t(i)].start : wins[size_t(i)].end);
            if (pos.x() >= x - 9 && pos.x() < x + 9)
                return std::pair{i, start};
        }
    return std::nullopt;
}

std::optional<int> StudioEffectLane::sectionAt(QPointF pos) const
{
    if (!sectionsShown() || pos.x() < kLabelWidth)
        return std::nullopt;
    const StudioEditorModel& m = c_.model();
    for (int i = 0; i < int(m.effWins.size()); ++i) {
        const double left = xOfTime(m.effWins[size_t(i)].start);
        // Same limits as in paintEvent, so a section of 0.01 s at 50 px per second, 0.5 px long,
        // is drawn and hit as 2 px.
        const double w = std::clamp((m.effWins[size_t(i)].end - m.effWins[size_t(i)].start) * m.pxPerSec, 2.0, 100000.0);
        if (pos.x() >= left && pos.x() < left + w)
            return i;
    }
    return std::nullopt;
}

void StudioEffectLane::paintEvent(QPaintEvent*)
{
    const StudioEditorModel& m = c_.model();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF lane(0.5, 0.5, width() - 1, height() - 1);
    QPainterPath frame;
    frame.addRoundedRect(lane, 5, 5);
    p.fillPath(frame, QColor(255, 255, 255, 10));
    p.save();
    p.setClipPath(frame);
    if (sectionsShown()) {
        for (int i = 0; i < int(m.effWins.size()); ++i) {
            const auto& w = m.effWins[size_t(i)];
            const QRectF block(xOfTime(w.start), 0, std::clamp((w.end - w.start) * m.pxPerSec, 2.0, 100000.0), height());
            const bool sel = i == m.selWin;
            QColor fill = kEffLaneBlue;
            fill.setAlphaF(sel ? 0.42f : 0.16f);
            p.fillRect(block, fill);
            QColor edge = sel ? QColor(Qt::white) : kEffLaneBlue;
            if (!sel)
                edge.setAlphaF(0.6f);
            const double pen = sel ? 1.5 : 0.8;
            p.setPen(QPen(edge, pen));
            // The edge runs inside the lane, clear of the lane's own frame drawn over it.
            const double inset = 1.0 + pen / 2;
            p.drawRect(block.adjusted(0, inset, 0, -inset));
        }
        for (const TrackingKeyframe& k : m.keys) {
            const QRectF mark(xOfTime(k.timeSec) - 4, 9, 8, 16);
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(kEffLaneBlue);
            p.drawRoundedRect(mark, 2, 2);
        }
        // A second pass, so the bars lie over the key marks and no later section's fill covers an
        // earlier one's end bar.
        for (const auto& w : m.effWins)
            for (const double t : {w.start, w.end}) {
                const QRectF bar(xOfTime(t) - 3, 2, 6, height() - 4);
                p.setPen(QPen(Qt::white, 1));
                p.setBrush(kEffLaneBlue);
                p.drawRoundedRect(bar, 3, 3);
                p.setPen(QPen(QColor(0x1A, 0x1A, 0x1A), 1));
                for (const double dy : {-3.0, 0.0, 3.0})
                    p.drawLine(QPointF(bar.center().x() - 1.5, bar.center().y() + dy),
                               QPointF(bar.center().x() + 1.5, bar.center().y() + dy));
            }
    }
    // Drops the clip, which would otherwise cut off the outer half of the frame's line.
    p.restore();
    if (m.effectMode) {
        p.setPen(QPen(kEffLaneBlue, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(frame);
    }
    // The label, pinned to the lane's left edge.
    const QRectF label(0, 0, kLabelWidth, height());
    QPainterPath lp;
    lp.addRoundedRect(label, 5, 5);
    p.fillPath(lp, m.effectMode ? QColor(0xFF3A4A5Au) : QColor(0xFF2E2E2Eu));
    QFont f = p.font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const bool has = m.data.effect.has_value() || !m.keys.empty();
    p.setPen(has ? kEffLaneBlue : QColor(0x9E, 0x9E, 0x9E));
    p.drawText(label.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("◍"));
    p.setPen(Qt::white);
    p.drawText(label.adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               m.effectMode ? QStringLiteral("Effect ✓") : QStringLiteral("Effect"));
}

void StudioEffectLane::mousePressEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    TrackingEffectEditor& ed = c_.effect();
    if (pos.x() < kLabelWidth) {
        ed.toggleEffectMode();
        return;
    }
    // Handles come before sections because a handle's zone reaches 9 px into its section, which
    // would otherwise take the press.
    if (const auto handle = handleAt(pos)) {
        dragging_ = handle;
        lastX_ = pos.x();
        return;
    }
    if (const auto section = sectionAt(pos)) {
        ed.selectSection(*section);
        return;
    }
    e->ignore(); // the timeline scrubs
}

void StudioEffectLane::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_) {
        e->ignore();
        return;
    }
    // Each move passes on just the step since the last one: 25 px at 50 px per second asks for a
    // shift of 0.5 s.
    const double dx = e->position().x() - lastX_;
    lastX_ = e->position().x();
    const double pps = c_.model().pxPerSec;
    if (dx != 0 && pps > 0)
        c_.effect().dragRangeHandle(dragging_->first, dragging_->second, dx / pps);
}

void StudioEffectLane::mouseReleaseEvent(QMouseEvent* e)
{
    if (!dragging_) {
        e->ignore();
        return;
    }
    dragging_.reset();
}
