#pragma once
// The studio composite of one media item: a background, a chroma-keyed foreground
// with crop, scale mode and kept segments (the cut timeline), and an overlay.

#include "app/models/json_read.h"
#include "app/models/tracking_effect_data.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Placement of one layer inside its box.
struct StudioTransform {
    double posX = 0.5;
    double posY = 0.5;
    double scale = 0.5;
    double rotationDeg = 0;

    // Absent keys take 0.5, 0.5, 0.5, 0 (also the scale, whatever the layer).
    static StudioTransform fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const StudioTransform&) const = default;
};

// Chroma key of the foreground.
struct StudioChroma {
    bool enabled = true;
    std::uint32_t color = 0xFF00FF00u;
    double similarity = 0.3;
    double softness = 0.05;
    double spill = 0.5;
    double clipBlack = 0;
    double clipWhite = 1;
    bool chromaMattePreview = false; // while editing only; never stored

    static StudioChroma fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const StudioChroma&) const = default;
};

// One kept part [s, e] of the foreground clip, seconds of the source.
struct StudioSegment {
    double s = 0;
    double e = 0;

    double duration() const { return e - s > 0 ? e - s : 0; }
    static StudioSegment fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const StudioSegment&) const = default;
};

struct StudioData {
    // ---- stored fields (JSON keys are the field names) ----
    std::optional<QString> bgPath;
    bool bgIsImage = true;
    StudioTransform bgTransform{0.5, 0.5, 1.0, 0};
    QString fgPath;                 // empty: no composite
    double fgDurationSec = 0;
    double fgSourceFps = 30;
    int fgRotationMeta = 0;
    bool fgIsImage = false;
    double fgVolumeDb = 0;
    StudioTransform fgTransform{0.5, 0.5, 0.5, 0};
    StudioChroma chroma;
    int fgCropX = 0;
    int fgCropY = 0;
    int fgCropW = 0;                // 0 width or height: no crop
    int fgCropH = 0;
    bool fgCropRaw = false;
    QString fgScaleMode = QStringLiteral("manual");
    bool fgSourceFit = false;
    bool trimOnly = false;
    std::vector<StudioSegment> fgSegments; // empty: the whole clip
    std::optional<QString> overlayPath;
    StudioTransform overlayTransform{0.5, 0.5, 0.3, 0};

    // ---- working fields of the studio editor; never stored, reset by read and copy ----
    std::optional<QString> keyedPng;
    std::optional<QString> thumb;
    std::optional<Json> rects;
    std::optional<Json> texts;
    std::optional<QByteArray> thumbBytes;
    std::optional<TrackingEffectData> effect;
    bool effectEdited = false;
    std::optional<Json> wm;
    bool wmEdited = false;

    static StudioData fromJson(const Json& map);
    Json toJson() const;
    // A new composite read back from this one's JSON form (working fields reset).
    StudioData copy() const;

    bool isConfigured() const { return !fgPath.isEmpty(); }

    // ---- cut timeline ----
    std::vector<StudioSegment> effectiveSegments() const;
    double keptDurationSec() const;
    double mapToSource(double t) const;
    int segmentIndexAtComposite(double t) const;
    void splitAtComposite(double t);
    void deleteSegmentByIndex(int i);
    // v / 2 rounded half away from zero, doubled; at least 2.
    static int alignEven(double v);

    // The flat studio sub-map of the engine job map.
    Json toEngineMap() const;

    // Where the studio editor writes a live thumbnail taken at `ms` (milliseconds since
    // the epoch): <files>/live_scene_thumb/frame_<ms>.jpg.
    static QString liveThumbnailPath(std::int64_t ms);
};
