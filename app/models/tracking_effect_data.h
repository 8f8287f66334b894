#pragma once
// A blur, pixelate or border effect that covers a region of a clip during chosen
// time windows; the region is fixed or moves through keyframes.

#include "app/models/json_read.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TrackingKeyframe {
    double timeSec = 0;   // seconds from the effect's startSec
    double x = 0.3;       // top-left corner, fractions of the box
    double y = 0.3;
    double w = 0.3;       // size, fractions of the box
    double h = 0.25;
    double rotation = 0;  // degrees

    static TrackingKeyframe fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const TrackingKeyframe&) const = default;
};

// One active window [start, end] in seconds of the source clip.
struct TrackingWindow {
    double start = 0;
    double end = 0;
    bool operator==(const TrackingWindow&) const = default;
};

struct TrackingEffectData {
    QString type = QStringLiteral("blur");    // "blur", "pixelate" or "circle" (border)
    QString shape = QStringLiteral("rect");   // "rect" or "round"
    QString mode = QStringLiteral("fixed");   // "fixed" or "dynamic"
    double startSec = 0;
    double endSec = 0;
    double blurStrength = 10;
    double borderWidth = 3;
    std::uint32_t borderColor = 0xFFFF0000u;
    double rotation = 0;
    std::vector<TrackingKeyframe> keyframes{TrackingKeyframe{}};
    std::vector<TrackingWindow> activeWindows;

    // Absent keys take the defaults above; absent "keyframes" gives one default
    // keyframe, an empty list stays empty. Wrong JSON types throw JsonReadError.
    static TrackingEffectData fromJson(const Json& map);
    Json toJson() const;
    // The tracking group of the engine job map (trackingEnabled ... trackingWindows).
    Json toEngineKeys() const;
    bool operator==(const TrackingEffectData&) const = default;
};
