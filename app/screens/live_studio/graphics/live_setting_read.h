#pragma once
// Readers of the channel graphics' stored settings: a value that is absent, null or of
// another kind counts as absent and gives the default, so one bad key never ends a load.

#include "app/models/json_read.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

namespace livesetting {

inline const Json* value(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

inline double number(const Json& object, const char* key, double def)
{
    const Json* v = value(object, key);
    return v && v->is_number() ? v->get<double>() : def;
}

inline bool flag(const Json& object, const char* key, bool def)
{
    const Json* v = value(object, key);
    return v && v->is_boolean() ? v->get<bool>() : def;
}

// True only for a stored true.
inline bool exactlyTrue(const Json& object, const char* key)
{
    return flag(object, key, false);
}

inline std::optional<QString> text(const Json& object, const char* key)
{
    const Json* v = value(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

// An integer (an ARGB colour, milliseconds): a JSON integer or a real without a fraction.
inline std::optional<std::int64_t> integer(const Json& object, const char* key)
{
    const Json* v = value(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    if (!v->is_number_float())
        return v->get<std::int64_t>();
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e18)
        return std::nullopt;
    return std::int64_t(d);
}

} // namespace livesetting
