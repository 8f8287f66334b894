#pragma once

// Points the application's network services at a fake backend and clears what an
// earlier test left in them (session, caches, cached assets), so each test starts
// from a signed-out client of its own server.
#include <QCoreApplication>
#include <QNetworkAccessManager>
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

// Closes the idle keep-alive connections the application's network managers hold. A
// fake server stopped while a client still holds one waits out the connection's idle
// time (5 s) before its threads end: call it before the servers of a test stop.
inline void closeClientConnections()
{
    for (QNetworkAccessManager* manager : QCoreApplication::instance()->findChildren<QNetworkAccessManager*>())
        manager->clearConnectionCache();
}

} // namespace testsupport
