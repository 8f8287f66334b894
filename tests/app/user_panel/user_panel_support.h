/*
 * Runs the user panel against a fake backend, so a test can sign an account in, open the panel at
 * a chosen size and answer its dialogs without the real server. PanelFixture::SetUp() starts the
 * backend, resets services, swaps the panel's hooks for counters and shows a window with a
 * navigator over one first page. A test then calls signIn() with a map from panelUser(), and
 * openPanel() after it, so the panel starts with an account. The hooks, services and overrides are
 * shared by the whole process, so TearDown() puts them back before the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <string>

#include "app/config/env.h"
#include "app/widgets/navigator.h"
#include "app/screens/user_panel/account_drawer.h"
#include "app/screens/user_panel/account_menu_foot.h"
#include "app/screens/user_panel/account_menu_list.h"
#include "app/screens/user_panel/panel_file_dialogs.h"
#include "app/screens/user_panel/panel_sidebar.h"
#include "app/screens/user_panel/user_panel_hooks.h"
#include "app/screens/user_panel_screen.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/project_service.h"
#include "app/widgets/report_status_watcher.h"
#include "app/services/reseller_config_service.h"
#include "app/utils/atomic_json_file.h"
#include "support/event_wait.h"
#include "support/backend_services.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

// Readable lists of labels in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace userpanel {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;

inline std::string panelApi(const std::string& path)
{
    return "/v19/index.php/" + path;
}

// waitUntil() that also runs the deletions queued with deleteLater().
inline bool waitUntilSettled(const std::function<bool()>& done, int ms = 30000)
{
    // Deferred deletions are delivered by hand at each check; without that, a widget closed
    // through deleteLater() could still be found by findChildren().
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done();
    }, ms);
}

// A user map of a kind with a complete profile (so the profile check stays quiet).
inline Json panelUser(const std::string& type, Json extra = Json::object())
{
    Json user{{"id", 42},          {"name", "Asha Rao"},  {"email", "asha@example.com"}, {"user_type", type},
              {"agency_blocked", false}, {"country", "India"}, {"profession", "Reporter"},
              {"post_platforms", "YouTube"}, {"channel_name", "Asha News"}};
    // An extra key replaces the default of the same name or is added: an empty country overrides
    // India, while can_make_news becomes a new key.
    for (auto& [k, v] : extra.items())
        user[k] = v;
    return user;
}

// A fresh home, a fake backend, reset services, recorded hooks, and a window whose
// navigator holds the panel over a first page.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        ProjectService::resetForTesting();
        ResellerConfigService::instance().resetForTesting();
        UserPanelHooks& hooks = UserPanelHooks::current();
        // The hooks capture this fixture, so they must not outlive it; TearDown() installs the
        // defaults again.
        hooks.startReportWatcher = [this] { ++watcherStarts; };
        hooks.stopReportWatcher = [this] { ++watcherStops; };
        hooks.openProfileDialog = [this](QWidget*) { ++profileDialogs; };
        // This build may be the brand edition itself: each test says which it shows.
        hooks.brandEdition = [this] { return brand; };
        window.resize(1280, 800);
        nav = new Navigator(&window);
        nav->resize(window.size());
        nav->push(new QLabel(QStringLiteral("first")));
        window.show();
    }

    void TearDown() override
    {
        PanelFileDialogs::setHooksForTesting(nullptr, nullptr);
        UserPanelHooks::installDefaults();
        ReportStatusWatcher::instance().resetForTesting();
        // File writes still queued are finished first, while the temporary home exists: home is a
        // member and goes only after TearDown().
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; });
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        ApiCacheService::instance().resetForTesting();
        ResellerConfigService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Signs in through the real login call, with the backend scripted to return this map. The
    // recorded requests are cleared at the end, so a test counts only what follows.
    void signIn(const Json& user)
    {
        backend.on("POST", panelApi("auth/login"), FakeResponse::json({{"status", true}, {"token", "tok"}, {"user", user}}));
        const Json reply = run(AuthService::instance().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
        backend.clearRequests();
    }

    void useBrandEdition(bool on = true) { brand = on; }

    // Pushes a new panel at the given window size and waits until it is painted.
    UserPanelScreen* openPanel(QSize size = {1280, 800})
    {
        // The navigator is in no layout, so it is resized by hand along with the window.
        window.resize(size);
        nav->resize(size);
        auto* panel = new UserPanelScreen();
        nav->push(panel);
        EXPECT_TRUE(waitUntil([panel] { return panel->isVisible() && panel->width() == panel->parentWidget()->width(); }));
        return panel;
    }

    void resize(QSize size)
    {
        window.resize(size);
        nav->resize(size);
        QApplication::processEvents();
    }

    // The visible message box of the logout question.
    static QMessageBox* waitForQuestion()
    {
        // Stays null when no box shows up before the time limit, so callers check the result.
        QMessageBox* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    found = box;
            return found != nullptr;
        });
        return found;
    }

    static void press(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) {
                // Returns right after the click, so the loop isn't continued over a box that the
                // click may have closed.
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    // Declared first, so it is set up before the backend and the window and destroyed after them.
    testsupport::IsolatedHome home;
    FakeBackend backend;
    QWidget window;
    Navigator* nav = nullptr;
    int watcherStarts = 0;
    int watcherStops = 0;
    int profileDialogs = 0;
    bool brand = false;
};

} // namespace userpanel
