/*
 * Gives the recursive variant value an order, equality, key lookup and a readable text form.
 * Ordering and equality both check the variant index first and then visit one side, fetching the
 * other as the same type; lists and maps recurse through the same operators. The order is what
 * lets values serve as map keys, which findValue relies on. The text form walks nested values in
 * the same recursive way.
 */
#include "engine/encodable_value.h"

#include <algorithm>
#include <type_traits>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace engine {

// A value held as int32_t is widened, so callers need not care which integer width was stored.
// Anything else is left to get<int64_t>().
int64_t EncodableValue::longValue() const
{
    if (const auto* v = getIf<int32_t>())
        return *v;
    return get<int64_t>();
}

namespace {

template <typename T>
int compareScalars(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Element by element, then the shorter first. Each pair of elements is compared once,
// so nested values cost time in proportion to their size, not to 2^depth.
template <typename T, typename Compare>
int compareSequences(const T& a, const T& b, Compare compare)
{
    auto x = a.begin();
    auto y = b.begin();
    for (; x != a.end() && y != b.end(); ++x, ++y) {
        // The first unequal pair decides and the rest is not looked at. For [1, 2] against [1, 2,
        // 0] the loop finds no difference, and the sizes 2 and 3 then give -1.
        if (int c = compare(*x, *y))
            return c;
    }
    return compareScalars(a.size(), b.size());
}

} // namespace

// Type first, then content. std::variant's own comparisons cannot be used: the
// type is recursive, and their constraints would depend on themselves.
int EncodableValue::compare(const EncodableValue& other) const
{
    // Values of different types never compare as equal, even when they look the same: int32 1 and
    // int64 1 are two distinct map keys.
    if (index() != other.index())
        return compareScalars(index(), other.index());
    return std::visit(
        [&](const auto& a) -> int {
            using T = std::decay_t<decltype(a)>;
            // The indexes are equal here, so other is known to hold a T as well.
            const T& b = other.get<T>();
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, std::string>)
                return compareScalars(a.compare(b), 0);
            else if constexpr (std::is_same_v<T, EncodableMap>)
                return compareSequences(a, b, [](const auto& x, const auto& y) {
                    // The key settles the order before the value is considered, so {1: 9} comes
                    // before {2: 0}.
                    if (int c = x.first.compare(y.first))
                        return c;
                    return x.second.compare(y.second);
                });
            else if constexpr (std::is_same_v<T, EncodableList>)
                return compareSequences(a, b, [](const auto& x, const auto& y) { return x.compare(y); });
            else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T>)
                return compareScalars(a, b);
            else
                return compareSequences(a, b, [](const auto& x, const auto& y) { return compareScalars(x, y); });
        },
        variant());
}

bool EncodableValue::operator<(const EncodableValue& other) const
{
    return compare(other) < 0;
}

bool EncodableValue::operator==(const EncodableValue& other) const
{
    if (index() != other.index())
        return false;
    return std::visit(
        [&](const auto& a) -> bool {
            using T = std::decay_t<decltype(a)>;
            const T& b = other.get<T>();
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<T, EncodableMap>)
                return a.size() == b.size() &&
                       std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                           return x.first == y.first && x.second == y.second;
                       });
            else if constexpr (std::is_same_v<T, EncodableList>)
                return std::equal(a.begin(), a.end(), b.begin(), b.end());
            else
                return a == b;
        },
        variant());
}

// Only string keys can match, since the type is part of the key. The key is copied into a
// temporary value for the search. The result points into the map, so it is valid only while that
// entry exists; null means the key is absent.
const EncodableValue* findValue(const EncodableMap& map, std::string_view key)
{
    auto it = map.find(EncodableValue(std::string(key)));
    return it == map.end() ? nullptr : &it->second;
}

namespace {

template <typename T>
std::string describeList(const std::vector<T>& list, const char* tag)
{
    std::string s = tag;
    s += "[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            s += ", ";
        // At most 16 elements are printed, then the total. A list of 20 shows elements 0 to 15 and
        // ends in "... (20 items)"; a list of exactly 16 never reaches this index and is printed
        // whole.
        if (i == 16) {
            s += "... (" + std::to_string(list.size()) + " items)";
            break;
        }
        if constexpr (std::is_same_v<T, double>) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", list[i]);
            s += buf;
        } else {
            s += std::to_string(list[i]);
        }
    }
    return s + "]";
}

} // namespace

std::string describe(const EncodableValue& value)
{
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        // The suffix keeps the two integer types apart in the text: 5 is an int32, 5L an int64.
        std::string operator()(int64_t v) const { return std::to_string(v) + "L"; }
        std::string operator()(double v) const
        {
            char buf[32];
            // Seventeen significant digits are enough to tell any two doubles apart. The longest
            // result, such as -1.7976931348623157e+308, has 24 characters and fits the buffer.
            std::snprintf(buf, sizeof buf, "%.17g", v);
            return buf;
        }
        // The text is quoted without escaping, so the output is meant for reading, not for parsing
        // back.
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const std::vector<uint8_t>& l) const { return describeList(l, "u8"); }
        std::string operator()(const std::vector<int32_t>& l) const { return describeList(l, "i32"); }
        std::string operator()(const std::vector<int64_t>& l) const { return describeList(l, "i64"); }
        std::string operator()(const std::vector<double>& l) const { return describeList(l, "f64"); }
        std::string operator()(const EncodableList& l) const
        {
            std::string s = "[";
            for (size_t i = 0; i < l.size(); ++i) {
                if (i)
                    s += ", ";
                s += describe(l[i]);
            }
            return s + "]";
        }
        std::string operator()(const EncodableMap& m) const
        {
            std::string s = "{";
            bool first = true;
            for (const auto& [k, v] : m) {
                if (!first)
                    s += ", ";
                first = false;
                s += describe(k) + ": " + describe(v);
            }
            return s + "}";
        }
    };
    return std::visit(Visitor{}, value.variant());
}

} // namespace engine
