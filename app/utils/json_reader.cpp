#include "app/utils/json_reader.h"

#include <QByteArray>

#include <algorithm>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using OrderedJson = nlohmann::ordered_json;

// Builds the document as the library's own parser does, but finds an object's keys
// through an index once the object has more than a few: the ordered map searches its
// keys one by one on every insert, so a map of many keys took quadratic time. Key
// order and the library's rule for a repeated key (the last value, in the first place)
// stay as they were.
class OrderedJsonBuilder : public nlohmann::json_sax<OrderedJson> {
public:
    explicit OrderedJsonBuilder(const JsonBuildBound& bound, int maxDepth = -1) : _bound(bound), _maxDepth(maxDepth) {}

    OrderedJson root;
    bool overBound = false;
    bool tooDeep = false;
    std::size_t errorByte = 0;
    std::string errorText;
    // A number out of range (1e999) is refused with an out_of_range error, which names
    // no byte: it is told without a place, as every reader of outside JSON tells it.
    bool errorHasPlace = false;

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    // Copied, not moved: the parser's buffer has grown in steps to twice what a string
    // needs, and a million strings kept with that room took twice their memory.
    bool string(string_t& value) override { return counted(value.size(), 0) && put(string_t(value)); }
    bool binary(binary_t& value) override { return put(OrderedJson::binary(std::move(value))); }

    bool start_object(std::size_t) override
    {
        if (!deeperAllowed())
            return false;
        OrderedJson* node = place(OrderedJson::object());
        if (!node)
            return false;
        _open.push_back({node, {}, 0});
        return true;
    }
    bool key(string_t& name) override
    {
        if (!counted(name.size(), 0))
            return false;
        Open& top = _open.back();
        auto& members = top.node->get_ref<OrderedJson::object_t&>();
        if (const std::size_t at = indexOf(top, members, name); at != kNone) {
            top.pending = at;
            return true;
        }
        top.pending = members.size();
        if (members.size() == members.capacity())
            growMembers(members);
        members.emplace_back(std::move(name), nullptr);
        if (!top.index.empty())
            top.index.emplace(members.back().first, top.pending);
        else if (members.size() > kIndexFrom)
            for (std::size_t i = 0; i < members.size(); ++i)
                top.index.emplace(members.begin()[i].first, i);
        return true;
    }
    bool end_object() override
    {
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (!deeperAllowed())
            return false;
        OrderedJson* node = place(OrderedJson::array());
        if (!node)
            return false;
        _open.push_back({node, {}, 0});
        return true;
    }
    bool end_array() override
    {
        _open.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override
    {
        const auto* parse = dynamic_cast<const OrderedJson::parse_error*>(&e);
        errorByte = parse ? parse->byte : position;
        errorHasPlace = parse != nullptr;
        errorText = e.what();
        return false;
    }

private:
    static constexpr std::size_t kNone = std::size_t(-1);
    // Objects up to this many keys are searched in place: an index costs more there.
    static constexpr std::size_t kIndexFrom = 16;

    struct Open {
        OrderedJson* node;
        std::unordered_map<std::string, std::size_t> index;
        std::size_t pending;
    };

    // The members' vector holds pairs with a const key, which it copies instead of moving
    // when it grows: the values before the new key were copied whole, so a large value
    // followed by one more key ("data", then "files") built the tree twice. The new room
    // takes each value by a swap.
    static void growMembers(OrderedJson::object_t& members)
    {
        OrderedJson::object_t wider;
        wider.reserve(std::max<std::size_t>(4, members.size() * 2));
        for (auto& member : members) {
            wider.emplace_back(member.first, nullptr);
            wider.back().second.swap(member.second);
        }
        members.swap(wider);
    }

    bool deeperAllowed()
    {
        tooDeep = _maxDepth >= 0 && int(_open.size()) >= _maxDepth;
        return !tooDeep;
    }

    static std::size_t indexOf(const Open& top, const OrderedJson::object_t& members, const std::string& name)
    {
        if (!top.index.empty()) {
            const auto it = top.index.find(name);
            return it == top.index.end() ? kNone : it->second;
        }
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members.begin()[i].first == name)
                return i;
        return kNone;
    }

    // Puts `value` where the parser stands and hands back where it went. Pointers stay
    // good while the value is open: nothing is added beside it until it closes.
    template<typename Value>
    OrderedJson* place(Value&& value)
    {
        if (!counted(0, 1))
            return nullptr;
        if (_open.empty()) {
            root = OrderedJson(std::forward<Value>(value));
            return &root;
        }
        Open& top = _open.back();
        if (top.node->is_array()) {
            auto& items = top.node->get_ref<OrderedJson::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        OrderedJson& slot = top.node->get_ref<OrderedJson::object_t&>().begin()[std::ptrdiff_t(top.pending)].second;
        slot = OrderedJson(std::forward<Value>(value));
        return &slot;
    }
    template<typename Value>
    bool put(Value&& value)
    {
        return place(std::forward<Value>(value)) != nullptr;
    }
    bool counted(std::size_t stringBytes, std::size_t elements)
    {
        _stringBytes += stringBytes;
        _elements += elements;
        overBound = _stringBytes > _bound.maxStringBytes || _elements > _bound.maxElements;
        return !overBound;
    }

    JsonBuildBound _bound;
    int _maxDepth;
    std::size_t _elements = 0;
    std::size_t _stringBytes = 0;
    std::vector<Open> _open;
};

} // namespace

QString jsonFailureSentence(const QString& subject, const JsonReadFailure& failure)
{
    if (failure.kind == JsonReadFailure::Kind::TooLarge)
        return QStringLiteral("%1 is too large.").arg(subject);
    if (failure.kind == JsonReadFailure::Kind::NotJson && failure.line > 0)
        return QStringLiteral("%1 is damaged (line %2).").arg(subject).arg(failure.line);
    return QStringLiteral("%1 is damaged.").arg(subject);
}

bool jsonNestingWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::ordered_json> readJson(std::string_view text, std::size_t maxBytes, JsonReadFailure* failure)
{
    return readJson(text, maxBytes, JsonBuildBound{}, failure);
}

std::optional<nlohmann::ordered_json> readJson(std::string_view text, std::size_t maxBytes, const JsonBuildBound& bound,
                                               JsonReadFailure* failure)
{
    JsonReadFailure local;
    JsonReadFailure& f = failure ? *failure : local;
    if (text.size() > maxBytes) {
        f = {JsonReadFailure::Kind::TooLarge, 0, QStringLiteral("larger than %1 bytes").arg(qulonglong(maxBytes)), {}};
        return std::nullopt;
    }
    if (!jsonNestingWithin(text)) {
        f = {JsonReadFailure::Kind::TooDeep, 0, QStringLiteral("nested more than %1 levels deep").arg(kMaxJsonNesting), {}};
        return std::nullopt;
    }
    try {
        OrderedJsonBuilder builder(bound);
        if (OrderedJson::sax_parse(text.begin(), text.end(), &builder))
            return std::move(builder.root);
        if (builder.overBound) {
            f = {JsonReadFailure::Kind::TooLarge, 0,
                 QStringLiteral("more than %1 values or %2 bytes of text")
                     .arg(qulonglong(bound.maxElements))
                     .arg(qulonglong(bound.maxStringBytes)),
                 {}};
            return std::nullopt;
        }
        if (!builder.errorHasPlace) {
            f = {JsonReadFailure::Kind::NotJson, 0, QStringLiteral("not valid JSON"),
                 QString::fromStdString(builder.errorText)};
            return std::nullopt;
        }
        // The parser counts bytes from 1 and stops at the byte it could not take.
        const std::size_t end = std::min(builder.errorByte == 0 ? 0 : builder.errorByte - 1, text.size());
        const std::string_view before = text.substr(0, end);
        const int line = 1 + int(std::count(before.begin(), before.end(), '\n'));
        const std::size_t lineStart = before.rfind('\n');
        const std::size_t column = end - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        f = {JsonReadFailure::Kind::NotJson, line,
             QStringLiteral("not valid JSON (line %1, column %2)").arg(line).arg(qulonglong(column)),
             QString::fromStdString(builder.errorText)};
    } catch (const std::exception& e) {
        f = {JsonReadFailure::Kind::NotJson, 0, QStringLiteral("not valid JSON"), QString::fromUtf8(e.what())};
    }
    return std::nullopt;
}

std::optional<nlohmann::ordered_json> readJson(std::istream& text, std::size_t size, std::size_t maxBytes,
                                               const JsonBuildBound& bound, JsonReadFailure* failure)
{
    JsonReadFailure local;
    JsonReadFailure& f = failure ? *failure : local;
    if (size > maxBytes) {
        f = {JsonReadFailure::Kind::TooLarge, 0, QStringLiteral("larger than %1 bytes").arg(qulonglong(maxBytes)), {}};
        return std::nullopt;
    }
    try {
        OrderedJsonBuilder builder(bound, kMaxJsonNesting);
        if (OrderedJson::sax_parse(text, &builder))
            return std::move(builder.root);
        if (builder.tooDeep) {
            f = {JsonReadFailure::Kind::TooDeep, 0, QStringLiteral("nested more than %1 levels deep").arg(kMaxJsonNesting),
                 {}};
        } else if (builder.overBound) {
            f = {JsonReadFailure::Kind::TooLarge, 0,
                 QStringLiteral("more than %1 values or %2 bytes of text")
                     .arg(qulonglong(bound.maxElements))
                     .arg(qulonglong(bound.maxStringBytes)),
                 {}};
        } else {
            f = {JsonReadFailure::Kind::NotJson, 0,
                 builder.errorHasPlace ? QStringLiteral("not valid JSON (byte %1)").arg(qulonglong(builder.errorByte))
                                       : QStringLiteral("not valid JSON"),
                 QString::fromStdString(builder.errorText)};
        }
    } catch (const std::exception& e) {
        f = {JsonReadFailure::Kind::NotJson, 0, QStringLiteral("not valid JSON"), QString::fromUtf8(e.what())};
    }
    return std::nullopt;
}

std::optional<nlohmann::ordered_json> readJson(const QByteArray& text, std::size_t maxBytes, JsonReadFailure* failure)
{
    return readJson(std::string_view(text.constData(), std::size_t(text.size())), maxBytes, failure);
}
