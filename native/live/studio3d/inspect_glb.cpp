// The model report the app reads before it makes a studio of an imported model.
#include "live/studio3d/inspect_glb.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "live/studio3d/gltf_model.h"

namespace tarnwicklive {

namespace {

// A non-finite number from a broken file is written as 0 so the text stays readable JSON.
std::string formatFloat4(float v)
{
    // 64 bytes are enough for any finite float: the largest, about 3.4e38, has 39 digits before
    // the point, plus a sign, the point and four decimals.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", std::isfinite(v) ? double(v) : 0.0);
    return text;
}

std::string formatVec3(const Vec3& v)
{
    return "[" + formatFloat4(v[0]) + "," + formatFloat4(v[1]) + "," + formatFloat4(v[2]) + "]";
}

// Keeps bytes of 0x80 and above as they are, so UTF-8 names pass through whole. A tab becomes a
// space, a newline becomes the two characters \n, and the other bytes below 0x20 are dropped, as
// JSON strings may not hold them raw.
std::string jsonEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\t')
            out += ' ';
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20)
            out += char(c);
    }
    return out;
}

std::string quoted(const std::string& text)
{
    return "\"" + jsonEscape(text) + "\"";
}

} // namespace

std::string inspectGlb(const std::string& path)
{
    // The loader fills model.error when it returns false, and that reason becomes the answer.
    // Nothing else of the model is read in that case.
    GltfModel model;
    if (!loadGltfModel(path, model, false))
        return "{\"ok\":false,\"error\":" + quoted(model.error) + "}";
    std::string out = "{\"ok\":true";
    out += ",\"triangles\":" + std::to_string(model.triangles);
    out += ",\"draws\":" + std::to_string(model.draws.size());
    out += ",\"materials\":" + std::to_string(model.materials.size());
    out += ",\"images\":" + std::to_string(model.images.size());
    out += ",\"min\":" + formatVec3(model.boundsMin);
    out += ",\"max\":" + formatVec3(model.boundsMax);
    out += ",\"objects\":[";
    for (size_t i = 0; i < model.objects.size(); ++i)
        out += (i ? "," : "") + quoted(model.objects[i]);
    out += "],\"materialNames\":[";
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const GltfMaterial& m = model.materials[i];
        // The three channels are summed, so a faint tint in one of them is not reported as glow:
        // 0.02 in each gives 0.06 and counts, 0.04 in red alone does not.
        const bool glow = m.emissive[0] + m.emissive[1] + m.emissive[2] > 0.05f;
        // A negative image index means the material has no such image.
        const bool tex = m.baseColorImage >= 0 || m.emissiveImage >= 0;
        out += (i ? ",{\"name\":" : "{\"name\":") + quoted(m.name);
        out += std::string(",\"glow\":") + (glow ? "true" : "false");
        out += std::string(",\"tex\":") + (tex ? "true" : "false");
        out += ",\"emissive\":" + formatVec3(m.emissive);
        out += ",\"color\":" + formatVec3({m.baseColor[0], m.baseColor[1], m.baseColor[2]}) + "}";
    }
    out += "],\"objectMats\":{";
    // A vector of pairs instead of a map keeps the objects in the order in which the draws first
    // name them. Draws with the same node name share one group, so draws A/steel, B/glass,
    // A/steel, A/wood give A:[steel,wood] and B:[glass].
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const GltfDraw& draw : model.draws) {
        auto group = groups.begin();
        while (group != groups.end() && group->first != draw.nodeName)
            ++group;
        if (group == groups.end()) {
            groups.emplace_back(draw.nodeName, std::vector<std::string>{});
            group = groups.end() - 1;
        }
        // The index is tested for its sign before the cast to size_t, which would turn -1 into a
        // huge number. A draw without a valid material is listed under the empty name.
        const bool known = draw.material >= 0 && size_t(draw.material) < model.materials.size();
        const std::string name = known ? model.materials[size_t(draw.material)].name : std::string();
        bool listed = false;
        for (const std::string& have : group->second)
            listed = listed || have == name;
        // Materials are compared by name, so two different materials with the same name appear
        // once for an object.
        if (!listed)
            group->second.push_back(name);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        out += (g ? "," : "") + quoted(groups[g].first) + ":[";
        for (size_t i = 0; i < groups[g].second.size(); ++i)
            out += (i ? "," : "") + quoted(groups[g].second[i]);
        out += "]";
    }
    out += "},\"cameras\":[";
    for (size_t i = 0; i < model.cameras.size(); ++i) {
        const GltfCamera& c = model.cameras[i];
        // The report gives a point to look at instead of a direction: position (1,2,3) with
        // forward (0,0,-1) gives target (1,2,2).
        const Vec3 target{c.position[0] + c.forward[0], c.position[1] + c.forward[1], c.position[2] + c.forward[2]};
        out += (i ? ",{\"name\":" : "{\"name\":") + quoted(c.name);
        out += ",\"pos\":" + formatVec3(c.position);
        out += ",\"target\":" + formatVec3(target);
        out += ",\"fov\":" + formatFloat4(c.fovDeg) + "}";
    }
    out += "],\"markers\":[";
    for (size_t i = 0; i < model.markers.size(); ++i) {
        const GltfMarker& m = model.markers[i];
        out += (i ? ",{\"name\":" : "{\"name\":") + quoted(m.name);
        out += ",\"pos\":" + formatVec3(m.position);
        out += ",\"forward\":" + formatVec3(m.forward) + "}";
    }
    out += "]}";
    return out;
}

} // namespace tarnwicklive
