/*
 * Answers questions about single catalogue records: who may change one, which flags it carries,
 * how large a template is, and how its event date and sort order convert. The functions keep no
 * state, so they can be called in whatever order. Most fields are read as text through AdminReply,
 * and a missing or unreadable value ends in a default, such as 0 for a side or no date.
 */
#include "app/screens/category_manage/category_rules.h"

#include "app/services/admin_reply.h"
#include "app/services/user_roles.h"
#include "app/utils/json_reader.h"

#include <nlohmann/json.hpp>

bool CategoryRules::canChange(const Json& record, const UserRoles& roles)
{
    if (!roles.isReseller())
        return true;
    // A record without a key is the organisation's (the main edition's), as a null key is.
    const auto it = record.is_object() ? record.find("reseller_key") : record.end();
    const QString given = it == record.end() || it->is_null() ? QString() : AdminReply::text(*it).trimmed();
    // A key that is blank after trimming joins the missing and null ones as MASTER, and so does a
    // user without a key. Both sides are upper-cased, so "abc" matches "ABC".
    const QString recordKey = given.isEmpty() ? QStringLiteral("MASTER") : given;
    const QString userKey = roles.userResellerKey().value_or(QStringLiteral("MASTER"));
    return recordKey.toUpper() == userKey.toUpper();
}

bool CategoryRules::isActive(const Json& record)
{
    const auto it = record.is_object() ? record.find("status") : record.end();
    // is_number() comes first because get<double>() throws on text. A boolean true is no number,
    // so it reads as inactive.
    return it != record.end() && it->is_number() && it->get<double>() == 1.0;
}

bool CategoryRules::isPublished(const Json& templ)
{
    const auto it = templ.is_object() ? templ.find("is_published") : templ.end();
    if (it == templ.end() || it->is_null())
        return true;
    if (it->is_boolean())
        return it->get<bool>();
    return AdminReply::text(*it) == QLatin1String("1");
}

bool CategoryRules::showOnHome(const Json& record)
{
    return AdminReply::intByText(record, "show_on_home") == 1;
}

namespace {
using CategoryJson = CategoryRules::Json;

int categorySizeSide(const CategoryJson& value)
{
    bool parsed = false;
    // "1080" gives 1080, but "1080px" fails as a whole and gives 0, which templateSize takes as
    // not given.
    const int n = AdminReply::text(value).toInt(&parsed, 10);
    return parsed ? n : 0;
}

const CategoryJson& categoryField(const CategoryJson& map, const char* key)
{
    // A miss needs something that outlives the call to refer to; a found field lives only as long
    // as `map`.
    static const CategoryJson kNone;
    const auto it = map.find(key);
    return it == map.end() ? kNone : *it;
}
} // namespace

QSize CategoryRules::templateSize(const Json& templ)
{
    try {
        Json doc = templ.is_object() && templ.contains("template_json") ? templ["template_json"] : Json();
        if (doc.is_string()) {
            const QByteArray text = QByteArray::fromStdString(doc.get<std::string>());
            const auto read = readJson(text, kJsonMessageCap);
            doc = read ? *read : Json();
        }
        if (!doc.is_object())
            return {0, 0};
        int width = categorySizeSide(categoryField(doc, "width"));
        int height = categorySizeSide(categoryField(doc, "height"));
        // Each source fills only sides still missing: first width and height, then "size", then
        // "canvas". Width 800 with size "1080x1920" gives 800 by 1920.
        if (width == 0 || height == 0) {
            const QString size = AdminReply::text(categoryField(doc, "size")).toLower();
            if (size.contains(QLatin1Char('x'))) {
                const QStringList pieces = size.split(QLatin1Char('x'));
                if (width < 1)
                    width = pieces.value(0).trimmed().toInt();
                if (height < 1)
                    height = pieces.value(1).trimmed().toInt();
            }
        }
        const Json& canvas = categoryField(doc, "canvas");
        if ((width == 0 || height == 0) && canvas.is_object()) {
            if (width < 1)
                width = categorySizeSide(categoryField(canvas, "width"));
            if (height < 1)
                height = categorySizeSide(categoryField(canvas, "height"));
        }
        return {width, height};
    } catch (...) {
        return {0, 0};
    }
}

std::optional<QDate> CategoryRules::eventDate(const Json& record)
{
    const QString text = AdminReply::text(record, "event_date");
    if (text.isEmpty())
        return std::nullopt;
    QDate date = QDate::fromString(text, Qt::ISODate);
    // Text with more after the date, such as "2025-03-09 18:30:00", can still be read by its first
    // ten characters.
    if (!date.isValid() && text.size() > 10)
        date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString CategoryRules::dateText(const QDate& date)
{
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<int> CategoryRules::sortOrder(const QString& typed)
{
    bool parsed = false;
    // Base 10 refuses "0x10"; empty text and numbers too large for int give nothing too.
    const int n = typed.toInt(&parsed, 10);
    if (!parsed)
        return std::nullopt;
    return n;
}
