#pragma once

#include <span>
#include <string_view>

#include "app/config/reseller_config.h"

// The built-in edition table and the edition of this build.
class ResellerRegistry {
public:
    // Every edition, in table order.
    static std::span<const ResellerConfig> all();
    // The record of `key`; a key the table lacks gives the "MASTER" record.
    static const ResellerConfig& lookup(std::string_view key);
    // The record of the build's edition key (a key the table lacks gives "MASTER").
    static const ResellerConfig& current();
    // True when the build is the "BRISQUEL" edition.
    static bool isBrisquel();
};
