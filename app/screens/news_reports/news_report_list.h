#pragma once
// What the news reports screen shows of the backend's report records, without widgets:
// formatting, the status tabs, the reporter filter and the selection.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class NewsReportList {
public:
    using Json = nlohmann::ordered_json;

    // "" below 1 byte, "<n> KB" below 1 MiB, "<n.n> MB", "<n.nn> GB" from 1 GiB.
    static QString fmtSize(double bytes);
    // "5 Mar 2024, 2:07 PM" from the text's own fields (no time-zone change); "" for
    // an empty text; a text that is not an ISO date and time comes back unchanged.
    static QString fmtDate(const QString& text);
    // The record's status, "pending" when missing or empty.
    static QString statusOf(const Json& record);
    // The integer part of a numeric key, or none.
    static std::optional<qint64> number(const Json& record, const char* key);
    static QString text(const Json& record, const char* key);
    // "Approved"/"Rejected"/"Pending" for any other status.
    static QString badgeText(const QString& status);

    void setUploads(std::vector<Json> uploads) { uploads_ = std::move(uploads); }
    const std::vector<Json>& uploads() const { return uploads_; }
    std::vector<Json>& uploads() { return uploads_; }
    Json* find(qint64 id);

    // User id → display name, in the order of first appearance; a later record of the
    // same user renames it.
    std::vector<std::pair<qint64, QString>> uploaders() const;
    std::optional<qint64> reporterFilter;
    QString statusFilter = QStringLiteral("pending");
    bool matchesReporter(const Json& record) const;
    int count(const QString& status) const;
    std::vector<const Json*> visible() const;

    bool selectionMode = false;
    std::set<qint64> selected;
    void enterSelection() { selectionMode = true; }
    void exitSelection()
    {
        selectionMode = false;
        selected.clear();
    }
    void toggleSelect(qint64 id);
    void selectAllVisible();

private:
    std::vector<Json> uploads_;
};
