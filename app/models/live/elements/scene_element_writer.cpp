/*
 * Writes an edited pixel rectangle back into the fractions a scene stores. setFrame applies the
 * type's capabilities, the element's lock and the aspect rule, then origin.kind picks one writer.
 * That writer finds its target in the scene again, checks the target's own state, divides by the
 * canvas size, clamps and stores in place. Any status other than changed leaves the scene as it
 * was.
 */
#include "app/models/live/elements/scene_element_writer.h"

#include "app/models/live/elements/canvas_space.h"
#include "app/models/live/elements/element_caps.h"
#include "app/models/live/live_scene.h"
#include "app/utils/tolerant_clamp.h"

#include <cmath>

namespace {

// A zero divisor gives 0, so no infinity or NaN reaches the clamps.
double writerOver(double a, double b)
{
    return b == 0 ? 0.0 : a / b;
}

WriteResult writerStatus(WriteStatus s)
{
    return {s, std::nullopt};
}

// Box fractions are relative to the area inside the scene's padding, not to the canvas. With padL
// and padR 0.1, u is 0.8: a box at 10% of the canvas with 40% of its width is stored as x 0, w
// 0.5.
WriteResult writeBox(LiveScene& scene, std::optional<int> index, const ElementRect& r, const CanvasSpace& c)
{
    if (!scene.customRects || !index || *index < 0 || static_cast<std::size_t>(*index) >= scene.customRects->size())
        return writerStatus(WriteStatus::missing);
    SceneRect& old = (*scene.customRects)[static_cast<std::size_t>(*index)];
    if (old.pinned)
        return writerStatus(WriteStatus::locked);
    // The floor of 0.05 keeps the divisions below valid when the paddings use up the whole canvas.
    const double u = tolerantClamp(1 - scene.padL - scene.padR, 0.05, 1.0);
    const double v = tolerantClamp(1 - scene.padT - scene.padB, 0.05, 1.0);
    const double w = tolerantClamp(writerOver(r.w, c.width) / u, 0.05, 4.0);
    const double h = tolerantClamp(writerOver(r.h, c.height) / v, 0.05, 4.0);
    // A box may hang over the edge, but 0.03 of the padded area stays covered: with w 0.5, x runs
    // from -0.47 to 0.97.
    const double x = tolerantClamp((writerOver(r.x, c.width) - scene.padL) / u, 0.03 - w, 0.97);
    const double y = tolerantClamp((writerOver(r.y, c.height) - scene.padT) / v, 0.03 - h, 0.97);
    // Compared after clamping, so pushing a box further against its limit counts as unchanged.
    if (x == old.x && y == old.y && w == old.w && h == old.h)
        return writerStatus(WriteStatus::unchanged);
    // Built afresh: a field of SceneRect that is not copied here falls back to its default on each
    // edit.
    SceneRect next;
    next.x = x;
    next.y = y;
    next.w = w;
    next.h = h;
    next.kind = old.kind;
    next.userAdded = old.userAdded;
    next.pinned = old.pinned;
    next.z = old.z;
    old = next;
    return writerStatus(WriteStatus::changed);
}

WriteResult writeText(LiveScene& scene, const std::optional<QString>& ref, const ElementRect& r, const CanvasSpace& c)
{
    LiveText* text = nullptr;
    for (LiveText& t : scene.texts) {
        if (ref && t.id == *ref) {
            text = &t;
            break;
        }
    }
    if (!text)
        return writerStatus(WriteStatus::missing);
    if (text->locked || text->pinned)
        return writerStatus(WriteStatus::locked);
    // A table's cell text is refused even when unlocked; the table is moved through its own
    // element.
    if (text->tableId)
        return writerStatus(WriteStatus::notAllowed);
    // Size comes first because it limits the position: boxW 0.4 allows x up to 0.6, which keeps
    // the text wholly on the canvas.
    const double boxW = tolerantClamp(writerOver(r.w, c.width), 0.05, 1.0);
    const double boxH = tolerantClamp(writerOver(r.h, c.height), 0.02, 1.0);
    text->x = tolerantClamp(writerOver(r.x, c.width), 0.0, 1 - boxW);
    text->y = tolerantClamp(writerOver(r.y, c.height), 0.0, 1 - boxH);
    text->boxW = boxW;
    text->boxH = boxH;
    return writerStatus(WriteStatus::changed);
}

WriteResult writeTable(LiveScene& scene, const std::optional<QString>& ref, const ElementRect& r, const CanvasSpace& c)
{
    LiveTable* table = scene.tableById(ref);
    if (!table)
        return writerStatus(WriteStatus::missing);
    const double w = tolerantClamp(writerOver(r.w, c.width), 0.05, 1.0);
    const double h = tolerantClamp(writerOver(r.h, c.height), 0.03, 1.0);
    table->x = tolerantClamp(writerOver(r.x, c.width), 0.0, 1 - w);
    table->y = tolerantClamp(writerOver(r.y, c.height), 0.0, 1 - h);
    table->w = w;
    table->h = h;
    return {WriteStatus::changed, table->id};
}

WriteResult writeFrame(LiveScene& scene, const ElementRect& r, const CanvasSpace& c)
{
    if (!scene.hasFrame())
        return writerStatus(WriteStatus::missing);
    if (scene.frameLocked)
        return writerStatus(WriteStatus::locked);
    // The list holds x, y, width, height; only the size is limited, the position may be anywhere.
    std::vector<double> f = c.rectToFractions(r);
    f[2] = tolerantClamp(f[2], 0.05, 4.0);
    f[3] = tolerantClamp(f[3], 0.05, 4.0);
    // A rectangle within 1e-6 of the full canvas is stored as none, so rounding in the pixel
    // conversion leaves no almost-full frame behind.
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6; };
    if (near(f[0], 0) && near(f[1], 0) && near(f[2], 1) && near(f[3], 1))
        scene.frameRect.reset();
    else
        scene.frameRect = f;
    return writerStatus(WriteStatus::changed);
}

WriteResult writeSticker(LiveScene& scene, std::optional<int> index, const ElementRect& r, const CanvasSpace& c)
{
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= scene.stickers.size())
        return writerStatus(WriteStatus::missing);
    StickerItem& s = scene.stickers[static_cast<std::size_t>(*index)];
    // A sticker stores its width as scale, and its centre. On a canvas 1000 wide, x 100 and w 200
    // give scale 0.2 and posX 0.2. The height serves only to find the centre.
    s.scale = tolerantClamp(writerOver(r.w, c.width), 0.05, 0.5);
    s.posX = tolerantClamp(writerOver(r.x + r.w / 2, c.width), 0.0, 1.0);
    s.posY = tolerantClamp(writerOver(r.y + r.h / 2, c.height), 0.0, 1.0);
    return writerStatus(WriteStatus::changed);
}

} // namespace

WriteResult SceneElementWriter::setFrame(LiveScene& scene, const LiveElement& element, ElementRect r, bool portrait)
{
    const ElementCaps caps = ElementCaps::of(element.type);
    if (!caps.canWrite || !caps.canMove)
        return writerStatus(WriteStatus::notAllowed);
    if (element.locked)
        return writerStatus(WriteStatus::locked);
    const ElementRect& cur = element.frame;
    if (!caps.canResize) {
        r.w = cur.w;
        r.h = cur.h;
    } else if (caps.keepAspect && cur.w > 0 && cur.h > 0) {
        // A changed width leads, otherwise the height does. From 200x100, asking for 300x100 gives
        // 300x150, and asking for 200x150 gives 300x150 too.
        const double q = cur.h / cur.w;
        if (r.w != cur.w)
            r.h = r.w * q;
        else
            r.w = r.h / q;
    }
    if (r == cur)
        return writerStatus(WriteStatus::unchanged);

    const CanvasSpace canvas = CanvasSpace::of(portrait);
    const QString& kind = element.origin.kind;
    // These strings must match the origins set by SceneElements; "background" and "global" have no
    // writer and end as notAllowed.
    if (kind == QLatin1String("box"))
        return writeBox(scene, element.origin.index, r, canvas);
    if (kind == QLatin1String("text"))
        return writeText(scene, element.origin.ref, r, canvas);
    if (kind == QLatin1String("table"))
        return writeTable(scene, element.origin.ref, r, canvas);
    if (kind == QLatin1String("frame"))
        return writeFrame(scene, r, canvas);
    if (kind == QLatin1String("sticker"))
        return writeSticker(scene, element.origin.index, r, canvas);
    return writerStatus(WriteStatus::notAllowed);
}
