#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The keys of the built-in edition table and the edition this build belongs to, shared by
// the runner, the application and the native library. The application's edition table
// (display names, assets, colours) holds one row per key, in this order.
namespace platform {

inline constexpr std::array<std::string_view, 5> kEditionKeys{"MASTER", "DEMOKEY", "LARKSPUR_PRO", "BRISQUEL",
                                                              "VELTRA_STUDIO"};

// `key` when the table holds it; any other key behaves as the first row, "MASTER".
std::string_view tableEditionKey(std::string_view key);

// The key the build was configured with, as given: it may be one the table lacks.
std::string buildEditionKey();

// The build's edition as the table takes it: names the data folder and goes with every
// backend request.
std::string editionKey();

// Tests: stands in for the configured key; nullopt gives the configured key again.
void setBuildEditionKeyForTesting(std::optional<std::string> key);

} // namespace platform
