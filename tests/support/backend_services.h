#pragma once

// Points the application's network services at a fake backend and clears what an
// earlier test left in them (session, caches, cached assets), so each test starts
// from a signed-out client of its own server.
#include <QString>

#include "app/config/env.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "support/fake_backend.h"

namespace testsupport {

inline void pointServicesAt(const FakeBackend& backend)
{
    Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
    ApiService::instance().resetForTesting();
    AuthService::instance().resetForTesting();
    ApiCacheService::instance().resetForTesting();
    ApiCacheService::instance().setLogSinkForTesting([](const QString&) {});
    AssetCacheService::resetForTesting();
}

} // namespace testsupport
