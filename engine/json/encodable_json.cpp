/*
 * Converts values in both directions by walking them recursively: toJson tests which type an
 * EncodableValue holds, and toEncodable switches on the JSON type. Both build lists and maps by
 * calling themselves on the children, keeping no state between calls. A round trip does not
 * preserve every type, since JSON has one kind of array and the width of an integer is chosen
 * afresh from its size.
 */
#include "engine/encodable_json.h"

#include <nlohmann/json.hpp>

#include <cstdint>

#include "engine/encodable_value.h"

namespace EncodableJson {

namespace {

// Starts from array() so that an empty vector gives [] and not null, which a default-built JSON
// value would be.
template <typename T>
nlohmann::ordered_json arrayOf(const std::vector<T>& values)
{
    auto out = nlohmann::ordered_json::array();
    for (const T& v : values)
        out.push_back(v);
    return out;
}

} // namespace

nlohmann::ordered_json toJson(const engine::EncodableValue& value)
{
    using engine::EncodableList;
    using engine::EncodableMap;
    if (value.isNull())
        return nullptr;
    if (const auto* b = value.getIf<bool>())
        return *b;
    if (const auto* i = value.getIf<int32_t>())
        return *i;
    if (const auto* l = value.getIf<int64_t>())
        return *l;
    if (const auto* d = value.getIf<double>())
        return *d;
    if (const auto* s = value.getIf<std::string>())
        return *s;
    if (const auto* bytes = value.getIf<std::vector<uint8_t>>())
        return arrayOf(*bytes);
    if (const auto* ints = value.getIf<std::vector<int32_t>>())
        return arrayOf(*ints);
    if (const auto* longs = value.getIf<std::vector<int64_t>>())
        return arrayOf(*longs);
    if (const auto* doubles = value.getIf<std::vector<double>>())
        return arrayOf(*doubles);
    if (const auto* list = value.getIf<EncodableList>()) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& e : *list)
            out.push_back(toJson(e));
        return out;
    }
    // A value that matched no test above, and is not a map either, ends up as an empty object.
    auto out = nlohmann::ordered_json::object();
    if (const auto* map = value.getIf<EncodableMap>()) {
        for (const auto& [k, v] : *map) {
            const auto* key = k.getIf<std::string>();
            // If two keys give the same text, the later one replaces the earlier value.
            out[key ? *key : engine::describe(k)] = toJson(v);
        }
    }
    return out;
}

engine::EncodableValue toEncodable(const nlohmann::ordered_json& j)
{
    using engine::EncodableValue;
    switch (j.type()) {
    case nlohmann::json::value_t::boolean:
        return EncodableValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: {
        const int64_t v = j.get<int64_t>();
        // 2147483647 still becomes an int32_t, while 2147483648 stays an int64_t. A small number
        // that began as int64_t therefore comes back as int32_t.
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
    // JSON null lands here and becomes the null value.
    default:
        return EncodableValue();
    }
}

} // namespace EncodableJson
