#include "app/models/video_split_data.h"

#include <algorithm>

using namespace jsonread;

double VideoSplitData::durationSec() const
{
    const double d = endSec - startSec;
    return d > 0.1 ? d : 0.1;
}

VideoSplitData VideoSplitData::fromJson(const Json& map)
{
    requireMap(map, "split");
    return VideoSplitData{real(map, "startSec", 0), real(map, "endSec", 0)};
}

Json VideoSplitData::toJson() const
{
    Json m = Json::object();
    m["startSec"] = startSec;
    m["endSec"] = endSec;
    return m;
}
