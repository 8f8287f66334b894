#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>
#include <set>

#include "app/utils/template_record.h"

// Reading the catalogue replies the browsing screens share: lists of records, lenient
// ids and texts.
namespace BrowseRecords {

using Json = nlohmann::ordered_json;

// The entries of `reply[key]` that are maps, as shared records in their order; an
// absent or non-list value gives an empty list.
TemplateRecords listOf(const Json& reply, const char* key);
// An integer id as it is, the decimal integer of a text, else 0.
qint64 idOf(const Json& record, const char* key = "id");
// The value's text form, empty when absent.
QString text(const Json& record, const char* key);
// The value's text form when present.
std::optional<QString> optText(const Json& record, const char* key);
// The "id" texts of the records (records without an id are skipped).
std::set<QString> idTexts(const TemplateRecords& records);
// The reply's "message" text, or `fallback` when it has none.
QString messageOr(const Json& reply, const QString& fallback);

} // namespace BrowseRecords
