#include "app/config/reseller_registry.h"

#include <array>

#include "platform/edition_table.h"

namespace {

constexpr std::array<ResellerConfig, 5> kEditions{{
    {"MASTER", "Master", "Tarnwick Editor", "com.orv.pellorin.tarnwickapp",
     "assets/resellers/MASTER/logo.png", "assets/resellers/MASTER/splash.png", 0xFF1976D2u},
    {"DEMOKEY", "demo", "DEMO Editor", "com.orv.pellorin.tarnwickapp.demo",
     "assets/resellers/DEMOKEY/splash_logo.png", "assets/resellers/DEMOKEY/splash_logo.png", 0xFF1976D2u},
    {"LARKSPUR_PRO", "Larkspur Pro", "Larkspur Pro", "com.orv.pellorin.larkspurpro",
     "assets/resellers/LARKSPUR_PRO/logo.png", "assets/resellers/LARKSPUR_PRO/splash.png", 0xFFD32F2Fu},
    // The asset folder of this edition is spelled "Brisquel", not in capitals.
    {"BRISQUEL", "Brisquel", "Brisquel", "com.orv.pellorin.brisquel",
     "assets/resellers/Brisquel/logo.png", "assets/resellers/Brisquel/splash.png", 0xFF1976D2u},
    {"VELTRA_STUDIO", "Veltra Studio", "Veltra Studio", "com.orv.pellorin.veltrastudio",
     "assets/resellers/VELTRA_STUDIO/logo.png", "assets/resellers/VELTRA_STUDIO/splash.png", 0xFFE53935u},
}};

// The platform layer knows the keys alone (it names the data folder before the
// application is loaded); both lists must name the same editions in the same order.
constexpr bool sameKeysAsPlatform()
{
    for (std::size_t i = 0; i < kEditions.size(); ++i)
        if (kEditions[i].key != platform::kEditionKeys[i])
            return false;
    return kEditions.size() == platform::kEditionKeys.size();
}
static_assert(sameKeysAsPlatform(), "the edition table and platform::kEditionKeys differ");

} // namespace

std::span<const ResellerConfig> ResellerRegistry::all()
{
    return kEditions;
}

const ResellerConfig& ResellerRegistry::lookup(std::string_view key)
{
    const std::string_view known = platform::tableEditionKey(key);
    for (const auto& e : kEditions)
        if (e.key == known)
            return e;
    return kEditions.front();
}

const ResellerConfig& ResellerRegistry::current()
{
    return lookup(platform::buildEditionKey());
}

bool ResellerRegistry::isBrisquel()
{
    return current().key == "BRISQUEL";
}
