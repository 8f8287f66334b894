/*
 * Converts one picture record to and from a JSON map, where missing keys take defaults and a wrong
 * kind throws.
 */
#include "app/models/lband_item.h"

using namespace jsonread;

LBandItem LBandItem::fromJson(const Json& map)
{
    requireMap(map, "lbandItem");
    LBandItem i;
    i.id = string(map, "id");
    i.filePath = string(map, "filePath");
    i.name = string(map, "name");
    i.repeatTimeSec = real(map, "repeatTimeSec", 5);
    i.stayTimeSec = real(map, "stayTimeSec", 3);
    i.type = string(map, "type");
    i.enabled = flag(map, "enabled", true);
    i.stretchWidth = flag(map, "stretchWidth", true);
    return i;
}

Json LBandItem::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    m["filePath"] = ss(filePath);
    m["name"] = ss(name);
    m["repeatTimeSec"] = repeatTimeSec;
    m["stayTimeSec"] = stayTimeSec;
    m["type"] = ss(type);
    // Flags are written only when false; fromJson reads a missing one as true, so the round trip
    // holds.
    if (!enabled)
        m["enabled"] = false;
    if (!stretchWidth)
        m["stretchWidth"] = false;
    return m;
}
