#pragma once

// Turns a job map written as JSON into the channel's value kinds: whole numbers become
// 32-bit integers (64-bit when they do not fit), other numbers doubles.

#include <nlohmann/json.hpp>

#include "engine/encodable_value.h"

namespace benchjob {

inline engine::EncodableValue toEncodable(const nlohmann::ordered_json& j)
{
    using engine::EncodableValue;
    switch (j.type()) {
    case nlohmann::json::value_t::boolean:
        return EncodableValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: {
        const int64_t v = j.get<int64_t>();
        if (v >= INT32_MIN && v <= INT32_MAX)
            return EncodableValue(static_cast<int32_t>(v));
        return EncodableValue(v);
    }
    case nlohmann::json::value_t::number_float:
        return EncodableValue(j.get<double>());
    case nlohmann::json::value_t::string:
        return EncodableValue(j.get<std::string>());
    case nlohmann::json::value_t::array: {
        engine::EncodableList list;
        for (const auto& e : j)
            list.push_back(toEncodable(e));
        return EncodableValue(std::move(list));
    }
    case nlohmann::json::value_t::object: {
        engine::EncodableMap map;
        for (auto it = j.begin(); it != j.end(); ++it)
            map.emplace(EncodableValue(it.key()), toEncodable(it.value()));
        return EncodableValue(std::move(map));
    }
    default:
        return EncodableValue();
    }
}

} // namespace benchjob
