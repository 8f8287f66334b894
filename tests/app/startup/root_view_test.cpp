// The root view (theme, title, named route, gate, foreground refresh), the navigator,
// the start-up sequence and the error hooks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "app/config/app_theme.h"
#include "app/config/responsive.h"
#include "app/screens/agency_blocked_gate.h"
#include "app/screens/welcome_screen.h"
#include "app/services/settings_service.h"
#include "app/startup_sequence.h"
#include "app_fixture.h"

using namespace startuptest;

namespace {

// ---- navigator ---------------------------------------------------------------------------

TEST(NavigatorTest, StackOperationsAndNamedRoute)
{
    Navigator nav;
    int built = 0;
    nav.registerRoute(QStringLiteral("/login"), [&built] {
        ++built;
        return new QLabel(QStringLiteral("login"));
    });
    auto* a = new QWidget;
    auto* b = new QWidget;
    auto* c = new QWidget;
    nav.push(a);
    nav.push(b);
    EXPECT_EQ(nav.currentPage(), b);
    EXPECT_TRUE(Navigator::isShown(a));
    EXPECT_EQ(Navigator::of(b), &nav);
    nav.replace(b, c);
    EXPECT_EQ(nav.pages(), (std::vector<QWidget*>{a, c}));
    EXPECT_FALSE(Navigator::isShown(b)) << "a replaced page is no longer shown, even before it is deleted";
    EXPECT_TRUE(nav.pop());
    EXPECT_FALSE(nav.pop()) << "the last page stays";
    EXPECT_FALSE(nav.pushNamedAndRemoveAll(QStringLiteral("/nowhere")));
    EXPECT_EQ(nav.depth(), 1);
    ASSERT_TRUE(nav.pushNamedAndRemoveAll(QStringLiteral("/login")));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(Navigator::routeNameOf(nav.currentPage()), QStringLiteral("/login"));
    EXPECT_FALSE(Navigator::isShown(a));
}

TEST(ResponsiveTest, GridSpacingSteps)
{
    EXPECT_EQ(Responsive::gridSpacing(999.9), 10);
    EXPECT_EQ(Responsive::gridSpacing(1000), 14);
    EXPECT_EQ(Responsive::gridSpacing(1399), 14);
    EXPECT_EQ(Responsive::gridSpacing(1400), 16);
}

TEST(AppThemeTest, SchemeFromSeedKeepsTonesAndHue)
{
    const ThemeData light = AppTheme::buildLight();
    const ThemeData dark = AppTheme::buildDark();
    EXPECT_NEAR(AppTheme::toneOf(light.colors.primary), 40, 1.5);
    EXPECT_NEAR(AppTheme::toneOf(dark.colors.primary), 80, 1.5);
    EXPECT_NEAR(AppTheme::toneOf(light.colors.surface), 98, 1.5);
    EXPECT_NEAR(AppTheme::toneOf(dark.colors.surface), 6, 1.5);
    EXPECT_LT(dark.palette.color(QPalette::Window).lightness(), 40);
    EXPECT_GT(light.palette.color(QPalette::Window).lightness(), 240);
    // The primary keeps the seed's hue (blue here, red for a red seed).
    EXPECT_NEAR(light.colors.primary.hslHue(), QColor(0xFF2196F3u).hslHue(), 12);
    const ThemeData red = AppTheme::buildLight(QColor(0xFFD32F2Fu));
    const int hue = red.colors.primary.hslHue();
    EXPECT_TRUE(hue < 15 || hue > 345) << hue;
}

// ---- root view --------------------------------------------------------------------------

TEST_F(AppFixture, TitleAndThemeFollowTheEditionConfiguration)
{
    startApp();
    EXPECT_EQ(app->title(), QStringLiteral("Brisquel"));
    EXPECT_EQ(AppTheme::current().colors.primary, AppTheme::buildLight().colors.primary)
        << "no configuration: the standard blue seed";
    backend.on("GET", "/v19/index.php/reseller/config",
               FakeResponse::json({{"status", true},
                                   {"reseller", {{"app_display_name", "Evening News"}, {"theme_primary_hex", "#D32F2F"}}}}));
    // What the root view shows once the configuration has been announced (read at the
    // announcement, after the root view's own listener ran).
    QString title, windowTitle;
    QColor primary;
    auto c = QObject::connect(&ResellerConfigService::instance(), &ResellerConfigService::changed, [&] {
        const auto& config = ResellerConfigService::instance().config();
        if (!config || config->appDisplayName.isEmpty())
            return;
        title = app->title();
        windowTitle = app->windowTitle();
        primary = AppTheme::current().colors.primary;
    });
    run(ResellerConfigService::instance().getConfig());
    QObject::disconnect(c);
    EXPECT_EQ(title, QStringLiteral("Evening News"));
    EXPECT_EQ(windowTitle, QStringLiteral("Evening News"));
    EXPECT_EQ(primary, AppTheme::buildLight(QColor(0xFFD32F2Fu)).colors.primary);
}

TEST_F(AppFixture, SwitchingToDarkRepaintsAtOnceAndStoresTheMode)
{
    run(SettingsService::setThemeMode(QStringLiteral("light")));
    run(ThemeNotifier::instance().load());
    startApp();
    EXPECT_FALSE(AppTheme::current().colors.dark);
    run(ThemeNotifier::instance().setMode(ThemeMode::dark));
    EXPECT_TRUE(AppTheme::current().colors.dark);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 40);
    EXPECT_EQ(run(SettingsService::getThemeMode()), QStringLiteral("dark"));
    ThemeNotifier::instance().resetForTesting();
}

TEST_F(AppFixture, ForegroundRefreshAtMostOncePerSixtySeconds)
{
    startApp();
    int refreshes = 0;
    qint64 now = 0;
    app->setClockForTesting([&now] { return now; });
    app->setRefreshForTesting([&refreshes] { ++refreshes; });
    app->onResumed();
    EXPECT_EQ(refreshes, 0) << "signed out: nothing, and it does not count";
    signInAndRestart(userWith("", "reporter"));
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "t"}, {"user", userWith("", "reporter")}}));
    run(auth().login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    app->onResumed();
    EXPECT_EQ(refreshes, 1);
    now = 59'000'000;
    app->onResumed();
    EXPECT_EQ(refreshes, 1);
    now = 60'000'000;
    app->onResumed();
    EXPECT_EQ(refreshes, 2) << "60 s or more after the last one";
}

TEST_F(AppFixture, ForegroundRefreshReloadsAgenciesAndReportersOnly)
{
    backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", userWith("", "agency")}}));
    startApp();
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "t"}, {"user", userWith("", "agency")}}));
    run(auth().login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    backend.clearRequests();
    app->onResumed();
    // The update check may reach the backend first: wait for the profile reload itself.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !backend.requestsTo(kMe).empty(); }, 3000));
    EXPECT_EQ(backend.requestsTo(kMe).size(), 1u);
}

TEST_F(AppFixture, BlockedAgencyGateCoversEverythingUntilLogout)
{
    startApp();
    waitForFirstScreen();
    Json blocked = userWith("", "reporter");
    blocked["agency_blocked"] = true;
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "t"}, {"user", blocked}}));
    run(auth().login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    ASSERT_TRUE(auth().agencyBlocked());
    EXPECT_TRUE(app->gate()->isBlocking());
    EXPECT_FALSE(app->navigator()->isEnabled());
    QPushButton* logout = app->gate()->logoutButton();
    ASSERT_TRUE(logout);
    logout->click();
    ASSERT_TRUE(waitUntil([this] { return Navigator::routeNameOf(current()) == QLatin1String("/login"); }));
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_FALSE(app->gate()->isBlocking());
    EXPECT_EQ(app->navigator()->depth(), 1);
}

// ---- start-up sequence and hooks ----------------------------------------------------------

TEST(StartupSequenceTest, StandardOrderAndBackgroundSteps)
{
    const StartupSequence s = StartupSequence::standard({});
    QStringList names, background;
    for (const auto& step : s.steps) {
        names << step.name;
        if (step.background)
            background << step.name;
    }
    EXPECT_EQ(names, (QStringList{"bind toolkit", "storage migration", "data root", "trust overrides",
                                  "crash recorder", "crash folder pruning", "catalogue cache sign-out", "theme mode", "cached edition configuration",
                                  "public edition configuration", "video player", "session log version",
                                  "debug setting", "session log", "export folder sweep", "framework error hook",
                                  "platform error hook"}));
    EXPECT_EQ(background, (QStringList{"crash folder pruning", "public edition configuration", "export folder sweep"}));
}

TEST_F(AppFixture, FailingStepsNeverKeepTheRootViewFromBeingShown)
{
    std::vector<std::string> order;
    bool shown = false;
    StartupSequence s;
    s.showRootView = [&] {
        order.push_back("root");
        shown = true;
    };
    s.steps.push_back({QStringLiteral("awaited failing"), false, [&]() -> QCoro::Task<void> {
                           order.push_back("a");
                           throw std::runtime_error("disk on fire");
                           co_return;
                       }});
    s.steps.push_back({QStringLiteral("background failing"), true, [&]() -> QCoro::Task<void> {
                           order.push_back("b");
                           throw std::runtime_error("sweep exploded");
                           co_return;
                       }});
    s.steps.push_back({QStringLiteral("later"), false, [&]() -> QCoro::Task<void> {
                           order.push_back("c");
                           co_return;
                       }});
    run(s.run());
    EXPECT_TRUE(shown);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "root"}));
    ASSERT_EQ(crashes.size(), 1u) << "only the background error escapes into the guarded zone";
    EXPECT_EQ(crashes[0].first, QStringLiteral("sweep exploded"));
    EXPECT_EQ(crashes[0].second, AppErrorHooks::kZoneContext);
}

TEST_F(AppFixture, BuildErrorsReachTheFrameworkHookWithTheirDescription)
{
    EXPECT_FALSE(AppErrorHooks::guardBuild(QStringLiteral("building the first screen"),
                                           [] { throw std::logic_error("bad layout"); }));
    EXPECT_TRUE(AppErrorHooks::guardBuild(QString(), [] {}));
    EXPECT_FALSE(AppErrorHooks::guardBuild(QString(), [] { throw 7; }));
    ASSERT_EQ(crashes.size(), 2u);
    EXPECT_EQ(crashes[0].first, QStringLiteral("bad layout"));
    EXPECT_EQ(crashes[0].second, QStringLiteral("building the first screen"));
    EXPECT_EQ(crashes[1].second, QStringLiteral("null"));
}

TEST_F(AppFixture, DefaultCrashRecordMarksTheSessionLog)
{
    AppErrorHooks::setRecorder(nullptr);
    SmartLogger::enabled = true;
    run(SmartLogger::init());
    SmartLogger::flushNow();
    AppErrorHooks::zoneError(std::make_exception_ptr(std::runtime_error("late failure")));
    EXPECT_TRUE(SmartLogger::currentPath().endsWith(QStringLiteral("_crash.json")));
}

} // namespace
