#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QString>

#include <optional>

// How the panel reads one user account of the administrator endpoints, in one place so
// the list, the cards and the dialogs agree. Texts, integers and flags follow
// AdminReply's rules; the derived values are pure functions of the record (and of the
// signed-in user or today's date where they need one).
class AdminUserRecord {
public:
    using Json = nlohmann::ordered_json;

    static qint64 userId(const Json& record);           // 0 when it does not parse
    static QString role(const Json& record);            // "user" when absent
    static bool isActive(const Json& record);           // status parses to 1
    // Compared as JSON values: the number 7 and the text "7" differ.
    static bool isSelf(const Json& record, const Json& ownUser);
    static QString editionKey(const Json& record);      // upper case, "MASTER" when absent
    static bool foreignEditionLock(const Json& record, const QString& signedInRole);
    static bool securityCodeSet(const Json& record);
    static qint64 usedToday(const Json& record, const QDate& today);
    static QString outcomeLabel(const Json& record);
    // A date-time field in ISO 8601 form (date, optional time after "T" or a blank,
    // optional zone; without a zone a local time); none when absent or unreadable.
    static std::optional<QDateTime> dateTime(const Json& record, const char* key);
    // The label the add and edit dialog gives a role code; the code itself when unknown.
    static QString roleLabel(const QString& code);
};
