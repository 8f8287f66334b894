#pragma once
// What the raw reports screen shows of the backend's raw report records, without
// widgets: statuses and their labels, the project rule, the queue line and its time left.

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class RawReportList {
public:
    using Json = nlohmann::ordered_json;

    // The record's `status` text, "pending" when missing or empty.
    static QString statusOf(const Json& report);
    // "Draft", "Pending", "In queue", "Published", "Rejected", else the status itself.
    static QString labelOf(const QString& status);
    // The tabs: agencies see no drafts.
    static QStringList statuses(bool agency);
    // "project" for `kind` "project" or a `files` entry named exactly "project.jq" or
    // "project.json"; else "raw".
    static QString kindOf(const Json& report);
    static std::optional<qint64> number(const Json& report, const char* key);
    static QString text(const Json& report, const char* key);
    // A backend reply's "message", or `fallback` when it has none.
    static QString replyMessage(const Json& reply, const QString& fallback);
    // "0 files", "1 file", "3 files".
    static QString fileCountText(qint64 n);
    // "approx 6h", with " • ~3h 45m left" or " • ready any time now" after `approved_at`
    // (local time unless the text names a zone); the base alone when it does not read.
    static QString etaText(const Json& report, qint64 hours, const QDateTime& now);
    // "You are #3 of 7 in the queue  •  approx 24h • …", or "In production".
    static QString queueLine(const Json& report, const QDateTime& now);
    // "1 report not sent to your agency yet." / "2 reports in Drive not synced to the server yet."
    static QString bannerText(int pending, bool agency);

    void setReports(std::vector<Json> reports) { reports_ = std::move(reports); }
    const std::vector<Json>& reports() const { return reports_; }
    std::vector<Json>& reports() { return reports_; }
    int count(const QString& status) const;
    std::vector<Json*> visible(const QString& status);

private:
    std::vector<Json> reports_;
};
