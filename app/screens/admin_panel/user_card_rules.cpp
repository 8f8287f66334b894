#include "app/screens/admin_panel/user_card_rules.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include "app/screens/admin_panel/admin_user_record.h"
#include "app/services/admin_reply.h"

QString UserCardRules::relativeAgo(const QDateTime& at, const QDateTime& now)
{
    const qint64 seconds = at.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds / 60 < 60)
        return QStringLiteral("%1m ago").arg(seconds / 60);
    if (seconds / 3600 < 24)
        return QStringLiteral("%1h ago").arg(seconds / 3600);
    if (seconds / 86400 < 7)
        return QStringLiteral("%1d ago").arg(seconds / 86400);
    const QDate d = at.date();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year() % 100);
}

std::optional<UserCardRules::Pill> UserCardRules::duePill(const QString& text, const QDateTime& now)
{
    const std::optional<QDateTime> at = AdminUserRecord::dateTime(Json{{"v", text.toStdString()}}, "v");
    if (!at)
        return std::nullopt;
    const QDate due = at->toLocalTime().date();
    const qint64 n = now.toLocalTime().date().daysTo(due);
    const QColor red(0xc6, 0x28, 0x28), orange(0xef, 0x6c, 0x00), blue(0x15, 0x65, 0xc0), grey(0x75, 0x75, 0x75);
    if (n < 0)
        return Pill{QStringLiteral("Overdue"), red};
    if (n == 0)
        return Pill{QStringLiteral("Due today"), orange};
    if (n == 1)
        return Pill{QStringLiteral("Due tomorrow"), blue};
    if (n <= 7)
        return Pill{QStringLiteral("Due in %1d").arg(n), blue};
    return Pill{QStringLiteral("Due %1/%2").arg(due.day()).arg(due.month()), grey};
}

QString UserCardRules::fmtDate(const QString& text)
{
    const std::optional<QDateTime> at = AdminUserRecord::dateTime(Json{{"v", text.toStdString()}}, "v");
    if (!at)
        return text.left(10);
    // Qt keeps a "+05:30" value on that offset's own date; the date shown is the UTC one.
    const QDate d = at->timeSpec() == Qt::LocalTime ? at->date() : at->toUTC().date();
    return d.toString(QStringLiteral("dd/MM/")) + QString::number(d.year());
}

QString UserCardRules::localeInline(const Json& record)
{
    QStringList parts;
    const QString country = AdminReply::text(record, "country").trimmed();
    const QString code = AdminReply::text(record, "country_code").trimmed();
    if (!country.isEmpty())
        parts << (code.isEmpty() ? country : QStringLiteral("%1 (%2)").arg(country, code));
    for (const char* key : {"profile_state_name", "preferred_language"}) {
        const QString part = AdminReply::text(record, key).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral("  ·  "));
}

QString UserCardRules::roleTag(const Json& record)
{
    const QString role = AdminUserRecord::role(record);
    return role == QLatin1String("designer") ? QStringLiteral("GRAPHIC DESIGNER") : role.toUpper();
}

QColor UserCardRules::roleTagColour(const Json& record)
{
    const QString role = AdminUserRecord::role(record);
    if (role == QLatin1String("admin"))
        return QColor(0xef, 0x6c, 0x00);
    if (role == QLatin1String("designer"))
        return QColor(0x15, 0x65, 0xc0);
    return QColor(0x61, 0x61, 0x61);
}

std::vector<UserCardRules::MenuEntry> UserCardRules::menuEntries(const Json& record, const Json& ownUser,
                                                                 const QString& signedInRole)
{
    if (AdminUserRecord::isSelf(record, ownUser))
        return {};
    const QString reset = QStringLiteral("Reset Password"), view = QStringLiteral("View Password");
    // A sales manager is offered both on every card; the backend decides whose it may touch.
    if (signedInRole == QLatin1String("sales_manager"))
        return {{QStringLiteral("reset_password"), reset}, {QStringLiteral("view_password"), view}};
    const bool admin = signedInRole == QLatin1String("admin");
    const bool subAdmin = signedInRole == QLatin1String("sub_admin");
    const bool locked = AdminUserRecord::foreignEditionLock(record, signedInRole);
    const QString role = AdminUserRecord::role(record);
    const bool staff = role == QLatin1String("admin") || role == QLatin1String("sub_admin") || role == QLatin1String("reseller")
                       || role == QLatin1String("sales_manager");
    std::vector<MenuEntry> out;
    if (!locked)
        out.push_back({QStringLiteral("edit"), QStringLiteral("Edit")});
    if (!subAdmin) {
        out.push_back({QStringLiteral("reset_password"), reset});
        out.push_back({QStringLiteral("view_password"), view});
    }
    if (admin && staff)
        out.push_back({QStringLiteral("security_code"), AdminUserRecord::securityCodeSet(record)
                                                             ? QStringLiteral("Security Code")
                                                             : QStringLiteral("Security Code — not set")});
    if (admin)
        out.push_back({QStringLiteral("devices"), QStringLiteral("Devices")});
    out.push_back({QStringLiteral("templates"), QStringLiteral("Templates")});
    if (!subAdmin)
        out.push_back({QStringLiteral("youtube_units"), QStringLiteral("YouTube Limit")});
    if (!locked)
        out.push_back({QStringLiteral("toggle_status"),
                       AdminUserRecord::isActive(record) ? QStringLiteral("Deactivate") : QStringLiteral("Activate")});
    if (!subAdmin)
        out.push_back({QStringLiteral("delete"), QStringLiteral("Delete")});
    return out;
}
