/*
 * Turns a box's eight pin offsets into four screen corners, and grip drags back into offsets. The
 * corners come from scaling the offsets by the box size and rotating about its centre; a drag
 * undoes that rotation first. Each drag step writes the draft source, rebuilds the layout and
 * pushes the pin to the engines, and the end of the drag reports the layout as changed. Which box
 * is being pinned lives in the shared CanvasEditState, which the badge switches.
 */
#include "app/screens/live_studio/canvas/pc_corner_pin.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_source.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
namespace pc_corner_pin_parts {

// A missing pin, or one without exactly eight values, counts as unpinned: eight zeros leave the
// corners on the box. Callers can therefore index 0 to 7 unchecked. Corner k keeps its x at 2k and
// its y at 2k + 1.
std::vector<double> pinOf(const LiveSource& s)
{
    return s.pin && s.pin->size() == 8 ? *s.pin : std::vector<double>(8, 0.0);
}

PcOverlayItem grip(const QString& key, QPointF at, bool corner)
{
    PcOverlayItem item;
    item.key = key;
    // The grab area is 14 px square around the point, larger than the 11 or 9 px mark painted in
    // its middle, so the grip is easier to hit.
    item.rect = QRectF(at.x() - 7, at.y() - 7, 14, 14);
    item.cursor = Qt::CrossCursor;
    item.paint = [corner](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        const double size = corner ? 11 : 9;
        const QRectF shape(r.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 79));
        if (corner)
            p.drawRect(shape.translated(0, 1).adjusted(-1, -1, 1, 1));
        else
            p.drawEllipse(shape.translated(0, 1).adjusted(-1, -1, 1, 1));
        p.setPen(QPen(PcCornerPin::kViolet, 2));
        p.setBrush(corner ? QColor(Qt::white) : PcCornerPin::kViolet);
        if (corner)
            p.drawRect(shape.adjusted(1, 1, -1, -1));
        else
            p.drawEllipse(shape.adjusted(1, 1, -1, -1));
    };
    return item;
}

} // namespace pc_corner_pin_parts
} // namespace

namespace pcp = pc_corner_pin_parts;

void PcPinPainter::paint(QPainter& p) const
{
    if (points.size() != 4)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    QPolygonF shape;
    for (const QPointF& point : points)
        shape << point;
    p.drawPolygon(shape);
}

bool PcPinPainter::differsFrom(const PcPinPainter& old) const
{
    return colour != old.colour || points != old.points;
}

std::array<QPointF, 4> PcCornerPin::corners(const LiveSource& source, const QRectF& box)
{
    const std::vector<double> p = pcp::pinOf(source);
    const std::array<QPointF, 4> plain = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
    const QPointF c = box.center();
    const double a = source.boxRotDeg * std::numbers::pi / 180;
    std::array<QPointF, 4> out;
    for (std::size_t k = 0; k < 4; ++k) {
        // Offsets apply before the turn. On a 200 × 100 box, the pair 0.1, -0.2 moves its corner
        // 20 px right and 20 px up; the result then turns about the centre of the plain box, which
        // the pin does not shift.
        const QPointF moved = plain[k] + QPointF(p[2 * k] * box.width(), p[2 * k + 1] * box.height());
        const QPointF d = moved - c;
        out[k] = c + QPointF(d.x() * std::cos(a) - d.y() * std::sin(a), d.x() * std::sin(a) + d.y() * std::cos(a));
    }
    return out;
}

std::vector<double> PcCornerPin::dragged(const LiveSource& source, const std::vector<int>& moved, QPointF m, double w,
                                         double h)
{
    std::vector<double> pin = pcp::pinOf(source);
    // Guards the divisions by w and h below; a box under 1 px either way keeps its pin.
    if (w < 1 || h < 1)
        return pin;
    // A drag along the box's own axes changes only x or only y offsets, whatever its angle.
    const double a = -source.boxRotDeg * std::numbers::pi / 180;
    // For a box turned by 90°, a movement of 10 px straight down gives fx = 10 and fy = 0; with w
    // = 200 that adds 0.05 to the x offset.
    const double fx = m.x() * std::cos(a) - m.y() * std::sin(a);
    const double fy = m.x() * std::sin(a) + m.y() * std::cos(a);
    for (int k : moved) {
        if (k < 0 || k > 3)
            continue;
        const std::size_t i = static_cast<std::size_t>(2 * k);
        // The movement is added to the stored offset, so a caller must pass the step since the
        // last call, not the distance from the start of the drag.
        pin[i] = std::clamp(pin[i] + fx / w, -1.0, 2.0);
        pin[i + 1] = std::clamp(pin[i + 1] + fy / h, -1.0, 2.0);
    }
    return pin;
}

void PcCornerPin::drag(PcLayout& layout, int index, const std::vector<int>& moved, QPointF movement, double w, double h)
{
    LiveSource* src = pcDraftSource(layout, index);
    if (!src || w < 1 || h < 1)
        return;
    src->pin = dragged(*src, moved, movement, w, h);
    // The new pin is stored before the rebuild, so whatever is laid out again reads the new
    // offsets.
    layout.rebuild();
    push(layout, index, *src->pin);
}

void PcCornerPin::push(PcLayout& layout, int index, const std::vector<double>& pin)
{
    // Neither send is awaited, so a drag step does not wait for the engines' answers.
    auto toPreview = LivePreviewSession::instance().setWindowPin(index, pin);
    Q_UNUSED(toPreview);
    if (layout.state().editingProgram()) {
        auto toProgram = LiveStreamService::setWindowPin(index, pin);
        Q_UNUSED(toProgram);
    }
}

std::vector<PcOverlayItem> PcCornerPin::ui(PcLayout& layout, int index, const LiveSource& source, const QRectF& box)
{
    std::vector<PcOverlayItem> out;
    const std::array<QPointF, 4> c = corners(source, box);
    PcOverlayItem outline;
    outline.key = QStringLiteral("pinline_%1").arg(index);
    QRectF bounds(c[0], c[0]);
    for (const QPointF& point : c)
        bounds = bounds.united(QRectF(point, point));
    outline.rect = bounds.adjusted(-2, -2, 2, 2);
    outline.passThrough = true;
    const PcPinPainter painter{std::vector<QPointF>(c.begin(), c.end()), kViolet};
    outline.paint = [painter](QPainter& p, const QRectF&) { painter.paint(p); };
    out.push_back(std::move(outline));
    PcLayout* pc = &layout;
    const double w = box.width(), h = box.height();
    // The handlers run after ui() has returned, so they hold the index, size and corner list by
    // value. The layout is held by plain pointer and must outlive the items.
    const auto wire = [pc, index, w, h](PcOverlayItem& item, std::vector<int> moved) {
        item.onDragMove = [pc, index, w, h, moved](QPointF d, QPointF, Qt::KeyboardModifiers) {
            PcCornerPin::drag(*pc, index, moved, d, w, h);
        };
        item.onDragEnd = [pc](QPointF, Qt::KeyboardModifiers) { pc->layoutChanged(); };
    };
    for (int k = 0; k < 4; ++k) {
        // Edge k joins corner k to the next one, with 3 wrapping to 0. Its grip sits at the
        // midpoint and moves both corners by the same step, so the edge keeps its direction unless
        // a limit stops one of them.
        const int next = (k + 1) % 4;
        PcOverlayItem edge = pcp::grip(QStringLiteral("pinedge_%1_%2").arg(index).arg(k),
                                       (c[static_cast<std::size_t>(k)] + c[static_cast<std::size_t>(next)]) / 2, false);
        wire(edge, {k, next});
        out.push_back(std::move(edge));
    }
    for (int k = 0; k < 4; ++k) {
        PcOverlayItem corner = pcp::grip(QStringLiteral("pincorner_%1_%2").arg(index).arg(k), c[static_cast<std::size_t>(k)], true);
        wire(corner, {k});
        out.push_back(std::move(corner));
    }
    return out;
}

PcOverlayItem PcCornerPin::badge(PcLayout& layout, int index, double x, double y, double W, double H)
{
    const bool editing = layout.edit().pinEditBox == index;
    PcOverlayItem item;
    item.key = QStringLiteral("boxpin_%1").arg(index);
    // The upper bound never drops below 0, so a canvas smaller than 18 px puts the badge at 0
    // rather than reversing the range.
    item.rect = QRectF(tolerantClamp(x, 0.0, std::max(W - 18, 0.0)), tolerantClamp(y, 0.0, std::max(H - 18, 0.0)), 18, 18);
    item.tooltip = editing ? QObject::tr("Done") : QObject::tr("Corner pin");
    item.cursor = Qt::PointingHandCursor;
    item.paint = [editing](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        p.fillPath(path, editing ? kViolet : QColor(0, 0, 0, 138));
        if (editing) {
            ZqIcon(ZqIcon::Glyph::check).paint(p, r, 11, Qt::white);
            return;
        }
        // Four corners pulled out of square.
        const QPointF c = r.center();
        const PcPinPainter shape{{c + QPointF(-4.5, -3), c + QPointF(4, -4.5), c + QPointF(3, 4), c + QPointF(-4, 3)},
                                 Qt::white};
        shape.paint(p);
    };
    PcLayout* pc = &layout;
    item.onClick = [pc, index](QPointF, Qt::KeyboardModifiers) {
        CanvasEditState& c = pc->edit();
        if (c.pinEditBox == index) {
            c.pinEditBox.reset();
        } else {
            c.pinEditBox = index;
            // Pin editing ends crop mode on whichever box has it, and the shape poll restarts as
            // it does in setCropWin. Picture panning ends only if it is on this same box.
            if (c.cropBox) {
                c.cropBox.reset();
                pc->sourceShapes().restartPoll();
            }
            if (c.picturePanBox == index)
                c.picturePanBox.reset();
        }
        pc->rebuild();
    };
    return item;
}
