#include "live/engine/live_status_text.h"

#include <cstdint>

namespace tarnwicklive {

namespace {

// Length of the valid UTF-8 sequence starting at text[at], 0 when there is none.
size_t statusUtf8Length(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

// Writes the unit of text starting at value[at] that is not a control byte, escaped for a JSON
// string, and returns how many bytes it took. A broken sequence gives way to U+FFFD one byte
// at a time, so the valid text after it survives.
size_t appendStatusTextUnit(std::string& out, std::string_view value, size_t at)
{
    const auto c = static_cast<uint8_t>(value[at]);
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
        return 1;
    }
    const size_t length = statusUtf8Length(value, at);
    if (length == 0) {
        out += "\xEF\xBF\xBD";
        return 1;
    }
    out.append(value.substr(at, length));
    return length;
}

} // namespace

void writeJsonTextField(std::string& out, std::string_view key, std::string_view value)
{
    out += ",\"";
    out += key;
    out += "\":\"";
    for (size_t i = 0; i < value.size();) {
        const auto c = static_cast<uint8_t>(value[i]);
        if (c < 0x20) {
            ++i;
            continue;
        }
        i += appendStatusTextUnit(out, value, i);
    }
    out += '"';
}

std::string jsonQuote(std::string_view value)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    for (size_t i = 0; i < value.size();) {
        const auto c = static_cast<uint8_t>(value[i]);
        if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
            continue;
        }
        i += appendStatusTextUnit(out, value, i);
    }
    out += '"';
    return out;
}

} // namespace tarnwicklive
