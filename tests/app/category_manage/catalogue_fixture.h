/*
 * Runs each test against a fake backend that SetUp starts and the services are pointed at, with
 * the confirmation question and two screen openers replaced by stubs that record their call and
 * answer from a flag. A test signs in, registers its replies and only then opens a screen, because
 * a screen may start loading once it exists. TearDown undoes all of this, since the stubs and
 * service singletons are process-wide and outlive the fixture.
 */
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>

#include "app/config/env.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_screen_openers.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/widgets/notice.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace catalogue {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::waitUntil;

inline std::string api(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// The first part with that name wins. An absent part and an empty one both come back as "", so
// pass `present` when the difference matters.
inline std::string part(const RecordedRequest& r, const std::string& name, bool* present = nullptr)
{
    for (const auto& p : r.parts)
        if (p.name == name) {
            if (present)
                *present = true;
            return p.content;
        }
    if (present)
        *present = false;
    return {};
}

// A signed-in admin (or the role asked for) against a fresh fake backend, with the
// questions answered by `answer` and the other areas' screens stubbed.
class CatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        AdminConfirm::setForTesting([this](QWidget*, QString title, QString, QString label, bool) -> QCoro::Task<bool> {
            confirmations.push_back(title + QStringLiteral(" / ") + label);
            co_return answer;
        });
        // The stubs capture `this` and read the flags when called, so a test may change
        // `openerResult` between two calls.
        AdminScreenOpeners::Set stubs;
        stubs.templateEditor = [this](QWidget*, TemplateEditorArgs args) -> QCoro::Task<bool> {
            editorOpened.push_back(args);
            co_return openerResult;
        };
        stubs.gfxChroma = [this](QWidget*, AdminGfxChromaScreen::Args args) -> QCoro::Task<bool> {
            chromaOpened.push_back(args);
            co_return openerResult;
        };
        AdminScreenOpeners::setForTesting(stubs);
    }
    void TearDown() override
    {
        // The widget goes first, while the services and stubs it may still use are in place; the
        // events its end leaves behind are handled before those are reset.
        widget.reset();
        QApplication::processEvents();
        AdminConfirm::setForTesting({});
        AdminScreenOpeners::resetForTesting();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Keys in `extra` replace the default user fields of the same name and add the others.
    void signInAs(const std::string& role, const Json& extra = Json::object())
    {
        Json user = {{"id", 7}, {"name", "Ravi"}, {"email", "ravi@example.com"}, {"user_type", "user"}, {"role", role}};
        for (auto& [k, v] : extra.items())
            user[k] = v;
        backend.on("POST", api("auth/login"), FakeResponse::json({{"status", true}, {"token", "t0k"}, {"user", user}}));
        testsupport::run(AuthService::instance().login(QStringLiteral("ravi@example.com"), QStringLiteral("pw")));
        // Forgets the login call, so that request counts in a test start from zero.
        backend.clearRequests();
    }

    template <typename Screen>
    Screen* open()
    {
        auto* screen = new Screen();
        widget.reset(screen);
        screen->resize(900, 700);
        screen->show();
        return screen;
    }

    // Without a host the notice is looked up on the fixture's own widget; no notice gives an empty
    // text.
    QString snack(QWidget* host = nullptr) const
    {
        Notice* n = Notice::current(host ? host : widget.get());
        return n ? n->text() : QString();
    }
    bool snackIsError(QWidget* host = nullptr) const
    {
        Notice* n = Notice::current(host ? host : widget.get());
        return n && n->isError();
    }

    FakeBackend backend;
    std::unique_ptr<QWidget> widget;
    std::vector<QString> confirmations;
    bool answer = true;
    bool openerResult = true;
    std::vector<TemplateEditorArgs> editorOpened;
    std::vector<AdminGfxChromaScreen::Args> chromaOpened;
};

} // namespace catalogue
