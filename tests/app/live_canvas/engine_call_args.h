#pragma once
// Reading one number out of the arguments a fake engine channel recorded.

#include <engine/encodable_value.h>

#include <cstdint>

namespace canvasfixtures {

// The value under `key` as a number (a switch as 1 or 0); -999 when the key is missing,
// -998 when it holds something else.
inline double numberArg(const engine::EncodableValue& args, const char* key)
{
    const auto* map = args.getIf<engine::EncodableMap>();
    const auto it = map ? map->find(engine::EncodableValue(key)) : engine::EncodableMap::const_iterator();
    if (!map || it == map->end())
        return -999;
    if (const auto* b = it->second.getIf<bool>())
        return *b ? 1 : 0;
    if (const auto* i = it->second.getIf<int32_t>())
        return *i;
    if (const auto* l = it->second.getIf<int64_t>())
        return double(*l);
    if (const auto* d = it->second.getIf<double>())
        return *d;
    return -998;
}

} // namespace canvasfixtures
