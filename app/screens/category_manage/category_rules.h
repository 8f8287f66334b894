#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QDate>
#include <QSize>
#include <QString>

#include <optional>

class UserRoles;

// How the category manager reads its records. Kept apart from the all-templates
// screen's rules on purpose: there a record without an edition key counts as the main
// edition, here it stays changeable by everyone.
class CategoryRules {
public:
    using Json = nlohmann::ordered_json;

    // Resellers change only their own edition's records; a record with no key at all is
    // everyone's, one whose key is null belongs to the main edition.
    static bool canChange(const Json& record, const UserRoles& roles);
    // Only the number 1 is active: the text "1" is not.
    static bool isActive(const Json& record);
    // Absent, null, true or "1" are published.
    static bool isPublished(const Json& templ);
    // Read as ids are, so a "1" sent as text keeps the subcategory on the home page.
    static bool showOnHome(const Json& record);
    // The size a template's canvas declares, 0 for a side it does not give.
    static QSize templateSize(const Json& templ);
    // The event date as a date, when the stored text reads as one.
    static std::optional<QDate> eventDate(const Json& record);
    static QString dateText(const QDate& date);
    // Sort order typed into a dialog: a whole decimal number, or nothing to send.
    static std::optional<int> sortOrder(const QString& typed);
};
