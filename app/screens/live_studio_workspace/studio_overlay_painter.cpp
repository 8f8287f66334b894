/*
 * Draws the studio's guides over the view: floor grid, anchors, screen names, lights, the picked
 * point and the camera pivot. paint builds one projection from the model's current camera and
 * hands it to each pass in turn, so they agree on where a point lies. Later passes cover earlier
 * ones. A point that cannot be projected comes back empty, and each pass then leaves out what
 * depends on it. Selected items are drawn in the amber accent.
 */
#include "app/screens/live_studio_workspace/studio_overlay_painter.h"

#include "app/screens/live_studio_workspace/studio_workspace_model.h"
#include "app/widgets/desk/zq_text.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

using Json = nlohmann::ordered_json;

// The colour is read as a double because an opaque ARGB value exceeds a signed 32-bit integer. A
// missing or non-numeric field gives the fallback.
QColor overlayArgb(const Json& obj, const char* key, std::uint32_t fallback)
{
    if (!obj.is_object() || !obj.contains(key) || !obj[key].is_number())
        return ZqText::color(fallback);
    return ZqText::color(static_cast<std::uint32_t>(obj[key].get<double>()));
}

QColor overlayWhite(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(opacity);
    return c;
}

} // namespace

StudioOverlayPainter::StudioOverlayPainter(const StudioWorkspaceModel& model, const ZqColors& colors, QWidget* parent)
    : QWidget(parent), model_(model), colors_(colors)
{
    // Mouse events pass to the widgets beneath, so the overlay does not block clicking and
    // dragging there. The next attribute stops Qt from filling the background before painting.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void StudioOverlayPainter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, size());
}

void StudioOverlayPainter::paint(QPainter& p, QSizeF size) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const StudioCam& cam = model_.cur;
    // Uses the given size rather than the widget's own, so the same drawing can go to a painter of
    // another size.
    const StudioProj proj(cam.pos(), cam.target, size, cam.fov);
    paintGrid(p, proj);
    paintAnchors(p, proj);
    paintScreens(p, proj);
    paintLights(p, proj);
    paintPicked(p, proj);
    paintPivot(p, proj);
}

void StudioOverlayPainter::text(QPainter& p, const QString& label, QPointF at, const QColor& colour)
{
    if (label.isEmpty())
        return;
    QFont f = p.font();
    f.setPointSizeF(11.5 * 0.75);
    f.setWeight(QFont::DemiBold);
    const QFontMetricsF fm(f);
    const QRectF box = fm.boundingRect(label);
    QPainterPath path;
    // addText takes the left end of the baseline, so half the width is subtracted and the ascent
    // added to centre the label roughly on the point.
    path.addText(at.x() - fm.horizontalAdvance(label) / 2, at.y() - box.height() / 2 + fm.ascent(), f, label);
    // A stroked outline stands in for a soft shadow: a blur per frame costs too much on
    // a software renderer.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 153), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The outline goes first: half of its 3-pixel width falls inside the letters, and the fill
    // then covers that part and keeps them crisp.
    p.drawPath(path);
    p.fillPath(path, colour);
    p.restore();
}

// Cuts the segment into 16 pieces and draws those with both ends projected. A long line that runs
// out of the projectable region thus keeps its visible part instead of vanishing whole.
void StudioOverlayPainter::line(QPainter& p, const StudioProj& proj, const StudioVec3& a, const StudioVec3& b)
{
    std::optional<QPointF> prev = proj.project(a);
    for (int i = 1; i <= 16; ++i) {
        const auto next = proj.project(StudioVec::add(a, StudioVec::mul(StudioVec::sub(b, a), i / 16.0)));
        if (prev && next)
            p.drawLine(*prev, *next);
        prev = next;
    }
}

void StudioOverlayPainter::paintGrid(QPainter& p, const StudioProj& proj) const
{
    const auto s = model_.sphere();
    // A missing centre coordinate counts as 0, so a model without a sphere centre gets its grid
    // around the origin.
    const double cx = s.centre.size() > 0 ? s.centre[0] : 0.0;
    const double cz = s.centre.size() > 2 ? s.centre[2] : 0.0;
    const double f = model_.floorY;
    // Lines are one unit apart. A radius of 5 gives n = 6, so 13 lines each way; the cap of 30
    // limits a large model to 61 each way, which matters because every line is projected in 16
    // pieces.
    const int n = std::min(static_cast<int>(std::ceil(1.2 * s.radius)), 30);
    p.setPen(QPen(overlayWhite(0.07), 1));
    for (int k = -n; k <= n; ++k) {
        line(p, proj, {cx + k, f, cz - n}, {cx + k, f, cz + n});
        line(p, proj, {cx - n, f, cz + k}, {cx + n, f, cz + k});
    }
}

void StudioOverlayPainter::paintAnchors(QPainter& p, const StudioProj& proj) const
{
    const QColor accent = ZqText::color(colors_.amber);
    for (const Json* a : model_.anchors()) {
        const StudioVec3 pos = StudioCam::vec3(a->value("pos", Json()));
        const double h = StudioWorkspaceModel::heightOf(*a);
        // The anchor's position is at its feet and the head lies its height above. Both must
        // project, or the anchor is skipped along with its ring and label.
        const auto head = proj.project({pos[0], pos[1] + h, pos[2]});
        const auto feet = proj.project(pos);
        if (!head || !feet)
            continue;
        const bool selected = model_.sel == StudioWorkspaceModel::Sel::Slot && StudioWorkspaceModel::text(*a, "id") == model_.selId;
        QPolygonF ring;
        // 33 points for 32 steps: the last repeats the first and closes the ring. Its radius is
        // 0.35 of the height, so 0.7 for a height of 2. A point that does not project is left out
        // and its neighbours are joined directly.
        for (int j = 0; j <= 32; ++j) {
            const double ang = j / 32.0 * 2 * std::numbers::pi;
            if (const auto q = proj.project({pos[0] + std::sin(ang) * 0.35 * h, pos[1], pos[2] + std::cos(ang) * 0.35 * h}))
                ring << *q;
        }
        QColor ringColour = selected ? accent : overlayWhite(0.5);
        if (selected)
            ringColour.setAlphaF(0.95);
        p.setPen(QPen(ringColour, selected ? 2 : 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(ring);
        text(p, StudioWorkspaceModel::text(*a, "name"), *head - QPointF(0, 16), selected ? accent : QColor(Qt::white));
        // The square at the head and the turning knob belong to the selected anchor only.
        if (!selected)
            continue;
        p.fillRect(QRectF(head->x() - 5, head->y() - 5, 10, 10), accent);
        if (const auto knob = model_.turnKnob(*a, proj)) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(*knob, 6, 6);
        }
    }
}

void StudioOverlayPainter::paintScreens(QPainter& p, const StudioProj& proj) const
{
    if (!model_.asset.contains("slots") || !model_.asset["slots"].is_array())
        return;
    for (const Json& s : model_.asset["slots"]) {
        // The contains check must come before s["mark"]: on a const JSON object, operator[] with a
        // missing key is undefined.
        if (StudioWorkspaceModel::text(s, "type") != QLatin1String("screen") || !s.contains("mark"))
            continue;
        const auto at = proj.project(StudioCam::vec3(s["mark"]));
        if (!at)
            continue;
        const bool selected = model_.sel == StudioWorkspaceModel::Sel::Slot && StudioWorkspaceModel::text(s, "id") == model_.selId;
        text(p, StudioWorkspaceModel::text(s, "name", QStringLiteral("Screen")), *at,
             selected ? ZqText::color(colors_.amber) : QColor(Qt::white));
    }
}

void StudioOverlayPainter::paintLights(QPainter& p, const StudioProj& proj) const
{
    if (!model_.asset.contains("lights") || !model_.asset["lights"].is_array())
        return;
    const auto s = model_.sphere();
    const QColor accent = ZqText::color(colors_.amber);
    for (const Json& l : model_.asset["lights"]) {
        const StudioVec3 pos = StudioCam::vec3(l.value("pos", Json()));
        const auto at = proj.project(pos);
        if (!at)
            continue;
        const QColor colour = overlayArgb(l, "color", 0xFFFFFFFFu);
        const bool selected = model_.sel == StudioWorkspaceModel::Sel::Light && StudioWorkspaceModel::text(l, "id") == model_.selId;
        // Stays empty when "aim" is blank or names no existing slot; the light is then drawn
        // without an aim line.
        std::optional<StudioVec3> aim;
        const QString aimAt = StudioWorkspaceModel::text(l, "aim");
        if (aimAt == QLatin1String("centre")) {
            // "centre" aims one unit above the floor at the middle of the model's sphere.
            aim = StudioVec3{s.centre.size() > 0 ? s.centre[0] : 0.0, model_.floorY + 1,
                             s.centre.size() > 2 ? s.centre[2] : 0.0};
        } else if (const Json* slot = aimAt.isEmpty() ? nullptr : model_.slotById(aimAt)) {
            const StudioVec3 sp = StudioCam::vec3(slot->value("pos", Json()));
            // Aims at 0.6 of the slot's height above its position, so 1.2 units up for a height of
            // 2, rather than at its foot.
            aim = StudioVec3{sp[0], sp[1] + 0.6 * StudioWorkspaceModel::heightOf(*slot), sp[2]};
        }
        if (const auto aimPt = aim ? proj.project(*aim) : std::nullopt) {
            QColor c = colour;
            c.setAlphaF(0.45);
            p.setPen(QPen(c, 1.2));
            p.drawLine(*at, *aimPt);
        }
        // A plumb line down to floor level shows where the light stands and how high it is, which
        // its disc alone cannot tell in a perspective view.
        if (const auto foot = proj.project({pos[0], model_.floorY, pos[2]})) {
            p.setPen(QPen(overlayWhite(0.25), 1));
            p.drawLine(*at, *foot);
        }
        const double r = selected ? 10 : 8;
        // The disc is drawn after both lines so that it covers their starting ends.
        p.setBrush(colour);
        p.setPen(selected ? QPen(accent, 2.5) : QPen(Qt::black, 1.5));
        p.drawEllipse(*at, r, r);
        text(p, StudioWorkspaceModel::text(l, "name"), *at - QPointF(0, 20), selected ? accent : QColor(Qt::white));
    }
}

void StudioOverlayPainter::paintPicked(QPainter& p, const StudioProj& proj) const
{
    if (model_.sel != StudioWorkspaceModel::Sel::Object || !model_.objectHit)
        return;
    // The hit is a point in the scene, projected anew at each paint, so the dot stays on the same
    // spot while the camera moves.
    const auto at = proj.project(*model_.objectHit);
    if (!at)
        return;
    const QColor accent = ZqText::color(colors_.amber);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(*at, 5, 5);
    text(p, model_.label(model_.selId), *at - QPointF(0, 16), accent);
}

void StudioOverlayPainter::paintPivot(QPainter& p, const StudioProj& proj) const
{
    // The pivot is visible only during an orbit or pan drag.
    if (model_.drag != QLatin1String("orbit") && model_.drag != QLatin1String("pan"))
        return;
    const auto at = proj.project(model_.cur.target);
    if (!at)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(overlayWhite(0.85));
    p.drawEllipse(*at, 4, 4);
    // The brush is cleared so the outer circle stays a ring and does not cover the dot. A pen of
    // width 0 always draws one pixel wide.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(overlayWhite(0.4), 0));
    p.drawEllipse(*at, 9, 9);
}
