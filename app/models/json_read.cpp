/*
 * Turns typed lookups in a JSON map into C++ values or into a JsonReadError that carries the key
 * as its path. The keyed readers go through find, which folds null into absent, then check the
 * kind and hand numbers to numberToReal or numberToInt64. Callers of nested records add the outer
 * path with JsonReadError::within as the error travels up. The lenient converters take a value
 * pointer instead and answer nullopt where the strict ones throw. parseDocument produces the tree
 * that these functions read.
 */
#include "app/models/json_read.h"

#include "app/models/json_document_builder.h"

#include <cmath>
#include <limits>

// The base class is initialised before the members, so what() is composed while path and problem
// still hold their text; the moves come after.
JsonReadError::JsonReadError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem)
    , m_path(std::move(path))
    , m_problem(std::move(problem))
{
}

JsonReadError JsonReadError::within(const std::string& outer) const
{
    if (outer.empty())
        return *this;
    // An error with no path of its own takes the outer path whole, so no trailing dot appears.
    if (m_path.empty())
        return JsonReadError(outer, m_problem);
    // An index attaches without a dot: "[1].name" within "steps" gives "steps[1].name", while
    // "name" within "steps[1]" gives the same text through the dot branch.
    const char sep = m_path.front() == '[' ? '\0' : '.';
    return JsonReadError(sep ? outer + sep + m_path : outer + m_path, m_problem);
}

namespace jsonread {

namespace {

// Never returns, so callers may use the value straight after the kind check.
[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& got)
{
    throw JsonReadError(std::string(key), std::string("expected ") + expected + ", got " + kindName(got));
}

// Largest doubles whose integer part still fits an int64 (2^63 is not representable).
constexpr double kInt64Limit = 9223372036854775808.0;

std::optional<std::int64_t> realToInt64(double d)
{
    // Must come first: NaN compares false with both limits and would otherwise reach the cast,
    // which is undefined for it.
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    // The upper test is >= because 2^63 itself does not fit, while the lower is < because -2^63
    // does. Truncating first means 700.9 gives 700 and -2.7 gives -2.
    if (t >= kInt64Limit || t < -kInt64Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

} // namespace

const char* kindName(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "flag";
    case Json::value_t::string: return "text";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "real number";
    case Json::value_t::array: return "list";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "binary";
    case Json::value_t::discarded: return "nothing";
    }
    return "unknown";
}

// The pointer refers into map and holds only while map is unchanged: an ordered_json object keeps
// its entries in a vector, so adding a key can move them.
const Json* find(const Json& map, std::string_view key)
{
    if (!map.is_object())
        return nullptr;
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

void requireMap(const Json& v, const std::string& what)
{
    if (!v.is_object())
        throw JsonReadError(what, std::string("expected a map, got ") + kindName(v));
}

const Json& requiredMap(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (!v)
        throw JsonReadError(std::string(key), "required map is missing");
    // The reference returned below belongs to map and must not outlive it.
    if (!v->is_object())
        wrongType(key, "a map", *v);
    return *v;
}

const Json* optMap(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (v && !v->is_object())
        wrongType(key, "a map", *v);
    return v;
}

const Json* optList(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (v && !v->is_array())
        wrongType(key, "a list", *v);
    return v;
}

QString string(const Json& map, std::string_view key, const QString& def)
{
    const Json* v = find(map, key);
    if (!v)
        return def;
    if (!v->is_string())
        wrongType(key, "text", *v);
    return qs(v->get_ref<const std::string&>());
}

std::optional<QString> optString(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongType(key, "text", *v);
    return qs(v->get_ref<const std::string&>());
}

bool flag(const Json& map, std::string_view key, bool def)
{
    const Json* v = find(map, key);
    if (!v)
        return def;
    if (!v->is_boolean())
        wrongType(key, "a flag (true or false)", *v);
    return v->get<bool>();
}

double numberToReal(const Json& v, const std::string& path)
{
    if (v.is_number_float()) {
        const double d = v.get<double>();
        return d;
    }
    // Unsigned is tested before is_number_integer, which is true for both integer kinds. Integers
    // beyond 2^53 may be rounded to the nearest double.
    if (v.is_number_unsigned())
        return static_cast<double>(v.get<std::uint64_t>());
    if (v.is_number_integer())
        return static_cast<double>(v.get<std::int64_t>());
    throw JsonReadError(path, std::string("expected a number, got ") + kindName(v));
}

std::int64_t numberToInt64(const Json& v, const std::string& path)
{
    // Has to precede the is_number_integer test, which also accepts unsigned values; reading 2^63
    // as signed there would turn it negative instead of failing.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonReadError(path, "number out of range");
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_float()) {
        auto r = realToInt64(v.get<double>());
        if (!r)
            throw JsonReadError(path, "number out of range");
        return *r;
    }
    throw JsonReadError(path, std::string("expected a number, got ") + kindName(v));
}

// The default is returned as given; only a value found in the map is checked or converted.
double real(const Json& map, std::string_view key, double def)
{
    const Json* v = find(map, key);
    return v ? numberToReal(*v, std::string(key)) : def;
}

std::optional<double> optReal(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (!v)
        return std::nullopt;
    return numberToReal(*v, std::string(key));
}

std::int64_t integer(const Json& map, std::string_view key, std::int64_t def)
{
    const Json* v = find(map, key);
    return v ? numberToInt64(*v, std::string(key)) : def;
}

std::optional<std::int64_t> optInteger(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (!v)
        return std::nullopt;
    return numberToInt64(*v, std::string(key));
}

std::int64_t strictInteger(const Json& map, std::string_view key, std::int64_t def)
{
    const Json* v = find(map, key);
    if (!v)
        return def;
    // Both signed and unsigned integers pass this test, so an unsigned value above the int64
    // maximum still gets its range check in numberToInt64.
    if (!v->is_number_integer())
        wrongType(key, "an integer", *v);
    return numberToInt64(*v, std::string(key));
}

namespace {
// The comparison is made in 64 bits before the cast, so 3000000000 fails with the key's name
// instead of wrapping to a negative int.
int narrowInt(std::int64_t v, std::string_view key)
{
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw JsonReadError(std::string(key), "number out of range");
    return static_cast<int>(v);
}
} // namespace

int int32(const Json& map, std::string_view key, int def)
{
    const Json* v = find(map, key);
    return v ? narrowInt(numberToInt64(*v, std::string(key)), key) : def;
}

std::optional<int> optInt32(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (!v)
        return std::nullopt;
    return narrowInt(numberToInt64(*v, std::string(key)), key);
}

int strictInt32(const Json& map, std::string_view key, int def)
{
    // The default takes the same route as a read value, but being an int already it always passes
    // narrowInt.
    return narrowInt(strictInteger(map, key, def), key);
}

std::uint32_t colour(const Json& map, std::string_view key, std::uint32_t def)
{
    const Json* v = find(map, key);
    if (!v)
        return def;
    // Going through uint64 keeps the bit pattern of negative numbers, so -1 gives 0xFFFFFFFF, and
    // 4278190080 gives the same colour as -16777216. Higher bits are dropped: 2^32 reads as 0.
    // Numbers outside int64 still throw.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(numberToInt64(*v, std::string(key))) & 0xFFFFFFFFu);
}

std::optional<std::int64_t> parseInt(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // isDigit also accepts digits of other scripts, so the code point check limits the text to
        // 0-9.
        if (c.isDigit() && c.unicode() < 128)
            continue;
        // A sign counts only in first place and with something after it: "-5" passes, "-" and "5-"
        // do not.
        if (i == 0 && (c == u'-' || c == u'+') && t.size() > 1)
            continue;
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    // The characters are known to be good here, so this catches overflow, for example
    // "9223372036854775808".
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::optional<double> parseReal(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<std::int64_t> toIntLenient(const Json* v)
{
    if (!v)
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const std::uint64_t u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_float())
        return realToInt64(v->get<double>());
    // Text follows parseInt's rules and is not truncated: the number 12.7 gives 12, but the text
    // "12.7" gives nullopt.
    if (v->is_string())
        return parseInt(qs(v->get_ref<const std::string&>()));
    return std::nullopt;
}

std::optional<double> toRealLenient(const Json* v)
{
    if (!v)
        return std::nullopt;
    if (v->is_number_float()) {
        const double d = v->get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v->is_number_unsigned())
        return static_cast<double>(v->get<std::uint64_t>());
    if (v->is_number_integer())
        return static_cast<double>(v->get<std::int64_t>());
    if (v->is_string())
        return parseReal(qs(v->get_ref<const std::string&>()));
    return std::nullopt;
}

QString textForm(const Json* v)
{
    if (!v || v->is_null())
        return QString();
    // Text is returned directly because dump() would put it in quotes and escape it.
    if (v->is_string())
        return qs(v->get_ref<const std::string&>());
    return qs(v->dump());
}

// Translates both kinds of parse failure into JsonReadError with an empty path, so what() is the
// problem alone and a caller can add its own context with within. With maxDepth 1, "[[]]" is
// accepted, but "[[1]]" fails because the 1 sits inside two open lists.
Json parseDocument(const std::string& text, int maxDepth)
{
    try {
        return JsonDocumentBuilder::parse(text, maxDepth);
    } catch (const JsonDocumentBuilder::TooDeep&) {
        throw JsonReadError("", "not valid JSON: nested more than " + std::to_string(maxDepth) + " levels deep");
    } catch (const Json::exception& e) {
        throw JsonReadError("", std::string("not valid JSON: ") + e.what());
    }
}

// The index is zero-based: key "steps" with i 0 gives "steps[0]".
std::string indexed(std::string_view key, std::size_t i)
{
    return std::string(key) + "[" + std::to_string(i) + "]";
}

} // namespace jsonread
