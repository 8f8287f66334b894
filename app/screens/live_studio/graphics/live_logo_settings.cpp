/*
 * Converts the logo and overlay state to and from its stored JSON object. readFrom works on a copy
 * of the current state and returns it, so the caller decides when to adopt the result. The active
 * overlay exists twice, as an item in the library and as working values that the controls change.
 * toJson writes only the items, so syncActiveOverlay has to run before it or the latest changes to
 * the active overlay are not stored.
 */
#include "app/screens/live_studio/graphics/live_logo_settings.h"

#include "app/screens/live_studio/graphics/live_setting_read.h"

#include <QFileInfo>

#include <array>

#include <cmath>

namespace llp = livesetting;

namespace {
namespace live_logo_parts {

// The seven values of an overlay under the given keys, the base's where one is missing.
LiveOverlayItem overlayValues(const Json& o, const std::array<const char*, 7>& keys, LiveOverlayItem base)
{
    // The keys are matched by position, so both callers must list them as centre x and y, scale,
    // aspect, zoom, pan x and pan y.
    base.cx = llp::number(o, keys[0], base.cx);
    base.cy = llp::number(o, keys[1], base.cy);
    base.scale = llp::number(o, keys[2], base.scale);
    base.aspect = llp::number(o, keys[3], base.aspect);
    base.zoom = llp::number(o, keys[4], base.zoom);
    base.panx = llp::number(o, keys[5], base.panx);
    base.pany = llp::number(o, keys[6], base.pany);
    return base;
}

} // namespace live_logo_parts
} // namespace

std::optional<LiveOverlayItem> LiveOverlayItem::fromJson(const Json& map)
{
    if (!map.is_object())
        return std::nullopt;
    const std::optional<QString> path = llp::text(map, "path");
    if (!path)
        return std::nullopt;
    LiveOverlayItem item =
        live_logo_parts::overlayValues(map, {"cx", "cy", "scale", "aspect", "zoom", "panx", "pany"}, LiveOverlayItem());
    item.path = *path;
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
    // A content source is not a file path that QFileInfo could check, so its prefix is enough.
    // Otherwise a real file is needed: a folder or an empty path gives false.
    return path.startsWith(QLatin1String("content://")) || (!path.isEmpty() && QFileInfo(path).isFile());
}

LiveLogoState LiveLogoState::readFrom(const Json& o, const std::function<bool(const QString&)>& present) const
{
    LiveLogoState s = *this;
    if (!o.is_object())
        return s;
    s.overlayVisible = llp::flag(o, "ovisible", true);
    // The older form: plain paths, every item with the same top-level values.
    const LiveOverlayItem shared = live_logo_parts::overlayValues(
        o, {"ocx", "ocy", "oscale", "oaspect", "ozoom", "opanx", "opany"}, LiveOverlayItem());

    // The library is replaced, not merged, even when the object holds no list.
    s.overlays.clear();
    const auto list = o.find("overlays");
    if (list != o.end() && list->is_array()) {
        for (const Json& element : *list) {
            std::optional<LiveOverlayItem> item;
            if (element.is_string()) {
                // With "ocx" 0.4 and two plain paths, both items get cx 0.4 and keep separate
                // copies that can change independently later.
                item = shared;
                item->path = QString::fromStdString(element.get<std::string>());
            } else {
                item = LiveOverlayItem::fromJson(element);
            }
            // The source check applies to both forms, so the active overlay below can only be one
            // that is present.
            if (item && present(item->path))
                s.overlays.push_back(*item);
        }
    }
    if (const std::optional<QString> active = llp::text(o, "overlayPath")) {
        // The working values come from the item found, not from the top-level ones, and the first
        // item with the path wins. syncActiveOverlay and activeOverlay search in the same order.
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
    // The logo's fields are taken together or not at all, so a missing source cannot mix the old
    // path with new key values.
    if (path && present(*path)) {
        s.logoPath = *path;
        s.logoIsVideo = llp::flag(o, "isVideo", false);
        s.logoChroma = llp::flag(o, "chroma", false);
        s.logoKeyColor = llp::integer(o, "color").value_or(0xFF00FF00);
        s.logoKeyThreshold = llp::number(o, "threshold", 0.3);
        s.logoKeySoftness = llp::number(o, "softness", 0.05);
        s.logoKeySpill = llp::number(o, "spill", 0.5);
        s.logoKeyClipBlack = llp::number(o, "clipBlack", 0);
        s.logoKeyClipWhite = llp::number(o, "clipWhite", 1);
        s.logoPos = {llp::number(o, "cx", 0.85), llp::number(o, "cy", 0.12), llp::number(o, "scale", 0.22)};
        s.logoVisible = llp::flag(o, "visible", true);
        // The stored position is the global one, as toJson writes it. Both start equal, and a
        // scene's own position has to be applied afterwards.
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
    // toJson writes this key only when it is true, so a missing key has to read as off.
    s.logoPerScene = llp::exactlyTrue(o, "perScene");
    return s;
}

std::optional<Json> LiveLogoState::toJson() const
{
    // Without a logo and overlays the visibility flags are not stored either, so a later read
    // starts from their defaults.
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
        // The global position is written, not logoPos, which may hold the current scene's own
        // position and would otherwise spread to the other scenes.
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
        // With no active overlay the key is still written, as a JSON null.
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
        // Only the first item with the path is updated; a duplicate further on keeps its values.
        return;
    }
}

// The pointer leads into the overlays vector and is valid only until items are added or removed.
// It is also null when the active path has no item in the library, and the item may lag behind the
// working values until syncActiveOverlay has run.
const LiveOverlayItem* LiveLogoState::activeOverlay() const
{
    if (!overlayPath)
        return nullptr;
    for (const LiveOverlayItem& item : overlays)
        if (item.path == *overlayPath)
            return &item;
    return nullptr;
}
