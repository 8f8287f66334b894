#include "app/screens/live_studio/graphics/live_logo_settings.h"

#include <QFileInfo>

#include <cmath>

namespace {
namespace live_logo_parts {

double number(const Json& o, const char* key, double def)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<double>() : def;
}

bool boolean(const Json& o, const char* key, bool def)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() ? it->get<bool>() : def;
}

std::optional<QString> text(const Json& o, const char* key)
{
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// An ARGB colour: an integer, or a real without a fraction; anything else is not one.
std::optional<std::int64_t> colour(const Json& o, const char* key)
{
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_float()) {
        const double v = it->get<double>();
        if (std::floor(v) != v)
            return std::nullopt;
        return std::int64_t(v);
    }
    return it->get<std::int64_t>();
}

} // namespace live_logo_parts
} // namespace

namespace llp = live_logo_parts;

std::optional<LiveOverlayItem> LiveOverlayItem::fromJson(const Json& map)
{
    if (!map.is_object())
        return std::nullopt;
    const std::optional<QString> path = llp::text(map, "path");
    if (!path)
        return std::nullopt;
    LiveOverlayItem item;
    item.path = *path;
    item.cx = llp::number(map, "cx", item.cx);
    item.cy = llp::number(map, "cy", item.cy);
    item.scale = llp::number(map, "scale", item.scale);
    item.aspect = llp::number(map, "aspect", item.aspect);
    item.zoom = llp::number(map, "zoom", item.zoom);
    item.panx = llp::number(map, "panx", item.panx);
    item.pany = llp::number(map, "pany", item.pany);
    return item;
}

Json LiveOverlayItem::toJson() const
{
    Json o = Json::object();
    o["path"] = path.toStdString();
    o["cx"] = cx;
    o["cy"] = cy;
    o["scale"] = scale;
    o["aspect"] = aspect;
    o["zoom"] = zoom;
    o["panx"] = panx;
    o["pany"] = pany;
    return o;
}

bool liveLogoSourcePresent(const QString& path)
{
    return path.startsWith(QLatin1String("content://")) || (!path.isEmpty() && QFileInfo(path).isFile());
}

LiveLogoState LiveLogoState::readFrom(const Json& o, const std::function<bool(const QString&)>& present) const
{
    LiveLogoState s = *this;
    if (!o.is_object())
        return s;
    s.overlayVisible = llp::boolean(o, "ovisible", true);
    // The older form: plain paths, every item with the same top-level values.
    LiveOverlayItem shared;
    shared.cx = llp::number(o, "ocx", shared.cx);
    shared.cy = llp::number(o, "ocy", shared.cy);
    shared.scale = llp::number(o, "oscale", shared.scale);
    shared.aspect = llp::number(o, "oaspect", shared.aspect);
    shared.zoom = llp::number(o, "ozoom", shared.zoom);
    shared.panx = llp::number(o, "opanx", shared.panx);
    shared.pany = llp::number(o, "opany", shared.pany);

    s.overlays.clear();
    const auto list = o.find("overlays");
    if (list != o.end() && list->is_array()) {
        for (const Json& element : *list) {
            std::optional<LiveOverlayItem> item;
            if (element.is_string()) {
                item = shared;
                item->path = QString::fromStdString(element.get<std::string>());
            } else {
                item = LiveOverlayItem::fromJson(element);
            }
            if (item && present(item->path))
                s.overlays.push_back(*item);
        }
    }
    if (const std::optional<QString> active = llp::text(o, "overlayPath")) {
        for (const LiveOverlayItem& item : s.overlays) {
            if (item.path != *active)
                continue;
            s.overlayPath = item.path;
            s.overlayCx = item.cx;
            s.overlayCy = item.cy;
            s.overlayScale = item.scale;
            s.overlayAspect = item.aspect;
            s.overlayZoom = item.zoom;
            s.overlayPanX = item.panx;
            s.overlayPanY = item.pany;
            break;
        }
    }

    const std::optional<QString> path = llp::text(o, "path");
    if (path && present(*path)) {
        s.logoPath = *path;
        s.logoIsVideo = llp::boolean(o, "isVideo", false);
        s.logoChroma = llp::boolean(o, "chroma", false);
        s.logoKeyColor = llp::colour(o, "color").value_or(0xFF00FF00);
        s.logoKeyThreshold = llp::number(o, "threshold", 0.3);
        s.logoKeySoftness = llp::number(o, "softness", 0.05);
        s.logoKeySpill = llp::number(o, "spill", 0.5);
        s.logoKeyClipBlack = llp::number(o, "clipBlack", 0);
        s.logoKeyClipWhite = llp::number(o, "clipWhite", 1);
        s.logoPos = {llp::number(o, "cx", 0.85), llp::number(o, "cy", 0.12), llp::number(o, "scale", 0.22)};
        s.logoVisible = llp::boolean(o, "visible", true);
        s.logoGlobalPos = s.logoPos;
        const auto studio = o.find("studio");
        if (studio != o.end() && studio->is_object()) {
            try {
                s.logoStudio = StudioData::fromJson(*studio);
            } catch (const std::exception&) {
                // A composite that cannot be read leaves the one held.
            }
        }
    }
    const auto per = o.find("perScene");
    s.logoPerScene = per != o.end() && per->is_boolean() && per->get<bool>();
    return s;
}

std::optional<Json> LiveLogoState::toJson() const
{
    if (!logoPath && overlays.empty())
        return std::nullopt;
    Json o = Json::object();
    if (logoPath) {
        o["path"] = logoPath->toStdString();
        o["isVideo"] = logoIsVideo;
        o["chroma"] = logoChroma;
        o["color"] = logoKeyColor;
        o["threshold"] = logoKeyThreshold;
        o["softness"] = logoKeySoftness;
        o["spill"] = logoKeySpill;
        o["clipBlack"] = logoKeyClipBlack;
        o["clipWhite"] = logoKeyClipWhite;
        o["cx"] = logoGlobalPos.cx;
        o["cy"] = logoGlobalPos.cy;
        o["scale"] = logoGlobalPos.scale;
        o["visible"] = logoVisible;
        if (logoPerScene)
            o["perScene"] = true;
        if (logoStudio)
            o["studio"] = logoStudio->toJson();
    }
    if (!overlays.empty()) {
        Json list = Json::array();
        for (const LiveOverlayItem& item : overlays)
            list.push_back(item.toJson());
        o["overlays"] = std::move(list);
        o["overlayPath"] = overlayPath ? Json(overlayPath->toStdString()) : Json();
        o["ovisible"] = overlayVisible;
    }
    return o;
}

void LiveLogoState::syncActiveOverlay()
{
    if (!overlayPath)
        return;
    for (LiveOverlayItem& item : overlays) {
        if (item.path != *overlayPath)
            continue;
        item.cx = overlayCx;
        item.cy = overlayCy;
        item.scale = overlayScale;
        item.aspect = overlayAspect;
        item.zoom = overlayZoom;
        item.panx = overlayPanX;
        item.pany = overlayPanY;
        return;
    }
}

const LiveOverlayItem* LiveLogoState::activeOverlay() const
{
    if (!overlayPath)
        return nullptr;
    for (const LiveOverlayItem& item : overlays)
        if (item.path == *overlayPath)
            return &item;
    return nullptr;
}
