/*
 * Turns mouse, wheel and drop input over the studio picture into camera moves, selections and
 * edits of slots and lights. A press chooses the drag mode and stores it in the model, moves apply
 * it step by step, and the release clears it; a release without real movement becomes a click that
 * asks the live service what lies under the point. Those answers arrive later and are applied in
 * the order they were asked. The add bar's pills lead to the same add methods by tap or by drop,
 * with floorAt supplying the position for presenters and lights.
 */
#include "app/screens/live_studio_workspace/studio_pointer.h"

#include "app/data/icon_font_glyphs.h"
#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_lights_panel.h"
#include "app/screens/live_studio_workspace/studio_viewport.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_studio_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_text.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

using Json = nlohmann::ordered_json;
using Sel = StudioWorkspaceModel::Sel;
using Tab = LiveStudioWorkspace::Tab;

double ptDist(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Gives a writable entry for use inside edits, or null if the value is not a list or the id is
// missing. The edits in move dereference it untested and rely on the model lookup made just before
// them.
Json* ptById(Json& list, const QString& id)
{
    if (!list.is_array())
        return nullptr;
    for (Json& e : list)
        if (StudioWorkspaceModel::text(e, "id") == id)
            return &e;
    return nullptr;
}

std::vector<QString> ptIds(const Json& list)
{
    std::vector<QString> ids;
    if (list.is_array())
        for (const Json& e : list)
            ids.push_back(StudioWorkspaceModel::text(e, "id"));
    return ids;
}

// An add-bar pill: a tap adds at the default point, a drag carries the item's kind.
class StudioAddItem : public QWidget {
public:
    // An empty kind makes a pill that can be tapped but not dragged. The colours are held by
    // reference and must outlive the widget.
    StudioAddItem(const ZqColors& c, QString kind, QString icon, QString label, std::function<void()> tap, bool enabled)
        : c_(c), kind_(std::move(kind)), icon_(std::move(icon)), label_(std::move(label)), tap_(std::move(tap))
    {
        setEnabled(enabled);
        QFont f = font();
        f.setPointSizeF(12.5 * 0.75);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        // The extra 52 pixels hold the icon and the margins: the label starts at 36 and its box is
        // width minus 44, so a 60 pixel text gets a 112 pixel pill and a 68 pixel box.
        setFixedSize(QFontMetrics(f).horizontalAdvance(label_) + 52, 34);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setObjectName(label_);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? ZqText::color(c_.amber) : ZqText::color(c_.control));
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        const QColor ink = ZqText::color(isEnabled() ? c_.onAmber : c_.textMuted);
        p.setPen(ink);
        QFont icon(iconFontFamily());
        icon.setPixelSize(18);
        p.setFont(icon);
        p.drawText(QRect(10, 0, 22, height()), Qt::AlignCenter, icon_);
        p.setFont(font());
        p.drawText(QRect(36, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    }
    void mousePressEvent(QMouseEvent* e) override { pressAt_ = e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Movement below the platform's drag distance does nothing here, so a slightly shaky press
        // still ends as a tap on release.
        if (kind_.isEmpty() || !(e->buttons() & Qt::LeftButton)
            || (e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(StudioViewport::kAddMime, kind_.toUtf8());
        // The grab point travels beside the kind as plain "x,y" text, so the receiver can read
        // where within the pill the drag began.
        data->setData(StudioViewport::kHotSpotMime, QStringLiteral("%1,%2").arg(pressAt_.x()).arg(pressAt_.y()).toLatin1());
        drag->setMimeData(data);
        drag->setPixmap(disc());
        // The disc keeps the grab offset of the pill's corner; the drop point is its centre.
        drag->setHotSpot(pressAt_);
        drag->exec(Qt::CopyAction);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Releasing outside the pill cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tap_)
            tap_();
    }

private:
    QPixmap disc() const
    {
        QPixmap pm(44, 44);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ZqText::color(c_.amber));
        p.drawEllipse(pm.rect());
        QFont icon(iconFontFamily());
        icon.setPixelSize(18);
        p.setFont(icon);
        p.setPen(ZqText::color(c_.onAmber));
        p.drawText(pm.rect(), Qt::AlignCenter, icon_);
        return pm;
    }

    const ZqColors& c_;
    QString kind_, icon_, label_;
    std::function<void()> tap_;
    QPoint pressAt_;
};

} // namespace

StudioPointer::StudioPointer(LiveStudioWorkspace& ws) : ws_(ws) {}

// Pick coroutines hold their own copy of this flag, so they can still read it after the object is
// gone and stop before touching any member.
StudioPointer::~StudioPointer()
{
    *alive_ = false;
}

// Tests lights first, then presenters from last to first, so a light wins over a presenter and a
// later presenter over an earlier one where they overlap. Returns the kind of drag to start and
// the id, or an empty kind when nothing is near. Points that do not project are skipped.
StudioPointer::Hit StudioPointer::hitHandle(QPointF q) const
{
    const StudioWorkspaceModel& m = ws_.model();
    const StudioProj proj = m.proj();
    if (m.asset.contains("lights") && m.asset["lights"].is_array())
        for (const Json& l : m.asset["lights"])
            if (const auto at = proj.project(StudioCam::vec3(l.value("pos", Json()))); at && ptDist(*at, q) < 14)
                return {QStringLiteral("light"), StudioWorkspaceModel::text(l, "id")};
    const auto anchors = m.anchors();
    for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
        const Json& a = **it;
        const StudioVec3 p = StudioCam::vec3(a.value("pos", Json()));
        const double h = StudioWorkspaceModel::heightOf(a);
        const auto head = proj.project({p[0], p[1] + h, p[2]});
        const auto foot = proj.project(p);
        if (!head || !foot)
            continue;
        const QString id = StudioWorkspaceModel::text(a, "id");
        // The height and turn handles react only on the selected presenter, and are tested before
        // its body because they can lie within the body's box.
        if (m.sel == Sel::Slot && m.selId == id) {
            if (ptDist(*head, q) < 10)
                return {QStringLiteral("height"), id};
            if (const auto knob = m.turnKnob(a, proj); knob && ptDist(*knob, q) < 10)
                return {QStringLiteral("turn"), id};
        }
        // The clickable body is a box from head to foot, widened in proportion to its height on
        // screen. At 100 pixels tall the margin is 0.24 * 100 + 6 = 30 pixels on either side; the
        // constant 6 keeps a distant, tiny figure clickable.
        const double s = std::abs(foot->y() - head->y());
        const double margin = 0.24 * s + 6;
        const double left = std::min(head->x(), foot->x()) - margin;
        const double right = std::max(head->x(), foot->x()) + margin;
        if (q.x() >= left && q.x() < right && q.y() >= head->y() - 4 && q.y() < foot->y() + 4)
            return {QStringLiteral("move"), id};
    }
    return {};
}

void StudioPointer::onMouse(QMouseEvent* e)
{
    const QPointF pos = e->position();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so it has to start a press too;
    // otherwise the second release would work with the first press's state. The double click
    // itself is timed in up.
    case QEvent::MouseButtonDblClick:
        down(pos, int(e->buttons()), e->modifiers());
        break;
    case QEvent::MouseMove:
        if (e->buttons() != Qt::NoButton)
            move(pos, e->modifiers());
        break;
    case QEvent::MouseButtonRelease:
        up(pos);
        break;
    default:
        break;
    }
}

void StudioPointer::onWheel(QWheelEvent* e)
{
    // Flips Qt's sign, so that turning the wheel forward gives a negative value and zooms in.
    // Exact pixel deltas are preferred; without them one notch of 120 becomes -100.
    const double dy = e->pixelDelta().isNull() ? -e->angleDelta().y() * 100.0 / 120.0 : -e->pixelDelta().y();
    if (dy != 0.0)
        wheel(e->position(), dy, e->modifiers());
    e->accept();
}

// Picks the drag mode in order of priority: right or middle button, Shift, Alt, a handle under the
// pointer, then the plain left drag. A handle therefore cannot be grabbed with Shift or Alt held.
// Running playback stops on any press.
void StudioPointer::down(QPointF pos, int buttons, Qt::KeyboardModifiers mods)
{
    StudioWorkspaceModel& m = ws_.model();
    ws_.setFocus();
    downPos_ = lastPos_ = pos;
    dragMoved_ = false;
    downButtons_ = buttons;
    if (m.playing)
        m.stopPlay();
    if (buttons & (Qt::RightButton | Qt::MiddleButton)) {
        m.drag = QStringLiteral("pan");
        return;
    }
    if (mods & Qt::ShiftModifier) {
        m.drag = QStringLiteral("pan");
        return;
    }
    if (mods & Qt::AltModifier) {
        m.drag = QStringLiteral("orbit");
        return;
    }
    const Hit hit = hitHandle(pos);
    if (hit.kind == QLatin1String("light")) {
        m.drag = hit.kind;
        dragId_ = hit.id;
        // Selection happens on the press, which is why up has nothing left to do for a click on a
        // handle.
        ws_.select(Sel::Light, hit.id);
        if (ws_.tab() != Tab::Lights)
            ws_.setTab(Tab::Lights);
    } else if (!hit.kind.isEmpty()) {
        m.drag = hit.kind;
        dragId_ = hit.id;
        ws_.select(Sel::Slot, hit.id);
        if (ws_.tab() != Tab::People)
            ws_.setTab(Tab::People);
        if (hit.kind == QLatin1String("move")) {
            const Json* slot = m.slotById(hit.id);
            const StudioVec3 p = slot ? StudioCam::vec3(slot->value("pos", Json())) : StudioVec3{0, 0, 0};
            // Remembers how far the grabbed point lies from the foot, measured on the horizontal
            // plane through the foot. With the foot at x 1.0 and the press at 1.3 the offset is
            // -0.3, so the pointer at 2.3 puts the foot at 2.0 and the place does not jump on the
            // first move. If the ray misses the plane, the offset is zero.
            const auto at = m.proj().hitY(pos, p[1]);
            grabOffset_ = at ? StudioVec::sub(p, *at) : StudioVec3{0, 0, 0};
        }
    } else {
        m.drag = m.leftDragOrbits ? QStringLiteral("orbit") : QStringLiteral("pan");
    }
    ws_.viewport()->repaintOverlay();
}

void StudioPointer::move(QPointF pos, Qt::KeyboardModifiers mods)
{
    StudioWorkspaceModel& m = ws_.model();
    const QPointF delta = pos - lastPos_;
    // Updated even before the drag counts as started, so the first few pixels are dropped instead
    // of being applied in one jump. Once the pointer has been more than 3 pixels away, the drag
    // stays started even if it returns.
    lastPos_ = pos;
    if (ptDist(pos, downPos_) > 3)
        dragMoved_ = true;
    if (!dragMoved_)
        return;
    const QString& drag = m.drag;
    // Camera drags start from the goal rather than the current camera, so successive steps add up
    // without loss. 100 pixels to the right lower the yaw by 0.6.
    if (drag == QLatin1String("orbit")) {
        StudioCam c = m.goal;
        c.yaw -= delta.x() * 0.006;
        c.pitch += delta.y() * 0.005;
        m.setGoal(c);
    } else if (drag == QLatin1String("pan")) {
        const StudioProj gp(m.goal.pos(), m.goal.target, m.viewSize, m.goal.fov);
        // The scale is taken at the target's distance, so what lies there follows the pointer. The
        // target moves against the drag sideways; the vertical sign is the other way round because
        // screen y grows downwards.
        const double k = gp.unitsPerPx(m.goal.distance);
        StudioCam c = m.goal;
        c.target = StudioVec::add(StudioVec::add(c.target, StudioVec::mul(gp.right(), -delta.x() * k)),
                                  StudioVec::mul(gp.up(), delta.y() * k));
        m.setGoal(c);
    } else if (drag == QLatin1String("move") || drag == QLatin1String("turn") || drag == QLatin1String("height")) {
        const Json* slot = m.slotById(dragId_);
        // The slot may have vanished during the drag. This return also protects the unchecked
        // lookups in the edits below.
        if (!slot)
            return;
        const StudioVec3 p = StudioCam::vec3(slot->value("pos", Json()));
        if (drag == QLatin1String("height")) {
            // Each pixel scales the height by 0.4 percent, so the drag feels alike for small and
            // large figures: 10 pixels up takes 1.75 to about 1.82. The result stays within 0.2
            // and 20.
            const double h = tolerantClamp(StudioWorkspaceModel::heightOf(*slot) * std::pow(1.004, -delta.y()), 0.2, 20.0);
            ws_.edit([&m, dragId = dragId_, h] { (*ptById(m.asset["slots"], dragId))["height"] = h; },
                     QStringLiteral("height.") + dragId_);
            return;
        }
        // The pointer is projected onto the plane at the slot's own height, and y is written back
        // unchanged, so moving and turning never raise or lower it.
        const auto hit = m.proj().hitY(pos, p[1]);
        if (!hit)
            return;
        if (drag == QLatin1String("move")) {
            StudioVec3 n = StudioVec::add(*hit, grabOffset_);
            // With Ctrl held the place snaps to tenths, 1.23 becoming 1.2.
            if (mods & Qt::ControlModifier) {
                n[0] = std::round(n[0] * 10) / 10;
                n[2] = std::round(n[2] * 10) / 10;
            }
            ws_.edit([&m, dragId = dragId_, n, y = p[1]] {
                (*ptById(m.asset["slots"], dragId))["pos"] = Json::array({n[0], y, n[2]});
            }, QStringLiteral("move.") + dragId_);
        } else {
            // Angle from the foot to the pointer, where 0 points along +z and 90 along +x. It is
            // rounded to steps of five, so 43 becomes 45.
            const double a = std::atan2((*hit)[0] - p[0], (*hit)[2] - p[2]) * 180.0 / std::numbers::pi;
            const double yaw = std::round(a / 5.0) * 5.0;  // halves away from zero
            ws_.edit([&m, dragId = dragId_, yaw] {
                Json& s = *ptById(m.asset["slots"], dragId);
                s["yaw"] = yaw;
                // The presenter must stop facing the camera when turned by hand; the panel offers
                // its turn angle only in that state.
                s["faceCam"] = false;
            }, QStringLiteral("turn.") + dragId_);
        }
    } else if (drag == QLatin1String("light")) {
        const Json* light = m.lightById(dragId_);
        if (!light)
            return;
        const StudioVec3 p = StudioCam::vec3(light->value("pos", Json()));
        const auto hit = m.proj().hitY(pos, p[1]);
        if (!hit)
            return;
        // Unlike a presenter, a light keeps no grab offset: it goes to the point under the
        // pointer, at its old height.
        ws_.edit([&m, dragId = dragId_, h = *hit, y = p[1]] {
            (*ptById(m.asset["lights"], dragId))["pos"] = Json::array({h[0], y, h[2]});
        }, QStringLiteral("lightmove.") + dragId_);
    }
}

// Ends the press. The mode is copied before it is cleared, because it still decides whether this
// was a click.
void StudioPointer::up(QPointF pos)
{
    StudioWorkspaceModel& m = ws_.model();
    const QString drag = m.drag;
    m.drag.clear();
    if (dragMoved_) {
        ws_.viewport()->repaintOverlay();
        return;
    }
    // Only a press with the left button alone counts as a click, and handles were already dealt
    // with in down. A Shift or Alt press that did not move still picks.
    if (downButtons_ != int(Qt::LeftButton) || drag == QLatin1String("light") || drag == QLatin1String("move")
        || drag == QLatin1String("turn") || drag == QLatin1String("height"))
        return;
    const qint64 now = LivePollClock::now();
    // The first click of a pair has already been sent as a single pick, so a double click applies
    // the single action first and the focus after it.
    const bool isDouble = now - lastClickAt_ < 350;
    lastClickAt_ = now;
    pick(pos, isDouble, false);
}

// Asks the service what lies under a point given as fractions of the view: (400, 150) in an 800 by
// 600 view is sent as 0.5, 0.25. The number is taken before waiting, so it records the order of
// the clicks and not that of the answers.
QCoro::Task<void> StudioPointer::pick(QPointF pos, bool isDouble, bool forDrop)
{
    const int seq = picksAsked_++;
    const QSizeF size = ws_.model().viewSize;
    const std::shared_ptr<bool> alive = alive_;
    // The lower bound of 1 avoids dividing by zero while the view has no size.
    auto asked = LiveStudioService::pick(pos.x() / std::max(size.width(), 1.0), pos.y() / std::max(size.height(), 1.0));
    auto answer = co_await asked;
    if (!*alive)
        co_return;
    answered_[seq] = {std::move(answer), isDouble, forDrop};
    applyPicks();
}

// Applies stored answers only as long as the next number in line is present. If answer 1 arrives
// before 0 it waits in the map, and both run, 0 first, once 0 is there. A failed request must
// still store its empty answer, or all later ones would wait behind it.
void StudioPointer::applyPicks()
{
    while (true) {
        auto it = answered_.find(picksApplied_);
        if (it == answered_.end())
            return;
        const PickAnswer a = std::move(it->second);
        answered_.erase(it);
        ++picksApplied_;
        applyPick(a);
    }
}

// Acts on one answer by purpose: a dropped screen, a click while placing a screen, a double click,
// then an ordinary click. The order matters, since a click while placing must not also change the
// selection.
void StudioPointer::applyPick(const PickAnswer& a)
{
    StudioWorkspaceModel& m = ws_.model();
    if (ws_.isClosed())
        return;
    const QString object = a.answer ? StudioWorkspaceModel::text(*a.answer, "object") : QString();
    const bool hasHit = a.answer && a.answer->contains("hit");
    // A drop that finds no object, or fails, switches to placing mode, so the next click can
    // choose the object instead.
    if (a.forDrop) {
        if (!object.isEmpty() && hasHit && makeScreen)
            makeScreen(object, StudioCam::vec3((*a.answer)["hit"]));
        else
            m.placing = QStringLiteral("screen");
        ws_.viewport()->refresh();
        return;
    }
    if (!a.answer)
        return;
    // Placing ends with the first answered click even if it hit nothing. A failed request returns
    // above and leaves the mode on.
    if (m.placing == QLatin1String("screen")) {
        m.placing.clear();
        if (!object.isEmpty() && hasHit && makeScreen)
            makeScreen(object, StudioCam::vec3((*a.answer)["hit"]));
        ws_.viewport()->refresh();
        return;
    }
    // Focuses on the surface point that was hit, or on the floor point if there was none. With
    // neither, the camera stays.
    if (a.isDouble) {
        if (hasHit)
            m.focusOn(StudioCam::vec3((*a.answer)["hit"]));
        else if (a.answer->contains("floor"))
            m.focusOn(StudioCam::vec3((*a.answer)["floor"]));
        return;
    }
    // Objects can be selected only from the Look and People tabs, and People switches to Look
    // first. On the other tabs, or on empty space, the click clears the selection.
    if (!object.isEmpty() && (ws_.tab() == Tab::Look || ws_.tab() == Tab::People)) {
        if (ws_.tab() == Tab::People)
            ws_.setTab(Tab::Look);
        ws_.select(Sel::Object, object);
        m.objectHit = hasHit ? std::optional<StudioVec3>(StudioCam::vec3((*a.answer)["hit"])) : std::nullopt;
        ws_.viewport()->repaintOverlay();
    } else {
        ws_.select(Sel::None);
    }
}

// Zooms by moving the camera, or with Ctrl by changing the field of view, where one notch of 100
// is a change of 2. Both work on the goal and stay within limits.
void StudioPointer::wheel(QPointF pos, double dy, Qt::KeyboardModifiers mods)
{
    StudioWorkspaceModel& m = ws_.model();
    StudioCam c = m.goal;
    if (mods & Qt::ControlModifier) {
        c.fov = tolerantClamp(c.fov + dy * 0.02, 10.0, 100.0);
    } else {
        // Scaling by a power makes each notch the same proportion at any distance: one forward
        // notch takes 10 to about 8.6.
        const double factor = std::pow(1.0015, dy);
        const double distance = tolerantClamp(c.distance * factor, 0.3, 3.5 * m.sphere().radius);
        // Zooming in also draws the target towards the floor point under the pointer by half the
        // share of distance gained, so 10 to 8.6 moves it 7 percent of the way. At the nearest
        // limit the gain is zero and the target stops drifting. Zooming out leaves it alone.
        if (factor < 1) {
            const StudioProj gp(m.goal.pos(), m.goal.target, m.viewSize, m.goal.fov);
            if (const auto hit = gp.hitY(pos, m.floorY)) {
                const double w = (1 - distance / c.distance) * 0.5;
                c.target[0] += ((*hit)[0] - c.target[0]) * w;
                c.target[2] += ((*hit)[2] - c.target[2]) * w;
            }
        }
        c.distance = distance;
    }
    m.setGoal(c);
}

// Without a point, uses the middle of the view slightly below centre, for example (400, 360) in
// 800 by 600. If the ray misses the floor, the spot directly below or above the camera's current
// target serves, so the caller gets a position in either case.
StudioVec3 StudioPointer::floorAt(std::optional<QPointF> point) const
{
    const StudioWorkspaceModel& m = ws_.model();
    const QPointF q = point.value_or(QPointF(m.viewSize.width() * 0.5, m.viewSize.height() * 0.6));
    if (const auto hit = m.proj().hitY(q, m.floorY))
        return *hit;
    return {m.cur.target[0], m.floorY, m.cur.target[2]};
}

// Adds a presenter with the default look. The id is chosen against all slots, screens included,
// since both share one list, while the number in the name counts presenters only.
void StudioPointer::addPresenter(std::optional<QPointF> point)
{
    StudioWorkspaceModel& m = ws_.model();
    const QString id = LiveStudioWorkspace::newId(QStringLiteral("anchor"), ptIds(m.asset.value("slots", Json::array())));
    const int n = int(m.anchors().size()) + 1;
    const StudioVec3 pos = floorAt(point);
    ws_.edit([&m, id, n, pos] {
        Json place = Json::object();
        place["id"] = id.toStdString();
        place["type"] = "anchor";
        place["name"] = QStringLiteral("Presenter %1").arg(n).toStdString();
        place["pos"] = StudioCam::toJson(pos);
        place["height"] = 1.75;
        place["yaw"] = 0.0;
        place["faceCam"] = true;
        place["refl"] = 0.35;
        place["reflFade"] = 0.6;
        place["shadow"] = 0.45;
        if (!m.asset["slots"].is_array())
            m.asset["slots"] = Json::array();
        m.asset["slots"].push_back(place);
    });
    // The edit has to come first, so that the id being selected already exists.
    ws_.setTab(Tab::People);
    ws_.select(Sel::Slot, id);
}

void StudioPointer::addLight(std::optional<QPointF> point)
{
    StudioWorkspaceModel& m = ws_.model();
    const Json lights = m.asset.value("lights", Json::array());
    const int count = lights.is_array() ? int(lights.size()) : 0;
    // Four lights are the limit. The pill in addBar is disabled at the same count, and this test
    // holds for any other route here.
    if (count >= 4)
        return;
    const QString id = LiveStudioWorkspace::newId(QStringLiteral("light"), ptIds(lights));
    const StudioVec3 f = floorAt(point);
    const auto anchors = m.anchors();
    // The first presenter sets both the height and the aim; without one, 1.75 and "centre" are
    // used. The light hangs 1.3 heights above the floor, 2.275 for a height of 1.75.
    const double h = anchors.empty() ? 1.75 : StudioWorkspaceModel::heightOf(*anchors.front());
    const QString aim = anchors.empty() ? QStringLiteral("centre") : StudioWorkspaceModel::text(*anchors.front(), "id");
    ws_.edit([&m, id, count, f, h, aim] {
        Json light = Json::object();
        light["id"] = id.toStdString();
        light["name"] = QStringLiteral("Light %1").arg(count + 1).toStdString();
        light["type"] = 0;
        light["pos"] = Json::array({f[0], f[1] + 1.3 * h, f[2]});
        light["aim"] = aim.toStdString();
        light["target"] = StudioCam::toJson(f);
        light["color"] = 0xFFFFFFFFu;
        light["intensity"] = 1.0;
        light["range"] = 8.0;
        light["soft"] = 0.6;
        light["cone"] = 35.0;
        if (!m.asset["lights"].is_array())
            m.asset["lights"] = Json::array();
        // Ids are reused: a new light must not inherit a removed light's keys.
        StudioLightsPanel::dropTracksOf(m.asset, id.toStdString());
        m.asset["lights"].push_back(light);
    });
    ws_.setTab(Tab::Lights);
    ws_.select(Sel::Light, id);
}

// Unlike the other two kinds, a screen needs an object to sit on, so the drop runs through a pick
// and applyPick finishes it.
QCoro::Task<void> StudioPointer::dropScreen(QPointF point)
{
    auto asked = pick(point, false, true);
    co_await asked;
}

void StudioPointer::drop(const QString& kind, QPointF point)
{
    if (kind == QLatin1String("presenter"))
        addPresenter(point);
    else if (kind == QLatin1String("screen"))
        dropScreen(point);
    else if (kind == QLatin1String("light"))
        addLight(point);
}

// Builds the pills for the current tab, or returns null on Look, which has nothing to add. Tapping
// Screen only turns on placing mode, and the next click in the view chooses the object.
QWidget* StudioPointer::addBar(const ZqColors& c)
{
    std::vector<QWidget*> items;
    switch (ws_.tab()) {
    case Tab::Look:
        return nullptr;
    case Tab::People:
        items.push_back(new StudioAddItem(c, QStringLiteral("presenter"), QStringLiteral("person_add"),
                                          QStringLiteral("Presenter"), [this] { addPresenter(std::nullopt); }, true));
        items.push_back(new StudioAddItem(c, QStringLiteral("screen"), QStringLiteral("tv"), QStringLiteral("Screen"), [this] {
            ws_.model().placing = QStringLiteral("screen");
            ws_.viewport()->refresh();
        }, true));
        break;
    case Tab::Lights: {
        const Json lights = ws_.model().asset.value("lights", Json::array());
        const bool room = !lights.is_array() || lights.size() < 4;
        items.push_back(new StudioAddItem(c, QStringLiteral("light"), QStringLiteral("lightbulb"), QStringLiteral("Light"),
                                          [this] { addLight(std::nullopt); }, room));
        break;
    }
    case Tab::Camera:
        // The empty kind keeps this pill from being dragged, as a view has no drop point.
        items.push_back(new StudioAddItem(c, QString(), QStringLiteral("add_a_photo"), QStringLiteral("Save this view"), [this] {
            if (saveView)
                saveView();
        }, true));
        break;
    }
    return StudioViewport::glass(items);
}
