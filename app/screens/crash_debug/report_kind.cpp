/*
 * Keeps what differs between crash and debug reports in one place, so that code showing them can
 * work with a ReportKind. Two static objects hold the wording and colours, and the methods branch
 * on crash to pick the JSON fields and how strictly they are read. Page numbers of crash replies
 * are read more leniently than those of debug replies, through the functions in ReportRules.
 * Missing or null page fields fall back to 1 instead of failing.
 */
#include "app/screens/crash_debug/report_kind.h"

#include "app/services/admin_reply.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using KindJson = nlohmann::ordered_json;

// A value that is no object, an absent key and a JSON null all give nullptr, so callers need one
// test. The pointer leads into map and is valid only while map lives unchanged.
const KindJson* kindField(const KindJson& map, const char* key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

QString kindTextOr(const KindJson& map, const char* key, const QString& fallback)
{
    const QString value = AdminReply::text(map, key);
    // An empty text counts as missing and gets the fallback too.
    return value.isEmpty() ? fallback : value;
}

ReportKind makeCrashKind()
{
    ReportKind k;
    k.crash = true;
    k.searchHint = QStringLiteral("Search by user / email / error...");
    k.cardIcon = QStringLiteral("🐞");
    k.colour = QColor(0xd32f2f);
    k.emptyIcon = QStringLiteral("✔");
    k.emptyText = QStringLiteral("No crash reports");
    k.noun = QStringLiteral("crash");
    k.deleteManyTitle = QStringLiteral("Delete Crash Reports?");
    k.deleteLabel = QStringLiteral("Delete");
    k.cleanLabel = QStringLiteral("Clean Up");
    return k;
}

ReportKind makeDebugKind()
{
    // crash is left at its default, which has to be false for the debug branches below to be
    // taken.
    ReportKind k;
    k.searchHint = QStringLiteral("Search by user / phone...");
    k.cardIcon = QStringLiteral("📄");
    k.colour = QColor(0x1565c0);
    k.emptyIcon = QStringLiteral("📥");
    k.emptyText = QStringLiteral("No debug reports");
    k.noun = QStringLiteral("debug");
    k.deleteManyTitle = QStringLiteral("Delete Debug Reports?");
    k.deleteLabel = QStringLiteral("OK");
    k.cleanLabel = QStringLiteral("OK");
    return k;
}

} // namespace

// Built on the first call and then the same object until the program ends, so callers may keep the
// reference, as ReportDetailDialog does.
const ReportKind& ReportKind::crashReports()
{
    static const ReportKind kind = makeCrashKind();
    return kind;
}

const ReportKind& ReportKind::debugReports()
{
    static const ReportKind kind = makeDebugKind();
    return kind;
}

qint64 ReportKind::idOf(const Json& report) const
{
    if (crash)
        return AdminReply::intByText(report, "id");
    const Json* id = kindField(report, "id");
    // A debug id must be a JSON integer; a string such as "12" gives 0, the same as no id.
    return id && id->is_number_integer() ? id->get<qint64>() : 0;
}

QString ReportKind::title(const Json& report) const
{
    return kindTextOr(report, "user_name", QStringLiteral("-"));
}

QString ReportKind::message(const Json& report) const
{
    if (crash)
        return kindTextOr(report, "error_msg", QStringLiteral("(no message)"));
    return kindTextOr(report, "user_phone", QStringLiteral("(no phone)"));
}

QString ReportKind::meta(const Json& report) const
{
    const QString dot = QStringLiteral("  ·  ");
    if (crash)
        return AdminReply::text(report, "platform") + dot + QStringLiteral("v") + AdminReply::text(report, "app_version") + dot
               + AdminReply::text(report, "created_at");
    return AdminReply::text(report, "export_method") + dot + AdminReply::text(report, "created_at");
}

// An empty badge means a crash report already viewed. Debug reports carry theirs whether viewed or
// not.
QString ReportKind::badge(const Json& report) const
{
    if (!crash)
        return QStringLiteral("DEBUG");
    return ReportRules::isViewed(report) ? QString() : QStringLiteral("NEW");
}

QColor ReportKind::badgeColour() const
{
    return crash ? QColor(0xef6c00) : QColor(0x1976d2);
}

// Filters crash reports only; a debug report matches any search here. Both sides are lowercased,
// and the needle must lie whole within one of the three fields.
bool ReportKind::matches(const Json& report, const QString& search) const
{
    if (!crash || search.isEmpty())
        return true;
    const QString needle = search.toLower();
    for (const char* key : {"user_name", "user_email", "error_msg"})
        if (AdminReply::text(report, key).toLower().contains(needle))
            return true;
    return false;
}

// Crash replies may give the page as a number or as text; debug replies must give an integer, or
// the page is 1.
int ReportKind::pageOf(const Json& reply) const
{
    const Json* page = kindField(reply, "page");
    if (crash)
        return ReportRules::lenientPage(page);
    return page && page->is_number_integer() ? page->get<int>() : 1;
}

// The count stands under "pages" in crash replies and under "total_pages" in debug replies.
int ReportKind::pagesOf(const Json& reply) const
{
    if (crash)
        return ReportRules::pagesRoundedUp(kindField(reply, "pages"));
    const Json* pages = kindField(reply, "total_pages");
    return pages && pages->is_number_integer() ? pages->get<int>() : 1;
}

namespace ReportRules {

// Viewed means true, the integer 1 or the string "1". Anything else, such as 2, "true" or a
// missing field, counts as not viewed and earns the NEW badge.
bool isViewed(const Json& report)
{
    const Json* viewed = kindField(report, "viewed");
    if (!viewed)
        return false;
    if (viewed->is_boolean())
        return viewed->get<bool>();
    if (viewed->is_number_integer())
        return viewed->get<qint64>() == 1;
    return viewed->is_string() && viewed->get<std::string>() == "1";
}

// 3 and "3" both give 3; "3a", 2.5 and a null pointer give 1.
int lenientPage(const Json* value)
{
    if (value && value->is_number_integer())
        return value->get<int>();
    if (value && value->is_string()) {
        bool ok = false;
        const int page = QString::fromStdString(value->get<std::string>()).toInt(&ok);
        if (ok)
            return page;
    }
    return 1;
}

int pagesRoundedUp(const Json* value)
{
    // Integers are taken first, since is_number() is true for them as well. A fraction is rounded
    // up so that a partly filled last page counts: 2.1 gives 3. Text gives 1.
    if (value && value->is_number_integer())
        return value->get<int>();
    if (value && value->is_number())
        return int(std::ceil(value->get<double>()));
    return 1;
}

QString kindLine(const QString& kind, const QString& filename)
{
    if (filename.isEmpty())
        return kind;
    return kind + QStringLiteral("  •  ") + filename;
}

QString safeAttachmentName(const QString& filename)
{
    QString name = filename;
    // Both kinds of separator are made one before the last part is taken, so "C:\tmp\log.txt"
    // gives "log.txt" on any platform. A name that ends in a separator leaves nothing and becomes
    // "attachment".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString kept;
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control && c != QLatin1Char('/'))
            kept += c;
    // Trimming and dropping control characters come before the test, so a "." or ".." padded with
    // them is caught as well.
    kept = kept.trimmed();
    if (kept.isEmpty() || kept == QStringLiteral(".") || kept == QStringLiteral(".."))
        return QStringLiteral("attachment");
    return kept;
}

} // namespace ReportRules
