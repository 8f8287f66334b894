/*
 * Builds the rows of the Lights tab and writes their changes into the "lights" list of the asset
 * map. Presets and the circle share one frame: the first anchor is the middle, the model's front
 * direction is angle 0 and a right vector lies across it on the ground. toCircle turns a light's
 * position into a point for painting, and circleDrag turns a point back into a position. Rows and
 * drags hold a light's id and look it up again inside the edit, since a pointer into the list does
 * not survive the list's replacement.
 */
#include "app/screens/live_studio_workspace/studio_lights_panel.h"

#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_prop_rows.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_timeline.h"
#include "app/screens/live_studio_workspace/studio_views.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

using Json = nlohmann::ordered_json;
using Sel = StudioWorkspaceModel::Sel;
using Kind = StudioProp::Kind;

QString lightText(const Json& o, const char* k, const QString& fallback = {})
{
    return StudioWorkspaceModel::text(o, k, fallback);
}

// The colour is one ARGB number; a double holds every 32-bit value exactly. A light without a
// numeric colour counts as opaque white.
std::uint32_t lightColour(const Json& l)
{
    return l.contains("color") && l["color"].is_number() ? std::uint32_t(l["color"].get<double>()) : 0xFFFFFFFFu;
}

// Angles are degrees around the presenter, 0 in front and positive towards the right vector.
// Heights are multiples of the presenter's height: 1.1 for a presenter 1.75 tall puts the light
// 1.925 above the presenter's position.
struct PresetLight {
    const char* name;
    double angle, height;
    std::uint32_t colour;
    double brightness, softness;
};

std::vector<PresetLight> presetLights(const QString& key)
{
    if (key == QLatin1String("soft"))
        return {{"Front", 0, 1.2, 0xFFFFFFFF, 1.0, 0.9}};
    if (key == QLatin1String("studio"))
        return {{"Key", 35, 1.1, 0xFFFFF2E0, 1.0, 0.6}, {"Fill", -40, 0.8, 0xFFFFFFFF, 0.45, 0.9}, {"Back", 180, 1.3, 0xFFCFE3FF, 1.1, 0.4}};
    if (key == QLatin1String("side"))
        return {{"Side", 90, 0.9, 0xFFFFD8A8, 1.4, 0.3}, {"Back", 200, 1.2, 0xFF8FB8FF, 0.6, 0.5}};
    if (key == QLatin1String("neon"))
        return {{"Blue", 100, 0.8, 0xFF3D7BFF, 1.2, 0.5}, {"Pink", -100, 0.8, 0xFFFF3DCB, 1.2, 0.5}};
    // An unknown key gives an empty list just as "none" does, and applyPreset then removes all
    // lights.
    return {};
}

// The lights seen from above around the presenter, the camera below.
class StudioLightCircle : public QWidget {
public:
    StudioLightCircle(StudioLightsPanel& panel, LiveStudioWorkspace& ws) : panel_(panel), ws_(ws) { setFixedSize(190, 190); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZqColors& c = ZqColors::of(this);
        const QColor dim = ZqText::color(c.mutedInk);
        // The middle 95 and the radius 76 are the numbers toCircle and circleDrag use too; changed
        // here alone, the lights would no longer sit on the ring.
        const QPointF centre(95, 95);
        p.setPen(QPen(ZqText::color(c.border), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, 76, 76);
        p.setPen(Qt::NoPen);
        p.setBrush(dim);
        p.drawEllipse(centre, 9, 9);
        // The camera mark spans y 171 to 187, starting at the ring's lowest point, because
        // toCircle maps the front direction downwards.
        p.fillRect(QRectF(95 - 4, 95 + 76 + 8 - 8, 8, 16), dim);
        QFont f = font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(dim);
        p.drawText(QPointF(95 + 30, 95 + 76 + 8 + 4), QStringLiteral("Camera"));
        const QString back = QStringLiteral("Back");
        p.drawText(QPointF(95 - p.fontMetrics().horizontalAdvance(back) / 2.0, 95 - 76 - 8), back);
        const Json lights = ws_.asset().value("lights", Json::array());
        if (!lights.is_array())
            return;
        for (const Json& l : lights) {
            // A light appears on the ring whatever its distance or height, or in the middle when
            // it hangs straight above the presenter's position.
            const QPointF at = panel_.toCircle(StudioCam::vec3(l.value("pos", Json())));
            QColor colour = ZqText::color(lightColour(l));
            QColor line = colour;
            line.setAlphaF(0.4);
            p.setPen(QPen(line, 1));
            p.drawLine(centre, at);
            const bool selected = ws_.model().sel == Sel::Light && ws_.model().selId == lightText(l, "id");
            p.setBrush(colour);
            p.setPen(selected ? QPen(ZqText::color(c.amber), 2.5) : QPen(Qt::black, 1.2));
            p.drawEllipse(at, selected ? 10 : 8, selected ? 10 : 8);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { panel_.circlePress(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Holding only another button must not turn the light.
        if (e->buttons() & Qt::LeftButton)
            panel_.circleDrag(e->position());
    }

private:
    StudioLightsPanel& panel_;
    LiveStudioWorkspace& ws_;
};

} // namespace

StudioLightsPanel::StudioLightsPanel(LiveStudioWorkspace& ws) : ws_(ws) {}

void StudioLightsPanel::install()
{
    // The first function builds the rows, the second sums up in one text what is built into them.
    // Positions and brightness are left out, so a drag on the circle leaves the text as it was.
    // The motion is part of it because settings shows the Key button only when there is a motion.
    ws_.setPanel(LiveStudioWorkspace::Tab::Lights, [this](QVBoxLayout* rows) { build(rows); }, [this] {
        QString shape = ws_.model().motionId + QLatin1Char('|');
        const Json lights = ws_.asset().value("lights", Json::array());
        if (lights.is_array())
            for (const Json& l : lights)
                shape += lightText(l, "id") + lightText(l, "name") + QString::number(lightColour(l)) + QString::number(StudioWorkspaceModel::numberOr(l, "type", 0)) + QLatin1Char(';');
        for (const Json* a : ws_.model().anchors())
            shape += lightText(*a, "id") + lightText(*a, "name");
        return shape;
    });
}

// Gives a pointer into the live list, good only until the list changes, or null for an id that is
// not there. The [] lookup adds a null "lights" entry to an asset without one, so readers have to
// test is_array even when they pass an array as the default.
StudioLightsPanel::Json* StudioLightsPanel::light(const QString& id)
{
    Json& lights = ws_.asset()["lights"];
    if (!lights.is_array())
        return nullptr;
    for (Json& l : lights)
        if (lightText(l, "id") == id)
            return &l;
    return nullptr;
}

// The first anchor counts as the presenter. Without one, toCircle answers the middle and
// circleDrag changes nothing.
std::optional<StudioVec3> StudioLightsPanel::presenterPos() const
{
    const auto anchors = ws_.model().anchors();
    if (anchors.empty())
        return std::nullopt;
    return StudioCam::vec3(anchors.front()->value("pos", Json()));
}

void StudioLightsPanel::dropTracksOf(Json& asset, const std::string& lightId)
{
    if (!asset.contains("motions") || !asset["motions"].is_array())
        return;
    // Tracks are stored under the light's id in the motion's own "lights" object. The contains
    // test comes first because [] would insert the key; erasing an id that has no tracks does
    // nothing.
    for (Json& m : asset["motions"])
        if (m.is_object() && m.contains("lights") && m["lights"].is_object())
            m["lights"].erase(lightId);
}

void StudioLightsPanel::applyPreset(const QString& key)
{
    const auto& m = ws_.model();
    const auto anchors = m.anchors();
    const auto sphere = m.sphere();
    // Without an anchor the lights stand around the middle of the model's sphere at floor height,
    // as if for a presenter 1.75 tall. A centre with too few numbers counts as 0 on the missing
    // axis.
    const StudioVec3 p = anchors.empty() ? StudioVec3{sphere.centre.size() > 0 ? sphere.centre[0] : 0.0, m.floorY,
                                                      sphere.centre.size() > 2 ? sphere.centre[2] : 0.0}
                                         : StudioCam::vec3(anchors.front()->value("pos", Json()));
    const double h = anchors.empty() ? 1.75 : StudioWorkspaceModel::heightOf(*anchors.front());
    const std::string aim = anchors.empty() ? "centre" : lightText(*anchors.front(), "id").toStdString();
    const StudioVec3 front = m.frontOf(p);
    // A quarter turn of front on the ground: front (0, 0, 1) gives right (1, 0, 0). toCircle and
    // circleDrag use the same formula, and all three must agree or lights would show up mirrored.
    const StudioVec3 right{front[2], 0.0, -front[0]};
    Json lights = Json::array();
    int n = 0;
    for (const PresetLight& pl : presetLights(key)) {
        // With the Key light at 35 degrees, a height of 1.75 and front (0, 0, 1), r is 2.8, so the
        // light stands 1.61 to the right, 2.29 in front and 1.925 up.
        const double a = pl.angle * std::numbers::pi / 180.0;
        const double r = 1.6 * h;
        const StudioVec3 dir = StudioVec::add(StudioVec::mul(front, std::cos(a)), StudioVec::mul(right, std::sin(a)));
        const StudioVec3 pos = StudioVec::add(StudioVec::add(p, StudioVec::mul(dir, r)), {0.0, pl.height * h, 0.0});
        Json l = Json::object();
        l["id"] = "light_" + std::to_string(++n);
        l["name"] = pl.name;
        l["type"] = 0;
        l["pos"] = StudioCam::toJson(pos);
        l["aim"] = aim;
        l["target"] = Json::array({p[0], p[1] + 0.6 * h, p[2]});
        l["color"] = pl.colour;
        l["intensity"] = pl.brightness;
        // Three times the light's distance, so 8.4 for a height of 1.75. The minimum of 4 takes
        // over for heights below about 0.83.
        l["range"] = std::max(3 * r, 4.0);
        l["soft"] = pl.softness;
        l["cone"] = 35.0;
        lights.push_back(l);
    }
    // The new list replaces every light, also those set by hand, and the old tracks go in the same
    // edit, so both changes belong together.
    ws_.edit([this, lights] {
        // Ids are reused: a new light must not inherit a removed light's keys.
        for (const Json& l : lights)
            dropTracksOf(ws_.asset(), l["id"].get<std::string>());
        ws_.asset()["lights"] = lights;
    });
    // Selecting waits until the edit has put light_1 in the list; ids count from 1 in each preset.
    if (lights.empty())
        ws_.select(Sel::None);
    else
        ws_.select(Sel::Light, QStringLiteral("light_1"));
}

// Shows direction only, since the offset from the presenter is flattened and scaled to length 1.
// With the presenter at the origin and front (0, 0, 1), a light at (3, 2, 4) has n = (0.6, 0, 0.8)
// and lands on (140.6, 155.8).
QPointF StudioLightsPanel::toCircle(const StudioVec3& p) const
{
    const auto a = presenterPos();
    if (!a)
        return {95, 95};
    const StudioVec3 v{p[0] - (*a)[0], 0.0, p[2] - (*a)[2]};
    const double l = StudioVec::len(v);
    // Straight above the presenter there is no direction, and 1.0 / l would divide by zero.
    if (l < 0.0001)
        return {95, 95};
    const StudioVec3 n = StudioVec::mul(v, 1.0 / l);
    const StudioVec3 front = ws_.model().frontOf(*a);
    const StudioVec3 right{front[2], 0.0, -front[0]};
    return {95 + 76 * StudioVec::dot(right, n), 95 + 76 * StudioVec::dot(front, n)};
}

void StudioLightsPanel::circlePress(QPointF q)
{
    const Json lights = ws_.asset().value("lights", Json::array());
    QString nearest;
    double best = 1e18;
    if (lights.is_array())
        for (const Json& l : lights) {
            const QPointF at = toCircle(StudioCam::vec3(l.value("pos", Json())));
            const double d = std::hypot(at.x() - q.x(), at.y() - q.y());
            // At equal distances the light that comes first in the list wins.
            if (d < best) {
                best = d;
                nearest = lightText(l, "id");
            }
        }
    // A press more than 30 pixels from every light keeps the selection, and the drag below then
    // turns the light already selected to the pressed point. The selection has to come first
    // because circleDrag moves whatever is selected.
    if (!nearest.isEmpty() && best < 30)
        ws_.select(Sel::Light, nearest);
    circleDrag(q);
}

// The inverse of toCircle: the point gives the direction, while the light keeps its height and its
// distance on the ground. With the presenter at the origin and front (0, 0, 1), dragging the light
// at (3, 2, 4) to (171, 95) gives direction (1, 0, 0) and distance 5, so it moves to (5, 2, 0).
void StudioLightsPanel::circleDrag(QPointF q)
{
    const auto& m = ws_.model();
    const auto a = presenterPos();
    if (m.sel != Sel::Light || !a || !light(m.selId))
        return;
    const double b = q.x() - 95, c = q.y() - 95;
    const double d = std::hypot(b, c);
    // Near the middle a tiny move would swing the light far round, and at the middle itself b / d
    // would divide by zero.
    if (d < 4)
        return;
    const QString id = m.selId;
    const StudioVec3 front = m.frontOf(*a);
    const StudioVec3 right{front[2], 0.0, -front[0]};
    const StudioVec3 dir = StudioVec::add(StudioVec::mul(right, b / d), StudioVec::mul(front, c / d));
    // All moves of one drag carry the same key, so quick ones join into one undo step. The id in
    // the key keeps two lights apart.
    ws_.edit([this, id, a, dir] {
        Json* l = light(id);
        if (!l)
            return;
        const StudioVec3 p = StudioCam::vec3(l->value("pos", Json()));
        // A light straight above the presenter has no distance to keep; the minimum of 1.0 lets
        // the circle pull it out to the side.
        const double rho = std::max(std::hypot(p[0] - (*a)[0], p[2] - (*a)[2]), 1.0);
        (*l)["pos"] = Json::array({(*a)[0] + dir[0] * rho, p[1], (*a)[2] + dir[2] * rho});
    }, QStringLiteral("circle.") + id);
}

void StudioLightsPanel::build(QVBoxLayout* rows)
{
    const ZqColors& c = ZqColors::of(&ws_);
    rows->addWidget(StudioRows::section(c, QStringLiteral("Presets")));
    auto* chips = new QWidget;
    auto* grid = new QVBoxLayout(chips);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const auto& [label, key] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("Soft front"), QStringLiteral("soft")}, {QStringLiteral("Studio (3 lights)"), QStringLiteral("studio")},
             {QStringLiteral("Side drama"), QStringLiteral("side")}, {QStringLiteral("Night neon"), QStringLiteral("neon")},
             {QStringLiteral("No extra light"), QStringLiteral("none")}}) {
        const QString k = key;
        grid->addWidget(StudioRows::button(c, label, QString(), [this, k] { applyPreset(k); }));
    }
    rows->addWidget(chips);
    const Json lights = ws_.asset().value("lights", Json::array());
    const auto anchors = ws_.model().anchors();
    // The circle needs a presenter as its middle and at least one light to turn, so it is left out
    // otherwise.
    if (!anchors.empty() && lights.is_array() && !lights.empty()) {
        const QString who = anchors.front()->contains("name") ? lightText(*anchors.front(), "name") : QStringLiteral("the presenter");
        rows->addWidget(StudioRows::section(c, QStringLiteral("Around ") + who));
        auto* circle = new StudioLightCircle(*this, ws_);
        circle->setObjectName(QStringLiteral("lightCircle"));
        rows->addWidget(circle, 0, Qt::AlignHCenter);
        // Positions are not in install's text, so the circle follows them by repainting.
        ws_.addRefresher([circle] { circle->update(); });
    }
    rows->addWidget(StudioRows::section(c, QStringLiteral("Lights")));
    if (lights.is_array())
        for (const Json& l : lights) {
            const QString id = lightText(l, "id");
            auto* dot = new QWidget;
            dot->setFixedSize(14, 14);
            dot->setStyleSheet(QStringLiteral("background:%1;border-radius:7px;").arg(ZqText::color(lightColour(l)).name()));
            rows->addWidget(StudioRows::listRow(c, QStringLiteral("lightbulb"), lightText(l, "name", id),
                                                [this, id] { ws_.select(Sel::Light, id); },
                                                ws_.model().sel == Sel::Light && ws_.model().selId == id, dot));
        }
    // The selected id may no longer be in the list, and settings dereferences light(id) without a
    // test.
    if (ws_.model().sel == Sel::Light && light(ws_.model().selId))
        settings(rows, ws_.model().selId);
}

void StudioLightsPanel::settings(QVBoxLayout* rows, const QString& id)
{
    const ZqColors& c = ZqColors::of(&ws_);
    // A copy that supplies the values shown while the rows are built; the callbacks write through
    // light(id) to the live entry.
    const Json l = *light(id);
    QWidget* keyButton = nullptr;
    if (ws_.model().motion())
        keyButton = StudioRows::button(c, QStringLiteral("Key"), QStringLiteral("diamond"), [this, id] { ws_.timeline().addKey(id); });
    rows->addWidget(StudioRows::section(c, lightText(l, "name", QStringLiteral("Light")), keyButton));
    const StudioPropRows::Target target = [this, id] { return light(id); };
    StudioPropRows::add(ws_, rows, target, id, {
        {QStringLiteral("Colour"), Kind::Colour, "color", 0, 0, 0, 0, 0xFFFFFFFFu},
        {QStringLiteral("Brightness"), Kind::Slider, "intensity", 0, 4, 0, 2, 1.0, QStringLiteral("li.")},
        {QStringLiteral("Softness"), Kind::Slider, "soft", 0, 1, 0, 2, 0.6, QStringLiteral("ls.")},
    });
    const double floor = ws_.model().floorY;
    // The slider shows the height above the floor, not the raw y. The limits apply only to the
    // value shown: a light 10 above the floor shows 8 but keeps its position until the slider is
    // moved.
    const double height = tolerantClamp(StudioCam::vec3(l.value("pos", Json()))[1] - floor, 0.0, 8.0);
    rows->addWidget(StudioRows::slider(c, QStringLiteral("Height"), [this, id](double v) {
        ws_.edit([this, id, v] {
            if (Json* lt = light(id)) {
                StudioVec3 p = StudioCam::vec3(lt->value("pos", Json()));
                // Turns the slider's height back into y: 2.1 over a floor at 0.2 gives 2.3. The x
                // and z just read from the live light stay as they are.
                p[1] = ws_.model().floorY + v;
                (*lt)["pos"] = StudioCam::toJson(p);
            }
        }, QStringLiteral("lh.") + id);
    }, height, 0, 8));
    StudioRows::Items aims;
    for (const Json* a : ws_.model().anchors())
        aims.push_back({lightText(*a, "id"), lightText(*a, "name", QStringLiteral("Presenter"))});
    // The same word applyPreset stores as the aim when there is no anchor.
    aims.push_back({QStringLiteral("centre"), QStringLiteral("Centre")});
    aims.push_back({QString(), QStringLiteral("Nothing")});
    rows->addWidget(StudioRows::dropdown(c, QStringLiteral("Points at"), lightText(l, "aim"), aims, [this, id](const QVariant& v) {
        const std::string aim = v.toString().toStdString();
        ws_.edit([this, id, aim] {
            if (Json* lt = light(id))
                (*lt)["aim"] = aim;
        });
    }));
    rows->addWidget(StudioRows::button(c, QStringLiteral("Delete"), QStringLiteral("delete"), [this] { ws_.deleteSelected(); }, true));
    if (!ws_.isAdvanced())
        return;
    std::vector<StudioProp> more = {{QStringLiteral("Name"), Kind::Text, "name"}};
    std::vector<QWidget*> moreRows = StudioPropRows::build(ws_, target, id, more);
    moreRows.push_back(StudioRows::dropdown(c, QStringLiteral("Type"), int(StudioWorkspaceModel::numberOr(l, "type", 0)),
                                            {{0, QStringLiteral("Bulb")}, {1, QStringLiteral("Spot")}, {2, QStringLiteral("Sun")}},
                                            [this, id](const QVariant& v) {
                                                const int t = v.toInt();
                                                ws_.edit([this, id, t] {
                                                    if (Json* lt = light(id))
                                                        (*lt)["type"] = t;
                                                });
                                            }));
    std::vector<StudioProp> numbers;
    // Only a spot, type 1, gets the width field. The type is part of install's text, so choosing
    // another type changes that text too.
    if (int(StudioWorkspaceModel::numberOr(l, "type", 0)) == 1)
        numbers.push_back({QStringLiteral("Spot width"), Kind::Number, "cone", 5, 85, 5, 0, 35.0, QStringLiteral("lc.")});
    numbers.push_back({QStringLiteral("Reach (m)"), Kind::Number, "range", 0.5, 100, 0.5, 1, 8.0, QStringLiteral("lr.")});
    for (QWidget* w : StudioPropRows::build(ws_, target, id, numbers))
        moreRows.push_back(w);
    const StudioVec3 shown = StudioCam::vec3(l.value("pos", Json()));
    // Y is missing here because the Height slider above sets it.
    for (const auto& [label, axis] : std::vector<std::pair<QString, int>>{{QStringLiteral("X"), 0}, {QStringLiteral("Z"), 2}}) {
        const int ax = axis;
        moreRows.push_back(StudioRows::num(c, label, [this, id, ax, shown](double v) {
            ws_.edit([this, id, ax, v, shown] {
                if (Json* lt = light(id)) {
                    StudioVec3 p = shown;  // the other two as the panel showed them
                    p[std::size_t(ax)] = v;
                    (*lt)["pos"] = StudioCam::toJson(p);
                }
            }, (ax == 0 ? QStringLiteral("lx.") : QStringLiteral("lz.")) + id);
        }, shown[std::size_t(ax)]));
    }
    StudioViews::more(ws_, rows, moreRows);
}
