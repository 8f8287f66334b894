#include "platform/edition_table.h"

#include <algorithm>

#include "platform/edition.h"

namespace platform {

namespace {

std::optional<std::string>& buildKeyStandIn()
{
    static std::optional<std::string> key;
    return key;
}

} // namespace

// Returns a view into the table, so the argument may be a temporary.
std::string_view tableEditionKey(std::string_view key)
{
    const auto* found = std::find(kEditionKeys.begin(), kEditionKeys.end(), key);
    return found != kEditionKeys.end() ? *found : kEditionKeys.front();
}

std::string buildEditionKey()
{
    const auto& standIn = buildKeyStandIn();
    return standIn ? *standIn : std::string(kBuildEditionKey);
}

std::string editionKey() { return std::string(tableEditionKey(buildEditionKey())); }

void setBuildEditionKeyForTesting(std::optional<std::string> key) { buildKeyStandIn() = std::move(key); }

} // namespace platform
