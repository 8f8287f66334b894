#pragma once
// Shared by the upload screen tests: the application pointed at the fake backend and
// the fake Drive with a fresh session and queue, and the queue's task ended again.

#include <QString>

#include <memory>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/settings_service.h"
#include "app/services/upload_queue_service.h"
#include "app/upload_queue/upload_queue_support.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/fake_drive.h"
#include "support/reply_hold.h"
#include "support/run_task.h"

namespace uploadtest {

// Keeps the queue's tasks at their start: the Drive token is answered only once the
// test lets it go, so a case sees a running task for as long as it looks at it.
using QueueTokenHold = testsupport::ReplyHold;

// Both servers must have started.
inline void useFakeUploadServers(testsupport::FakeBackend& backend, testsupport::FakeDrive& drive)
{
    Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
    ApiService::instance().resetForTesting();
    AuthService::instance().resetForTesting();
    UploadQueueService::instance().resetForTesting();
    testsupport::run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
    routeQueueBackend(backend);
}

// Holds every task at its start: the Drive token comes once the returned hold is released.
inline std::shared_ptr<QueueTokenHold> holdQueueTokens(testsupport::FakeBackend& backend)
{
    auto hold = std::make_shared<QueueTokenHold>();
    auto token = [hold](const testsupport::RecordedRequest&) {
        hold->waitForRelease();
        return testsupport::FakeResponse::json({{"status", true}, {"access_token", kQueueToken}});
    };
    backend.onHandler("GET", kQueueApi + "agency/drive_access_token", token);
    backend.onHandler("GET", kQueueApi + "reporter/drive_access_token", token);
    return hold;
}

// Lets a running task end before the test's home goes, then forgets the servers.
inline void endFakeUploads(QueueTokenHold* hold = nullptr)
{
    UploadQueueService::instance().cancel();
    if (hold)
        hold->release();
    testsupport::waitUntil([] {
        const auto& t = UploadQueueService::instance().current();
        return !t || !t->isActive();
    });
    UploadQueueService::instance().resetForTesting();
    ApiService::instance().resetForTesting();
    Env::clearOverrides();
}

} // namespace uploadtest
