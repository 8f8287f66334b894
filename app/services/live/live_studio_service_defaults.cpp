// The default studio of an imported model and the geometry the workspace shares with it.
#include "app/services/live/live_studio_service.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Reads three entries without a check, so v must hold at least three. v3() meets this whenever its
// fallback does.
Json liveStudioDefaultsList(const std::vector<double>& v)
{
    return Json::array({v[0], v[1], v[2]});
}

// A string comes back bare, where dump() alone would put it in quotes. Other values become their
// JSON text, so a material listed once as 7 and once as "7" still matches in screenObjects().
std::string liveStudioDefaultsText(const Json& v)
{
    return v.is_string() ? v.get<std::string>() : v.dump();
}

} // namespace

// An entry that is not a number becomes 0, so [1, "x", 3] gives {1, 0, 3}. The fallback serves
// only when the value is no array or has fewer than three entries, not for a single bad entry.
std::vector<double> LiveStudioService::v3(const Json& value, const std::vector<double>& fallback)
{
    if (value.is_array() && value.size() >= 3) {
        std::vector<double> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(value[i].is_number() ? value[i].get<double>() : 0.0);
        return out;
    }
    return fallback;
}

// Encloses the whole box: the centre is the midpoint of its corners and the radius half its
// diagonal. Without a bounds object the unit box is used, with centre 0.5, 0.5, 0.5 and radius
// about 0.87.
LiveStudioService::Sphere LiveStudioService::sphere(const Json& doc)
{
    std::vector<double> mn{0, 0, 0}, mx{1, 1, 1};
    if (doc.is_object() && doc.contains("bounds") && doc["bounds"].is_object()) {
        const Json& b = doc["bounds"];
        mn = v3(b.contains("min") ? b["min"] : Json(), {0, 0, 0});
        mx = v3(b.contains("max") ? b["max"] : Json(), {1, 1, 1});
    }
    Sphere s;
    double sq = 0;
    for (int i = 0; i < 3; ++i) {
        s.centre.push_back((mn[i] + mx[i]) / 2);
        sq += (mx[i] - mn[i]) * (mx[i] - mn[i]);
    }
    // frameAll() places the camera at a distance proportional to this radius, so the floor of 0.5
    // keeps a flat or tiny model from pulling the camera onto its target.
    s.radius = std::max(0.5, std::sqrt(sq) / 2);
    return s;
}

// The fov is in degrees and must be above 0, because the sine of its half divides. The yaw goes
// straight into sin and cos and is therefore in radians; 0 puts the camera on the +z side.
Json LiveStudioService::frameAll(const Json& doc, double fov, double yaw)
{
    std::vector<double> mn{0, 0, 0}, mx{1, 1, 1};
    if (doc.is_object() && doc.contains("bounds") && doc["bounds"].is_object()) {
        const Json& b = doc["bounds"];
        mn = v3(b.contains("min") ? b["min"] : Json(), {0, 0, 0});
        mx = v3(b.contains("max") ? b["max"] : Json(), {1, 1, 1});
    }
    const Sphere s = sphere(doc);
    // At radius / sin(fov / 2) the sphere just touches the cone of view, and the factor 0.9 moves
    // closer than that. Radius 1 with fov 40 gives 1 / 0.342 * 0.9, about 2.63.
    const double d = s.radius / std::sin(fov / 2 * std::numbers::pi / 180.0) * 0.9;
    // The target sits at 35 % of the height, not at the sphere's centre: for a model from 0 to 2
    // that is 0.7. The camera height starts from the same value, which makes its distance to the
    // target exactly d.
    const double ty = mn[1] + (mx[1] - mn[1]) * 0.35;
    const double elevation = 0.2;
    const std::vector<double> pos{s.centre[0] + std::sin(yaw) * std::cos(elevation) * d, ty + d * std::sin(elevation),
                                  s.centre[2] + std::cos(elevation) * d * std::cos(yaw)};
    return Json{{"pos", liveStudioDefaultsList(pos)},
                {"target", Json::array({s.centre[0], ty, s.centre[2]})},
                {"fov", fov}};
}

// Dark and nearly colourless input is settled first, so the hue is computed only from a span of at
// least 0.08 and the division by it meets no zero.
QString LiveStudioService::colourName(double r, double g, double b)
{
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    if (mx < 0.08)
        return QStringLiteral("Black");
    if (mx - mn < 0.08)
        return mx > 0.8 ? QStringLiteral("White") : QStringLiteral("Grey");
    const double span = mx - mn;
    double h;
    if (mx == r)
        h = 60 * std::fmod((g - b) / span, 6.0);
    else if (mx == g)
        h = 60 * ((b - r) / span + 2);
    else
        h = 60 * ((r - g) / span + 4);
    // fmod keeps the sign of its first argument, so reds leaning towards blue come out negative:
    // 1, 0, 0.5 gives -30, which becomes 330 and is named Pink.
    if (h < 0)
        h += 360;
    if (h < 15 || h >= 345)
        return QStringLiteral("Red");
    if (h < 45)
        return QStringLiteral("Orange");
    if (h < 70)
        return QStringLiteral("Yellow");
    if (h < 160)
        return QStringLiteral("Green");
    if (h < 200)
        return QStringLiteral("Cyan");
    if (h < 255)
        return QStringLiteral("Blue");
    if (h < 290)
        return QStringLiteral("Purple");
    return QStringLiteral("Pink");
}

// Scales the brightest channel to 1, so emissive values above 1 keep their hue instead of
// clipping. {0.5, 0.25, 0} gets k = 2 and gives 255, 128, 0, that is 0xFFFF8000. rgb needs three
// entries.
std::int64_t LiveStudioService::argbOf(const std::vector<double>& rgb)
{
    const double mx = std::max({rgb[0], rgb[1], rgb[2]});
    // Near black stays unscaled, which avoids a division by zero and keeps tiny values from being
    // raised to full brightness.
    const double k = mx > 0.0001 ? 1.0 / mx : 1.0;
    std::int64_t out = 0xFF000000LL;
    for (int i = 0; i < 3; ++i) {
        const double c = std::clamp(rgb[i] * k, 0.0, 1.0);
        out += std::int64_t(std::lround(c * 255)) << (8 * (2 - i));
    }
    return out;
}

// Works in two passes: first objects using a material that both glows and has a texture, then
// objects whose name begins with SCREEN in any case. An object found twice keeps its first place,
// and buildDefaultAsset() numbers the screens in this order.
std::vector<QString> LiveStudioService::screenObjects(const Json& facts)
{
    std::vector<std::string> pictureMaterials;
    if (facts.contains("materialNames") && facts["materialNames"].is_array()) {
        for (const Json& m : facts["materialNames"]) {
            // Compared with the boolean itself: a missing key reads as null and, like the number
            // 1, does not count.
            if (m.is_object() && m.value("glow", Json()) == true && m.value("tex", Json()) == true)
                pictureMaterials.push_back(liveStudioDefaultsText(m.value("name", Json(""))));
        }
    }
    std::vector<QString> out;
    auto add = [&out](const std::string& name) {
        const QString q = QString::fromStdString(name);
        if (std::find(out.begin(), out.end(), q) == out.end())
            out.push_back(q);
    };
    if (facts.contains("objectMats") && facts["objectMats"].is_object()) {
        for (const auto& [object, mats] : facts["objectMats"].items()) {
            if (!mats.is_array())
                continue;
            for (const Json& m : mats) {
                if (std::find(pictureMaterials.begin(), pictureMaterials.end(), liveStudioDefaultsText(m))
                    != pictureMaterials.end()) {
                    add(object);
                    break;
                }
            }
        }
    }
    if (facts.contains("objects") && facts["objects"].is_array()) {
        for (const Json& o : facts["objects"]) {
            const std::string name = liveStudioDefaultsText(o);
            if (QString::fromStdString(name).toUpper().startsWith(QLatin1String("SCREEN")))
                add(name);
        }
    }
    return out;
}

// Takes the glowing materials that screenObjects() leaves aside, those without a texture. The
// number in a name counts the groups made so far, so a skipped material leaves no gap.
Json LiveStudioService::glowGroups(const Json& facts)
{
    Json groups = Json::array();
    if (!facts.contains("materialNames") || !facts["materialNames"].is_array())
        return groups;
    for (const Json& m : facts["materialNames"]) {
        if (!m.is_object() || m.value("glow", Json()) != true || m.value("tex", Json()) == true)
            continue;
        const std::vector<double> e = v3(m.value("emissive", Json()), {1, 1, 1});
        const QString name = QStringLiteral("Glow %1 \u2014 %2").arg(groups.size() + 1).arg(colourName(e[0], e[1], e[2]));
        groups.push_back(Json{{"name", name.toStdString()},
                              {"match", Json::array({liveStudioDefaultsText(m.value("name", Json("")))})},
                              {"color", argbOf(e)},
                              {"strength", 1.0}});
    }
    return groups;
}

// Probes slotList for the lowest free number, so a new slot must be pushed before the next one is
// built, or both get the same id. With anchor_1 and anchor_3 present the result is anchor_2.
Json LiveStudioService::_newPresenter(const Json& slotList, const std::vector<double>& pos, double yaw)
{
    int n = 1;
    auto taken = [&slotList](const std::string& id) {
        if (!slotList.is_array())
            return false;
        return std::any_of(slotList.begin(), slotList.end(),
                           [&id](const Json& s) { return s.is_object() && s.value("id", Json()) == id; });
    };
    while (taken("anchor_" + std::to_string(n)))
        ++n;
    const std::string k = std::to_string(n);
    return Json{{"id", "anchor_" + k}, {"type", "anchor"}, {"name", "Presenter " + k},
                {"pos", liveStudioDefaultsList(pos)}, {"height", 1.75}, {"yaw", yaw},
                {"faceCam", true}, {"refl", 0.35}, {"reflFade", 0.6}, {"shadow", 0.45}};
}

// The order matters: bounds are stored before sphere() and frameAll() read them back from doc, and
// presenters enter the slots before screens because the close shot uses slot 0. Facts without
// markers or cameras still give one presenter and two shots.
Json LiveStudioService::buildDefaultAsset(const QString& name, const Json& facts)
{
    auto fact = [&facts](const char* key) { return facts.is_object() && facts.contains(key) ? facts[key] : Json(); };
    Json objectNames = Json::array();
    if (fact("objects").is_array()) {
        for (const Json& o : fact("objects"))
            objectNames.push_back(liveStudioDefaultsText(o));
    }
    Json doc = Json::object();
    doc["schema"] = 2;
    doc["name"] = name.toStdString();
    doc["model"] = "model.glb";
    doc["objectNames"] = objectNames;
    doc["labels"] = Json::object();
    doc["bounds"] = Json{{"min", liveStudioDefaultsList(v3(fact("min")))},
                         {"max", liveStudioDefaultsList(v3(fact("max"), {1, 1, 1}))}};
    doc["lighting"] = "studio";
    doc["exposure"] = 0.0;
    doc["ambient"] = 0.55;
    doc["key"] = 0.75;
    doc["keyYaw"] = 35.0;
    doc["keyPitch"] = 50.0;
    doc["glow"] = 1.0;
    doc["floor"] = "";
    doc["reflection"] = Json{{"on", true}, {"strength", 0.35}, {"blur", 0.25}};
    doc["bloom"] = Json{{"on", true}, {"amount", 0.6}, {"threshold", 0.75}};
    doc["vignette"] = 0.12;
    doc["hidden"] = Json::array();
    doc["objects"] = Json::array();
    doc["groups"] = glowGroups(facts.is_object() ? facts : Json::object());
    doc["lights"] = Json::array();
    doc["motions"] = Json::array();
    doc["drift"] = Json{{"amount", 0.0}, {"speed", 0.25}};
    doc["startShot"] = "wide";
    doc["startMotion"] = "";
    doc["triangles"] = fact("triangles");

    const Sphere s = sphere(doc);
    const std::vector<double> mn = v3(fact("min"));
    Json slotList = Json::array();
    if (fact("markers").is_array()) {
        for (const Json& marker : fact("markers")) {
            if (!marker.is_object()
                || !QString::fromStdString(liveStudioDefaultsText(marker.value("name", Json(""))))
                        .toUpper()
                        .startsWith(QLatin1String("ANCHOR")))
                continue;
            const std::vector<double> forward = v3(marker.value("forward", Json()), {0, 0, 1});
            const std::vector<double> pos = v3(marker.value("pos", Json()));
            // A forward pointing straight up or down has no heading and gives 0. Otherwise the
            // angle runs from +z towards +x in degrees, so {1, 0, 0} gives 90.
            const double yaw = std::abs(forward[0]) < 0.000001 && std::abs(forward[2]) < 0.000001
                ? 0.0
                : std::atan2(forward[0], forward[2]) * 180.0 / std::numbers::pi;
            slotList.push_back(_newPresenter(slotList, pos, yaw));
        }
    }
    // Without anchor markers one presenter stands at the middle of the model's floor, so
    // slotList[0] exists and has the height read for the close shot.
    if (slotList.empty())
        slotList.push_back(_newPresenter(slotList, {s.centre[0], mn[1], s.centre[2]}, 0.0));
    int i = 0;
    for (const QString& object : screenObjects(facts.is_object() ? facts : Json::object())) {
        const std::string k = std::to_string(++i);
        slotList.push_back(Json{{"id", "screen_" + k}, {"type", "screen"}, {"name", "Screen " + k},
                             {"object", object.toStdString()}, {"bright", 1.0}});
        doc["labels"][object.toStdString()] = "Screen " + k;
    }
    doc["slots"] = slotList;

    Json views = Json::array();
    Json wide{{"id", "wide"}, {"name", "Wide"}};
    const Json pose = frameAll(doc);
    for (const auto& [key, value] : pose.items())
        wide[key] = value;
    wide["moveMs"] = 1500;
    wide["float"] = false;
    views.push_back(std::move(wide));
    if (fact("cameras").is_array()) {
        for (const Json& camera : fact("cameras")) {
            if (!camera.is_object())
                continue;
            // Counts the wide shot too: the first camera becomes cam_1 but, if unnamed, View 2.
            // Entries that are no object use up no number.
            const std::size_t made = views.size();
            const bool named = camera.contains("name") && !camera["name"].is_null();
            views.push_back(Json{
                {"id", "cam_" + std::to_string(made)},
                {"name", named ? liveStudioDefaultsText(camera["name"]) : "View " + std::to_string(made + 1)},
                {"pos", liveStudioDefaultsList(v3(camera.value("pos", Json())))},
                {"target", liveStudioDefaultsList(v3(camera.value("target", Json())))},
                {"fov", camera.contains("fov") && camera["fov"].is_number() ? camera["fov"].get<double>() : 40.0},
                {"moveMs", 1500},
                {"float", false}});
        }
    }
    // The offsets scale with the presenter's height: at 1.75 the camera is 1.4875 above pos and
    // 2.8 away along z, looking at a point 1.4 above pos.
    const Json& first = slotList[0];
    const std::vector<double> p = v3(first["pos"]);
    const double h = first["height"].get<double>();
    views.push_back(Json{{"id", "close"}, {"name", "Close"},
                         {"pos", Json::array({p[0], p[1] + 0.85 * h, p[2] + 1.6 * h})},
                         {"target", Json::array({p[0], p[1] + 0.8 * h, p[2]})},
                         {"fov", 32.0}, {"moveMs", 1800}, {"float", false}});
    doc["shots"] = std::move(views);
    return doc;
}
