#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "live/json/json_value.h"

namespace tarnwicklive {

// The engine's own JSON reader: standard JSON plus the lenient forms of strtod numbers
// ("+5", ".5", "0x1A", "Infinity", "NaN"), "\q" read as "q" and text after the first
// value ignored. Arrays and objects nest at most 32 deep (a 33rd level only when empty).
// It never throws on bad input and never reads past the end of the text.
class JsonReader {
public:
    static constexpr int32_t kMaxDepth = 32;

    explicit JsonReader(std::string_view text) : text_(text) {}

    // Reads one value at the position into value and steps past it.
    bool readValue(JsonValue& value);
    // Reads one quoted string at the position, escapes decoded.
    bool readString(std::string& out);
    // Steps past blanks, tabs, line feeds and carriage returns.
    void skipSpace();

    std::size_t position() const { return pos_; }

private:
    bool readObject(JsonValue& value);
    bool readArray(JsonValue& value);
    bool readLiteral(std::string_view word);
    bool readHexUnit(uint32_t& unit);

    std::string_view text_;
    std::size_t pos_ = 0;
    int32_t depth_ = 0;
};

// Parses one value from the start of text into out. True replaces all of out; false
// (empty or malformed text, nesting too deep) leaves out untouched.
bool parseJson(std::string_view text, JsonValue& out);

} // namespace tarnwicklive
