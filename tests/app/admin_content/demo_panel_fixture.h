#pragma once

// The admin panel against the stand-in backend of `make demo` started in this process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "app/config/env.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/widgets/navigator.h"
#include "demo_server.h"
#include "support/demo_media_seed.h"
#include "support/event_wait.h"
#include "support/run_task.h"

class DemoPanelFixture : public ::testing::Test {
protected:
    // Starts the stand-in backend in a fresh folder and points the services at it.
    void startDemo()
    {
        ASSERT_TRUE(data.isValid());
        ASSERT_GT(testsupport::DemoMediaSeed::start(server, data.filePath(QStringLiteral("backend")).toStdString()), 0)
            << server.lastError();
        Env::setOverrides(QString::fromStdString(server.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
    }

    // Signs in as the demo account of `role` and opens the panel.
    void openPanelAs(const std::string& role)
    {
        const auto account = server.account(role);
        const auto reply = testsupport::run(AuthService::instance().login(QString::fromStdString(account.email),
                                                                          QString::fromStdString(account.password)));
        ASSERT_TRUE(reply.value("status", false)) << reply.dump();
        nav = std::make_unique<Navigator>();
        nav->resize(1360, 860);
        panel = new AdminPanelScreen();
        nav->push(panel);
        nav->show();
        // The demo's users have no country yet, so the panel first asks for the locale;
        // the tests are about the panel behind it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return nav->pages().size() == 2; }));
        nav->remove(nav->currentPage());
        ASSERT_EQ(nav->currentPage(), panel);
    }

    // Closes the panel, signs out and stops the stand-in backend.
    void stopDemo()
    {
        nav.reset();
        QApplication::processEvents();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
        server.stop();
    }

    // Switches the panel to the tab first listed at `origIndex` and gives its body.
    template <typename Body>
    Body* tab(int origIndex)
    {
        const auto& tabs = panel->tabs();
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].origIndex == origIndex)
                panel->switchTab(int(i));
        Body* body = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] { return (body = qobject_cast<Body*>(panel->currentBody())) != nullptr; })) << origIndex;
        return body;
    }

    QTemporaryDir data;
    demobackend::DemoServer server;
    std::unique_ptr<Navigator> nav;
    AdminPanelScreen* panel = nullptr;
};
