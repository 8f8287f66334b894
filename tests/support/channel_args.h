#pragma once
// One argument of a recorded channel call as text, for comparing logs of the fake
// engines: texts as they are, flags "true"/"false", integers in decimal, reals in their
// shortest form up to six digits; "<no map>", "<absent>", "null" or "<other>" otherwise.

#include <QString>

#include <cstdint>
#include <string>

#include "engine/encodable_value.h"

namespace testsupport {

inline std::string argText(const engine::EncodableValue& args, const char* key)
{
    const auto* map = args.getIf<engine::EncodableMap>();
    if (!map)
        return "<no map>";
    const auto it = map->find(engine::EncodableValue(key));
    if (it == map->end())
        return "<absent>";
    const engine::EncodableValue& v = it->second;
    if (const auto* text = v.getIf<std::string>())
        return *text;
    if (const auto* flag = v.getIf<bool>())
        return *flag ? "true" : "false";
    if (v.isNull())
        return "null";
    if (const auto* n = v.getIf<int32_t>())
        return std::to_string(*n);
    if (const auto* n = v.getIf<int64_t>())
        return std::to_string(*n);
    if (const auto* d = v.getIf<double>())
        return QString::number(*d, 'g', 6).toStdString();
    return "<other>";
}

} // namespace testsupport
