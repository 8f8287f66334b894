#include "app/screens/admin_panel/user_filters.h"

#include "app/services/endpoint_forms.h"

int UserFilters::activeCount() const
{
    return int(followupState.has_value()) + int(followupOutcome.has_value()) + int(joined.has_value())
           + int(joinedRange.has_value()) + int(language.has_value()) + int(country.has_value())
           + int(profession.has_value()) + int(role.has_value());
}

void UserFilters::reset()
{
    followupState.reset();
    followupOutcome.reset();
    joined.reset();
    joinedRange.reset();
    language.reset();
    country.reset();
    profession.reset();
    role.reset();
    appVersion.reset();
}

QString UserFilters::scopeForQuery() const
{
    if (role && *role != QLatin1String("user") && resellerFilter == QLatin1String("MASTER"))
        return QStringLiteral("ALL");
    return resellerFilter;
}

UsersFilter UserFilters::toRequest(std::optional<int> page, bool admin, bool subAdmin) const
{
    UsersFilter f;
    f.page = page;
    f.followupOutcome = followupOutcome.value_or(QString());
    f.followupState = followupState.value_or(QString());
    if (admin || subAdmin)
        f.resellerFilter = scopeForQuery();
    f.joined = joined.value_or(QString());
    if (joinedRange) {
        f.joinedFrom = joinedRange->first;
        f.joinedTo = joinedRange->second;
    }
    f.language = language.value_or(QString());
    f.country = country.value_or(QString());
    f.profession = profession.value_or(QString());
    if (page)
        f.appVersion = appVersion.value_or(QString());
    if (admin)
        f.role = role.value_or(QString());
    return f;
}
