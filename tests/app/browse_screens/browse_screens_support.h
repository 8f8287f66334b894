/*
 * Gives the browsing screen tests a closed world: catalogue records built in code, a fake backend
 * that serves them, and a window with a navigator to push screens onto. A test registers replies
 * with backend.on(), wrapping bodies in ok() and paths in api(), then signs in if the screen needs
 * a user, and pushes a screen with open(). The services are process-wide singletons, so SetUp
 * points them at the backend and TearDown resets them for the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <string>

#include "app/config/env.h"
#include "app/widgets/navigator.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/project_service.h"
#include "app/services/reseller_config_service.h"
#include "app/services/search_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/staggered_item.h"
#include "support/event_wait.h"
#include "support/backend_services.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace browsescreens {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;

// Routes and count() go through the same prefix: api("search") is "/v19/index.php/search". It has
// to match the path the services request.
inline std::string api(const std::string& path)
{
    return "/v19/index.php/" + path;
}

// A tiny thumbnail in the given format ("PNG" or "WEBP"), drawn at test time.
inline std::string thumbBytes(const char* format, QColor colour)
{
    // Writing WEBP needs Qt's image plugin for it; without the plugin save() fails and the result
    // is an empty string.
    QImage img(48, 27, QImage::Format_RGB32);
    img.fill(colour);
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when it is saved.
    QPainter(&img).fillRect(0, 18, 48, 5, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes.toStdString();
}

// A template record of the catalogue: a still template (no graphics needed) of a size,
// or without a size when w is 0.
inline Json tpl(int id, int w, int h, int subId = 7, const std::string& name = "")
{
    // Here isvideo is the text "false", while unplayable() uses a real boolean, so the reader of
    // these records meets both forms.
    Json body = {{"isvideo", "false"}, {"input", Json::array()}};
    if (w > 0) {
        body["width"] = w;
        body["height"] = h;
    }
    // The body is stored as a string of JSON, not as a nested object. Id 701 gets the PNG
    // thumbnail and 700 the WEBP one.
    return Json{{"id", id},
                {"name", name.empty() ? "Template " + std::to_string(id) : name},
                {"image_path", id % 2 ? "thumbs/a.png" : "thumbs/b.webp"},
                {"subcategory_id", subId},
                {"subcategory_name", "Sub " + std::to_string(subId)},
                {"template_json", body.dump()}};
}

// A video template without graphics: the gate hides it.
inline Json unplayable(int id)
{
    return Json{{"id", id}, {"name", "Broken"}, {"image_path", "thumbs/a.png"},
                {"template_json", Json{{"isvideo", true}, {"width", 1280}, {"height", 720}}.dump()}};
}

inline Json ok(Json body)
{
    // For ok({}) the body arrives as null, and assigning a key turns it into an object, giving
    // {"status": true}.
    body["status"] = true;
    return body;
}

// A fresh home, services reset, a fake backend with thumbnails and the content
// version, and a window with a navigator whose first page is a plain label.
class BrowseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend has to be running before the services are given its address.
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        ProjectService::resetForTesting();
        SearchService::resetForTesting();
        backend.on("GET", api("content_version"), FakeResponse::json(ok({{"templates_updated", "1"}})));
        backend.on("GET", "/thumbs/a.png", FakeResponse::bytes(thumbBytes("PNG", QColor(0x15, 0x65, 0xC0)), "image/png"));
        backend.on("GET", "/thumbs/b.webp",
                   FakeResponse::bytes(thumbBytes("WEBP", QColor(0xC6, 0x28, 0x28)), "image/webp"));
        window.resize(1000, 800);
        nav = new Navigator(&window);
        nav->resize(window.size());
        root = new QLabel(QStringLiteral("opener"));
        nav->push(root);
        window.show();
    }

    void TearDown() override
    {
        StaggeredItem::setClockForTesting(nullptr);
        // Pending writes are finished while the isolated home still exists, and before the
        // services are reset.
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; });
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        ApiCacheService::instance().resetForTesting();
        Env::clearOverrides();
    }

    void signIn(const std::string& userType, Json extra = Json::object())
    {
        Json user{{"id", 42}, {"name", "Asha"}, {"email", "asha@example.com"}, {"user_type", userType},
                  {"parent_agency_id", 7}, {"agency_blocked", false}};
        // Written after the defaults, so an entry in extra replaces one of the same name, such as
        // agency_blocked.
        for (auto& [k, v] : extra.items())
            user[k] = v;
        backend.on("POST", api("auth/login"), FakeResponse::json(ok({{"token", "tok"}, {"user", user}})));
        const Json reply = run(AuthService::instance().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
        // Forgets the login call, so count() starts from zero for the test's own requests.
        backend.clearRequests();
    }

    size_t count(const std::string& path) const { return backend.requestsTo(api(path)).size(); }

    // Pushes a screen and waits for `done` (usually its first load).
    template <class Screen, class Done>
    Screen* open(Screen* screen, Done done)
    {
        nav->push(screen);
        EXPECT_TRUE(waitUntil(done, 8000));
        return screen;
    }

    // Declared first and so destroyed last, after the backend and the window with its pages. The
    // navigator is a child of the window and is deleted with it.
    testsupport::IsolatedHome home;
    FakeBackend backend;
    QWidget window;
    Navigator* nav = nullptr;
    QWidget* root = nullptr;
};

} // namespace browsescreens
