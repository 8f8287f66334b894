/*
 * Puts the reflections on the canvas as overlay items and turns their clicks, drags and wheel
 * turns into changes of the draft scene. One part gives each shown reflection a hit area, another
 * adds the outline, badges and grips of the selected one. Their callbacks keep only the layout, an
 * index and sizes, and the step methods look the reflection up again each time. A step changes the
 * draft, rebuilds the layout and pushes the reflection; drags call layoutChanged only when they
 * end.
 */
#include "app/screens/live_studio/canvas/pc_refl_handles.h"

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_button_row.h"
#include "app/screens/live_studio/canvas/pc_box_source.h"
#include "app/screens/live_studio/canvas/pc_corner_pin.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_reflections.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <functional>

namespace {
namespace pc_refl_handles_parts {

const QColor kIdleBadge(0, 0, 0, 138);

// The bright reflection cyan gives white only 2.4:1. Where it meets white it is taken
// down to the least darker tone that reads: as the ground of the white "R" (a letter,
// 4.5:1), and as the ring and arrow of a grip on its white disc (an icon, 3:1). The
// outline and the fade line over the picture keep the bright tone.
QColor tagGround()
{
    return AppTheme::readableOn(PcReflHandles::kCyan, Qt::white, 4.5);
}

QColor gripInk()
{
    return AppTheme::readableOn(PcReflHandles::kCyan, Qt::white, 3.0);
}

// Empty when there is no draft or the reflection has no rectangle, so callers test the result
// before using it.
std::optional<QRectF> rectOf(PcLayout& layout, int index, double W, double H)
{
    const LiveScene* scene = layout.draft();
    return scene ? PcReflections::reflRect(*scene, layout.state().portrait(), index, W, H) : std::nullopt;
}

// Four x and y pairs, in the order top left, top right, bottom right, bottom left. A missing pin
// or one without exactly eight numbers counts as eight zeros, which leaves the corners where the
// rectangle has them, so callers may index 0 to 7 freely.
std::vector<double> pinOf(const LiveReflection& refl)
{
    return refl.pin && refl.pin->size() == 8 ? *refl.pin : std::vector<double>(8, 0.0);
}

// Each offset is a fraction of the rectangle's own size, added to its corner. With a left edge at
// 100, a width of 200 and p[0] at 0.1, the top left corner is drawn at x 120.
std::array<QPointF, 4> pinnedCorners(const LiveReflection& refl, const QRectF& r)
{
    const std::vector<double> p = pinOf(refl);
    return {QPointF(r.left() + p[0] * r.width(), r.top() + p[1] * r.height()),
            QPointF(r.right() + p[2] * r.width(), r.top() + p[3] * r.height()),
            QPointF(r.right() + p[4] * r.width(), r.bottom() + p[5] * r.height()),
            QPointF(r.left() + p[6] * r.width(), r.bottom() + p[7] * r.height())};
}

// Keeps an 18 pixel badge wholly inside the canvas: with W at 400, an x of 395 becomes 382. On a
// canvas narrower than a badge the upper bound is held at 0, so the range never turns over.
double badgeX(double x, double W)
{
    return tolerantClamp(x, 0.0, std::max(W - 18, 0.0));
}

double badgeY(double y, double H)
{
    return tolerantClamp(y, 0.0, std::max(H - 18, 0.0));
}

// The shared badge brings its own size; only its place is set here, in canvas coordinates.
PcOverlayItem reflBadge(const QString& key, QPointF at, QColor fill, std::function<void(QPainter&, const QRectF&)> icon,
                        const QString& tooltip, std::function<void()> tap)
{
    PcOverlayItem item = PcBoxButtonRow::badge(key, fill, std::move(icon), tooltip, std::move(tap));
    item.rect.moveTopLeft(at);
    return item;
}

} // namespace pc_refl_handles_parts
} // namespace

namespace prh = pc_refl_handles_parts;

// Every other kind of selection is cleared first, because selected() reports a reflection only
// while none of them is set. Corner editing also ends, so a newly selected reflection starts
// without its corner grips.
void PcReflHandles::select(PcLayout& layout, int index)
{
    LiveStudioState& s = layout.state();
    s.selWindow.reset();
    s.selText.reset();
    s.desk.frameSelected = false;
    layout.edit().tableSel.reset();
    s.desk.selectedRefl = index;
    layout.edit().reflPinEdit = false;
    s.desk.sideTab = QStringLiteral("props");
    // The card of the item that was selected gives way: the properties show the
    // reflection's panel, which a box's own card would hide behind an empty page.
    if (InspectorRouter::itemPanel(s.inspector))
        s.inspector = StudioInspector::scene;
    layout.rebuild();
}

// The stored index alone is not enough: a selected window, text, frame or table overrides it, and
// a negative index means no reflection.
std::optional<int> PcReflHandles::selected(const PcLayout& layout)
{
    const LiveStudioState& s = layout.state();
    if (s.desk.selectedRefl < 0 || s.selWindow || s.selText || s.desk.frameSelected || layout.edit().tableSel)
        return std::nullopt;
    return s.desk.selectedRefl;
}

// Points into the draft's own source, so the steps write straight into the scene. Fetch it again
// for each step rather than keeping it in a callback, since the draft can change between two
// events. Null when the source or its reflection is gone.
LiveReflection* PcReflHandles::reflOf(PcLayout& layout, int index)
{
    LiveSource* source = pcDraftSource(layout, index);
    return source && source->refl ? &*source->refl : nullptr;
}

// ---- Steps ----

void PcReflHandles::moveStep(PcLayout& layout, int index, QPointF d, double W, double H)
{
    // Written as a negated test so that a size that is not a number is refused along with zero and
    // negative ones, before the divisions below.
    LiveReflection* refl = reflOf(layout, index);
    if (!refl || refl->locked || !(W > 0) || !(H > 0))
        return;
    // Offsets are kept as fractions of the canvas, so they hold at any preview size: 96 pixels on
    // a canvas 1920 wide add 0.05. Each call adds d to the stored value, so d has to be the
    // distance since the previous move, not since the press.
    refl->dx += d.x() / W;
    refl->dy += d.y() / H;
    // The limit needs the source box's rectangle in the current orientation, since the reflection
    // is placed relative to it. An index past the list skips the limit, yet the move is still
    // shown and pushed.
    const std::vector<SceneRect> rects = layout.draft()->effectiveRects(layout.state().portrait());
    if (index < static_cast<int>(rects.size()))
        PcReflections::keepOnCanvas(rects[static_cast<std::size_t>(index)], *refl);
    layout.rebuild();
    PcReflections::push(layout, index);
}

// Moves the picture inside the reflection and leaves the reflection's own place alone. A locked
// reflection ignores it.
void PcReflHandles::panStep(PcLayout& layout, int index, QPointF d, double rw, double rh)
{
    LiveReflection* refl = reflOf(layout, index);
    if (!refl || refl->locked)
        return;
    // Dividing by the zoom makes the pan smaller the closer the picture is: 30 pixels on a width
    // of 300 at zoom 2 add 0.05. The vertical pan runs against the drag's y, hence the
    // subtraction. The floors keep a tiny zoom or size from making the quotient explode.
    const double z = std::max(refl->zoom, 0.05);
    refl->panX += d.x() / std::max(rw, 1.0) / z;
    refl->panY -= d.y() / std::max(rh, 1.0) / z;
    layout.rebuild();
    PcReflections::push(layout, index);
}

void PcReflHandles::zoomStep(PcLayout& layout, int index, double dy)
{
    LiveReflection* refl = reflOf(layout, index);
    if (!refl || refl->locked || dy == 0)
        return;
    // A positive dy makes the picture smaller and a negative one larger. From 1.0 a notch gives
    // about 0.943 or 1.06, and opposite notches cancel out until the range of 0.2 to 5 cuts one
    // off.
    const double factor = dy > 0 ? 1 / 1.06 : 1.06;
    refl->zoom = std::clamp(refl->zoom * factor, 0.2, 5.0);
    layout.rebuild();
    PcReflections::push(layout, index);
    // Every notch is saved, as a box's own picture zoom is, so the book never lags the engine.
    layout.layoutChanged();
}

// The drag counts as a share of the reflection's current height: 50 pixels on a height of 200 add
// 0.25. A rectangle under 2 pixels high is left alone, as one pixel there would swing the fade
// across half its range or more. The lock is kept by selUi, which offers the grip only on an
// unlocked reflection.
void PcReflHandles::fadeStep(PcLayout& layout, int index, double dy, double W, double H)
{
    LiveReflection* refl = reflOf(layout, index);
    const std::optional<QRectF> r = prh::rectOf(layout, index, W, H);
    if (!refl || !r || r->height() < 2)
        return;
    refl->fade = std::clamp(refl->fade + dy / r->height(), 0.05, 1.0);
    layout.rebuild();
    PcReflections::push(layout, index);
}

// Corners count 0 to 3 clockwise from the top left, and the pair for corner k sits at 2k and 2k +
// 1, so corner 2 changes entries 4 and 5. An unpinned reflection starts from eight zeros, and its
// first drag stores a whole pin.
void PcReflHandles::cornerStep(PcLayout& layout, int index, int corner, QPointF d, double rw, double rh)
{
    LiveReflection* refl = reflOf(layout, index);
    if (!refl || corner < 0 || corner > 3)
        return;
    std::vector<double> pin = prh::pinOf(*refl);
    const std::size_t i = static_cast<std::size_t>(2 * corner);
    // A drag of 20 pixels on a width of 200 adds 0.1. Both offsets stay within −1 and 2, so a
    // corner can leave the rectangle but not run off without end.
    pin[i] = std::clamp(pin[i] + d.x() / std::max(rw, 1.0), -1.0, 2.0);
    pin[i + 1] = std::clamp(pin[i + 1] + d.y() / std::max(rh, 1.0), -1.0, 2.0);
    refl->pin = pin;
    layout.rebuild();
    PcReflections::push(layout, index);
}

// Locking also ends corner editing, so unlocking later does not bring the corner grips back by
// itself.
void PcReflHandles::toggleLock(PcLayout& layout, int index)
{
    LiveReflection* refl = reflOf(layout, index);
    if (!refl)
        return;
    refl->locked = !refl->locked;
    if (refl->locked)
        layout.edit().reflPinEdit = false;
    layout.layoutChanged();
}

// ---- The canvas items ----

std::vector<PcOverlayItem> PcReflHandles::objects(PcLayout& layout, double W, double H)
{
    std::vector<PcOverlayItem> out;
    const LiveScene* scene = layout.draft();
    if (!scene)
        return out;
    const std::optional<int> sel = selected(layout);
    PcLayout* pc = &layout;
    // The index is the reflection's identity in keys, selection and callbacks, so empty windows
    // are skipped but still counted.
    for (int i = 0; i < static_cast<int>(scene->windows.size()); ++i) {
        const auto& window = scene->windows[static_cast<std::size_t>(i)];
        if (!window || !window->refl || window->refl->hidden || !PcReflections::targetLive(*scene, *window->refl))
            continue;
        const std::optional<QRectF> r = PcReflections::reflRect(*scene, layout.state().portrait(), i, W, H);
        if (!r)
            continue;
        const bool locked = window->refl->locked;
        const bool isSelected = sel == i;
        PcOverlayItem hit;
        hit.key = QStringLiteral("reflobj_%1").arg(i);
        hit.rect = *r;
        hit.cursor = locked ? Qt::ArrowCursor
                            : (isSelected && layout.edit().ctrlHeld ? Qt::OpenHandCursor : Qt::SizeAllCursor);
        const double rw = r->width(), rh = r->height();
        hit.onClick = [pc, i](QPointF, Qt::KeyboardModifiers) { select(*pc, i); };
        // An already selected reflection is not selected again, because select() would end its
        // corner editing at the start of every drag.
        hit.onDragStart = [pc, i](QPointF, Qt::KeyboardModifiers) {
            if (selected(*pc) != i)
                select(*pc, i);
        };
        // Ctrl is read from each move, so pressing or letting it go mid-drag switches at once.
        hit.onDragMove = [pc, i, W, H, rw, rh](QPointF d, QPointF, Qt::KeyboardModifiers mods) {
            if (mods & Qt::ControlModifier)
                panStep(*pc, i, d, rw, rh);
            else
                moveStep(*pc, i, d, W, H);
        };
        // The moves only rebuild and push; the change is reported once, here, when the drag is let
        // go.
        hit.onDragEnd = [pc](QPointF, Qt::KeyboardModifiers) { pc->layoutChanged(); };
        hit.onWheel = [pc, i](QPointF, double, double dy, Qt::KeyboardModifiers mods) {
            // The wheel belongs to the reflection only with Ctrl held, while it is selected and
            // unlocked; otherwise false is returned and nothing changes. Past that test the turn
            // counts as handled even when it yields no notch.
            const LiveReflection* refl = reflOf(*pc, i);
            if (!(mods & Qt::ControlModifier) || selected(*pc) != i || !refl || refl->locked)
                return false;
            if (const double notch = pc->wheelNotch(dy); notch != 0)
                zoomStep(*pc, i, notch);
            return true;
        };
        out.push_back(std::move(hit));
    }
    return out;
}

// Builds in stages: outline, letter tag and lock badge for any selection, the other badges and the
// fade grip only when unlocked, and the four corner grips only during corner editing. Without a
// selection, a rectangle or a live target the list is empty.
std::vector<PcOverlayItem> PcReflHandles::selUi(PcLayout& layout, double W, double H)
{
    std::vector<PcOverlayItem> out;
    const std::optional<int> sel = selected(layout);
    const LiveScene* scene = layout.draft();
    if (!sel || !scene)
        return out;
    const int i = *sel;
    const LiveReflection* refl = reflOf(layout, i);
    const std::optional<QRectF> rect = prh::rectOf(layout, i, W, H);
    if (!refl || !rect || !PcReflections::targetLive(*scene, *refl))
        return out;
    const QRectF r = *rect;
    const QString n = QString::number(i);
    PcLayout* pc = &layout;

    const std::array<QPointF, 4> c = prh::pinnedCorners(*refl, r);
    PcOverlayItem outline;
    outline.key = QStringLiteral("reflline_") + n;
    // Covers the whole canvas because pinned corners may lie outside the reflection's rectangle,
    // and the painter works with canvas points. It passes input through, or it would cover the hit
    // areas of the objects.
    outline.rect = QRectF(0, 0, W, H);
    outline.passThrough = true;
    const PcPinPainter painter{std::vector<QPointF>(c.begin(), c.end()), kCyan};
    outline.paint = [painter](QPainter& p, const QRectF&) { painter.paint(p); };
    out.push_back(std::move(outline));

    PcOverlayItem tag;
    tag.key = QStringLiteral("reflr_") + n;
    tag.rect = QRectF(prh::badgeX(r.left() + 2, W), prh::badgeY(r.top() + 2, H), 18, 18);
    tag.passThrough = true;
    tag.paint = [](QPainter& p, const QRectF& rr) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rr, 4, 4);
        p.fillPath(path, prh::tagGround());
        QFont font;
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rr, Qt::AlignCenter, QStringLiteral("R"));
    };
    out.push_back(std::move(tag));

    const double top = prh::badgeY(r.top() + 2, H);
    // The offsets 22, 42, 62 and 82 line up 18 pixel badges with 2 pixels between them, following
    // the tag at 2. A new badge needs the next free step of 20.
    const auto at = [&](double offset) { return QPointF(prh::badgeX(r.left() + offset, W), top); };
    const bool locked = refl->locked;
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    out.push_back(prh::reflBadge(
        QStringLiteral("refllock_") + n, at(22), locked ? accent : prh::kIdleBadge,
        [locked](QPainter& p, const QRectF& rr) { PcGlyphs::lock(p, rr, 11, Qt::white, locked); },
        locked ? QObject::tr("Unlock") : QObject::tr("Lock"), [pc, i] { toggleLock(*pc, i); }));
    // The lock badge is added before this return, so a locked reflection can still be unlocked
    // while its other controls are absent.
    if (locked)
        return out;
    out.push_back(prh::reflBadge(QStringLiteral("reflpick_") + n, at(42), prh::kIdleBadge,
                                 [](QPainter& p, const QRectF& rr) { PcGlyphs::drop(p, rr, 11, Qt::white); },
                                 QObject::tr("Where to reflect?"),
                                 [pc, i] { PcReflections::pick(*pc, i, QCursor::pos(), nullptr); }));
    const bool pinEdit = layout.edit().reflPinEdit;
    out.push_back(prh::reflBadge(
        QStringLiteral("reflpin_") + n, at(62), pinEdit ? PcCornerPin::kViolet : prh::kIdleBadge,
        [pinEdit](QPainter& p, const QRectF& rr) {
            if (pinEdit) {
                ZqIcon(ZqIcon::Glyph::check).paint(p, rr, 11, Qt::white);
                return;
            }
            const QPointF m = rr.center();
            PcPinPainter{{m + QPointF(-4.5, -3), m + QPointF(4, -4.5), m + QPointF(3, 4), m + QPointF(-4, 3)}, Qt::white}
                .paint(p);
        },
        pinEdit ? QObject::tr("Done") : QObject::tr("Corner pin"), [pc] {
            // Flips the live state rather than the captured one, then rebuilds so that the badge
            // and the corner grips follow.
            pc->edit().reflPinEdit = !pc->edit().reflPinEdit;
            pc->rebuild();
        }));
    out.push_back(prh::reflBadge(
        QStringLiteral("refldel_") + n, at(82), QColor::fromRgba(0xFFDC2626),
        [](QPainter& p, const QRectF& rr) { ZqIcon(ZqIcon::Glyph::trash).paint(p, rr, 11, Qt::white); },
        QObject::tr("Delete"), [pc, i] { PcReflections::remove(*pc, i); }));

    // The fade line and its grip; a stored fade under the drag's floor still draws.
    const double cx = r.center().x();
    // A top at 100, a height of 200 and a fade of 0.35 put the grip's centre at y 170.
    const double fadeY = r.top() + std::clamp(refl->fade, 0.02, 1.0) * r.height();
    PcOverlayItem line;
    line.key = QStringLiteral("reflfadeline_") + n;
    line.rect = QRectF(cx - 0.75, r.top(), 1.5, std::max(0.0, fadeY - r.top()));
    line.passThrough = true;
    line.paint = [](QPainter& p, const QRectF& rr) {
        QColor ink = kCyan;
        ink.setAlphaF(0.8);
        p.fillRect(rr, ink);
    };
    out.push_back(std::move(line));
    PcOverlayItem grip;
    grip.key = QStringLiteral("reflfade_") + n;
    grip.rect = QRectF(cx - 10, fadeY - 10, 20, 20);
    grip.tooltip = QObject::tr("Fade");
    grip.cursor = Qt::SizeVerCursor;
    grip.paint = [](QPainter& p, const QRectF& rr) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = prh::gripInk();
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(rr.adjusted(1, 1, -1, -1));
        ZqIcon(ZqIcon::Glyph::arrowDown).paint(p, rr, 12, ink);
    };
    // Only the vertical part of the drag counts. The canvas size is passed on, and fadeStep works
    // out the rectangle afresh from it.
    grip.onDragMove = [pc, i, W, H](QPointF d, QPointF, Qt::KeyboardModifiers) { fadeStep(*pc, i, d.y(), W, H); };
    grip.onDragEnd = [pc](QPointF, Qt::KeyboardModifiers) { pc->layoutChanged(); };
    out.push_back(std::move(grip));

    if (!pinEdit)
        return out;
    const double rw = r.width(), rh = r.height();
    for (int k = 0; k < 4; ++k) {
        PcOverlayItem corner;
        corner.key = QStringLiteral("reflcorner_%1_%2").arg(i).arg(k);
        // A 14 pixel grab area centred on the pinned corner, so the grip follows the corner and
        // not the plain rectangle. The square drawn inside it is smaller, which leaves a margin
        // for the pointer.
        corner.rect = QRectF(c[static_cast<std::size_t>(k)] - QPointF(7, 7), QSizeF(14, 14));
        corner.cursor = Qt::CrossCursor;
        corner.paint = [](QPainter& p, const QRectF& rr) {
            const QRectF square(rr.center() - QPointF(5.5, 5.5), QSizeF(11, 11));
            p.setPen(QPen(prh::gripInk(), 2));
            p.setBrush(Qt::white);
            p.drawRect(square.adjusted(1, 1, -1, -1));
        };
        corner.onDragMove = [pc, i, k, rw, rh](QPointF d, QPointF, Qt::KeyboardModifiers) {
            cornerStep(*pc, i, k, d, rw, rh);
        };
        corner.onDragEnd = [pc](QPointF, Qt::KeyboardModifiers) { pc->layoutChanged(); };
        out.push_back(std::move(corner));
    }
    return out;
}
