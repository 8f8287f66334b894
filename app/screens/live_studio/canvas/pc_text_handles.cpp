/*
 * Builds the overlay items that lie over the texts of the stage scene and turns their drags into
 * changes of that scene. build makes the items; a drag step finds its text again by id, changes
 * its position or size, kept as fractions of the canvas, and rebuilds the layout. Drawing the text
 * afresh is kept apart from the steps: corner drags pass through a timer and runApplies, edge
 * drags wait until the drag ends. W and H are the canvas as shown, outW and outH the output frame,
 * both in pixels.
 */
#include "app/screens/live_studio/canvas/pc_text_handles.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorotask.h>

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
namespace pc_text_handles_parts {

// Where a drag of the edge handle moves the four edges (left, top, right, bottom).
struct EdgeHandle {
    // The handle's place on the box: 0 is left or top, 0.5 the middle, 1 right or bottom.
    double fx, fy;
    // 1 where the edge follows the drag, 0 where it stays. They are used as factors on the drag
    // distance.
    int l, t, r, b;
    Qt::CursorShape cursor;
};
// Clockwise from the top left corner. The order sets the number in each handle's key, so the right
// middle handle is always edge 4.
constexpr EdgeHandle kEdges[] = {
    {0, 0, 1, 1, 0, 0, Qt::SizeFDiagCursor},   {0.5, 0, 0, 1, 0, 0, Qt::SizeVerCursor},
    {1, 0, 0, 1, 1, 0, Qt::SizeBDiagCursor},   {1, 0.5, 0, 0, 1, 0, Qt::SizeHorCursor},
    {1, 1, 0, 0, 1, 1, Qt::SizeFDiagCursor},   {0.5, 1, 0, 0, 0, 1, Qt::SizeVerCursor},
    {0, 1, 1, 0, 0, 1, Qt::SizeBDiagCursor},   {0, 0.5, 1, 0, 0, 0, Qt::SizeHorCursor},
};

// Lets a task run without waiting for it. A QCoro task has already started when it is returned and
// goes on after its handle is destroyed at the end of this function; its outcome is seen by nobody
// here.
void fireTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// The stage scene, writable; none without one.
LiveScene* stageOf(LiveStudioState& s)
{
    // The index can be negative or past the end of the list; both give null. The pointer returned
    // holds only until the scene list changes.
    const int i = s.stageIdx();
    auto& list = s.scenes().scenes;
    return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
}

// Gives -1 when the text is gone, which the drag steps take as a reason to do nothing.
int textIndex(const LiveScene& scene, const QString& id)
{
    for (std::size_t i = 0; i < scene.texts.size(); ++i) {
        if (scene.texts[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

using Painter = std::function<void(QPainter&, const QRectF&)>;

PcOverlayItem roundTextButton(const QString& key, const QRectF& rect, QColor disc, QColor ring, double ringW, Painter glyph)
{
    PcOverlayItem item;
    item.key = key;
    item.rect = rect;
    item.cursor = Qt::PointingHandCursor;
    item.paint = [disc, ring, ringW, glyph](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(disc);
        p.setPen(QPen(ring, ringW));
        // A pen is centred on its path, so the circle is drawn half a ring width inside: a ring of
        // 1.5 insets it by 0.75 and the stroke stays within the item's rect.
        p.drawEllipse(r.adjusted(ringW / 2, ringW / 2, -ringW / 2, -ringW / 2));
        glyph(p, r);
    };
    return item;
}

} // namespace pc_text_handles_parts
} // namespace

namespace pth = pc_text_handles_parts;

PcTextHandles::PcTextHandles(PcLayout& layout)
    : QObject(&layout)
    , layout_(layout)
{
    // Spaces out the applies during a corner drag. resizeStep starts it and resizeEnd stops it, so
    // a finished drag leaves no late apply behind.
    applyTimer_ = new QTimer(this);
    applyTimer_->setSingleShot(true);
    applyTimer_->setInterval(kApplyMs);
    connect(applyTimer_, &QTimer::timeout, this, [this] { applyText(timerText_); });
}

// ---- Arithmetic ----

QRectF PcTextHandles::drawnBox(const LiveText& text, double W, double H, int outW, int outH)
{
    // The size goes through whole output pixels, so the frame matches what the output can show:
    // width 0.2 of 1920 is 384, which is 192 on a canvas 960 wide. outW and outH must be at least
    // 1, as they are divisors below; build checks that.
    const double wo = std::clamp(std::round(text.boxW * outW), 1.0, 1048576.0);
    const double ho = std::clamp(std::round(text.boxH * outH), 1.0, 1048576.0);
    // At least 24 by 16 on screen, so that a tiny text can still be grabbed, and at most twice the
    // canvas. On a canvas narrower than 12 the lower bound exceeds the upper one, a case for which
    // std::clamp has no defined result.
    const double w = tolerantClamp(wo * W / outW, 24.0, 2 * W);
    const double h = tolerantClamp(ho * H / outH, 16.0, 2 * H);
    return QRectF(text.x * W, text.y * H, w, h);
}

QRectF PcTextHandles::roundButtonAt(QPointF c, double W, double H)
{
    // Centred on c but pushed back inside the canvas, so the button of a text at the edge stays in
    // reach. For c on the right border the left side becomes W - kRoundButton.
    return QRectF(tolerantClamp(c.x() - kRoundButton / 2, 0.0, W - kRoundButton),
                  tolerantClamp(c.y() - kRoundButton / 2, 0.0, H - kRoundButton), kRoundButton, kRoundButton);
}

// Changes size only; the top left corner stays put. Dragging 40 pixels right on a canvas 800 wide
// turns a width of 0.3 into 0.35. Up to 2.0 is allowed, so unlike in edgeResize the box may reach
// past the canvas.
PcTextHandles::Box PcTextHandles::cornerResize(Box box, double dx, double dy, double W, double H)
{
    if (W > 0)
        box.w = std::clamp(box.w + dx / W, 0.05, 2.0);
    // A purely sideways drag leaves both the height and the autoSize flag as they were.
    if (H > 0 && dy != 0) {
        box.h = std::clamp(box.h + dy / H, 0.03, 2.0);
        box.autoSize = true;
    }
    return box;
}

PcTextHandles::Box PcTextHandles::edgeResize(Box box, double dl, double dt, double dr, double db, double W, double H)
{
    if (W <= 0 || H <= 0)
        return box;
    // Right and bottom are worked out from the old x and y, before those change, so that moving
    // the left or top edge leaves the opposite one in place. With x 0.2, width 0.3 and a left drag
    // of 40 on 800, x becomes 0.25 and the right edge stays at 0.5.
    const double right = box.x + box.w + dr / W;
    // The left edge stops at the canvas border or 0.05 short of the right edge. The inner max
    // keeps the upper bound from falling below 0, which std::clamp must not get.
    const double newX = std::clamp(box.x + dl / W, 0.0, std::max(0.0, right - 0.05));
    const double bottom = box.y + box.h + db / H;
    const double newY = std::clamp(box.y + dt / H, 0.0, std::max(0.0, bottom - 0.03));
    // The right edge is cut at the canvas border even when another edge is dragged: x 0.9 with
    // width 0.3 ends at 1.0, leaving a width of 0.1. The inner min keeps the bounds in order, so
    // from x 0.98 the width can come out as 0.02, less than 0.05.
    const double newRight = std::clamp(right, std::min(1.0, newX + 0.05), 1.0);
    const double newBottom = std::clamp(bottom, std::min(1.0, newY + 0.03), 1.0);
    box.x = newX;
    box.y = newY;
    box.w = newRight - newX;
    box.h = newBottom - newY;
    // Follows the vertical drag distances, not the resulting height, so the flag is set even when
    // the clamp held the edge where it was.
    if (dt != 0 || db != 0)
        box.autoSize = true;
    return box;
}

// ---- Reused pieces ----

std::vector<PcOverlayItem> PcTextHandles::edgeHandles(const QString& keyPrefix, const QRectF& rect, EdgeDrag drag,
                                                      std::function<void()> end, CornerDrag onCornerDrag)
{
    std::vector<PcOverlayItem> out;
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    int n = 0;
    for (const pth::EdgeHandle& e : pth::kEdges) {
        PcOverlayItem h;
        h.key = QStringLiteral("%1_edge%2").arg(keyPrefix).arg(++n);
        // The area that takes the mouse is 16 by 16 around the edge point, larger than the 9 by 9
        // square painted in it.
        h.rect = QRectF(rect.left() + e.fx * rect.width() - 8, rect.top() + e.fy * rect.height() - 8, 16, 16);
        h.cursor = e.cursor;
        h.paint = [accent](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing);
            QRectF sq(0, 0, 9, 9);
            sq.moveCenter(r.center());
            // A soft shadow: two faint rings under the square.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 32));
            p.drawRoundedRect(sq.adjusted(-2, -1, 2, 3), 4, 4);
            p.setBrush(QColor(0, 0, 0, 32));
            p.drawRoundedRect(sq.adjusted(-1, 0, 1, 2), 3, 3);
            p.setBrush(Qt::white);
            p.setPen(QPen(accent, 1.5));
            p.drawRoundedRect(sq, 2, 2);
        };
        // A corner handle moves one vertical and one horizontal edge; the side handles move a
        // single one.
        const bool corner = (e.l || e.r) && (e.t || e.b);
        const int l = e.l, t = e.t, r = e.r, b = e.b;
        h.onDragMove = [drag, onCornerDrag, corner, l, t, r, b](QPointF d, QPointF, Qt::KeyboardModifiers) {
            // The corner callback is asked first, with signs that point outwards: 1, 1 for the
            // bottom right, -1, -1 for the top left. If it returns true the drag is dealt with and
            // the plain edge drag is skipped.
            if (corner && onCornerDrag && onCornerDrag(r ? 1 : -1, b ? 1 : -1, d))
                return;
            // The factors let through only the edges of this handle: a drag of (5, -3) gives (5,
            // -3, 0, 0) at the top left and (0, -3, 0, 0) at the top middle.
            if (drag)
                drag(l * d.x(), t * d.y(), r * d.x(), b * d.y());
        };
        h.onDragEnd = [end](QPointF, Qt::KeyboardModifiers) {
            if (end)
                end();
        };
        out.push_back(std::move(h));
    }
    return out;
}

PcOverlayItem PcTextHandles::lockBadge(const QString& key, std::function<void()> tap, bool locked, double left,
                                       double top, double W, double H, bool faint)
{
    PcOverlayItem badge;
    badge.key = key;
    badge.rect = QRectF(tolerantClamp(left, 0.0, W - 18), tolerantClamp(top, 0.0, H - 18), 18, 18);
    badge.cursor = Qt::PointingHandCursor;
    // Names what a click will do, not the present state.
    badge.tooltip = locked ? QObject::tr("Unlock") : QObject::tr("Lock");
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    // A faint badge looks the same in both states as far as colour goes; only the lock glyph still
    // tells them apart.
    const QColor fill = faint ? QColor(0, 0, 0, 41) : (locked ? accent : QColor(0, 0, 0, 138));
    const QColor ink = faint ? QColor(255, 255, 255, 153) : QColor(Qt::white);
    badge.paint = [fill, ink, locked](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        p.fillPath(path, fill);
        PcGlyphs::lock(p, r, 11, ink, locked);
    };
    badge.onClick = [tap](QPointF, Qt::KeyboardModifiers) {
        if (tap)
            tap();
    };
    return badge;
}

PcOverlayItem PcTextHandles::itemFrame(const QString& id, bool selected, const QRectF& rect)
{
    PcOverlayItem frame;
    frame.key = QStringLiteral("frame_") + id;
    frame.rect = rect;
    frame.cursor = Qt::SizeAllCursor;
    QColor accent = QColor::fromRgba(ZqColors::of().accent);
    // Neither selected nor hovered, the frame paints nothing but is still returned, so that it can
    // take the hover that makes it visible.
    QPen pen(Qt::NoPen);
    if (selected) {
        pen = QPen(accent, 1.5);
    } else if (layout_.edit().hoverKey == id) {
        accent.setAlphaF(0.55);
        pen = QPen(accent, 1);
    }
    frame.paint = [pen](QPainter& p, const QRectF& r) {
        if (pen.style() == Qt::NoPen)
            return;
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double half = pen.widthF() / 2;
        p.drawRect(r.adjusted(half, half, -half, -half));
    };
    PcLayout* layout = &layout_;
    // Captures the id by value because the item outlives this call.
    frame.onHover = [layout, id](bool entered) { layout->setHover(id, entered); };
    return frame;
}

// ---- The text controls ----

std::vector<PcOverlayItem> PcTextHandles::build(bool readOnly, double W, double H, bool onAir)
{
    std::vector<PcOverlayItem> items;
    LiveStudioState& s = layout_.state();
    const LiveScene* scene = pth::stageOf(s);
    const int outW = s.outW();
    const int outH = s.outH();
    // drawnBox divides by the output size, so without a real one there is nothing to place.
    if (!scene || outW < 1 || outH < 1)
        return items;
    const bool studio = s.desk.studioMode;
    const bool layoutOn = s.editBoxes;
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    PcLayout* layout = &layout_;
    LiveStudio* screen = &layout_.screen();
    for (int i = 0; i < static_cast<int>(scene->texts.size()); ++i) {
        const LiveText& t = scene->texts[static_cast<std::size_t>(i)];
        const QRectF box = drawnBox(t, W, H, outW, outH);
        // Read-only mode counts no text as selected, which takes away the delete button and the
        // resize handles below without further tests.
        const bool selected = s.selText == i && !readOnly;
        // Unlike selected, this ignores read-only mode: a text open in the inspector has no edit
        // button there either.
        const bool inspected = s.selText == i && s.inspector == StudioInspector::text;
        // Pinned counts like locked. Cells made by PcTables are pinned, so they get no move,
        // resize or delete controls here.
        const bool free = !t.locked && !t.pinned;
        const bool table = t.tableId.has_value();
        // Copied for the callbacks, as t refers into the scene's list. Callbacks that capture i
        // instead depend on the list keeping its order until the items are built again.
        const QString id = t.id;
        const QString prefix = QStringLiteral("text_") + id;

        if (!readOnly) {
            PcOverlayItem body;
            body.key = prefix;
            body.rect = box;
            body.cursor = studio && free ? Qt::SizeAllCursor : Qt::ArrowCursor;
            // The plate shows through the body only outside studio mode; in studio mode the body
            // is transparent.
            QColor fill = !studio && t.plateEnabled ? QColor::fromRgba(static_cast<QRgb>(t.plateColor)) : QColor(Qt::transparent);
            QPen border(Qt::NoPen);
            // Tested before the free case so that unselected table cells carry no border in studio
            // mode; otherwise each pinned cell would be outlined by the last branch.
            if (studio && table)
                border = selected ? QPen(accent, 1.5) : QPen(Qt::NoPen);
            else if (free)
                border = selected ? QPen(accent, 1.5) : QPen(QColor(255, 255, 255, 97), 1);
            else
                border = QPen(QColor(255, 255, 255, 61), 1);
            body.paint = [fill, border](QPainter& p, const QRectF& r) {
                p.fillRect(r, fill);
                if (border.style() == Qt::NoPen)
                    return;
                p.setPen(border);
                p.setBrush(Qt::NoBrush);
                const double half = border.widthF() / 2;
                p.drawRect(r.adjusted(half, half, -half, -half));
            };
            body.onClick = [screen, layout, i](QPointF, Qt::KeyboardModifiers) {
                if (LiveTextBoxes* boxes = LiveTextBoxes::of(screen))
                    boxes->selectLiveText(i);
                layout->rebuild();
            };
            // In studio mode a free text can be dragged without a click first; elsewhere it has to
            // be selected.
            const bool moves = free && (selected || studio);
            if (studio && free) {
                body.onDragStart = [layout, i](QPointF, Qt::KeyboardModifiers) {
                    LiveStudioState& st = layout->state();
                    // The anchor of an earlier drag would make this one start from the wrong
                    // place.
                    st.canvas.snapAnchor.reset();
                    // Drag start selects the text directly. The rebuild is left out when it is
                    // already selected, as nothing would look different.
                    if (st.selText != i) {
                        st.selText = i;
                        st.selWindow.reset();
                        layout->rebuild();
                    }
                };
            }
            if (moves) {
                body.onDragMove = [this, id, W, H](QPointF d, QPointF, Qt::KeyboardModifiers) { onTextMove(id, d, W, H); };
                // Scenes are saved once here rather than on each move.
                body.onDragEnd = [screen, layout](QPointF, Qt::KeyboardModifiers) {
                    layout->endSnap();
                    screen->saveScenes();
                };
            }
            items.push_back(std::move(body));
        }
        if (layoutOn && studio && !table && selected) {
            // The badge shows a pinned text as locked too, since it is given the opposite of free.
            // It starts 22 pixels in because the tag takes the space from 2 to 20.
            items.push_back(lockBadge(prefix + QStringLiteral("_lock"), [layout, i] { layout->toggleTextLock(i); },
                                      !free, box.left() + 22, box.top() + 2, W, H));
        }
        if (layoutOn && !(studio && table)) {
            PcOverlayItem tag;
            tag.key = prefix + QStringLiteral("_tag");
            tag.rect = QRectF(tolerantClamp(box.left() + 2, 0.0, W - 20), tolerantClamp(box.top() + 2, 0.0, H - 20), 18, 18);
            tag.passThrough = true;
            // In studio mode the tag stays pale until its text is selected; outside it is dark
            // whatever the selection.
            const QColor fill = studio && selected ? accent : QColor(0, 0, 0, studio ? 41 : 140);
            const double inkAlpha = studio && !selected ? 0.55 : 1.0;
            const bool image = t.imageBox;
            tag.paint = [fill, inkAlpha, image](QPainter& p, const QRectF& r) {
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath path;
                path.addRoundedRect(r, 4, 4);
                p.fillPath(path, fill);
                p.setOpacity(inkAlpha);
                if (image) {
                    ZqIcon(ZqIcon::Glyph::image).paint(p, r, 12, Qt::white);
                    return;
                }
                QFont font;
                font.setPixelSize(11);
                font.setWeight(QFont::ExtraBold);
                p.setFont(font);
                p.setPen(Qt::white);
                p.drawText(r, Qt::AlignCenter, QStringLiteral("T"));
            };
            items.push_back(std::move(tag));
        }
        if (layoutOn && !studio) {
            // The button takes the plate's colour when there is a plate, so it previews the
            // setting it opens.
            const QColor disc = t.plateEnabled ? QColor::fromRgba(static_cast<QRgb>(t.plateColor)) : QColor(0, 0, 0, 138);
            PcOverlayItem settings = pth::roundTextButton(
                prefix + QStringLiteral("_settings"), roundButtonAt(box.bottomLeft(), W, H), disc, Qt::white, 1.2,
                [](QPainter& p, const QRectF& r) { PcGlyphs::sliders(p, r, 13, Qt::white); });
            settings.tooltip = QObject::tr("Text settings");
            settings.onClick = [screen, layout, id](QPointF, Qt::KeyboardModifiers) {
                LiveTextBoxes* boxes = LiveTextBoxes::of(screen);
                // The live state is read at the click. The onAir given to build only picks colours
                // and may be out of date by then.
                if (!boxes || layout->state().onAir)
                    return;
                // A second click on the same text closes its settings; a click on another text's
                // button moves them there.
                if (boxes->textSettingsId == id)
                    boxes->textSettingsId.reset();
                else
                    boxes->textSettingsId = id;
                layout->rebuild();
            };
            items.push_back(std::move(settings));
        }
        if (!selected && !inspected && !studio) {
            const QColor disc(0, 0, 0, onAir ? 140 : 138);
            const QColor ring = onAir ? QColor(255, 255, 255, 140) : QColor(Qt::white);
            const QColor ink = onAir ? QColor(255, 255, 255, 217) : QColor(Qt::white);
            PcOverlayItem edit = pth::roundTextButton(prefix + QStringLiteral("_edit"), roundButtonAt(box.center(), W, H),
                                                      disc, ring, 1.2, [ink](QPainter& p, const QRectF& r) {
                                                          ZqIcon(ZqIcon::Glyph::edit).paint(p, r, 13, ink);
                                                      });
            edit.tooltip = QObject::tr("Edit text");
            edit.onClick = [screen, layout, i](QPointF, Qt::KeyboardModifiers) {
                if (LiveTextBoxes* boxes = LiveTextBoxes::of(screen))
                    boxes->selectLiveText(i);
                layout->rebuild();
            };
            items.push_back(std::move(edit));
        }
        // Outside studio mode a selected free text gets two round buttons on its right corners in
        // place of the eight edge handles, which belong to studio mode.
        if (selected && free && !studio) {
            PcOverlayItem del = pth::roundTextButton(prefix + QStringLiteral("_delete"), roundButtonAt(box.topRight(), W, H),
                                                     accent, Qt::white, 1.5, [](QPainter& p, const QRectF& r) {
                                                         ZqIcon(ZqIcon::Glyph::trash).paint(p, r, 14, Qt::white);
                                                     });
            del.tooltip = QObject::tr("Delete text");
            del.onClick = [screen, layout, i](QPointF, Qt::KeyboardModifiers) {
                LiveTextBoxes* boxes = LiveTextBoxes::of(screen);
                if (!boxes || layout->state().onAir)
                    return;
                boxes->deleteLiveText(i);
                layout->rebuild();
            };
            items.push_back(std::move(del));
            PcOverlayItem resize = pth::roundTextButton(
                prefix + QStringLiteral("_resize"), roundButtonAt(box.bottomRight(), W, H), accent, Qt::white, 1.5,
                [](QPainter& p, const QRectF& r) { PcGlyphs::expand(p, r, 13, Qt::white); });
            resize.cursor = Qt::SizeFDiagCursor;
            resize.onDragMove = [this, id, W, H](QPointF d, QPointF, Qt::KeyboardModifiers) { resizeStep(id, d, W, H); };
            resize.onDragEnd = [this, id](QPointF, Qt::KeyboardModifiers) { resizeEnd(id); };
            items.push_back(std::move(resize));
        }
        if (selected && free && studio) {
            // No corner callback is passed, so corner handles fall through to the edge drag and
            // move two edges at once.
            std::vector<PcOverlayItem> edges = edgeHandles(
                prefix, box, [this, id, W, H](double dl, double dt, double dr, double db) { edgeStep(id, dl, dt, dr, db, W, H); },
                [this, id] { edgeEnd(id); });
            std::move(edges.begin(), edges.end(), std::back_inserter(items));
        }
    }
    return items;
}

void PcTextHandles::onTextMove(const QString& textId, QPointF delta, double W, double H)
{
    LiveStudioState& s = layout_.state();
    LiveScene* scene = pth::stageOf(s);
    // Searched by id on every step, because the rebuilds and other changes during a drag may leave
    // an index pointing at another text.
    const int i = scene ? pth::textIndex(*scene, textId) : -1;
    if (i < 0)
        return;
    LiveText& t = scene->texts[static_cast<std::size_t>(i)];
    if (s.desk.studioMode && s.desk.snapOn && W > 0 && H > 0) {
        // The movement is applied to the anchor, and the anchor's position is what gets snapped;
        // t.x and t.y receive only the snapped result.
        const CanvasSnapAnchor anchor = layout_.snapAnchorStep(t.x, t.y, delta.x() / W, delta.y() / H);
        const auto [sx, sy] = layout_.snapText(*scene, textId, anchor.x, anchor.y, t.boxW, t.boxH, W, H);
        // Stopping at 0.98 keeps the top left corner, and with it something to grab, inside the
        // canvas.
        t.x = std::clamp(sx, 0.0, 0.98);
        t.y = std::clamp(sy, 0.0, 0.98);
    } else {
        // delta has to be the movement since the last step, not since the drag began, as it is
        // added to a position that earlier steps have already moved. An axis without a size is
        // left alone, which avoids dividing by zero.
        if (W > 0)
            t.x = std::clamp(t.x + delta.x() / W, 0.0, 0.98);
        if (H > 0)
            t.y = std::clamp(t.y + delta.y() / H, 0.0, 0.98);
    }
    // Copied before the rebuild, so that the reference t is not needed after it.
    const double x = t.x;
    const double y = t.y;
    layout_.rebuild();
    const LiveTextRenderer* renderer = LiveTextRenderer::of(&layout_.screen());
    // The engine numbers its texts in its own way, so the index i must not be sent. A text it does
    // not know gives -1 and stays a change of the scene only.
    const int k = renderer ? renderer->engineTextIndex(textId) : -1;
    if (k >= 0 && s.stageLive())
        pth::fireTask(LiveStreamService::updateText(k, x, y));
}

void PcTextHandles::resizeStep(const QString& textId, QPointF delta, double W, double H)
{
    LiveScene* scene = pth::stageOf(layout_.state());
    const int i = scene ? pth::textIndex(*scene, textId) : -1;
    if (i < 0)
        return;
    LiveText& t = scene->texts[static_cast<std::size_t>(i)];
    // Only width, height and autoSize are written back, since cornerResize leaves x and y
    // unchanged.
    const Box b = cornerResize({t.x, t.y, t.boxW, t.boxH, t.autoSize}, delta.x(), delta.y(), W, H);
    t.boxW = b.w;
    t.boxH = b.h;
    t.autoSize = b.autoSize;
    layout_.rebuild();
    // A running timer is not restarted. Restarting it on each step would put the apply off for as
    // long as the mouse keeps moving; this way the text is redrawn at intervals during the drag.
    if (!applyTimer_->isActive()) {
        timerText_ = textId;
        applyTimer_->start();
    }
}

void PcTextHandles::resizeEnd(const QString& textId)
{
    // Stopped first, so that the apply of the final size is not followed by a needless one from
    // the timer.
    applyTimer_->stop();
    applyText(textId);
}

void PcTextHandles::edgeStep(const QString& textId, double dl, double dt, double dr, double db, double W, double H)
{
    LiveScene* scene = pth::stageOf(layout_.state());
    const int i = scene ? pth::textIndex(*scene, textId) : -1;
    if (i < 0 || W <= 0 || H <= 0)
        return;
    LiveText& t = scene->texts[static_cast<std::size_t>(i)];
    const Box b = edgeResize({t.x, t.y, t.boxW, t.boxH, t.autoSize}, dl, dt, dr, db, W, H);
    // Position is written back as well as size, because dragging a left or top edge moves the
    // corner. The text itself is not redrawn here; edgeEnd does that once.
    t.x = b.x;
    t.y = b.y;
    t.boxW = b.w;
    t.boxH = b.h;
    t.autoSize = b.autoSize;
    layout_.rebuild();
}

void PcTextHandles::edgeEnd(const QString& textId)
{
    // The new size is drawn afresh without waiting; the checkpoint saves and pushes.
    if (LiveTextRenderer* renderer = LiveTextRenderer::of(&layout_.screen())) {
        // If there is no renderer, or the text has gone, the drawing is skipped but the checkpoint
        // below is still made.
        if (const std::optional<LiveTextRef> ref = renderer->refOf(textId))
            pth::fireTask(renderer->buildLiveText(*ref));
    }
    layout_.layoutCheckpoint();
}

void PcTextHandles::applyText(const QString& textId)
{
    // Both the timer and the end of a drag arrive here, possibly while an earlier apply still
    // runs; runApplies sorts that out.
    pth::fireTask(runApplies(textId));
}

int PcTextHandles::appliesDone(const QString& textId) const
{
    // Uses find so that asking about a text that had no apply yet gives 0 without adding an entry.
    const auto it = applies_.find(textId);
    return it == applies_.end() ? 0 : it->second.done;
}

// Runs at most one apply per text at a time. Requests made meanwhile merge into one more round:
// three calls during a running apply raise done by two in all, not four. The id is taken by value
// because the coroutine outlives the caller's string.
QCoro::Task<void> PcTextHandles::runApplies(QString textId)
{
    if (applies_[textId].running) {
        // The running apply takes this one over when it ends, with the text as it is then.
        applies_[textId].again = true;
        co_return;
    }
    applies_[textId].running = true;
    // The object may be destroyed during the wait, and applies_ with it, so this is checked before
    // the map is touched again.
    const QPointer<PcTextHandles> self(this);
    do {
        // Cleared before the apply starts, not after: a request that comes in during the wait must
        // still be seen by the loop's test.
        applies_[textId].again = false;
        QPointer<LiveTextRenderer> renderer = LiveTextRenderer::of(&layout_.screen());
        const std::optional<LiveTextRef> ref = renderer ? renderer->refOf(textId) : std::nullopt;
        // Leaves by break rather than co_return so that running is reset below; left set, it would
        // turn every later request for this text into a mere note.
        if (!ref)
            break;
        QCoro::Task<void> apply = renderer->applyTextEdit(*ref);
        co_await apply;
        if (!self)
            co_return;
        // Counts finished rounds only; a round that found no text is not included.
        ++applies_[textId].done;
    } while (applies_[textId].again);
    applies_[textId].running = false;
}
