#pragma once
// One photo or video clip placed in a video or sticker input box of a step, with
// everything the user decided for it: crop, kept ranges, gain, per-file watermark,
// tracking effect and studio composite.

#include "app/models/crop_data.h"
#include "app/models/json_read.h"
#include "app/models/studio_data.h"
#include "app/models/tracking_effect_data.h"
#include "app/models/video_split_data.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct VideoFileItem {
    QString id;                                  // JSON "id"
    std::optional<QString> thumbnailPath;
    QString path;                                // JSON "filePath"
    QString name;
    std::int64_t durationMs = 0;
    std::int64_t fileSize = 0;
    bool isImage = false;
    std::optional<CropData> cropData;
    CropMode cropMode = CropMode::manual;
    std::optional<VideoSplitData> splitData;
    std::optional<std::vector<VideoSplitData>> trimSegments;
    std::optional<QByteArray> thumbnail;         // in-memory image bytes; Base64 in JSON
    double volumeDb = 0.0;                        // the clip's own level; gain() as a factor
    std::optional<int> sourceWidth;
    std::optional<int> sourceHeight;
    bool cropIsRawSpace = false;
    bool thumbnailPreCropped = false;
    int videoRotation = 0;
    // Per-file watermark; none of these is stored without watermarkPngPath.
    std::optional<QString> watermarkPngPath;
    double watermarkPosX = 0.5;
    double watermarkPosY = 0.5;
    double watermarkScale = 0.2;
    double watermarkOpacity = 0.5;
    int watermarkBehavior = 0;                   // 0 fixed, 1 scrolling
    double watermarkScrollSpeed = 80.0;
    int watermarkType = 0;                       // 0 image, 1 image and text, 2 text
    QString watermarkText;
    int watermarkTextStyle = 0;                  // 0 chip, 1 shadow, 2 outline
    std::uint32_t watermarkTextColor = 0xFFFFFFFFu;
    std::uint32_t watermarkBgColor = 0x88000000u;
    double watermarkFontSize = 24.0;
    bool watermarkTextMultiline = false;
    int watermarkPhotoLayout = 0;                // 2 left, 3 right
    std::optional<QString> watermarkImagePath;
    int watermarkEffectiveW = 0;
    std::optional<TrackingEffectData> trackingEffect;
    std::optional<StudioData> studioData;
    // In memory only.
    bool needsFpsFix = false;
    double fixFps = 0.0;

    // An item with a new id and every optional field at its default.
    VideoFileItem();
    VideoFileItem(QString path, QString name, std::int64_t durationMs, std::int64_t fileSize, bool isImage);

    // Throws JsonReadError on a wrong JSON type (integer keys take integers only) or a
    // thumbnail text that is not valid Base64.
    static VideoFileItem fromJson(const Json& map);
    Json toJson() const;

    // Current time in microseconds, "_", a process-wide counter (first id ends in "_1").
    static QString generateNewId();

    // Playing length in seconds (trim segments, else split range, else duration; 4 s
    // for an item without a duration).
    double effectiveDurationSec() const;
    // volumeDb as the linear factor the sound mixers take (0 dB: 1).
    double gain() const;
    QString formattedSize() const;     // "1023 B", "2 KB", "1.0 MB", "1.5 GB"
    QString formattedDuration() const; // "0:05", "12:30", "1:02:03"
    static bool isImageFile(const QString& fileName);
};
