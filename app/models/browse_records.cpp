/*
 * Reads reply records without failing on odd shapes: a record that is not a map, or a key that is
 * absent, leads to an empty or zero result or the caller's fallback.
 */
#include "app/models/browse_records.h"

#include <nlohmann/json.hpp>

#include "app/models/json_read.h"

namespace BrowseRecords {

TemplateRecords listOf(const Json& reply, const char* key)
{
    TemplateRecords out;
    const Json* list = reply.is_object() ? jsonread::find(reply, key) : nullptr;
    if (!list || !list->is_array())
        return out;
    // Each map is copied into its own shared record, so the records outlive the reply.
    for (const Json& entry : *list)
        if (entry.is_object())
            out.push_back(std::make_shared<const Json>(entry));
    return out;
}

qint64 idOf(const Json& record, const char* key)
{
    const Json* v = record.is_object() ? jsonread::find(record, key) : nullptr;
    if (!v)
        return 0;
    // A number with a fraction part, even 12.0, is not an integer here and ends as 0.
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_string())
        return jsonread::parseInt(QString::fromStdString(v->get<std::string>())).value_or(0);
    return 0;
}

QString text(const Json& record, const char* key)
{
    return record.is_object() ? jsonread::textForm(jsonread::find(record, key)) : QString();
}

std::optional<QString> optText(const Json& record, const char* key)
{
    const Json* v = record.is_object() ? jsonread::find(record, key) : nullptr;
    if (!v || v->is_null())
        return std::nullopt;
    return jsonread::textForm(v);
}

// Null records are skipped as well, and equal ids collapse into one entry.
std::set<QString> idTexts(const TemplateRecords& records)
{
    std::set<QString> ids;
    for (const TemplateRecord& r : records)
        if (r && r->is_object() && jsonread::find(*r, "id"))
            ids.insert(text(*r, "id"));
    return ids;
}

// An empty message counts as none, so the fallback is used.
QString messageOr(const Json& reply, const QString& fallback)
{
    const std::optional<QString> message = optText(reply, "message");
    return message && !message->isEmpty() ? *message : fallback;
}

} // namespace BrowseRecords
