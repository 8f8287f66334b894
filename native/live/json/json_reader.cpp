/*
 * Turns JSON text into a tree of JsonValue by recursive descent. parseJson asks one reader for one
 * value; readValue picks a routine by the first character, and the object and array routines call
 * it again for what they hold. They share one position, which a successful read leaves just past
 * its text, and one depth count. Failure passes up as false through every level and leaves
 * position and value part way.
 */
#include "live/json/json_reader.h"

#include <utility>

#include "live/common/live_numbers.h"

namespace tarnwicklive {

namespace {

// Restores the depth on every way out of an array or object.
class JsonDepthGuard {
public:
    explicit JsonDepthGuard(int32_t& depth) : depth_(depth) { ++depth_; }
    ~JsonDepthGuard() { --depth_; }
    JsonDepthGuard(const JsonDepthGuard&) = delete;
    JsonDepthGuard& operator=(const JsonDepthGuard&) = delete;

private:
    int32_t& depth_;
};

// Gives 0 to 15 in either letter case ('c' and 'C' are both 12) and -1 for any other character,
// which readHexUnit treats as failure.
int jsonHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Writes one code point as one to four UTF-8 bytes, six bits in each byte after the first. 0x20AC
// takes the third branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void appendJsonUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

void JsonReader::skipSpace()
{
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++pos_;
    }
}

bool JsonReader::readLiteral(std::string_view word)
{
    // substr clips at the end of the text, so a cut-off "tru" just compares unequal. The character
    // after the word is not checked here: in [truex] the array routine rejects the x.
    if (text_.substr(pos_, word.size()) != word)
        return false;
    pos_ += word.size();
    return true;
}

bool JsonReader::readValue(JsonValue& value)
{
    // The outermost value is read at depth 0 and each open array or object adds one. A 33rd nested
    // array still opens at depth 32 but raises it to 33, so reading any element of it fails here.
    // This bounds the recursion.
    if (depth_ > kMaxDepth)
        return false;
    skipSpace();
    if (pos_ >= text_.size())
        return false;
    switch (text_[pos_]) {
    case '"':
        value.kind = JsonValue::kString;
        return readString(value.text);
    case '{':
        return readObject(value);
    case '[':
        return readArray(value);
    case 't':
        value.kind = JsonValue::kBool;
        value.flag = true;
        return readLiteral("true");
    case 'f':
        value.kind = JsonValue::kBool;
        value.flag = false;
        return readLiteral("false");
    case 'n':
        value.kind = JsonValue::kNull;
        return readLiteral("null");
    default: {
        std::size_t consumed = 0;
        const double number = readDouble(text_.substr(pos_), consumed);
        if (consumed == 0)
            return false;
        value.kind = JsonValue::kNumber;
        value.number = number;
        pos_ += consumed;
        return true;
    }
    }
}

bool JsonReader::readObject(JsonValue& value)
{
    ++pos_; // '{'
    JsonDepthGuard guard(depth_);
    value.kind = JsonValue::kObject;
    skipSpace();
    if (pos_ >= text_.size())
        return false;
    // The empty form needs its own test, because the loop below insists on a member first. For the
    // same reason {"a":1,} fails: after the comma readString finds no quote.
    if (text_[pos_] == '}') {
        ++pos_;
        return true;
    }
    for (;;) {
        skipSpace();
        std::string name;
        if (!readString(name))
            return false;
        skipSpace();
        if (pos_ >= text_.size() || text_[pos_] != ':')
            return false;
        ++pos_;
        JsonValue member;
        if (!readValue(member))
            return false;
        value.members.insert_or_assign(std::move(name), std::move(member));
        skipSpace();
        if (pos_ >= text_.size())
            return false;
        const char c = text_[pos_++];
        if (c == '}')
            return true;
        if (c != ',' || pos_ >= text_.size())
            return false;
    }
}

bool JsonReader::readArray(JsonValue& value)
{
    ++pos_; // '['
    JsonDepthGuard guard(depth_);
    value.kind = JsonValue::kArray;
    skipSpace();
    if (pos_ >= text_.size())
        return false;
    if (text_[pos_] == ']') {
        ++pos_;
        return true;
    }
    for (;;) {
        // A fresh value each round: readValue sets only the fields of the kind it meets, so a
        // reused one could carry over an earlier flag or number.
        JsonValue element;
        if (!readValue(element))
            return false;
        value.items.push_back(std::move(element));
        skipSpace();
        if (pos_ >= text_.size())
            return false;
        const char c = text_[pos_++];
        if (c == ']')
            return true;
        if (c != ',' || pos_ >= text_.size())
            return false;
    }
}

bool JsonReader::readHexUnit(uint32_t& unit)
{
    // The unsigned subtraction cannot wrap, as pos_ never passes the end. pos_ moves only once all
    // four digits are valid.
    if (text_.size() - pos_ < 4)
        return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = jsonHexDigit(text_[pos_ + static_cast<std::size_t>(i)]);
        if (d < 0)
            return false;
        unit = unit * 16 + static_cast<uint32_t>(d);
    }
    pos_ += 4;
    return true;
}

bool JsonReader::readString(std::string& out)
{
    if (pos_ >= text_.size() || text_[pos_] != '"')
        return false;
    ++pos_;
    out.clear();
    for (;;) {
        if (pos_ >= text_.size())
            return false;
        const char c = text_[pos_++];
        if (c == '"')
            return true;
        // Other bytes are copied unchanged, so UTF-8 passes through and raw line breaks are
        // accepted.
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (pos_ >= text_.size())
            return false;
        const char e = text_[pos_++];
        switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            uint32_t unit = 0;
            if (!readHexUnit(unit))
                return false;
            uint32_t cp = unit;
            // A high surrogate joins a following "\u" low surrogate; otherwise it stands
            // alone and the next escape is read on its own.
            if (unit >= 0xD800 && unit <= 0xDBFF && text_.size() - pos_ >= 6 && text_[pos_] == '\\'
                && text_[pos_ + 1] == 'u') {
                const std::size_t saved = pos_;
                pos_ += 2;
                uint32_t low = 0;
                if (readHexUnit(low) && low >= 0xDC00 && low <= 0xDFFF)
                    cp = 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00);
                else
                    pos_ = saved;
            }
            appendJsonUtf8(out, cp);
            break;
        }
        default:
            // '"', '\\', '/' and any other character stand for themselves.
            out.push_back(e);
            break;
        }
    }
}

bool parseJson(std::string_view text, JsonValue& out)
{
    if (text.empty())
        return false;
    JsonReader reader(text);
    // Read into a local first: readValue fills its target as it goes, so a failure would leave out
    // half written.
    JsonValue value;
    if (!reader.readValue(value))
        return false;
    out = std::move(value);
    return true;
}

} // namespace tarnwicklive
