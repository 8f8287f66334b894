#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <vector>

// The version offered for a new release or mobile version: one step above the newest
// entry of the same platform and edition among those loaded (the backend lists the
// newest first), "1.0.0" when there is none.
namespace NextVersion {

// "1.4.9" -> "1.4.10", "2.0" -> "2.0.1", "7" -> "7.1", "1.2.3.4" -> "1.2.4",
// "1a.2.3" -> "1.2.4", "" -> "1.0.1".
QString after(const QString& version);

// Entries are matched on `platform` exactly and on `reseller_key` ("MASTER" when
// missing) without regard to letter case.
QString forPlatform(const std::vector<nlohmann::ordered_json>& entries, const QString& platform, const QString& editionKey);

} // namespace NextVersion
