#pragma once
// A piece of video cut and arranged in the studio editor and saved under a name.

#include "app/models/json_read.h"
#include "app/models/studio_data.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct SavedVideoPart {
    QString id;
    QString name = QStringLiteral("Part");
    StudioData studio;
    std::optional<QString> thumb;   // Base64 picture
    std::int64_t savedAtMs = 0;

    SavedVideoPart(QString name, std::int64_t savedAtMs, StudioData studio, std::optional<QString> thumb,
                   std::optional<QString> id = std::nullopt);

    // "studio" is required; a part without "id" gets a new one at every read.
    static SavedVideoPart fromJson(const Json& map);
    Json toJson() const;

    double srcStartSec() const;
    double srcEndSec() const;
    double durationSec() const { return studio.keptDurationSec(); }
    QString formattedDuration() const;  // "m:ss", e.g. "1:05", "62:05"
    QString kindLabel() const;          // "Video" for a plain trim, else "Studio"
    // Decoded thumbnail; none without one. Throws JsonReadError for text that is not Base64.
    std::optional<QByteArray> thumbBytes() const;
    StudioData freshStudio() const { return studio.copy(); }
};
