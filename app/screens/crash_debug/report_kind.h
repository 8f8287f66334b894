#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QColor>
#include <QString>

// What tells the crash reports from the debug reports: one row per kind, so a single
// tab class shows both.
struct ReportKind {
    using Json = nlohmann::ordered_json;

    bool crash = false;
    QString searchHint;
    QString cardIcon;
    QColor colour;
    QString emptyIcon;
    QString emptyText;
    QString noun;          // "crash" or "debug", in the confirmation texts
    QString deleteManyTitle;
    // The crash kind's confirm buttons say what they do; the debug kind's say "OK".
    QString deleteLabel;
    QString cleanLabel;

    static const ReportKind& crashReports();
    static const ReportKind& debugReports();

    qint64 idOf(const Json& report) const;
    QString title(const Json& report) const;
    QString message(const Json& report) const;
    QString meta(const Json& report) const;
    // Empty when the card has no badge.
    QString badge(const Json& report) const;
    QColor badgeColour() const;
    // The crash list is searched here, on the loaded page; the debug list by the backend.
    bool matches(const Json& report, const QString& search) const;
    int pageOf(const Json& reply) const;
    int pagesOf(const Json& reply) const;
};

// Readers of the crash reports' looser values.
namespace ReportRules {
using Json = nlohmann::ordered_json;
// Viewed only for the number 1, the text "1" or true.
bool isViewed(const Json& report);
// An integer as it is, a text holding one parsed, else 1.
int lenientPage(const Json* value);
// An integer as it is, a real rounded up, else 1.
int pagesRoundedUp(const Json* value);
// "<kind>  •  <filename>" with the missing half left out; empty when both are empty.
QString kindLine(const QString& kind, const QString& filename);
// A sender's file name made safe to offer in the Downloads folder: its last path
// component, without separators or control characters; "attachment" when nothing is left.
QString safeAttachmentName(const QString& filename);
} // namespace ReportRules
