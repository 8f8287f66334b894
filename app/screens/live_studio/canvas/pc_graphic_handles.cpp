/*
 * Builds the frames, buttons and grips laid over a preview for the channel graphics and stickers,
 * and carries out their drags. Each build turns the state into plain items whose callbacks hold
 * raw pointers and the preview size of that moment. A drag step converts its pixel delta to a
 * fraction of the preview, writes the clamped value and rebuilds, so frames follow the state, not
 * the pointer. Clock and logo steps first ask separate() whether to write the preview's own
 * placement or the values in effect. The save calls wait for the drag's end. Snapped drags share
 * the layout's snapAnchor, which is reset at their start and finished by endSnap().
 */
#include "app/screens/live_studio/canvas/pc_graphic_handles.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/canvas_view.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
namespace pc_graphic_handles_parts {

// Read from the palette at each call. Paint callbacks capture the result, so an item keeps its
// colour until the next build.
QColor accentColour()
{
    return QColor::fromRgba(ZqColors::of().accent);
}

QColor whiteAt(double alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(alpha);
    return c;
}

// A clock face with two hands, `size` px, centred in `box`.
void clockGlyph(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    // The radius leaves room for the pen inside the box: at size 15 it is 6.3, and with half of
    // the 1.5 px pen the circle reaches 7.05 of the 7.5 available. The hands run up and to the
    // right, so the clock shows three.
    const QPointF c = box.center();
    const double r = size * 0.42;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, std::max(1.2, size / 10), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.drawLine(c, c + QPointF(0, -r * 0.62));
    p.drawLine(c, c + QPointF(r * 0.5, 0));
    p.restore();
}

// A four-way arrow cross, `size` px, centred in `box`.
void moveGlyph(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    // The arms reach the full half size, so the round pen ends spill slightly over the square.
    const QPointF c = box.center();
    const double r = size / 2;
    const double head = size * 0.2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, std::max(1.0, size / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
    p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
    for (const QPointF dir : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
        const QPointF tip = c + dir * r;
        // Swapping the components gives a perpendicular only because each direction lies on an
        // axis. For size 14 the right tip is at (7, 0) from the centre and its barbs end at (4.2,
        // 2.8) and (4.2, -2.8).
        const QPointF side(dir.y(), dir.x());
        p.drawLine(tip, tip - dir * head + side * head);
        p.drawLine(tip, tip - dir * head - side * head);
    }
    p.restore();
}

// A round button of the preview: accent when `on`, else black at 55 %, with an accent
// ring and a white glyph.
PcOverlayItem roundButton(const QString& key, const QRectF& rect, bool on, bool clock)
{
    PcOverlayItem item;
    item.key = key;
    item.rect = rect;
    item.cursor = Qt::PointingHandCursor;
    const QColor accent = accentColour();
    // Everything is captured by value because the painting happens after this function has
    // returned. The rectangle comes in as an argument instead of being captured, so the button
    // draws wherever its item is placed.
    item.paint = [on, clock, accent](QPainter& p, const QRectF& r) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(on ? accent : QColor(0, 0, 0, 140));
        p.setPen(QPen(accent, 1.5));
        // Inset by half the 1.5 px pen, so the ring's outer edge stays inside the item's
        // rectangle.
        p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        if (clock)
            clockGlyph(p, r, 15, Qt::white);
        else
            ZqIcon(ZqIcon::Glyph::edit).paint(p, r, 15, Qt::white);
        p.restore();
    };
    return item;
}

// The plain frame of the overlay and the logo outside studio mode: a border and a move
// icon in its top-left corner.
void paintPlainFrame(QPainter& p, const QRectF& r, const QColor& border)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    moveGlyph(p, QRectF(r.left() + 2, r.top() + 2, 14, 14), 14, whiteAt(0.7));
    p.restore();
}

// The picture a sticker is drawn from: imagePath for the type "image", pngPath for every other
// type. An unset path becomes an empty string, which stickerHandles() skips.
QString stickerFile(const StickerItem& sticker)
{
    const std::optional<QString>& file = sticker.type == QLatin1String("image") ? sticker.imagePath : sticker.pngPath;
    return file.value_or(QString());
}

// The stage's scene in writable form, for the drag steps that change its stickers; null when the
// stage index is outside the list. The pointer leads into the scene list itself, so it is fetched
// anew in each step and not kept.
LiveScene* stageSceneOf(LiveStudioState& s)
{
    const int index = s.stageIdx();
    LiveScenes& list = s.scenes();
    if (index < 0 || index >= static_cast<int>(list.scenes.size()))
        return nullptr;
    return &list.scenes[static_cast<std::size_t>(index)];
}

} // namespace pc_graphic_handles_parts
} // namespace

namespace pgh = pc_graphic_handles_parts;

// The layout is also the QObject parent, so Qt deletes the handles with it. layout_ is a plain
// reference and must not be used beyond the layout's life.
PcGraphicHandles::PcGraphicHandles(PcLayout& layout)
    : QObject(&layout)
    , layout_(layout)
{
}

// ---- Arithmetic ----

QRectF PcGraphicHandles::stampRect(double x, double y, double w, double h, double W, double H)
{
    // The centre is a fraction of the preview, while the clamp works on the left edge. With x
    // 0.95, w 100 and W 400 the left edge would be 330 and is held at 300. An item wider than the
    // preview gets an upper bound of 0 and starts at the left edge.
    const double left = tolerantClamp(x * W - w / 2, 0.0, std::max(0.0, W - w));
    const double top = tolerantClamp(y * H - h / 2, 0.0, std::max(0.0, H - h));
    return {left, top, w, h};
}

QRectF PcGraphicHandles::scrollButtonRect(double barH, double posY, double gapR, int outW, int outH, double W, double H)
{
    // An output size of zero or less counts as 1, which keeps the divisions below defined.
    const double oh = outH > 0 ? outH : 1;
    const double ow = outW > 0 ? outW : 1;
    // posY is the gap below the bar, in output pixels. For an output of 2000 × 1000, a bar 60
    // high, posY 20 and gapR 30 on a 1000 × 500 preview, top is 0.92 and height 0.06; the button
    // then sits at left 1000 - 15 - 28 - 6 = 951 and y 460 + (30 - 28) / 2 = 461.
    const double top = (oh - barH - posY) / oh;
    const double height = barH / oh;
    const double left = tolerantClamp(W - (gapR / ow) * W - kRoundButton - 6, 0.0, std::max(0.0, W - kRoundButton));
    const double y = tolerantClamp(top * H + (height * H - kRoundButton) / 2, 0.0, std::max(0.0, H - kRoundButton));
    return {left, y, kRoundButton, kRoundButton};
}

QRectF PcGraphicHandles::stickerRect(double posX, double posY, double scale, double ratio, double W, double H)
{
    // A preview narrower than 20 px puts the lower bound above the upper one, for which std::clamp
    // is undefined; hence tolerantClamp. With scale 0.25, ratio 0.5 and W 800 the frame is 200 ×
    // 100. Only the size is bounded: a sticker centred near an edge has a frame that hangs over
    // it.
    const double width = tolerantClamp(scale * W, 20.0, W);
    const double height = tolerantClamp(ratio * width, 12.0, H);
    return {posX * W - width / 2, posY * H - height / 2, width, height};
}

QRectF PcGraphicHandles::overlayRect(double cx, double cy, double scale, double aspect, double W, double H)
{
    // The height follows the width after its clamp, so a tiny overlay raised to 28 px wide keeps
    // its aspect unless the height meets a bound of its own.
    const double width = tolerantClamp(scale * W, 28.0, W);
    const double height = tolerantClamp(aspect * width, 20.0, H);
    return {cx * W - width / 2, cy * H - height / 2, width, height};
}

QRectF PcGraphicHandles::logoRect(double cx, double cy, double scale, double W, double H)
{
    // Both sides come from the width alone, so on a wide, low preview a large scale can make the
    // square taller than the preview. logoMove() repeats this clamp to snap with the size drawn
    // here.
    const double s = tolerantClamp(scale * W, 28.0, W);
    return {cx * W - s / 2, cy * H - s / 2, s, s};
}

double PcGraphicHandles::gripScale(double scale, double dx, double W)
{
    // Written as a negation so that a NaN width is turned away together with zero and negative
    // ones.
    if (!(W > 0))
        return scale;
    // The frame grows around its centre, so the width must change by twice the movement for the
    // edge to keep up with the pointer. From scale 0.3, 20 px on a 400 px preview gives 0.4: the
    // width goes from 120 to 160 and the right edge moves by 20.
    return std::clamp(scale + 2 * dx / W, 0.03, 1.0);
}

double PcGraphicHandles::cornerScale(double scale, int sx, int sy, double dx, double dy, double W)
{
    if (!(W > 0))
        return scale;
    // The signs of the corner turn an outward movement positive at all four corners. Dragging the
    // top-left one (-1, -1) by (-10, -6) gives 8, which on an 800 px preview adds 0.02 to the
    // scale. Moving equally far outward on one axis and inward on the other changes nothing.
    const double away = (dx * sx + dy * sy) / 2;
    return std::clamp(scale + 2 * away / W, 0.05, 0.5);
}

// ---- Helpers ----

LiveChannelGraphics* PcGraphicHandles::graphics() const
{
    // Looked up at each call and not kept, since the result can be null. Drag callbacks run later
    // than the build that made them, so they check it again.
    return LiveChannelGraphics::of(&layout_.screen());
}

// True when a change belongs to the preview's own placement and must not touch the values in
// effect. Without graphics it is false, so callers need their own null check before taking the
// other path.
bool PcGraphicHandles::separate(bool stage) const
{
    const LiveChannelGraphics* g = graphics();
    return stage && g && g->pvSep();
}

// Answers at once, with a square until the shape is known. The 1.0 is not stored here, so a later
// call picks up the measured value.
double PcGraphicHandles::stickerRatio(const QString& path)
{
    if (const auto found = ratios_.find(path); found != ratios_.end())
        return found->second;
    measure(path);
    return 1.0;
}

// Starts at most one measurement per path at a time, however many builds or drag steps ask while
// it runs.
void PcGraphicHandles::measure(const QString& path)
{
    if (measuring_.contains(path))
        return;
    // Marked before the coroutine starts, because QCoro runs it at once up to its first real wait.
    // If the answer is already there it finishes inside run(), and marking afterwards would leave
    // the path marked for good.
    measuring_.insert(path);
    QPointer<PcGraphicHandles> self(this);
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // whereas captures would live in the local `run` object and be gone once measure() returns.
    auto run = [](QPointer<PcGraphicHandles> self, QString path) -> QCoro::Task<void> {
        // The box fit reads the header off the UI thread and refuses pictures over its limit.
        auto shaping = self->layout_.boxFit().pathShape(path, false);
        const std::optional<double> shape = co_await shaping;
        // The handles may have been destroyed during the wait, so nothing of them is touched
        // before this check.
        if (!self)
            co_return;
        self->measuring_.remove(path);
        // pathShape gives width over height and the ratio is the inverse: a 16:9 picture, 1.78, is
        // stored as 0.5625. A failed measurement is stored as 1.0, so that path stays square and
        // is not asked for again.
        self->ratios_[path] = shape && *shape > 0 ? 1.0 / *shape : 1.0;
        // A shape known already answers inside the build that asked; the frames are built
        // again after it, never inside it (the outer build would put the square back).
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->layout_.rebuild();
        });
    };
    // Dropping a QCoro task does not cancel it; the coroutine runs on by itself.
    auto task = run(self, path);
    Q_UNUSED(task);
}

// ---- Building ----

std::vector<PcOverlayItem> PcGraphicHandles::build(const PreviewSurfaceLayers& layers, bool stage, double W, double H)
{
    std::vector<PcOverlayItem> items;
    const auto append = [&items](std::vector<PcOverlayItem> more) {
        std::move(more.begin(), more.end(), std::back_inserter(items));
    };
    // The clock, ticker, overlay and logo builders below use graphics() without a check of their
    // own and depend on this return. Call them directly only when the graphics exist.
    if (!graphics())
        return items;
    if (layers.stickers)
        append(stickerHandles(W, H));
    if (layers.overlay)
        append(overlayHandle(W, H));
    if (layers.logo)
        append(logoHandle(stage, W, H));
    if (layers.clockHandle)
        append(stampEditHandle(stage, W, H));
    if (layers.scrollHandle)
        items.push_back(scrollEditHandle(W, H));
    return items;
}

std::vector<PcOverlayItem> PcGraphicHandles::stampEditHandle(bool stage, double W, double H)
{
    LiveChannelGraphics* g = graphics();
    const LiveStudioState& s = layout_.state();
    // Only the stage in studio mode shows the clock at its real size. Elsewhere the handle keeps
    // the fixed size of the round button, and separate() is then asked with false, which selects
    // the applied position.
    const bool onStage = s.desk.studioMode && stage;
    QSizeF size(kRoundButton, kRoundButton);
    if (onStage)
        size = g->pcClockSize(W, H);
    const auto [x, y] = separate(onStage) ? g->pvStamp() : std::pair{g->stampAppliedX, g->stampAppliedY};
    const QRectF rect = stampRect(x, y, size.width(), size.height(), W, H);
    const bool inspected = s.inspector == StudioInspector::stamp;
    PcOverlayItem item = onStage ? layout_.textHandles().itemFrame(QStringLiteral("clock"), inspected, rect)
                                 : pgh::roundButton(QString(), rect, s.desk.studioMode && inspected, true);
    // Set after either branch, so both forms of the handle carry the same key.
    item.key = QStringLiteral("clock_handle");
    item.cursor = Qt::SizeAllCursor;
    PcLayout* layout = &layout_;
    // Captures the layout and not the state or the graphics, so the click works on what is current
    // when it comes.
    item.onClick = [layout](QPointF, Qt::KeyboardModifiers) {
        LiveStudioState& st = layout->state();
        if (st.desk.studioMode)
            layout->selectOnly();
        st.inspector = StudioInspector::stamp;
        st.portraitScenesTab = false;
        layout->rebuild();
    };
    // The anchor of an earlier drag must go first, or this one would continue from the old
    // position. The panel is opened here only in studio mode and only if another one is showing;
    // outside it, a drag leaves the panel alone and a click opens it.
    item.onDragStart = [layout](QPointF, Qt::KeyboardModifiers) {
        layout->edit().snapAnchor.reset();
        LiveStudioState& st = layout->state();
        if (st.desk.studioMode && st.inspector != StudioInspector::stamp) {
            layout->selectOnly();
            st.inspector = StudioInspector::stamp;
            layout->rebuild();
        }
    };
    const double w = size.width();
    const double h = size.height();
    item.onDragMove = [this, onStage, w, h, W, H](QPointF delta, QPointF, Qt::KeyboardModifiers) {
        stampMove(onStage, delta, w, h, W, H);
    };
    item.onDragEnd = [this, onStage](QPointF, Qt::KeyboardModifiers) { stampEnd(onStage); };
    return {item};
}

// `delta` is the movement since the previous step, not since the start, as each call adds it to
// the stored position. The engine is not told here; stampEnd() does that once.
void PcGraphicHandles::stampMove(bool stage, QPointF delta, double itemW, double itemH, double W, double H)
{
    // The graphics may have gone since the item was built.
    LiveChannelGraphics* g = graphics();
    if (!g)
        return;
    const LiveStudioState& s = layout_.state();
    const bool snap = s.desk.snapOn && W > 0 && H > 0;
    if (separate(stage) && W > 0 && H > 0) {
        const auto [x, y] = g->pvStamp();
        const CanvasSnapAnchor a = layout_.snapAnchorStep(x, y, delta.x() / W, delta.y() / H);
        // Snapping gets the item's size as fractions of the preview, so that its edges can count
        // as well as its centre. The results are clamped afterwards because the anchor may lie
        // outside 0 .. 1.
        const auto [sx, sy] = snap ? layout_.snapCenter(a.x, a.y, itemW / W, itemH / H, W, H) : std::pair{a.x, a.y};
        g->pvSetStamp(std::clamp(sx, 0.0, 1.0), std::clamp(sy, 0.0, 1.0));
        layout_.rebuild();
        return;
    }
    // Off the stage the handle is a button whose size says nothing about the clock, so the clock
    // is snapped as a point, with size 0.
    if (s.desk.studioMode && snap) {
        const CanvasSnapAnchor a = layout_.snapAnchorStep(g->stampAppliedX, g->stampAppliedY, delta.x() / W, delta.y() / H);
        const auto [sx, sy] = stage ? layout_.snapCenter(a.x, a.y, itemW / W, itemH / H, W, H)
                                    : layout_.snapCenter(a.x, a.y, 0, 0, W, H);
        g->stampAppliedX = std::clamp(sx, 0.0, 1.0);
        g->stampAppliedY = std::clamp(sy, 0.0, 1.0);
    } else {
        // Each axis is guarded on its own, so a preview without a width can still move the clock
        // vertically. A step of 20 px on a 400 px width moves it from 0.5 to 0.55.
        if (W > 0)
            g->stampAppliedX = std::clamp(g->stampAppliedX + delta.x() / W, 0.0, 1.0);
        if (H > 0)
            g->stampAppliedY = std::clamp(g->stampAppliedY + delta.y() / H, 0.0, 1.0);
    }
    layout_.rebuild();
}

void PcGraphicHandles::stampEnd(bool stage)
{
    // Snapping is ended before the null check, so it does not stay active when the graphics have
    // gone.
    LiveChannelGraphics* g = graphics();
    if (layout_.state().desk.studioMode)
        layout_.endSnap();
    if (!g)
        return;
    // Returns before applyStamp(), so a clock placed for the preview alone is not applied to the
    // program.
    if (separate(stage)) {
        g->pvSaveLayers();
        return;
    }
    g->applyStamp();
    g->saveStamp();
}

PcOverlayItem PcGraphicHandles::scrollEditHandle(double W, double H)
{
    LiveChannelGraphics* g = graphics();
    const LiveStudioState& s = layout_.state();
    const QRectF rect = scrollButtonRect(g->scrollFields.height, g->scrollPosY, g->scrollFields.gapR, s.outW(), s.outH(), W, H);
    PcOverlayItem item = pgh::roundButton(QStringLiteral("scroll_edit"), rect,
                                          s.desk.studioMode && s.inspector == StudioInspector::scroll, false);
    item.tooltip = tr("Edit the ticker");
    PcLayout* layout = &layout_;
    // The ticker's index is fixed at build time: the button opens the ticker it was drawn for,
    // even if scrollIdx has changed by the click.
    const int ticker = g->scrollIdx;
    item.onClick = [layout, ticker](QPointF, Qt::KeyboardModifiers) {
        LiveStudioState& st = layout->state();
        if (st.desk.studioMode)
            layout->selectOnly();
        // The desk's own way to the ticker panel; without a desk, the panel is chosen here.
        if (StudioDesk* desk = layout->screen().deskFrame()) {
            desk->zqOpenScroll(ticker);
            return;
        }
        st.inspector = StudioInspector::scroll;
        st.desk.sideTab = QStringLiteral("props");
        layout->rebuild();
    };
    return item;
}

std::vector<PcOverlayItem> PcGraphicHandles::stickerHandles(double W, double H)
{
    std::vector<PcOverlayItem> items;
    const LiveStudioState& s = layout_.state();
    const LiveScene* scene = s.stageScene();
    if (!scene)
        return items;
    const bool studio = s.desk.studioMode;
    const QColor accent = pgh::accentColour();
    PcLayout* layout = &layout_;
    // j stays the index in the scene's list even when stickers without a picture are skipped.
    // Keys, selection and drag callbacks all rely on that.
    for (int j = 0; j < static_cast<int>(scene->stickers.size()); ++j) {
        const StickerItem& sticker = scene->stickers[static_cast<std::size_t>(j)];
        const QString file = pgh::stickerFile(sticker);
        // The engine draws only a sticker whose picture is there; a frame of nothing would mislead.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue;
        const QRectF rect = stickerRect(sticker.posX, sticker.posY, sticker.scale, stickerRatio(file), W, H);
        const bool selected = s.selSticker == j;
        PcOverlayItem frame;
        frame.key = QStringLiteral("sticker_%1").arg(j);
        frame.rect = rect;
        frame.cursor = studio ? Qt::SizeAllCursor : Qt::ArrowCursor;
        // In studio mode unselected frames are fainter, 0.24 against 0.7, so that the selected one
        // stands out.
        const QPen pen = selected ? QPen(accent, 2) : QPen(pgh::whiteAt(studio ? 0.24 : 0.7), 1);
        frame.paint = [pen](QPainter& p, const QRectF& r) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const double half = pen.widthF() / 2;
            p.drawRoundedRect(r.adjusted(half, half, -half, -half), 3, 3);
            p.restore();
        };
        // Copied into both the click and the drag start. Studio mode goes through selectOnly() so
        // that the sticker is the sole selection; elsewhere just the sticker index changes and
        // other selections stay.
        const auto select = [layout, j] {
            LiveStudioState& st = layout->state();
            if (st.desk.studioMode)
                layout->selectOnly(j);
            else
                st.selSticker = j;
            layout->rebuild();
        };
        frame.onClick = [select](QPointF, Qt::KeyboardModifiers) { select(); };
        frame.onDragStart = [layout, select](QPointF, Qt::KeyboardModifiers) {
            layout->edit().snapAnchor.reset();
            select();
        };
        frame.onDragMove = [this, j, W, H](QPointF delta, QPointF, Qt::KeyboardModifiers) { stickerMove(j, delta, W, H); };
        // The steps of the drag only push the stickers; onStickersChanged() is kept for the end,
        // so it runs once per drag.
        frame.onDragEnd = [this, layout](QPointF, Qt::KeyboardModifiers) {
            if (layout->state().desk.studioMode)
                layout->endSnap();
            if (LiveChannelGraphics* g = graphics())
                g->onStickersChanged();
        };
        items.push_back(std::move(frame));
        // In studio mode only the selected sticker gets a grip; outside it every drawn sticker has
        // one.
        if (studio && !selected)
            continue;
        PcOverlayItem grip;
        grip.key = QStringLiteral("sticker_grip_%1").arg(j);
        // Centred on the frame's bottom-right corner, so half of it lies outside: with the right
        // edge at 500 the grip spans 492 to 508.
        grip.rect = QRectF(rect.right() - kGrip / 2, rect.bottom() - kGrip / 2, kGrip, kGrip);
        grip.cursor = Qt::SizeFDiagCursor;
        grip.paint = [accent](QPainter& p, const QRectF& r) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(accent);
            p.setPen(QPen(Qt::white, 1.5));
            p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
            p.restore();
        };
        grip.onDragStart = [layout, j](QPointF, Qt::KeyboardModifiers) {
            layout->state().selSticker = j;
            layout->rebuild();
        };
        // No snap anchor is involved here: a resize leaves the centre where it is.
        grip.onDragMove = [this, j, W](QPointF delta, QPointF, Qt::KeyboardModifiers) { stickerGrip(j, delta.x(), W); };
        grip.onDragEnd = [this](QPointF, Qt::KeyboardModifiers) {
            if (LiveChannelGraphics* g = graphics())
                g->onStickersChanged();
        };
        items.push_back(std::move(grip));
    }
    return items;
}

void PcGraphicHandles::stickerMove(int index, QPointF delta, double W, double H)
{
    LiveStudioState& s = layout_.state();
    LiveScene* scene = pgh::stageSceneOf(s);
    // The index dates from the build, and the scene or its sticker list may have changed since.
    if (!scene || index < 0 || index >= static_cast<int>(scene->stickers.size()))
        return;
    StickerItem& sticker = scene->stickers[static_cast<std::size_t>(index)];
    if (s.desk.studioMode && s.desk.snapOn && W > 0 && H > 0) {
        // Taken from stickerRect() so that snapping uses the frame as drawn, with its minimum and
        // maximum size, and not the raw scale.
        const QRectF rect = stickerRect(sticker.posX, sticker.posY, sticker.scale, stickerRatio(pgh::stickerFile(sticker)), W, H);
        const CanvasSnapAnchor a = layout_.snapAnchorStep(sticker.posX, sticker.posY, delta.x() / W, delta.y() / H);
        const auto [sx, sy] = layout_.snapCenter(a.x, a.y, rect.width() / W, rect.height() / H, W, H);
        sticker.posX = std::clamp(sx, 0.0, 1.0);
        sticker.posY = std::clamp(sy, 0.0, 1.0);
    } else {
        if (W > 0)
            sticker.posX = std::clamp(sticker.posX + delta.x() / W, 0.0, 1.0);
        if (H > 0)
            sticker.posY = std::clamp(sticker.posY + delta.y() / H, 0.0, 1.0);
    }
    layout_.rebuild();
    // Sent at every step, after the state has changed, so the engine follows the drag live.
    if (LiveChannelGraphics* g = graphics())
        g->pushStickers();
}

void PcGraphicHandles::stickerGrip(int index, double dx, double W)
{
    LiveScene* scene = pgh::stageSceneOf(layout_.state());
    if (!scene || index < 0 || index >= static_cast<int>(scene->stickers.size()))
        return;
    StickerItem& sticker = scene->stickers[static_cast<std::size_t>(index)];
    sticker.scale = gripScale(sticker.scale, dx, W);
    layout_.rebuild();
    if (LiveChannelGraphics* g = graphics())
        g->pushStickers();
}

std::vector<PcOverlayItem> PcGraphicHandles::overlayHandle(double W, double H)
{
    // Not checked for null: build() has done so.
    LiveChannelGraphics* g = graphics();
    const LiveStudioState& s = layout_.state();
    const LiveLogoState& l = g->logo;
    const QRectF rect = overlayRect(l.overlayCx, l.overlayCy, l.overlayScale, l.overlayAspect, W, H);
    PcOverlayItem item;
    if (s.desk.studioMode) {
        item = layout_.textHandles().itemFrame(QStringLiteral("overlay"), s.inspector == StudioInspector::overlay, rect);
    } else {
        item.rect = rect;
        item.paint = [](QPainter& p, const QRectF& r) { pgh::paintPlainFrame(p, r, QColor::fromRgba(0xFF3D5AFE)); };
    }
    item.key = QStringLiteral("overlay_frame");
    item.cursor = Qt::SizeAllCursor;
    item.onClick = [this](QPointF, Qt::KeyboardModifiers) { selectPreviewTarget(StudioInspector::overlay); };
    // No anchor is reset because overlayMove() never snaps.
    item.onDragStart = [this](QPointF, Qt::KeyboardModifiers) { selectPreviewTarget(StudioInspector::overlay); };
    item.onDragMove = [this, W, H](QPointF delta, QPointF, Qt::KeyboardModifiers) { overlayMove(delta, W, H); };
    item.onDragEnd = [this](QPointF, Qt::KeyboardModifiers) {
        if (LiveChannelGraphics* graphics = this->graphics()) {
            // The overlay's placement lives in the same state as the logo, so saveLogo() is the
            // call that keeps it. Its result is not waited for.
            auto saving = graphics->saveLogo();
            Q_UNUSED(saving);
        }
    };
    return {item};
}

// There is no separate placement for the overlay: dragging it on either surface changes the values
// in effect and sends them at once. Scale, zoom and pan go along unchanged because the call takes
// the full set.
void PcGraphicHandles::overlayMove(QPointF delta, double W, double H)
{
    LiveChannelGraphics* g = graphics();
    if (!g)
        return;
    LiveLogoState& l = g->logo;
    if (W > 0)
        l.overlayCx = std::clamp(l.overlayCx + delta.x() / W, 0.0, 1.0);
    if (H > 0)
        l.overlayCy = std::clamp(l.overlayCy + delta.y() / H, 0.0, 1.0);
    layout_.rebuild();
    auto sending = LiveStreamService::updateOverlay(l.overlayCx, l.overlayCy, l.overlayScale, l.overlayZoom, l.overlayPanX,
                                                    l.overlayPanY);
    Q_UNUSED(sending);
}

std::vector<PcOverlayItem> PcGraphicHandles::logoHandle(bool stage, double W, double H)
{
    LiveChannelGraphics* g = graphics();
    const LiveStudioState& s = layout_.state();
    const bool sep = separate(stage);
    const LiveLogoPos pos = sep ? g->pvLogo() : g->logo.logoPos;
    const QRectF square = logoRect(pos.cx, pos.cy, pos.scale, W, H);
    std::vector<PcOverlayItem> items;
    if (s.desk.studioMode) {
        items = logoFrameWithHandles(sep, square, W, H);
    } else {
        PcOverlayItem frame;
        frame.rect = square;
        const QColor accent = pgh::accentColour();
        frame.paint = [accent](QPainter& p, const QRectF& r) { pgh::paintPlainFrame(p, r, accent); };
        items.push_back(std::move(frame));
    }
    // Both branches put the frame first, and logoFrameWithHandles() has to keep it so. The
    // reference is taken once the list is complete, since a later push_back could move the items
    // and leave it dangling.
    PcOverlayItem& frame = items.front();
    frame.key = QStringLiteral("logo_frame");
    frame.cursor = Qt::SizeAllCursor;
    PcLayout* layout = &layout_;
    frame.onClick = [this](QPointF, Qt::KeyboardModifiers) { selectPreviewTarget(StudioInspector::logo); };
    frame.onDragStart = [this, layout](QPointF, Qt::KeyboardModifiers) {
        layout->edit().snapAnchor.reset();
        selectPreviewTarget(StudioInspector::logo);
    };
    // Passes `stage` and not `sep`, so separate() is asked afresh at each step.
    frame.onDragMove = [this, stage, W, H](QPointF delta, QPointF, Qt::KeyboardModifiers) { logoMove(stage, delta, W, H); };
    frame.onDragEnd = [this, stage](QPointF, Qt::KeyboardModifiers) { logoEnd(stage); };
    return items;
}

std::vector<PcOverlayItem> PcGraphicHandles::logoFrameWithHandles(bool separate, const QRectF& square, double W, double)
{
    const bool selected = layout_.state().inspector == StudioInspector::logo;
    std::vector<PcOverlayItem> items{layout_.textHandles().itemFrame(QStringLiteral("logo"), selected, square)};
    if (!selected)
        return items;
    const QColor accent = pgh::accentColour();
    // Signs of x and y per corner: top-left, top-right, bottom-left, bottom-right. The position in
    // this table is also the number in the key, and cornerScale() uses the signs as the outward
    // direction.
    const int corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const int sx = corners[i][0];
        const int sy = corners[i][1];
        PcOverlayItem corner;
        corner.key = QStringLiteral("logo_corner_%1").arg(i);
        // The squares lie wholly inside the frame: with the right edge at 300 a right-hand one
        // spans 290 to 300.
        corner.rect = QRectF(sx < 0 ? square.left() : square.right() - kCorner,
                             sy < 0 ? square.top() : square.bottom() - kCorner, kCorner, kCorner);
        // Equal signs mean the top-left to bottom-right diagonal, which is the one SizeFDiagCursor
        // shows.
        corner.cursor = sx == sy ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        corner.paint = [accent](QPainter& p, const QRectF& r) {
            p.save();
            p.setBrush(Qt::white);
            p.setPen(QPen(accent, 1.5));
            p.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75));
            p.restore();
        };
        // `separate` is handed on as the `stage` argument. A frame built for the values in effect
        // passes false and so stays with them, while true makes separate() check again.
        corner.onDragMove = [this, separate, sx, sy, W](QPointF delta, QPointF, Qt::KeyboardModifiers) {
            logoCorner(separate, sx, sy, delta, W);
        };
        corner.onDragEnd = [this, separate](QPointF, Qt::KeyboardModifiers) { logoEnd(separate); };
        items.push_back(std::move(corner));
    }
    return items;
}

void PcGraphicHandles::logoMove(bool stage, QPointF delta, double W, double H)
{
    LiveChannelGraphics* g = graphics();
    if (!g)
        return;
    const LiveStudioState& s = layout_.state();
    const bool snap = s.desk.snapOn;
    if (separate(stage) && W > 0 && H > 0) {
        // A copy, so the new place counts only through pvSetLogo(). The scale is passed back
        // unchanged.
        const LiveLogoPos pos = g->pvLogo();
        const double side = tolerantClamp(pos.scale * W, 28.0, W);
        const CanvasSnapAnchor a = layout_.snapAnchorStep(pos.cx, pos.cy, delta.x() / W, delta.y() / H);
        const auto [sx, sy] = snap ? layout_.snapCenter(a.x, a.y, side / W, side / H, W, H) : std::pair{a.x, a.y};
        g->pvSetLogo(std::clamp(sx, 0.0, 1.0), std::clamp(sy, 0.0, 1.0), pos.scale);
        layout_.rebuild();
        // Leaves before updateLogo(), so the program's logo stays where it is.
        return;
    }
    // A reference this time: the writes below change the logo in effect directly, and updateLogo()
    // then sends those same values.
    LiveLogoPos& pos = g->logo.logoPos;
    if (s.desk.studioMode && snap && W > 0 && H > 0) {
        const double side = tolerantClamp(pos.scale * W, 28.0, W);
        const CanvasSnapAnchor a = layout_.snapAnchorStep(pos.cx, pos.cy, delta.x() / W, delta.y() / H);
        const auto [sx, sy] = layout_.snapCenter(a.x, a.y, side / W, side / H, W, H);
        pos.cx = std::clamp(sx, 0.0, 1.0);
        pos.cy = std::clamp(sy, 0.0, 1.0);
    } else {
        if (W > 0)
            pos.cx = std::clamp(pos.cx + delta.x() / W, 0.0, 1.0);
        if (H > 0)
            pos.cy = std::clamp(pos.cy + delta.y() / H, 0.0, 1.0);
    }
    layout_.rebuild();
    auto sending = LiveStreamService::updateLogo(pos.cx, pos.cy, pos.scale);
    Q_UNUSED(sending);
}

void PcGraphicHandles::logoCorner(bool stage, int sx, int sy, QPointF delta, double W)
{
    LiveChannelGraphics* g = graphics();
    // Stops here without a width, where the scale could not change anyway, and so saves a rebuild
    // and a send.
    if (!g || !(W > 0))
        return;
    if (separate(stage)) {
        const LiveLogoPos pos = g->pvLogo();
        g->pvSetLogo(pos.cx, pos.cy, cornerScale(pos.scale, sx, sy, delta.x(), delta.y(), W));
        layout_.rebuild();
        return;
    }
    LiveLogoPos& pos = g->logo.logoPos;
    pos.scale = cornerScale(pos.scale, sx, sy, delta.x(), delta.y(), W);
    layout_.rebuild();
    auto sending = LiveStreamService::updateLogo(pos.cx, pos.cy, pos.scale);
    Q_UNUSED(sending);
}

// Ends both moves and corner drags of the logo. As with the clock, snapping is ended before the
// graphics are checked, and a separate placement is saved with the preview's layers instead of
// through saveLogo().
void PcGraphicHandles::logoEnd(bool stage)
{
    if (layout_.state().desk.studioMode)
        layout_.endSnap();
    LiveChannelGraphics* g = graphics();
    if (!g)
        return;
    if (separate(stage)) {
        g->pvSaveLayers();
        return;
    }
    auto saving = g->saveLogo();
    Q_UNUSED(saving);
}

void PcGraphicHandles::selectPreviewTarget(StudioInspector target)
{
    LiveStudioState& s = layout_.state();
    if (s.desk.studioMode) {
        // Click and drag start both come here, so repeated calls must be cheap. The panel being
        // open is not enough to stop: with a sticker still selected the call goes on, to clear
        // that selection.
        if (!s.selWindow && !s.selText && !s.selSticker && s.inspector == target)
            return;
        layout_.selectOnly();
    } else {
        if (!s.selWindow && s.inspector == target)
            return;
        s.selWindow.reset();
    }
    s.inspector = target;
    layout_.rebuild();
}
