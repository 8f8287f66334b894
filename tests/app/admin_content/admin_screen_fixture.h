#pragma once

// One admin screen against the fake backend, signed in as the admin.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/widgets/notice.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/run_task.h"

template <typename Screen>
class AdminScreenFixture : public ::testing::Test {
protected:
    static std::string api(const std::string& call) { return "/v19/index.php/" + call; }

    // Starts the fake backend, points the services at it and signs in as the admin.
    void signInAsAdmin()
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        backend.on("POST", api("auth/login"),
                   testsupport::FakeResponse::json(
                       {{"status", true}, {"token", "t0k"}, {"user", {{"id", 1}, {"name", "A"}, {"role", "admin"}}}}));
        testsupport::run(AuthService::instance().login(QStringLiteral("a@example.com"), QStringLiteral("pw")));
    }

    // Closes the screen and forgets the sign-in and the backend's address.
    void closeAll()
    {
        screen.reset();
        QApplication::processEvents();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Shows a new screen of `size` once its first load is over.
    Screen* openScreen(const QSize& size)
    {
        screen = std::make_unique<Screen>();
        screen->resize(size);
        screen->show();
        EXPECT_TRUE(testsupport::waitUntil([this] { return !screen->loading(); }));
        return screen.get();
    }

    // The text of the snack bar over the screen ("" when none).
    QString snack() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }

    testsupport::FakeBackend backend;
    std::unique_ptr<Screen> screen;
};
