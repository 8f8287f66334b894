#pragma once
// Reading the backend's reply maps: a missing or wrong-typed member counts as absent.

#include <nlohmann/json.hpp>

#include <QString>

namespace OutputReply {

using Json = nlohmann::ordered_json;

// A text member (a whole number is taken as its digits), else the empty text.
inline QString text(const Json& map, const char* key)
{
    if (!map.is_object() || !map.contains(key))
        return {};
    const Json& v = map[key];
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer())
        return QString::number(v.get<long long>());
    return {};
}

inline bool isTrue(const Json& map, const char* key)
{
    return map.is_object() && map.contains(key) && map[key].is_boolean() && map[key].get<bool>();
}

inline bool isFalse(const Json& map, const char* key)
{
    return map.is_object() && map.contains(key) && map[key].is_boolean() && !map[key].get<bool>();
}

} // namespace OutputReply
