#pragma once
// Crop rectangle of a media item, integers in source pixels.

#include "app/models/json_read.h"

#include <QString>

struct CropData {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // Integers only; absent or null keys read as 0.
    static CropData fromJson(const Json& map);
    Json toJson() const;
    // "CropData(x, y, widthxheight)" for log lines.
    QString toString() const;
    bool operator==(const CropData&) const = default;
};

// How a media item fills its box; stored by name.
enum class CropMode { manual, stretch, fit };

QString cropModeName(CropMode mode);
// The mode of a name; any other name gives manual.
CropMode cropModeFromName(const QString& name);
