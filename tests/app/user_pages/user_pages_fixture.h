/*
 * Gives the user page tests their common ground: the backend paths they fake, a sign-in and a way
 * to save pictures. A test registers its replies, signs in if the page needs a user, opens the
 * page and then looks at the requests or takes a picture. The sign-in goes through the real login
 * call, so the session is filled as in the app.
 */
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "app/startup/app_fixture.h"
#include "support/test_paths.h"

namespace userpagestest {

using namespace startuptest;

inline constexpr char kPagePath[] = "/v19/index.php/pages/get";
inline constexpr char kTutorialPath[] = "/v19/index.php/tutorial_videos/list_user";
inline constexpr char kRawListPath[] = "/v19/index.php/rawreport/list";
inline constexpr char kUploadsPath[] = "/v19/index.php/report/uploads";

inline Json pageReply(const std::string& content)
{
    return Json{{"status", true}, {"page", {{"content", content}, {"title", "Page"}}}};
}

// The app fixture (fresh home, fake backend on 127.0.0.1) with a signed-in session
// helper and a screenshot writer for <build>/screenshots/user_pages_<name>.png.
class UserPagesFixture : public AppFixture {
protected:
    void signIn(const Json& user)
    {
        backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", user}}));
        const Json reply = run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply["status"].get<bool>());
        // The login's own request is dropped, so a test counts from zero.
        backend.clearRequests();
    }

    // Saves the window of `w` with every visible top-level dialog drawn where it lies.
    static void shot(QWidget* w, const QString& name)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        testsupport::settle();
        QWidget* window = w->window();
        QImage image = window->grab().toImage();
        QPainter p(&image);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Grabbing a window leaves out dialogs that are windows of their own, so each visible
            // one belonging to it is painted on top.
            if (top != window && top->isVisible() && top->isWindow() && top->parentWidget() == window)
                p.drawImage(top->geometry().topLeft() - window->geometry().topLeft(), top->grab().toImage());
        }
        p.end();
        EXPECT_TRUE(image.save(dir + QStringLiteral("/user_pages_") + name + QStringLiteral(".png"))) << name.toStdString();
    }
};

} // namespace userpagestest
