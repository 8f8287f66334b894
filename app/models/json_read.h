#pragma once
// Reading helpers shared by the project and template records.
//
// The records read themselves from JSON maps with one convention: an absent or null
// key reads as the field's default; any JSON number is accepted where a real is
// expected and its integer part where an integer is expected; any other JSON type
// fails the whole read with a JsonReadError that names the key path.
//
// Template maps from the backend are read more leniently ("number or numeric text"):
// toIntLenient / toRealLenient / textForm never fail.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// A record could not be read. path() names where ("steps[0].stickers[1].fontSize"),
// problem() what was wrong; what() gives both.
class JsonReadError : public std::runtime_error {
public:
    JsonReadError(std::string path, std::string problem);
    const std::string& path() const { return m_path; }
    const std::string& problem() const { return m_problem; }
    // The same error seen from an enclosing record: "outer" + "." + path.
    JsonReadError within(const std::string& outer) const;

private:
    std::string m_path;
    std::string m_problem;
};

namespace jsonread {

// Name of a JSON value's kind for messages ("text", "number", "flag", "list", "map", "null").
const char* kindName(const Json& v);

// The value under key, or nullptr when the key is absent or null. `map` must be an object.
const Json* find(const Json& map, std::string_view key);

// Fails unless v is a JSON object; `what` names it in the message.
void requireMap(const Json& v, const std::string& what);
// The value under key must be a map; absent or null fails too.
const Json& requiredMap(const Json& map, std::string_view key);
// The value under key: nullptr when absent or null, else it must be a map.
const Json* optMap(const Json& map, std::string_view key);
// The value under key: nullptr when absent or null, else it must be a list.
const Json* optList(const Json& map, std::string_view key);

QString string(const Json& map, std::string_view key, const QString& def = QString());
std::optional<QString> optString(const Json& map, std::string_view key);
bool flag(const Json& map, std::string_view key, bool def);

// Any JSON number, as a real.
double real(const Json& map, std::string_view key, double def);
std::optional<double> optReal(const Json& map, std::string_view key);

// Any JSON number, its integer part (truncated toward zero). A number whose integer
// part does not fit a 64-bit integer (or that is not finite) fails the read.
std::int64_t integer(const Json& map, std::string_view key, std::int64_t def);
std::optional<std::int64_t> optInteger(const Json& map, std::string_view key);

// A JSON integer only: a real such as 700.0 fails the read.
std::int64_t strictInteger(const Json& map, std::string_view key, std::int64_t def);

// Same as integer(), narrowed to int; a value outside int's range fails the read.
int int32(const Json& map, std::string_view key, int def);
std::optional<int> optInt32(const Json& map, std::string_view key);
int strictInt32(const Json& map, std::string_view key, int def);

// A colour held as a 32-bit ARGB number: any JSON number, its integer part, the low
// 32 bits kept (so a signed ARGB value such as -16777216 reads as 0xFF000000).
std::uint32_t colour(const Json& map, std::string_view key, std::uint32_t def);

// Integer part of one JSON number value (fails on other kinds or out of range).
std::int64_t numberToInt64(const Json& v, const std::string& path);
double numberToReal(const Json& v, const std::string& path);

// ---- lenient "number or numeric text" rules -------------------------------------

// An integer unchanged; a real truncated toward zero; a text parsed as a decimal
// integer; nullopt for anything else (also a real out of range or a text that is not
// an integer).
std::optional<std::int64_t> toIntLenient(const Json* v);
// A real unchanged; an integer converted; a text parsed as a real; nullopt otherwise.
std::optional<double> toRealLenient(const Json* v);
// Parses a whole text (surrounding spaces allowed) as a decimal integer / a finite real.
std::optional<std::int64_t> parseInt(const QString& text);
std::optional<double> parseReal(const QString& text);

// The value's text form: a text as it is, an integer in decimal, a real as JSON writes
// it, true/false, "" for null or absent, and the compact JSON text of lists and maps.
QString textForm(const Json* v);

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

// Runs f(); a JsonReadError that leaves it is prefixed with `outer`.
template<class F>
auto within(const std::string& outer, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const JsonReadError& e) {
        throw e.within(outer);
    }
}

// Parses a whole JSON text. Text that is not JSON, numbers beyond the range of a real,
// and documents nested deeper than maxDepth (which would exhaust the stack) fail with a
// JsonReadError instead of crashing.
Json parseDocument(const std::string& text, int maxDepth = 256);

// "key[i]" for error paths.
std::string indexed(std::string_view key, std::size_t i);

} // namespace jsonread
