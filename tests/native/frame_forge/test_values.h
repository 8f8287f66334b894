#pragma once

#include <initializer_list>
#include <utility>

#include "engine/encodable_value.h"

namespace fftest {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// A map of text keys, written inline.
inline EncodableMap M(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto& [key, value] : entries)
        map[EncodableValue(key)] = value;
    return map;
}

inline EncodableValue L(std::initializer_list<EncodableValue> items)
{
    return EncodableValue(EncodableList(items));
}

// How the codec carries a number above the 32-bit range, e.g. an ARGB colour.
inline EncodableValue I64(long long v)
{
    return EncodableValue(int64_t(v));
}

} // namespace fftest
