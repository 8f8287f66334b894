/*
 * Turns loosely typed method-call arguments into plain C++ values. The map readers look their key
 * up through findMapValue, and the numeric ones then convert through encodableToInt or
 * encodableToDouble, so single values and list elements follow the same number rules. Two families
 * differ in how they treat a bad value: the mapGet readers fall back to the caller's default,
 * while the mapTryGet readers report whether a non-null value was there and zero the output when
 * its kind is wrong. The list readers append, so whatever the caller's vector already holds stays
 * in front.
 */
#include "plugins/common/channel_args.h"

#include <cmath>
#include <limits>

namespace tarnwick {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// The range checks come before the cast because casting a double that does not fit into int32_t is
// undefined behaviour. So 3e9 gives 2147483647, and -2.9 gives -2.
int32_t truncateToInt32(double v, int32_t def)
{
    if (std::isnan(v))
        return def;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v); // truncates toward zero
}

} // namespace

bool encodableToInt(const EncodableValue& value, int32_t& out)
{
    if (const auto* i = value.getIf<int32_t>()) {
        out = *i;
        return true;
    }
    if (const auto* l = value.getIf<int64_t>()) {
        // Going through unsigned types keeps the low 32 bits instead of saturating: 4281558681
        // (0xFF336699) becomes -13408615, the same bit pattern. The same number arriving as a
        // double would saturate to 2147483647 below.
        out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*l)));
        return true;
    }
    if (const auto* d = value.getIf<double>()) {
        // NaN counts as unreadable, so the caller applies its own fallback; the 0 passed to
        // truncateToInt32 is therefore never used from here.
        if (std::isnan(*d))
            return false;
        out = truncateToInt32(*d, 0);
        return true;
    }
    return false;
}

bool encodableToDouble(const EncodableValue& value, double& out)
{
    if (const auto* d = value.getIf<double>()) {
        out = *d;
        return true;
    }
    if (const auto* i = value.getIf<int32_t>()) {
        out = *i;
        return true;
    }
    if (const auto* l = value.getIf<int64_t>()) {
        // Integers beyond 2^53 in magnitude may be rounded, since a double cannot hold them all
        // exactly.
        out = static_cast<double>(*l);
        return true;
    }
    return false;
}

const EncodableValue* findMapValue(const EncodableMap& map, std::string_view key)
{
    return engine::findValue(map, key);
}

bool mapGetBool(const EncodableMap& map, std::string_view key, bool def)
{
    const EncodableValue* v = findMapValue(map, key);
    if (v)
        if (const auto* b = v->getIf<bool>())
            return *b;
    return def;
}

int32_t mapGetInt(const EncodableMap& map, std::string_view key, int32_t def)
{
    const EncodableValue* v = findMapValue(map, key);
    int32_t out = def;
    // A failed conversion, NaN included, ends in def.
    if (v && encodableToInt(*v, out))
        return out;
    return def;
}

double mapGetDouble(const EncodableMap& map, std::string_view key, double def)
{
    const EncodableValue* v = findMapValue(map, key);
    double out = def;
    if (v && encodableToDouble(*v, out))
        return out;
    return def;
}

std::string mapGetString(const EncodableMap& map, std::string_view key, const std::string& def)
{
    const EncodableValue* v = findMapValue(map, key);
    if (v)
        if (const auto* s = v->getIf<std::string>())
            return *s;
    return def;
}

// Lets a caller tell "not given" from "given". A stored integer 1 returns true with out set to
// false, because integers are not read as bools.
bool mapTryGetBool(const EncodableMap& map, std::string_view key, bool& out)
{
    const EncodableValue* v = findMapValue(map, key);
    if (!v || v->isNull())
        return false;
    const auto* b = v->getIf<bool>();
    out = b ? *b : false;
    return true;
}

bool mapTryGetInt(const EncodableMap& map, std::string_view key, int32_t& out)
{
    const EncodableValue* v = findMapValue(map, key);
    if (!v || v->isNull())
        return false;
    int32_t value = 0;
    // A NaN is present but unreadable, so it yields true with 0, where mapGetInt would yield its
    // default.
    out = encodableToInt(*v, value) ? value : 0;
    return true;
}

bool mapTryGetDouble(const EncodableMap& map, std::string_view key, double& out)
{
    const EncodableValue* v = findMapValue(map, key);
    if (!v || v->isNull())
        return false;
    double value = 0.0;
    out = encodableToDouble(*v, value) ? value : 0.0;
    return true;
}

bool mapTryGetString(const EncodableMap& map, std::string_view key, std::string& out)
{
    const EncodableValue* v = findMapValue(map, key);
    if (!v || v->isNull())
        return false;
    const auto* s = v->getIf<std::string>();
    out = s ? *s : std::string();
    return true;
}

void mapGetDoubleList(const EncodableMap& map, std::string_view key, std::vector<double>& out)
{
    const EncodableValue* v = findMapValue(map, key);
    if (!v)
        return;
    // The codec may carry numbers either as a general list of values or as a typed vector, so both
    // shapes are tried; a value of any other kind falls through and appends nothing.
    if (const auto* list = v->getIf<EncodableList>()) {
        for (const EncodableValue& e : *list) {
            double d = 0.0;
            if (encodableToDouble(e, d))
                out.push_back(d);
        }
    } else if (const auto* doubles = v->getIf<std::vector<double>>()) {
        out.insert(out.end(), doubles->begin(), doubles->end());
    } else if (const auto* ints = v->getIf<std::vector<int32_t>>()) {
        out.insert(out.end(), ints->begin(), ints->end());
    } else if (const auto* longs = v->getIf<std::vector<int64_t>>()) {
        for (int64_t l : *longs)
            out.push_back(static_cast<double>(l));
    }
}

void mapGetIntList(const EncodableMap& map, std::string_view key, std::vector<int32_t>& out)
{
    const EncodableValue* v = findMapValue(map, key);
    if (!v)
        return;
    if (const auto* list = v->getIf<EncodableList>()) {
        for (const EncodableValue& e : *list) {
            int32_t i = 0;
            if (encodableToInt(e, i))
                out.push_back(i);
        }
    } else if (const auto* ints = v->getIf<std::vector<int32_t>>()) {
        out.insert(out.end(), ints->begin(), ints->end());
    } else if (const auto* longs = v->getIf<std::vector<int64_t>>()) {
        // The same low-32-bit rule as in encodableToInt, so a colour reads alike from a typed list
        // and from a general one.
        for (int64_t l : *longs)
            out.push_back(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(l))));
    } else if (const auto* doubles = v->getIf<std::vector<double>>()) {
        for (double d : *doubles)
            if (!std::isnan(d))
                out.push_back(truncateToInt32(d, 0));
    }
}

void mapGetStringList(const EncodableMap& map, std::string_view key, std::vector<std::string>& out)
{
    const EncodableValue* v = findMapValue(map, key);
    if (!v)
        return;
    if (const auto* list = v->getIf<EncodableList>())
        for (const EncodableValue& e : *list)
            if (const auto* s = e.getIf<std::string>())
                out.push_back(*s);
}

const EncodableMap* mapGetMap(const EncodableMap& map, std::string_view key)
{
    const EncodableValue* v = findMapValue(map, key);
    return v ? v->getIf<EncodableMap>() : nullptr;
}

// The returned pointers refer to maps inside the argument, not to copies, so they must not be used
// once that map is changed or destroyed.
std::vector<const EncodableMap*> mapGetMapList(const EncodableMap& map, std::string_view key)
{
    std::vector<const EncodableMap*> maps;
    const EncodableValue* v = findMapValue(map, key);
    if (!v)
        return maps;
    if (const auto* list = v->getIf<EncodableList>())
        for (const EncodableValue& e : *list)
            if (const auto* m = e.getIf<EncodableMap>())
                maps.push_back(m);
    return maps;
}

} // namespace tarnwick
