#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

struct UsersFilter;

// The filters of the user list. None is stored: they start anew with every panel.
struct UserFilters {
    QString resellerFilter = QStringLiteral("MASTER");
    std::optional<QString> followupState;
    std::optional<QString> followupOutcome;
    std::optional<QString> joined; // a preset code or "range"
    std::optional<std::pair<QDate, QDate>> joinedRange;
    std::optional<QString> language;
    std::optional<QString> country;
    std::optional<QString> profession;
    std::optional<QString> appVersion;
    std::optional<QString> role;

    // How many filters are set: a custom range counts twice; the edition and the
    // version are not counted.
    int activeCount() const;
    // Clears every filter but the edition.
    void reset();
    // The value sent as the edition scope: a staff role looked for on "MASTER" is
    // looked for in every edition.
    QString scopeForQuery() const;
    // The request of the list (with `page`) or of the export (no page, no version);
    // the scope only for administrators and sub-administrators, the role only for
    // administrators.
    UsersFilter toRequest(std::optional<int> page, bool admin, bool subAdmin) const;
};
