#include "app/services/live/blank_frame.h"

#include <cmath>

using Json = nlohmann::ordered_json;

namespace {

QString blankFrameText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

double blankFrameNumber(const Json& value)
{
    if (!value.is_number())
        return 0;
    const double d = value.get<double>();
    return std::isfinite(d) ? d : 0;
}

} // namespace

Json BlankFrame::toJson() const
{
    Json list = Json::array();
    for (const auto& r : rects)
        list.push_back(Json::array({r[0], r[1], r[2], r[3]}));
    return Json{{"id", id.toStdString()}, {"name", name.toStdString()}, {"portrait", portrait}, {"rects", list}};
}

std::optional<BlankFrame> BlankFrame::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    BlankFrame frame;
    frame.id = blankFrameText(json.value("id", Json()));
    if (frame.id.isEmpty())
        return std::nullopt;
    const auto name = json.find("name");
    frame.name = name == json.end() ? QStringLiteral("Blank frame") : blankFrameText(*name);
    const auto portrait = json.find("portrait");
    frame.portrait = portrait != json.end() && portrait->is_boolean() && portrait->get<bool>();
    const auto rects = json.find("rects");
    if (rects != json.end() && rects->is_array()) {
        for (const auto& entry : *rects) {
            if (!entry.is_array() || entry.size() < 4)
                continue;
            frame.rects.push_back({blankFrameNumber(entry[0]), blankFrameNumber(entry[1]), blankFrameNumber(entry[2]),
                                   blankFrameNumber(entry[3])});
        }
    }
    return frame;
}
