// JSON read from and written for the live engines.
#include "app/services/live/live_channel_call.h"

#include <nlohmann/json.hpp>

#include "app/utils/json_reader.h"
#include "engine/encodable_json.h"

namespace {

// An engine status or device list is a few kilobytes; anything near this is not one.
constexpr std::size_t kEngineJsonMaxBytes = 4 * 1024 * 1024;

} // namespace

// The size limit is applied to the UTF-8 form, where a non-ASCII letter takes two bytes or more.
// Text that readJson does not accept gives nullopt.
std::optional<nlohmann::json> LiveChannelCall::parseEngineJson(const QString& text)
{
    const std::string utf8 = text.toStdString();
    auto parsed = readJson(utf8, kEngineJsonMaxBytes);
    if (!parsed)
        return std::nullopt;
    return nlohmann::json(*parsed);
}

// Writes one line without indentation. Invalid UTF-8 is replaced instead of making dump throw.
std::string LiveChannelCall::toJsonText(const engine::EncodableValue& value)
{
    return EncodableJson::toJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Only a real boolean true counts: 1, "true" and a missing key all read as false.
bool LiveChannelCall::jsonFlag(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Takes integers and fractions alike, but not numbers written as text: "5" gives nullopt.
std::optional<double> LiveChannelCall::jsonNumber(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// Null counts as missing, but an empty string counts as present. Other types come back as JSON
// text, so 7 becomes "7".
std::optional<QString> LiveChannelCall::jsonText(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
