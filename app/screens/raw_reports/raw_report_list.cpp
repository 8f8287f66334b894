#include "app/screens/raw_reports/raw_report_list.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>

QString RawReportList::text(const Json& report, const char* key)
{
    if (!report.is_object())
        return {};
    const auto it = report.find(key);
    if (it == report.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number())
        return QString::number(it->get<double>());
    return {};
}

QString RawReportList::replyMessage(const Json& reply, const QString& fallback)
{
    const QString m = text(reply, "message");
    return m.isEmpty() ? fallback : m;
}

std::optional<qint64> RawReportList::number(const Json& report, const char* key)
{
    if (!report.is_object())
        return std::nullopt;
    const auto it = report.find(key);
    if (it == report.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float() && std::isfinite(it->get<double>()))
        return qint64(it->get<double>());
    if (it->is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

QString RawReportList::statusOf(const Json& report)
{
    const QString s = text(report, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

QString RawReportList::labelOf(const QString& status)
{
    if (status == QLatin1String("draft"))
        return QStringLiteral("Draft");
    if (status == QLatin1String("pending"))
        return QStringLiteral("Pending");
    if (status == QLatin1String("approved"))
        return QStringLiteral("In queue");
    if (status == QLatin1String("published"))
        return QStringLiteral("Published");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("Rejected");
    return status;
}

QStringList RawReportList::statuses(bool agency)
{
    QStringList s{QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("published"), QStringLiteral("rejected")};
    if (!agency)
        s.prepend(QStringLiteral("draft"));
    return s;
}

QString RawReportList::kindOf(const Json& report)
{
    if (text(report, "kind") == QLatin1String("project"))
        return QStringLiteral("project");
    if (const auto it = report.find("files"); it != report.end() && it->is_array())
        for (const Json& f : *it) {
            const QString name = text(f, "name");
            if (name == QLatin1String("project.jq") || name == QLatin1String("project.json"))
                return QStringLiteral("project");
        }
    return QStringLiteral("raw");
}

QString RawReportList::fileCountText(qint64 n)
{
    return n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n);
}

QString RawReportList::etaText(const Json& report, qint64 hours, const QDateTime& now)
{
    const QString base = QStringLiteral("approx %1h").arg(hours);
    QString at = text(report, "approved_at");
    if (at.isEmpty())
        return base;
    if (const qsizetype blank = at.indexOf(QLatin1Char(' ')); blank >= 0)
        at[blank] = QLatin1Char('T');
    // A text without a zone is local time, as Qt reads it.
    const QDateTime approved = QDateTime::fromString(at, Qt::ISODateWithMs);
    if (!approved.isValid())
        return base;
    const qint64 leftSecs = now.secsTo(approved.addSecs(hours * 3600));
    if (leftSecs < 0)
        return base + QStringLiteral(" • ready any time now");
    const qint64 h = leftSecs / 3600;
    const qint64 m = (leftSecs % 3600) / 60;
    return base + QStringLiteral(" • ~") + (h >= 1 ? QStringLiteral("%1h ").arg(h) : QString()) + QStringLiteral("%1m left").arg(m);
}

QString RawReportList::queueLine(const Json& report, const QDateTime& now)
{
    QStringList parts;
    if (const auto pos = number(report, "queue_pos"))
        parts << QStringLiteral("You are #%1 of %2 in the queue").arg(*pos).arg(number(report, "queue_total").value_or(0));
    if (const auto hours = number(report, "eta_hours"); hours && *hours > 0)
        parts << etaText(report, *hours, now);
    return parts.isEmpty() ? QStringLiteral("In production") : parts.join(QStringLiteral("  •  "));
}

QString RawReportList::bannerText(int pending, bool agency)
{
    return QStringLiteral("%1 report%2").arg(pending).arg(pending == 1 ? QString() : QStringLiteral("s")) +
           (agency ? QStringLiteral(" in Drive not synced to the server yet.") : QStringLiteral(" not sent to your agency yet."));
}

int RawReportList::count(const QString& status) const
{
    int n = 0;
    for (const Json& r : reports_)
        n += statusOf(r) == status;
    return n;
}

std::vector<RawReportList::Json*> RawReportList::visible(const QString& status)
{
    std::vector<Json*> out;
    for (Json& r : reports_)
        if (statusOf(r) == status)
            out.push_back(&r);
    return out;
}
