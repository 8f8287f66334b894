/*
 * Lets the user crop a box's picture by dragging the edges of a frame. The overlay is built from
 * the draft source and the picture's shape; its grab areas turn pixel steps into crop fractions,
 * store them in the draft, rebuild the layout and, while the program scene is edited, send the
 * crop to the stream service. One fit mode also moves and resizes the box, so the scene rectangle
 * and the crop change together. Crop mode is shared through CanvasEditState, and a picture shape
 * not yet known is probed in the background, with a rebuild when it arrives.
 */
#include "app/screens/live_studio/canvas/pc_crop.h"

#include "app/config/app_theme.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_box_source.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorotask.h>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace {
namespace pc_crop_parts {

// The most that two opposite edges may cut away together, as a share of the picture.
constexpr double kKeep = 0.95;

struct Area {
    double l, t, r, b;
    // The side each axis drags: -1 for left or top, 1 for right or bottom, 0 for an axis the area
    // leaves alone.
    int sx, sy;
    Qt::CursorShape cursor;
};

// The probe of a file's shape; the screen redraws once the shape is known.
QCoro::Task<void> probeShape(QPointer<PcLayout> layout, QString path, bool video)
{
    auto measuring = layout->boxFit().pathShape(path, video);
    // The layout may be destroyed during this wait; the QPointer then reads null and the rebuild
    // is skipped. The path is a by-value parameter, so it lives in the coroutine until the probe
    // ends.
    const std::optional<double> shape = co_await measuring;
    if (layout && shape && layout->screen().isVisible())
        layout->rebuild();
}

// A crop icon: two interlocking corners.
void cropGlyph(QPainter& p, const QRectF& r)
{
    const QPointF c = r.center();
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::SquareCap));
    p.drawPolyline(QPolygonF({c + QPointF(-3, -6.5), c + QPointF(-3, 3), c + QPointF(6.5, 3)}));
    p.drawPolyline(QPolygonF({c + QPointF(-6.5, -3), c + QPointF(3, -3), c + QPointF(3, 6.5)}));
}

} // namespace pc_crop_parts
} // namespace

namespace pcc = pc_crop_parts;

QColor PcCrop::readableGreen()
{
    return AppTheme::readableOn(kGreen, Qt::white, 3.0);
}

bool PcCrop::canCrop(const LiveSource& source)
{
    switch (source.type) {
    case LiveSourceType::video:
    case LiveSourceType::image:
    case LiveSourceType::camera:
    case LiveSourceType::browser:
        return true;
    default:
        return false;
    }
}

void PcCrop::setCropWin(PcLayout& layout, std::optional<int> index)
{
    // Stored before the rebuild, because ui() and toggle() read cropBox to decide what to show.
    layout.edit().cropBox = index;
    layout.rebuild();
    layout.sourceShapes().restartPoll();
}

PcCropEdges PcCrop::edgesOf(const LiveSource& s)
{
    return {s.cropL, s.cropT, s.cropR, s.cropB};
}

PcCropEdges PcCrop::limited(PcCropEdges e)
{
    e.l = tolerantClamp(e.l, 0.0, pcc::kKeep);
    // The left edge is settled first and the right one gets what remains: l = 0.7 with r = 0.5
    // ends as r = 0.25. Pulling the left edge far enough therefore pushes the right crop back. Top
    // and bottom work the same way.
    e.r = tolerantClamp(e.r, 0.0, pcc::kKeep - e.l);
    e.t = tolerantClamp(e.t, 0.0, pcc::kKeep);
    e.b = tolerantClamp(e.b, 0.0, pcc::kKeep - e.t);
    return e;
}

PcCropEdges PcCrop::stepped(const PcCropEdges& from, QPointF d, int sx, int sy, const QRectF& picture)
{
    // Moving inwards cuts more: a step to the right raises l but lowers r. On a picture 400 px
    // wide, 20 px changes the fraction by 0.05. The picture must have a width and height above
    // zero, which drag() checks.
    PcCropEdges e = from;
    if (sx < 0)
        e.l += d.x() / picture.width();
    else if (sx > 0)
        e.r -= d.x() / picture.width();
    if (sy < 0)
        e.t += d.y() / picture.height();
    else if (sy > 0)
        e.b -= d.y() / picture.height();
    return limited(e);
}

std::optional<PcCrop::Moved> PcCrop::movedBox(const PcCropEdges& from, const SceneRect& box, QPointF d, int sx, int sy,
                                              double uwPx, double uhPx)
{
    // The visible share of the picture each way; the floor of 0.05 matches the largest crop
    // limited() allows and keeps the divisions below away from zero.
    const double vw = std::max(1 - from.l - from.r, 0.05);
    const double vh = std::max(1 - from.t - from.b, 0.05);
    // The whole picture's size in fractions of the usable area.
    const double m = box.w / vw;
    const double v = box.h / vh;
    // Pixels per whole uncropped picture. A box 0.4 wide with l = 0.2 shows 0.8 of its picture, so
    // m is 0.5; on a 1000 px area kx is 500, and a 50 px step on the left edge raises l to 0.3.
    const double kx = uwPx * m;
    const double ky = uhPx * v;
    PcCropEdges e = from;
    if (sx < 0 && kx > 0)
        e.l += d.x() / kx;
    else if (sx > 0 && kx > 0)
        e.r -= d.x() / kx;
    if (sy < 0 && ky > 0)
        e.t += d.y() / ky;
    else if (sy > 0 && ky > 0)
        e.b -= d.y() / ky;
    e = limited(e);
    const double w = m * (1 - e.l - e.r);
    const double h = v * (1 - e.t - e.b);
    if (w < 0.01 || h < 0.01)
        return std::nullopt;
    // The box's left edge follows the change in l. Continuing that example, x grows by 0.05 and w
    // falls from 0.4 to 0.35, so the right edge and the picture stay where they were.
    const double x = box.x + (e.l - from.l) * m;
    const double y = box.y + (e.t - from.t) * v;
    constexpr double kSlack = 0.000001;
    // A step that would leave the area is refused whole, not shortened. The slack lets a box flush
    // with the border pass despite rounding.
    if (x < -kSlack || y < -kSlack || x + w > 1 + kSlack || y + h > 1 + kSlack)
        return std::nullopt;
    SceneRect next = box;   // kind, userAdded, pinned and z stay
    next.x = x;
    next.y = y;
    next.w = w;
    next.h = h;
    return Moved{e, next};
}

void PcCrop::moveBox(PcLayout& layout, int index, QPointF delta, int sx, int sy, double W, double H)
{
    LiveScene* scene = layout.draft();
    if (scene)
        layout.materialize(*scene);   // a preset layout's box becomes a free rectangle first
    if (!scene || !scene->customRects || index < 0 || index >= static_cast<int>(scene->customRects->size()))
        return;
    // Looked up after materialize(), so that the source and the rectangle both come from the scene
    // in its final form.
    LiveSource* source = pcBoxSource(scene, index);
    SceneRect& box = (*scene->customRects)[static_cast<std::size_t>(index)];
    if (!source || box.pinned)
        return;
    const QRectF area = PcBoxHandles::usableArea(*scene, W, H);
    const std::optional<Moved> moved = movedBox(edgesOf(*source), box, delta, sx, sy, area.width(), area.height());
    if (!moved)
        return;
    source->cropL = moved->crop.l;
    source->cropT = moved->crop.t;
    source->cropR = moved->crop.r;
    source->cropB = moved->crop.b;
    // Crop and rectangle are written together; changing just one would shift or stretch the
    // picture.
    box = moved->rect;
}

void PcCrop::drag(PcLayout& layout, int index, QPointF delta, int sx, int sy, double W, double H, const QRectF& picture)
{
    if (picture.width() < 4 || picture.height() < 4)
        return;
    LiveSource* source = pcDraftSource(layout, index);
    if (!source)
        return;
    // Here the box follows the crop, which needs the canvas size to convert pixels. Otherwise the
    // box stays and the crop moves within the drawn picture.
    if (source->srcFit == 2 && W > 0 && H > 0) {
        moveBox(layout, index, delta, sx, sy, W, H);
    } else {
        const PcCropEdges e = stepped(edgesOf(*source), delta, sx, sy, picture);
        source->cropL = e.l;
        source->cropT = e.t;
        source->cropR = e.r;
        source->cropB = e.b;
    }
    layout.rebuild();
    // The preview engine hears the crop with the next sync of the scene; only a live
    // program follows each step.
    if (layout.state().editingProgram()) {
        auto sending = LiveStreamService::updateWindowCrop(index, source->cropL, source->cropT, source->cropR, source->cropB);
        Q_UNUSED(sending);
    }
}

std::optional<double> PcCrop::pictureShape(PcLayout& layout, int index, const LiveSource& source)
{
    if (layout.state().editingProgram()) {
        const auto& shapes = layout.sourceShapes().shapes();
        // A missing or non-positive report falls through to the file measurement below.
        if (const auto found = shapes.find(index); found != shapes.end() && found->second > 0)
            return found->second;
    }
    const bool video = source.type == LiveSourceType::video;
    if (!video && source.type != LiveSourceType::image)
        return std::nullopt;
    QString path = source.path.value_or(QString());
    if (video && !source.clips.isEmpty()) {
        int clip = 0;
        if (layout.playingClip)
            if (const std::optional<int> playing = layout.playingClip(index))
                clip = *playing;
        // A playlist's clip replaces the source's own path. The index is clamped because it may
        // not fit the list: 5 with three clips gives the last, -1 the first.
        path = source.clips[std::clamp(clip, 0, static_cast<int>(source.clips.size()) - 1)];
    }
    if (path.isEmpty())
        return std::nullopt;
    if (const std::optional<double> known = layout.boxFit().knownShape(path))
        return known;
    // A failed probe is not tried again while the desk lives.
    if (layout.boxFit().markProbed(path)) {
        auto probing = pcc::probeShape(QPointer<PcLayout>(&layout), path, video);
        Q_UNUSED(probing);
    }
    // Unknown for now: when the probe succeeds it rebuilds the layout, and the next call can find
    // the shape through knownShape().
    return std::nullopt;
}

std::vector<PcOverlayItem> PcCrop::ui(PcLayout& layout, int index, const QRectF& box, double W, double H)
{
    std::vector<PcOverlayItem> out;
    const LiveSource* source = pcDraftSource(layout, index);
    const CanvasEditState& c = layout.edit();
    if (!source || !canCrop(*source) || box.width() < kMinW || box.height() < kMinH || c.cropBox != index
        || layout.state().selWindow != index)
        return out;
    const double bw = box.width(), bh = box.height();
    const QRectF picture = PcSourceShapes::drawnRect(*source, bw, bh, pictureShape(layout, index, *source))
                               .value_or(QRectF(0, 0, bw, bh));
    // The kept part of the picture, relative to the box; origin moves it onto the canvas. With a
    // picture 400 px wide from 0 and a quarter cut at each side, it runs from 100 to 300.
    const QRectF C(picture.left() + source->cropL * picture.width(), picture.top() + source->cropT * picture.height(),
                   picture.width() * (1 - source->cropL - source->cropR),
                   picture.height() * (1 - source->cropT - source->cropB));
    const QPointF origin = box.topLeft();

    PcOverlayItem frame;
    frame.key = QStringLiteral("cropframe_%1").arg(index);
    frame.rect = C.translated(origin);
    frame.passThrough = true;
    frame.paint = [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(kGreen, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -1, -1));
    };
    out.push_back(std::move(frame));

    // Edge strips reach 4 px outside the frame and 8 px inside, and stop 16 px short of its ends
    // to leave room for the corner areas.
    const pcc::Area areas[] = {
        {C.left() - 4, C.top() + 16, C.left() + 8, C.bottom() - 16, -1, 0, Qt::SizeHorCursor},
        {C.right() - 8, C.top() + 16, C.right() + 4, C.bottom() - 16, 1, 0, Qt::SizeHorCursor},
        {C.left() + 16, C.top() - 4, C.right() - 16, C.top() + 8, 0, -1, Qt::SizeVerCursor},
        {C.left() + 16, C.bottom() - 8, C.right() - 16, C.bottom() + 4, 0, 1, Qt::SizeVerCursor},
        {C.left() - 4, C.top() - 4, C.left() + 16, C.top() + 16, -1, -1, Qt::SizeFDiagCursor},
        {C.right() - 16, C.top() - 4, C.right() + 4, C.top() + 16, 1, -1, Qt::SizeBDiagCursor},
        {C.left() - 4, C.bottom() - 16, C.left() + 16, C.bottom() + 4, -1, 1, Qt::SizeBDiagCursor},
        {C.right() - 16, C.bottom() - 16, C.right() + 4, C.bottom() + 4, 1, 1, Qt::SizeFDiagCursor},
    };
    PcLayout* pc = &layout;
    int k = 0;
    for (const pcc::Area& a : areas) {
        PcOverlayItem grab;
        grab.key = QStringLiteral("cropgrab_%1_%2").arg(index).arg(k++);
        // An edge strip along a crop of 32 px or less vanishes.
        if (!(a.r - a.l > 0) || !(a.b - a.t > 0)) {
            // The empty item is still added, so the eight keys keep their numbers however small
            // the crop gets.
            grab.passThrough = true;
            out.push_back(std::move(grab));
            continue;
        }
        grab.rect = QRectF(QPointF(a.l, a.t), QPointF(a.r, a.b)).translated(origin);
        grab.cursor = a.cursor;
        const int sx = a.sx, sy = a.sy;
        grab.onDragMove = [pc, index, sx, sy, W, H, picture](QPointF d, QPointF, Qt::KeyboardModifiers) {
            drag(*pc, index, d, sx, sy, W, H, picture);
        };
        grab.onDragEnd = [pc, index](QPointF, Qt::KeyboardModifiers) {
            // The source is fetched again at the end of the drag. In this fit mode the drag
            // changed the box as well, so its shape is committed before the layout is reported as
            // changed.
            const LiveSource* s = pcDraftSource(*pc, index);
            if (s && s->srcFit == 2)
                PcBoxHandles::commitBoxShape(*pc);
            pc->layoutChanged();
        };
        out.push_back(std::move(grab));
    }
    return out;
}

PcOverlayItem PcCrop::toggle(PcLayout& layout, int index, const QRectF& box, double W, double H)
{
    const bool on = layout.edit().cropBox == index;
    constexpr double kSize = 24;   // a 16 px icon and 4 px around it
    PcOverlayItem item;
    item.key = QStringLiteral("boxcrop_%1").arg(index);
    // The upper bounds stay at 0 or more, so the button keeps to the top left on a canvas smaller
    // than itself.
    item.rect = QRectF(tolerantClamp(box.right() - 12 - kSize, 0.0, std::max(W - kSize, 0.0)),
                       tolerantClamp(box.top() + 12, 0.0, std::max(H - kSize, 0.0)), kSize, kSize);
    item.tooltip = on ? QObject::tr("Done") : QObject::tr("Crop");
    item.cursor = Qt::PointingHandCursor;
    item.paint = [on](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        p.fillPath(path, on ? readableGreen() : QColor(0, 0, 0, 138));
        if (on)
            ZqIcon(ZqIcon::Glyph::check).paint(p, r, 16, Qt::white);
        else
            pcc::cropGlyph(p, r);
    };
    PcLayout* pc = &layout;
    item.onClick = [pc, index](QPointF, Qt::KeyboardModifiers) {
        // There is one cropBox for the canvas, so turning crop on here takes it from any other
        // box.
        setCropWin(*pc, pc->edit().cropBox == index ? std::nullopt : std::optional<int>(index));
    };
    return item;
}
