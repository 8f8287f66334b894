#include "app/services/app_trust_overrides.h"

#include <QSslConfiguration>

#include "app/services/vc_trust.h"

namespace {
bool g_installed = false;
}

void AppTrustOverrides::install()
{
    if (g_installed)
        return;
    g_installed = true;
    if (const auto& ctx = VcTrust::context())
        QSslConfiguration::setDefaultConfiguration(*ctx);
}

bool AppTrustOverrides::installed()
{
    return g_installed;
}

QSslConfiguration AppTrustOverrides::configurationFor(const std::optional<QSslConfiguration>& own)
{
    if (own)
        return *own;
    if (const auto& ctx = VcTrust::context())
        return *ctx;
    return QSslConfiguration::defaultConfiguration();
}
