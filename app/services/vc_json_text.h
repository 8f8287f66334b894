#pragma once
// The text form of one key of a JSON object from the video-call server or the engine:
// the string itself, the JSON text of any other value, empty when missing or null.

#include <QString>

#include <nlohmann/json.hpp>

template <typename JsonType>
QString vcJsonText(const JsonType& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->template get<std::string>());
    return QString::fromStdString(it->dump());
}
