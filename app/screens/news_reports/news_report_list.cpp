#include "app/screens/news_reports/news_report_list.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using Json = NewsReportList::Json;

QString NewsReportList::fmtSize(double bytes)
{
    if (!(bytes >= 1))
        return QString();
    if (bytes < 1048576.0)
        return QString::number(bytes / 1024.0, 'f', 0) + QStringLiteral(" KB");
    if (bytes >= 1073741824.0)
        return QString::number(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString NewsReportList::fmtDate(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // The fields as written: a time-zone suffix is accepted and not applied.
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return text;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int monthDays[] = {31, (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28, 31, 30, 31, 30,
                             31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || hour > 23 || minute > 59 || second > 59)
        return text;
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2 %3, %4:%5 %6")
        .arg(day)
        .arg(QLatin1String(months[month - 1]))
        .arg(year)
        .arg(h12)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
}

std::optional<qint64> NewsReportList::number(const Json& record, const char* key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_float()) {
        const double d = it->get<double>();
        return std::isfinite(d) ? std::optional<qint64>(qint64(std::trunc(d))) : std::nullopt;
    }
    return it->is_number_unsigned() ? qint64(it->get<std::uint64_t>()) : it->get<qint64>();
}

QString NewsReportList::text(const Json& record, const char* key)
{
    if (!record.is_object())
        return QString();
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return QString();
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

QString NewsReportList::statusOf(const Json& record)
{
    const QString s = text(record, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

QString NewsReportList::badgeText(const QString& status)
{
    if (status == QLatin1String("approved"))
        return QStringLiteral("Approved");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("Rejected");
    return QStringLiteral("Pending");
}

NewsReportList::Json* NewsReportList::find(qint64 id)
{
    for (Json& r : uploads_)
        if (number(r, "id") == id)
            return &r;
    return nullptr;
}

std::vector<std::pair<qint64, QString>> NewsReportList::uploaders() const
{
    std::vector<std::pair<qint64, QString>> out;
    for (const Json& r : uploads_) {
        const std::optional<qint64> user = number(r, "user_id");
        if (!user)
            continue;
        QString name = text(r, "uploader_name");
        if (name.isEmpty())
            name = r.contains("uploader_login") ? text(r, "uploader_login") : QStringLiteral("User %1").arg(*user);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == *user; });
        if (it == out.end())
            out.emplace_back(*user, name);
        else
            it->second = name;
    }
    return out;
}

bool NewsReportList::matchesReporter(const Json& record) const
{
    return !reporterFilter || number(record, "user_id") == reporterFilter;
}

int NewsReportList::count(const QString& status) const
{
    int n = 0;
    for (const Json& r : uploads_)
        n += matchesReporter(r) && statusOf(r) == status;
    return n;
}

std::vector<const Json*> NewsReportList::visible() const
{
    std::vector<const Json*> out;
    for (const Json& r : uploads_)
        if (matchesReporter(r) && statusOf(r) == statusFilter)
            out.push_back(&r);
    return out;
}

void NewsReportList::toggleSelect(qint64 id)
{
    if (!selected.erase(id))
        selected.insert(id);
    selectionMode = !selected.empty();
}

void NewsReportList::selectAllVisible()
{
    std::set<qint64> ids;
    for (const Json* r : visible())
        if (const auto id = number(*r, "id"))
            ids.insert(*id);
    const bool all = !ids.empty() && std::all_of(ids.begin(), ids.end(), [this](qint64 id) { return selected.count(id); });
    for (qint64 id : ids) {
        if (all)
            selected.erase(id);
        else
            selected.insert(id);
    }
    selectionMode = true;
}
