#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The texts a user card derives from its record: the relative age of the last
// follow-up, the due pill of the next one, the joining date, the locale line, the role
// tag and which action-menu entries the signed-in role is offered.
class UserCardRules {
public:
    using Json = nlohmann::ordered_json;

    struct Pill {
        QString text;
        QColor colour;
    };
    struct MenuEntry {
        QString value; // "edit", "reset_password", ...
        QString label;
    };

    // "just now", "<m>m ago", "<h>h ago", "<d>d ago", else "<d>/<m>/<yy>" of `at`.
    static QString relativeAgo(const QDateTime& at, const QDateTime& now);
    // Of `next_followup_at`'s text, against the local calendar day of `now`; none when
    // the text does not parse.
    static std::optional<Pill> duePill(const QString& text, const QDateTime& now);
    // "<DD>/<MM>/<YYYY>"; a value with a zone is first converted to UTC, a zone-less one
    // taken as it stands; text that is not a date gives its first ten characters.
    static QString fmtDate(const QString& text);
    // Country (with its code), state and language, joined by "  ·  "; empty parts skipped.
    static QString localeInline(const Json& record);
    static QString roleTag(const Json& record);
    static QColor roleTagColour(const Json& record);
    // The action menu of a card for the signed-in role; empty on one's own card.
    static std::vector<MenuEntry> menuEntries(const Json& record, const Json& ownUser, const QString& signedInRole);
};
