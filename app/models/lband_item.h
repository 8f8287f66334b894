#pragma once
// One advertisement picture of a project's L-band or banner advertising.

#include "app/models/json_read.h"

#include <QString>

struct LBandItem {
    QString id;
    QString filePath;
    QString name;
    double repeatTimeSec = 5;   // gap between two appearances
    double stayTimeSec = 3;     // time one appearance stays
    QString type;               // "lband" or "banner"; empty is resolved by the project
    bool enabled = true;
    bool stretchWidth = true;

    static LBandItem fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const LBandItem&) const = default;
};
