#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

#include "app/config/env.h"
#include "app/services/theme_notifier.h"
#include "app/widgets/navigator.h"
#include "app/screens/splash_screen.h"
#include "app/screens/tarnwick_app.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/navigator_key.h"
#include "app/services/project_service.h"
#include "app/services/reseller_config_service.h"
#include "app/services/smart_logger.h"
#include "app/services/storage_health_service.h"
#include "app/utils/atomic_json_file.h"
#include "startup_test_support.h"
#include "support/fake_backend.h"

namespace startuptest {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;

inline const QDateTime kT0(QDate(2026, 3, 10), QTime(9, 0, 0));
inline const char kLogin[] = "/v19/index.php/auth/login";
inline const char kMe[] = "/v19/index.php/auth/me";

inline Json userWith(const std::string& role, const std::string& type = "user")
{
    Json u{{"id", 42}, {"name", "Asha Rao"}, {"email", "asha@example.com"}, {"user_type", type}, {"agency_blocked", false}};
    if (!role.empty())
        u["role"] = role;
    return u;
}

// A fresh home, a fake backend, reset services and splash steps whose follow-ups are
// recorded instead of shown.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        auth().resetForTesting();
        auth().setClockForTesting([this] { return clock; });
        ResellerConfigService::instance().resetForTesting();
        ApiCacheService::instance().resetForTesting();
        SmartLogger::resetForTesting();
        ThemeNotifier::instance().resetForTesting();
        AssetCacheService::resetForTesting();
        ProjectService::resetForTesting();
        StorageHealthService::lastError.reset();
        AppErrorHooks::setRecorder([this](const QString& e, const QString&, const QString& context) {
            crashes.push_back({e, context});
        });

        steps = SplashSteps::standard();
        // A case about what follows the splash need not sit through its least time on
        // screen; the cases about that time ask for it (keepTheSplashMinimum).
        steps.minimumMs = 0;
        steps.startConfigRefresh = [this] { ++configRefreshes; };
        steps.showDisclaimer = [this](QWidget*) -> QCoro::Task<void> {
            disclaimerAt = sinceStart();
            co_return;
        };
        steps.storageCheck = [this]() -> QCoro::Task<bool> {
            storageCheckAt = sinceStart();
            co_return storageOk;
        };
        steps.showStorageProblem = [this](QWidget*) -> QCoro::Task<void> {
            storageProblemShown = true;
            co_return;
        };
        SplashSteps::active() = steps;
    }

    void TearDown() override
    {
        app.reset();
        QApplication::processEvents();
        SplashSteps::active() = SplashSteps::standard();
        AuthService::navigatorKey().detach();
        auth().resetForTesting();
        ApiService::instance().resetForTesting();
        ResellerConfigService::instance().resetForTesting();
        ApiCacheService::instance().resetForTesting();
        SmartLogger::resetForTesting();
        AppErrorHooks::setRecorder(nullptr);
        Env::clearOverrides();
        StorageHealthService::lastError.reset();
    }

    static AuthService& auth() { return AuthService::instance(); }

    // Signs in with `user` at the fixture's clock, then forgets the in-memory session as
    // a restart would; the token and the user cache stay on disk.
    void signInAndRestart(const Json& user)
    {
        backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", user}}));
        const Json reply = run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply["status"].get<bool>());
        run(AtomicJsonFile::flush(AuthService::userCacheFile()));
        auth().resetForTesting();
        auth().setClockForTesting([this] { return clock; });
        ApiService::instance().setToken(std::nullopt);
        backend.clearRequests();
    }

    // The splash keeps the least time on screen that users see.
    void keepTheSplashMinimum()
    {
        steps.minimumMs = SplashSteps::kMinimumMs;
        SplashSteps::active() = steps;
    }

    void backendUnreachable() { Env::setOverrides(QStringLiteral("http://127.0.0.1:1"), std::nullopt); }

    // Builds the root view (the splash starts at once) and starts the stopwatch.
    void startApp(QSize size = QSize(1280, 720))
    {
        stopwatch.start();
        app = std::make_unique<TarnwickApp>();
        app->resize(size);
        app->show();
    }

    qint64 sinceStart() const { return stopwatch.elapsed(); }
    QWidget* current() const { return app ? app->navigator()->currentPage() : nullptr; }

    // Waits until the splash has given way; the elapsed time at that moment.
    qint64 waitForFirstScreen(int timeoutMs = 8000)
    {
        const bool done = waitUntil([this] {
            QWidget* w = current();
            return w && !qobject_cast<SplashScreen*>(w);
        }, timeoutMs);
        EXPECT_TRUE(done) << "the splash never gave way";
        return sinceStart();
    }

    // Waits until the navigator's fade is over: the old page's picture it lays over the
    // new one (a child with an opacity effect) is gone.
    bool waitForTheFade(int timeoutMs = 5000)
    {
        return waitUntil([this] {
            const auto veils = app->navigator()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            return std::none_of(veils.begin(), veils.end(), [](QWidget* w) {
                return qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect()) != nullptr;
            });
        }, timeoutMs);
    }

    FakeBackend backend;
    IsolatedHome home;
    QDateTime clock = kT0;
    SplashSteps steps;
    std::unique_ptr<TarnwickApp> app;
    QElapsedTimer stopwatch;

    int configRefreshes = 0;
    qint64 disclaimerAt = -1;
    qint64 storageCheckAt = -1;
    bool storageOk = true;
    bool storageProblemShown = false;
    std::vector<std::pair<QString, QString>> crashes;
};

} // namespace startuptest
