/*
 * Turns a template package entry into JSON and back. Reading is lenient: a usable "path" alone
 * decides whether there is an entry, and the helpers turn a wrongly typed field into a neutral
 * value instead of throwing. MbvtStore::readHeaderSync sends package headers through fromJson too,
 * after putting the file's path in.
 */
#include "app/services/live/mbvt_item.h"

#include <cmath>

using Json = nlohmann::ordered_json;

namespace {

QString mbvtItemText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Null gives empty text, while another non-string type below gives its JSON text: the number
    // 12 becomes "12".
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

// Any JSON number, a real one truncated; 0 for anything else or a value out of
// range.
qint64 mbvtItemWhole(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    // The range is tested before the cast, because converting a double that qint64 cannot hold is
    // undefined.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::fabs(d) < 9.0e18)
            return qint64(d);
    }
    return 0;
}

int mbvtItemInt(const Json& value)
{
    // 3000000000 fits qint64 but not int, so it gives 0 rather than a wrapped number.
    const qint64 v = mbvtItemWhole(value);
    return (v > INT32_MAX || v < INT32_MIN) ? 0 : int(v);
}

double mbvtItemReal(const Json& value)
{
    if (!value.is_number())
        return 0;
    const double d = value.get<double>();
    return std::isfinite(d) ? d : 0;
}

} // namespace

Json MbvtItem::toJson() const
{
    Json out = Json::object();
    out["path"] = path.toStdString();
    out["name"] = name.toStdString();
    out["createdMs"] = createdMs;
    out["canvasW"] = canvasW;
    out["canvasH"] = canvasH;
    out["durationSec"] = durationSec;
    if (sceneId)
        out["sceneId"] = sceneId->toStdString();
    if (imported)
        out["imported"] = true;
    return out;
}

std::optional<MbvtItem> MbvtItem::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto path = json.find("path");
    if (path == json.end() || !path->is_string() || path->get<std::string>().empty())
        return std::nullopt;
    MbvtItem item;
    item.path = QString::fromStdString(path->get<std::string>());
    item.name = mbvtItemText(json.value("name", Json()));
    item.createdMs = mbvtItemWhole(json.value("createdMs", Json()));
    item.canvasW = mbvtItemInt(json.value("canvasW", Json()));
    item.canvasH = mbvtItemInt(json.value("canvasH", Json()));
    item.durationSec = mbvtItemReal(json.value("durationSec", Json()));
    const auto scene = json.find("sceneId");
    if (scene != json.end() && !scene->is_null())
        item.sceneId = mbvtItemText(*scene);
    // Only a JSON true counts; 1 or "true" reads as false.
    const auto imported = json.find("imported");
    item.imported = imported != json.end() && imported->is_boolean() && imported->get<bool>();
    return item;
}

QString MbvtItem::folder() const
{
    // A "/" at position 0 does not cut: "/a.mbvt" comes back whole, not as an empty folder.
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    return cut > 0 ? path.left(cut) : path;
}
