#pragma once
// The logo and the overlay library ("live_logo"): the studio's fields, the two forms the
// value is read in and the one it is written in. Pure: file checks come in as a function.

#include "app/models/json_read.h"
#include "app/models/studio_data.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One image of the overlay library.
struct LiveOverlayItem {
    QString path;
    double cx = 0.15;
    double cy = 0.85;
    double scale = 0.2;
    double aspect = 1.0;
    double zoom = 1.0;
    double panx = 0;
    double pany = 0;

    // Nothing without a text "path"; any number for the others, the default otherwise.
    static std::optional<LiveOverlayItem> fromJson(const Json& map);
    Json toJson() const;
};

struct LiveLogoPos {
    double cx = 0.85;
    double cy = 0.12;
    double scale = 0.22;
    bool operator==(const LiveLogoPos&) const = default;
};

struct LiveLogoState {
    // ---- Logo ----
    std::optional<QString> logoPath;
    bool logoIsVideo = false;
    std::optional<StudioData> logoStudio;
    bool logoChroma = false;
    std::int64_t logoKeyColor = 0xFF00FF00;
    double logoKeyThreshold = 0.3;
    double logoKeySoftness = 0.05;
    double logoKeySpill = 0.5;
    double logoKeyClipBlack = 0;
    double logoKeyClipWhite = 1;
    LiveLogoPos logoPos;         // applied: what the program engine shows
    LiveLogoPos logoGlobalPos;   // for every scene without its own
    bool logoVisible = true;
    bool logoPerScene = false;

    // ---- Overlay library ----
    std::vector<LiveOverlayItem> overlays;
    std::optional<QString> overlayPath;
    double overlayCx = 0.15;
    double overlayCy = 0.85;
    double overlayScale = 0.2;
    double overlayAspect = 1.0;
    double overlayZoom = 1.0;
    double overlayPanX = 0;
    double overlayPanY = 0;
    bool overlayVisible = true;

    // The state after reading a stored object over this one: a value absent or of the
    // wrong kind keeps its default, an overlay element that cannot be read or whose file
    // is gone is skipped, a logo whose source is not there leaves the logo as it was.
    // `present` says whether a source is there.
    LiveLogoState readFrom(const Json& object, const std::function<bool(const QString&)>& present) const;
    // The stored object; nothing when there is neither a logo nor an overlay.
    std::optional<Json> toJson() const;
    // Copies the working overlay values into the active overlay's item.
    void syncActiveOverlay();
    // The library item of the active overlay; nullptr when none is chosen.
    const LiveOverlayItem* activeOverlay() const;
};

// Whether a logo source is there: a "content://" source or an existing file.
bool liveLogoSourcePresent(const QString& path);
