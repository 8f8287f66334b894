// JSON read from and written for the live engines.
#include "app/services/live/live_channel_call.h"

#include <nlohmann/json.hpp>

#include "engine/encodable_json.h"

namespace {

// An engine status or device list is a few kilobytes; anything near this is not one.
constexpr qsizetype kEngineJsonMaxChars = 4 * 1024 * 1024;
constexpr int kEngineJsonMaxDepth = 256;

// Nesting deeper than the limit anywhere in the text (brackets inside strings do not count).
bool engineJsonTooDeep(const std::string& text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kEngineJsonMaxDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::optional<nlohmann::json> LiveChannelCall::parseEngineJson(const QString& text)
{
    if (text.size() > kEngineJsonMaxChars)
        return std::nullopt;
    const std::string utf8 = text.toStdString();
    if (engineJsonTooDeep(utf8))
        return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(utf8, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::string LiveChannelCall::toJsonText(const engine::EncodableValue& value)
{
    return EncodableJson::toJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool LiveChannelCall::jsonFlag(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<double> LiveChannelCall::jsonNumber(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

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
