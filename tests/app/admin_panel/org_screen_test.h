#pragma once
// The common ground of the organisation screens' tests: the data set on a real backend
// on 127.0.0.1, a session signed in with a role, a shown host window for the screens and
// sheets, and the API log lines.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/org_data_set.h"
#include "support/run_task.h"

// The top-level window of that type and object name once it shows (a dialog).
template <typename T>
T* shownTop(const char* name, int ms = 5000)
{
    T* found = nullptr;
    testsupport::waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && w->objectName() == QLatin1String(name))
                    found = t;
            return found != nullptr;
        },
        ms);
    return found;
}

class OrgScreenTest : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;

    static std::string api(const std::string& call) { return "/v19/index.php/" + call; }
    // How many generated users the data set holds.
    virtual int userCount() const { return 60; }

    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        org = std::make_unique<testsupport::OrgDataSet>(backend, userCount());
        ApiService::instance().setLogSinkForTesting([this](const QString& line) { logLines << line; });
        signIn("admin");
        host = std::make_unique<QWidget>();
        host->resize(1100, 880);
        host->show();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible())
                static_cast<QDialog*>(w)->reject();
        QApplication::processEvents();
        host.reset();
        QApplication::processEvents();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
    }
    // `userId`: whose account of the data set the session is (0: none of them).
    void signIn(const std::string& role, long long userId = 0)
    {
        AuthService::instance().resetForTesting();
        const Json user = {{"id", userId > 0 ? userId : 42}, {"name", "Signed In"}, {"role", role}};
        backend.on("POST", api("auth/login"),
                   testsupport::FakeResponse::json({{"status", true}, {"token", org->tokenFor(role, "", userId)}, {"user", user}}));
        const Json reply = testsupport::run(AuthService::instance().login(QStringLiteral("me@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
        backend.clearRequests();
    }
    size_t sent(const std::string& call) const { return backend.requestsTo(api(call)).size(); }
    Json lastBody(const std::string& call) const
    {
        const auto requests = backend.requestsTo(api(call));
        return requests.empty() ? Json() : requests.back().json();
    }

    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    std::unique_ptr<testsupport::OrgDataSet> org;
    std::unique_ptr<QWidget> host;
    QStringList logLines;
};
