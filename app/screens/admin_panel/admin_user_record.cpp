/*
 * Reads single facts out of a user's JSON record, without keeping any state. Most readers go
 * through AdminReply and then put a fixed default in place of an empty value, so the edition and
 * role rules here can compare plain strings.
 */
#include "app/screens/admin_panel/admin_user_record.h"

#include <nlohmann/json.hpp>

#include "app/services/admin_reply.h"

qint64 AdminUserRecord::userId(const Json& record)
{
    return AdminReply::intByText(record, "id");
}

QString AdminUserRecord::role(const Json& record)
{
    const QString text = AdminReply::text(record, "role");
    return text.isEmpty() ? QStringLiteral("user") : text;
}

bool AdminUserRecord::isActive(const Json& record)
{
    return AdminReply::intByText(record, "status") == 1;
}

// A record or own user that is not an object, or lacks an "id", counts as somebody else.
bool AdminUserRecord::isSelf(const Json& record, const Json& ownUser)
{
    if (!record.is_object() || !ownUser.is_object())
        return false;
    const auto mine = ownUser.find("id");
    const auto theirs = record.find("id");
    return mine != ownUser.end() && theirs != record.end() && *mine == *theirs;
}

QString AdminUserRecord::editionKey(const Json& record)
{
    const QString key = AdminReply::text(record, "reseller_key").toUpper();
    return key.isEmpty() ? QStringLiteral("MASTER") : key;
}

// Applies to a signed-in sub_admin only: a record with the key "abc" becomes "ABC" and is locked,
// while one without a key counts as "MASTER" and is not.
bool AdminUserRecord::foreignEditionLock(const Json& record, const QString& signedInRole)
{
    return signedInRole == QLatin1String("sub_admin") && editionKey(record) != QLatin1String("MASTER");
}

bool AdminUserRecord::securityCodeSet(const Json& record)
{
    return AdminReply::flag(record, "has_op_code");
}

qint64 AdminUserRecord::usedToday(const Json& record, const QDate& today)
{
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    // The prefix test lets a time follow the date; a count stored for another day is reported as
    // 0.
    if (!AdminReply::text(record, "youtube_units_date").startsWith(day))
        return 0;
    return AdminReply::intByText(record, "youtube_units_used");
}

QString AdminUserRecord::outcomeLabel(const Json& record)
{
    return AdminReply::text(record, "last_followup_outcome").replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

// Empty, blank and unparsable texts all give nullopt, so a returned value is a valid date.
std::optional<QDateTime> AdminUserRecord::dateTime(const Json& record, const char* key)
{
    const QString text = AdminReply::text(record, key).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

QString AdminUserRecord::roleLabel(const QString& code)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"user", "User"},        {"designer", "Graphic Designer"}, {"admin", "Admin"},
        {"reseller", "Reseller Admin"}, {"sub_admin", "Sub Admin"},   {"sales_manager", "Sales Manager"},
    };
    for (const auto& [value, label] : labels)
        if (code == QLatin1String(value))
            return QLatin1String(label);
    // A code without a label is shown as it stands.
    return code;
}
