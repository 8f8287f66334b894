#pragma once

#include <cstdint>
#include <string_view>

// One built-in edition of the application (white-label build).
struct ResellerConfig {
    std::string_view key;            // sent as X-Reseller-Id, names the data folder
    std::string_view label;          // short name; fallback name of the server configuration
    std::string_view displayName;    // the application's name in this edition
    std::string_view applicationId;  // reverse-domain identifier of the edition
    std::string_view logoAsset;      // logo image among the application's assets
    std::string_view splashAsset;    // splash image among the assets
    std::uint32_t primaryColor;      // ARGB brand colour of the splash
};
