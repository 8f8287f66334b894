/*
 * Converts a crop rectangle to and from a four-key JSON map, and crop modes to and from their
 * stored names.
 */
#include "app/models/crop_data.h"

using namespace jsonread;

CropData CropData::fromJson(const Json& map)
{
    requireMap(map, "cropData");
    CropData c;
    c.x = strictInt32(map, "x", 0);
    c.y = strictInt32(map, "y", 0);
    c.width = strictInt32(map, "width", 0);
    c.height = strictInt32(map, "height", 0);
    return c;
}

Json CropData::toJson() const
{
    // These keys must stay the same as those fromJson reads.
    Json m = Json::object();
    m["x"] = x;
    m["y"] = y;
    m["width"] = width;
    m["height"] = height;
    return m;
}

QString CropData::toString() const
{
    return QStringLiteral("CropData(%1, %2, %3x%4)").arg(x).arg(y).arg(width).arg(height);
}

QString cropModeName(CropMode mode)
{
    switch (mode) {
    case CropMode::stretch: return QStringLiteral("stretch");
    case CropMode::fit: return QStringLiteral("fit");
    // Leaves the switch for the shared return, which also covers a value outside the enum.
    case CropMode::manual: break;
    }
    return QStringLiteral("manual");
}

// Matching is case-sensitive, so "Fit" gives manual.
CropMode cropModeFromName(const QString& name)
{
    if (name == QLatin1String("stretch"))
        return CropMode::stretch;
    if (name == QLatin1String("fit"))
        return CropMode::fit;
    return CropMode::manual;
}
