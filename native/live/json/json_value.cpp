/*
 * Moves JsonValue trees and reads their members. Each typed getter goes through find and then
 * tests the kind, so a missing member, a member of the wrong kind and a receiver that is no object
 * all end in the caller's default, or in null or an empty list.
 */
#include "live/json/json_value.h"

#include <cmath>
#include <utility>

namespace tarnwicklive {

JsonValue::JsonValue(JsonValue&& other) noexcept
    : kind(other.kind),
      flag(other.flag),
      number(other.number),
      text(std::move(other.text)),
      items(std::move(other.items)),
      members(std::move(other.members))
{
    // The standard leaves moved-from strings and containers valid but unspecified, so they are
    // emptied by hand.
    other.text.clear();
    other.items.clear();
    other.members.clear();
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    // Without this test a self-move would clear the value's own content below.
    if (this == &other)
        return *this;
    kind = other.kind;
    flag = other.flag;
    number = other.number;
    text = std::move(other.text);
    items = std::move(other.items);
    members = std::move(other.members);
    other.text.clear();
    other.items.clear();
    other.members.clear();
    return *this;
}

const JsonValue* JsonValue::find(std::string_view name) const
{
    if (kind != kObject)
        return nullptr;
    // std::less<> in the map allows lookup by string_view without building a string.
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

bool JsonValue::getBool(std::string_view name, bool def) const
{
    const JsonValue* v = find(name);
    if (!v)
        return def;
    if (v->kind == kBool)
        return v->flag;
    if (v->kind == kNumber)
        return v->number != 0.0;
    return def;
}

int32_t jsonNumberToInt(double number)
{
    // Truncation to 64 bits is defined only inside (-2^63, 2^63); outside it, and for NaN,
    // the rule gives 0. The low 32 bits then wrap, as an ARGB colour above 0x7FFFFFFF needs.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(number) || std::fabs(number) >= kTwoTo63)
        return 0;
    // -2.7 becomes -2. 4278255360 (0xFF00FF00) ends as -16711936, which holds the same 32 bits and
    // gives the colour back when cast to uint32_t.
    const auto wide = static_cast<int64_t>(number);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

int32_t JsonValue::getInt(std::string_view name, int32_t def) const
{
    const JsonValue* v = find(name);
    if (!v || v->kind != kNumber)
        return def;
    return jsonNumberToInt(v->number);
}

double JsonValue::getDouble(std::string_view name, double def) const
{
    const JsonValue* v = find(name);
    // Infinity and NaN come through as they are, since only the kind is tested.
    return v && v->kind == kNumber ? v->number : def;
}

std::string JsonValue::getString(std::string_view name, const std::string& def) const
{
    const JsonValue* v = find(name);
    return v && v->kind == kString ? v->text : def;
}

const std::vector<JsonValue>* JsonValue::getArray(std::string_view name) const
{
    const JsonValue* v = find(name);
    return v && v->kind == kArray ? &v->items : nullptr;
}

const JsonValue* JsonValue::getObject(std::string_view name) const
{
    const JsonValue* v = find(name);
    return v && v->kind == kObject ? v : nullptr;
}

std::vector<std::string> JsonValue::getStringArray(std::string_view name) const
{
    std::vector<std::string> out;
    // Order is kept, but a skipped element shifts the later ones, so indexes may differ from the
    // array's.
    if (const auto* arr = getArray(name))
        for (const JsonValue& e : *arr)
            if (e.kind == kString)
                out.push_back(e.text);
    return out;
}

} // namespace tarnwicklive
