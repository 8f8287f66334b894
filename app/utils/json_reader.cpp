#include "app/utils/json_reader.h"

#include <QByteArray>

#include <algorithm>

#include <nlohmann/json.hpp>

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
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::ordered_json::parse_error& e) {
        // The parser counts bytes from 1 and stops at the byte it could not take.
        const std::size_t end = std::min(e.byte == 0 ? 0 : e.byte - 1, text.size());
        const std::string_view before = text.substr(0, end);
        const int line = 1 + int(std::count(before.begin(), before.end(), '\n'));
        const std::size_t lineStart = before.rfind('\n');
        const std::size_t column = end - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        f = {JsonReadFailure::Kind::NotJson, line,
             QStringLiteral("not valid JSON (line %1, column %2)").arg(line).arg(qulonglong(column)),
             QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        f = {JsonReadFailure::Kind::NotJson, 0, QStringLiteral("not valid JSON"), QString::fromUtf8(e.what())};
    }
    return std::nullopt;
}

std::optional<nlohmann::ordered_json> readJson(const QByteArray& text, std::size_t maxBytes, JsonReadFailure* failure)
{
    return readJson(std::string_view(text.constData(), std::size_t(text.size())), maxBytes, failure);
}
