// Pictures of the start-up screens for review, written to <build>/screenshots: the
// splash while it animates, the welcome screen, the login screen wide and narrow, and
// the first screen after a sign-in against the fake backend.
#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include "app/screens/login_screen.h"
#include "app/screens/user_panel_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/settings_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/notice.h"
#include "app_fixture.h"

using namespace startuptest;

namespace {

class Screenshots : public AppFixture {
protected:
    QString save(const QString& name)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/") + name + QStringLiteral(".png");
        QApplication::processEvents();
        const QImage image = app->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }
};

TEST_F(Screenshots, StartUpScreens)
{
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok"}, {"user", userWith("user", "reporter")}}));
    // Checks that take a while keep the splash on screen while it is photographed (it
    // gives way 1200 ms after its checks end, whatever else delays its animation).
    steps.checkForUpdate = []() -> QCoro::Task<SplashSteps::Offer> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
        co_return SplashSteps::Offer();
    };
    keepTheSplashMinimum();
    startApp(QSize(1280, 800));
    auto* splash = qobject_cast<SplashScreen*>(current());
    ASSERT_TRUE(splash);
    ASSERT_TRUE(waitUntil([splash] { return splash->elementsProgress() >= 0.5; }, 10000));
    EXPECT_GT(splash->taglineOpacity(), 0.0);
    EXPECT_LT(splash->loaderOpacity(), 1.0) << "still animating";
    save(QStringLiteral("splash_mid_animation"));

    waitForFirstScreen();
    ASSERT_TRUE(qobject_cast<WelcomeScreen*>(current()));
    ASSERT_TRUE(waitForTheFade());
    save(QStringLiteral("welcome"));

    qobject_cast<WelcomeScreen*>(current())->loginButton()->click();
    auto* login = qobject_cast<LoginScreen*>(current());
    ASSERT_TRUE(login);
    spin(50);
    save(QStringLiteral("login_wide"));

    app->resize(720, 900);
    spin(50);
    login->loginButton()->click(); // empty form: the field messages
    spin(50);
    save(QStringLiteral("login_narrow"));

    login->identifierField()->setText(QStringLiteral("reporter7"));
    login->passwordField()->setText(QStringLiteral("secret"));
    login->loginButton()->click();
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<UserPanelScreen*>(current()) != nullptr; }));
    app->resize(1280, 800);
    spin(50);
    save(QStringLiteral("first_screen_after_sign_in"));

    // The same screens in the dark theme.
    run(ThemeNotifier::instance().setMode(ThemeMode::dark));
    spin(TarnwickApp::kThemeTransitionMs + 100);
    save(QStringLiteral("first_screen_dark"));
    app->navigator()->push(new LoginScreen());
    spin(50);
    save(QStringLiteral("login_wide_dark"));
    ThemeNotifier::instance().resetForTesting();
}

// A change that did not reach the disk: the root view tells the user.
TEST_F(Screenshots, ASettingsSaveThatFailsShowsANotice)
{
    startApp(QSize(1024, 640));
    waitForFirstScreen();
    ASSERT_TRUE(waitForTheFade());
    AtomicJsonFile::setRetryDelayScaleForTesting(0.01);
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return ENOSPC; });
    run(SettingsService::setThemeMode(QStringLiteral("light")));
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    AtomicJsonFile::setRetryDelayScaleForTesting(1.0);

    Notice* notice = Notice::current(app.get());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Settings could not be saved"))) << notice->text().toStdString();
    save(QStringLiteral("settings_save_failed_notice"));
}

} // namespace
