// The root view (theme, title, named route, gate, foreground refresh), the navigator,
// the start-up sequence and the error hooks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "app/config/app_theme.h"
#include "app/config/responsive.h"
#include "app/screens/agency_blocked_gate.h"
#include "app/screens/welcome_screen.h"
#include "app/services/settings_service.h"
#include "app/startup_sequence.h"
#include "app/widgets/themed_style.h"
#include "app_fixture.h"
#include "platform/desktop_color_scheme.h"
#include "support/fake_portal.h"
#include "support/test_paths.h"

using namespace startuptest;

namespace {

// ---- navigator ---------------------------------------------------------------------------

TEST(NavigatorTest, StackOperationsAndNamedRoute)
{
    Navigator nav;
    int built = 0;
    // Registering only stores this builder. The counter must read 1 at the end, after a single
    // successful push by name, so registration and the failed lookup build no page.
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
    // The new page takes the old one's place: [a, b] becomes [a, c]. The test still hands b to
    // isShown afterwards, so that call has to cope with a page that has left the stack.
    nav.replace(b, c);
    EXPECT_EQ(nav.pages(), (std::vector<QWidget*>{a, c}));
    EXPECT_FALSE(Navigator::isShown(b)) << "a replaced page is no longer shown, even before it is deleted";
    // The first pop takes c off [a, c]. The second finds only a, refuses and returns false, so the
    // stack is never emptied this way.
    EXPECT_TRUE(nav.pop());
    EXPECT_FALSE(nav.pop()) << "the last page stays";
    // An unknown name has to fail before anything is removed: a is still there, which the depth of
    // 1 confirms.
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
    // Each step includes its lower bound: 999.9 still gets 10, exactly 1000 gets 14, and exactly
    // 1400 gets 16.
    EXPECT_EQ(Responsive::gridSpacing(999.9), 10);
    EXPECT_EQ(Responsive::gridSpacing(1000), 14);
    EXPECT_EQ(Responsive::gridSpacing(1399), 14);
    EXPECT_EQ(Responsive::gridSpacing(1400), 16);
}

TEST(AppThemeTest, SchemeFromSeedKeepsTonesAndHue)
{
    const ThemeData light = AppTheme::buildLight();
    const ThemeData dark = AppTheme::buildDark();
    // Tones run from 0 (black) to 100 (white). The light theme puts a dark primary (40) on a
    // nearly white surface (98), and the dark theme turns this round with 80 on 6. The tolerance
    // leaves room for rounding to 8-bit channels.
    EXPECT_NEAR(AppTheme::toneOf(light.colors.primary), 40, 1.5);
    EXPECT_NEAR(AppTheme::toneOf(dark.colors.primary), 80, 1.5);
    EXPECT_NEAR(AppTheme::toneOf(light.colors.surface), 98, 1.5);
    EXPECT_NEAR(AppTheme::toneOf(dark.colors.surface), 6, 1.5);
    // QColor's lightness runs from 0 to 255, unlike the tones above, so 40 and 240 are bounds
    // close to the two ends of that scale.
    EXPECT_LT(dark.palette.color(QPalette::Window).lightness(), 40);
    EXPECT_GT(light.palette.color(QPalette::Window).lightness(), 240);
    // The primary keeps the seed's hue (blue here, red for a red seed).
    EXPECT_NEAR(light.colors.primary.hslHue(), QColor(0xFF2196F3u).hslHue(), 12);
    const ThemeData red = AppTheme::buildLight(QColor(0xFFD32F2Fu));
    // Hue is an angle, and red sits where it wraps round. 350 and 10 are both close to red, so
    // both ends are accepted instead of measuring a plain distance.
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
    // The answer is registered after the start, so the checks above have seen an application
    // without a configuration.
    backend.on("GET", "/v19/index.php/reseller/config",
               FakeResponse::json({{"status", true},
                                   {"reseller", {{"app_display_name", "Evening News"}, {"theme_primary_hex", "#D32F2F"}}}}));
    // What the root view shows once the configuration has been announced (read at the
    // announcement, after the root view's own listener ran).
    QString title, windowTitle;
    QColor primary;
    // Qt calls the slots of a signal in the order they were connected. Connecting after startApp
    // is what puts this listener behind the one of the root view; connected earlier, it would read
    // the old title and colour.
    auto c = QObject::connect(&ResellerConfigService::instance(), &ResellerConfigService::changed, [&] {
        // An announcement with no configuration, or with one that has no display name, leaves the
        // captured values alone, so the checks below see the last one that carried a name.
        const auto& config = ResellerConfigService::instance().config();
        if (!config || config->appDisplayName.isEmpty())
            return;
        title = app->title();
        windowTitle = app->windowTitle();
        primary = AppTheme::current().colors.primary;
    });
    run(ResellerConfigService::instance().getConfig());
    // The listener refers to local variables of this test while the service is a shared instance,
    // so it must be gone before the test returns.
    QObject::disconnect(c);
    EXPECT_EQ(title, QStringLiteral("Evening News"));
    EXPECT_EQ(windowTitle, QStringLiteral("Evening News"));
    EXPECT_EQ(primary, AppTheme::buildLight(QColor(0xFFD32F2Fu)).colors.primary);
}

// Colours written for the light theme, as the dark one shows them: the page, card, line
// and ink tones move to the dark scheme's, hue kept; translucent black and white stay.
TEST(AppThemeTest, LightColoursTakeTheDarkSchemesTones)
{
    struct Tone { QColor light; double dark; };
    // The mapping is not a plain inversion. White is lighter than the page colour #F7F9FF, yet it
    // goes to 12 and the page to 6, so a card still stands out from the page in the dark theme.
    // The inks go the other way, with black ending as the lightest at 96.
    for (const Tone& t : {Tone{QColor(0xF7, 0xF9, 0xFF), 6}, Tone{QColor(Qt::white), 12}, Tone{QColor(0xE0, 0xE0, 0xE0), 21},
                          Tone{QColor(0x21, 0x21, 0x21), 88}, Tone{QColor(0x66, 0x66, 0x66), 71}, Tone{QColor(Qt::black), 96}}) {
        EXPECT_EQ(AppTheme::inkFor(t.light, false), t.light);
        EXPECT_NEAR(AppTheme::toneOf(AppTheme::inkFor(t.light, true)), t.dark, 2.5) << t.light.name().toStdString();
    }
    // A saturated accent has to be lifted to stay readable on a dark surface. Comparing red with
    // blue is a coarse test that lifting it has not changed its hue.
    const QColor blue = AppTheme::inkFor(QColor(0x15, 0x65, 0xC0), true);
    EXPECT_GT(AppTheme::toneOf(blue), 70);
    EXPECT_LT(blue.red(), blue.blue()) << "the hue stays blue";
    // The alpha decides here: opaque black becomes nearly white (tone 96 above), while black at
    // alpha 110 must come back unchanged, or a dimming layer would turn into a bright veil.
    const QColor scrim(0, 0, 0, 110);
    EXPECT_EQ(AppTheme::inkFor(scrim, true), scrim);
    // Only the alpha is checked: a translucent tint may change its tone, but it must stay exactly
    // as translucent as it was.
    EXPECT_EQ(AppTheme::inkFor(QColor(214, 228, 255, 160), true).alpha(), 160);

    // For each sheet, "kept" is a piece of text that must survive the rewriting and "gone" a piece
    // that must have disappeared from it.
    struct Sheet { const char* light; const char* kept; const char* gone; };
    // Several rows hold text that merely resembles a colour. The selectors #face and #fab are
    // valid hexadecimal of four and three digits, #adminTitleBar begins with hexadecimal digits,
    // and white-space begins with a colour name. A plain search and replace would break all of
    // them. The "none" in the scrim row occurs nowhere in its sheet, so that row really tests only
    // the kept part.
    for (const Sheet& c : {Sheet{"#adminTitleBar { background: white; border-bottom: 1px solid #e0e0e0; }", "#adminTitleBar {", "#e0e0e0"},
                           Sheet{"QLabel#face { color: #666; }", "QLabel#face {", "#666;"},
                           Sheet{"color: #666666; white-space: nowrap;", "white-space: nowrap;", "#666666"},
                           Sheet{"background: rgba(0, 0, 0, 110);", "rgba(0, 0, 0, 110)", "none"},
                           Sheet{"QPushButton:hover { background: #eeeeee; } #fab { color: black; }", "#fab {", "#eeeeee"},
                           Sheet{"background: palette(base); color: grey;", "palette(base)", "grey"}}) {
        const QString dark = AppTheme::inkCssFor(QString::fromLatin1(c.light), true);
        EXPECT_EQ(AppTheme::inkCssFor(QString::fromLatin1(c.light), false), QString::fromLatin1(c.light));
        EXPECT_TRUE(dark.contains(QLatin1String(c.kept))) << dark.toStdString();
        EXPECT_FALSE(dark.contains(QLatin1String(c.gone))) << dark.toStdString();
    }
    // Every colour named is re-inked, the dark page's own tone among them.
    EXPECT_EQ(AppTheme::inkCssFor(QStringLiteral("background: white;"), true),
              QStringLiteral("background: %1;").arg(AppTheme::inkFor(QColor(Qt::white), true).name()));
}

// A role named in a style sheet is the theme's colour of that role; "/NN" gives it at
// NN % opacity; a name that is no role stays as written.
TEST(AppThemeTest, RoleNamesInStyleSheetsTakeTheThemesColours)
{
    // The current theme is shared by the whole process. It is saved here and put back at the end
    // so that the last theme of the loop does not reach later tests. The checks in between are all
    // EXPECT, which does not leave the function, so the restoring line is reached when one fails.
    const ThemeData before = AppTheme::current();
    for (const bool dark : {false, true}) {
        // The same sheets are resolved under both themes, which shows that a role is looked up in
        // the current theme on every call and not remembered from the first one.
        AppTheme::setCurrent(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        const ThemeColors& c = AppTheme::current().colors;
        // "/35" has to come out as an alpha of 0.35 with the role's red, green and blue written in
        // decimal; a role without a slash comes out as a plain #rrggbb name.
        const QString tint = QStringLiteral("rgba(%1, %2, %3, 0.35)").arg(c.primaryContainer.red()).arg(c.primaryContainer.green()).arg(c.primaryContainer.blue());
        EXPECT_EQ(ThemedStyle::resolve(QStringLiteral("#box { background: @primaryContainer/35; border: 1px solid @outline; }")),
                  QStringLiteral("#box { background: %1; border: 1px solid %2; }").arg(tint, c.outline.name()));
        // Full opacity written out keeps the rgba form with an alpha of 1; it is not shortened to
        // the #rrggbb name.
        EXPECT_EQ(ThemedStyle::resolve(QStringLiteral("border: 1px solid @primary/100;")),
                  QStringLiteral("border: 1px solid rgba(%1, %2, %3, 1);").arg(c.primary.red()).arg(c.primary.green()).arg(c.primary.blue()));
        EXPECT_EQ(ThemedStyle::resolve(QStringLiteral("margin: 2px; qproperty-tag: @nothing;")), QStringLiteral("margin: 2px; qproperty-tag: @nothing;"));
    }
    AppTheme::setCurrent(before);
}

TEST_F(AppFixture, SwitchingToDarkRepaintsAtOnceAndStoresTheMode)
{
    // The stored mode is set and loaded before the start, so the application begins light whatever
    // the desktop prefers.
    run(SettingsService::setThemeMode(QStringLiteral("light")));
    run(ThemeNotifier::instance().load());
    startApp();
    EXPECT_FALSE(AppTheme::current().colors.dark);
    // The checks follow without any waiting, so the theme and the application palette must both
    // have changed by the time this task ends.
    run(ThemeNotifier::instance().setMode(ThemeMode::dark));
    EXPECT_TRUE(AppTheme::current().colors.dark);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 40);
    EXPECT_EQ(run(SettingsService::getThemeMode()), QStringLiteral("dark"));
    // The notifier is shared by the process; without the reset the dark mode would carry over into
    // the next test.
    ThemeNotifier::instance().resetForTesting();
}

// "System" as the desktop portal says it, in a process of its own (the portal reader is
// one per process and binds to the session bus the first time it is asked).
class SystemAppearance : public AppFixture {
protected:
    // The bus and its portal before anything asks the theme notifier (the fixture does).
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        // The portal has to be registered before the fixture starts, because the first question
        // about the colour scheme must find a service that answers it.
        portal = std::make_unique<testsupport::FakePortal>(bus.address());
        ASSERT_TRUE(portal->registered());
        // 1 stands for dark and 2 for light, as the announcements in the test below use them.
        portal->settings.colorScheme = 1;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        AppFixture::SetUp();
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        portal.reset();
    }

    // Declared before the portal on purpose: members are destroyed in reverse order, so the bus
    // outlives the portal connected to it.
    testsupport::PrivateSessionBus bus;
    std::unique_ptr<testsupport::FakePortal> portal;
};

TEST_F(SystemAppearance, FollowsThePortalAtRunTimeAndLightAndDarkStayAsChosen)
{
    using Scheme = platform::DesktopColorScheme::Scheme;
    auto& desktop = platform::DesktopColorScheme::instance();
    // Reads the theme afresh on each call, so it can serve both as the condition of a wait and as
    // a direct check.
    const auto dark = [] { return AppTheme::current().colors.dark; };

    run(SettingsService::setThemeMode(QStringLiteral("system")));
    run(ThemeNotifier::instance().load());
    startApp();
    // A card a page drew for the light theme before the desktop's answer came.
    auto* card = new QFrame(app.get());
    card->setGeometry(10, 10, 60, 40);
    // The sheet goes through ThemedStyle so that the card can be recoloured when the theme
    // changes. The pixel sampled later, (30, 20), is in the card's own coordinates and lies well
    // inside its 60 by 40 area.
    ThemedStyle::set(card, QStringLiteral("QFrame { background: white; }"));
    card->show();
    // The answer arrives over D-Bus while events are processed, so the theme may still be light
    // right after the start and has to be waited for.
    ASSERT_TRUE(waitUntil(dark, 10000)) << "the portal says dark";
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 40);
    EXPECT_LT(card->grab().toImage().pixelColor(30, 20).lightness(), 60) << "the light card followed";
    // The frame as the dark desktop has it, once the change has faded in:
    // <build>/screenshots/system_portal_dark.png.
    waitUntil([this] { return app->findChildren<QGraphicsOpacityEffect*>().isEmpty(); }, 3000);
    // QPixmap::save does not create folders, so the folder must exist first; mkpath also succeeds
    // when it is already there.
    QDir().mkpath(QString::fromStdString((testsupport::buildDir() / "screenshots").string()));
    EXPECT_TRUE(app->grab().save(QString::fromStdString((testsupport::buildDir() / "screenshots" / "system_portal_dark.png").string())));

    portal->announce(2);
    // The message adds the reader's own scheme, which tells a signal that never arrived from a
    // theme that did not follow it.
    ASSERT_TRUE(waitUntil([&] { return !dark(); }, 10000)) << "the desktop turned light; the portal reader says " << int(desktop.scheme());
    EXPECT_GT(card->grab().toImage().pixelColor(30, 20).lightness(), 240);
    // Back to dark, so that the explicit Light chosen next contradicts the desktop and the check
    // can tell the two apart.
    portal->announce(1);
    ASSERT_TRUE(waitUntil(dark, 10000));

    // Light and Dark as the settings page sets them do not move with the desktop.
    run(ThemeNotifier::instance().setMode(ThemeMode::light));
    EXPECT_FALSE(dark());
    portal->announce(2);
    // The wait is on the portal reader, not on the theme. The theme is supposed to stay put, so
    // only the reader can show that the announcement has arrived and had its chance to change
    // something.
    ASSERT_TRUE(waitUntil([&] { return desktop.scheme() == Scheme::light; }, 10000));
    run(ThemeNotifier::instance().setMode(ThemeMode::dark));
    // The desktop goes dark and then light again under an explicit Dark. Each announcement is
    // waited for before the next, since the reader already says light here and a wait for light
    // alone would succeed at once. It ends on light, so a dark theme can only come from the chosen
    // mode.
    portal->announce(1);
    ASSERT_TRUE(waitUntil([&] { return desktop.scheme() == Scheme::dark; }, 10000));
    portal->announce(2);
    ASSERT_TRUE(waitUntil([&] { return desktop.scheme() == Scheme::light; }, 10000));
    EXPECT_TRUE(dark());
    ThemeNotifier::instance().resetForTesting();
}

TEST_F(AppFixture, ForegroundRefreshAtMostOncePerSixtySeconds)
{
    startApp();
    int refreshes = 0;
    // The clock is in microseconds: 59'000'000 is 59 s. The application reads this variable
    // through the lambda, so assigning to it moves time.
    qint64 now = 0;
    app->setClockForTesting([&now] { return now; });
    app->setRefreshForTesting([&refreshes] { ++refreshes; });
    // Had this resume started the interval, the next one, with the clock still at 0, would be held
    // back and the count would stay at 0.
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
    // Exactly 60 s after the first refresh is enough. The attempt refused at 59 s must not restart
    // the interval, or this one would come only 1 s after it and be refused too.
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
    // The start and the login may have asked for the profile already; forgetting those requests
    // leaves only what the resume causes.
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
    // The block arrives inside a successful login reply, so the user is signed in and blocked at
    // the same time.
    blocked["agency_blocked"] = true;
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "t"}, {"user", blocked}}));
    run(auth().login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    ASSERT_TRUE(auth().agencyBlocked());
    EXPECT_TRUE(app->gate()->isBlocking());
    // Disabling a widget in Qt disables its children too, so no page under the gate takes input.
    EXPECT_FALSE(app->navigator()->isEnabled());
    QPushButton* logout = app->gate()->logoutButton();
    ASSERT_TRUE(logout);
    // click() does nothing on a disabled button, so this also shows that the gate stays usable
    // while the navigator is disabled.
    logout->click();
    ASSERT_TRUE(waitUntil([this] { return Navigator::routeNameOf(current()) == QLatin1String("/login"); }));
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_FALSE(app->gate()->isBlocking());
    // A depth of 1 means that the login page replaced the whole stack, leaving no page of the
    // signed-in user to go back to.
    EXPECT_EQ(app->navigator()->depth(), 1);
}

// ---- start-up sequence and hooks ----------------------------------------------------------

TEST(StartupSequenceTest, StandardOrderAndBackgroundSteps)
{
    // Only the names and flags of the steps are read and none is run, which is why this test needs
    // no application fixture.
    const StartupSequence s = StartupSequence::standard({});
    QStringList names, background;
    for (const auto& step : s.steps) {
        names << step.name;
        if (step.background)
            background << step.name;
    }
    // The comparison is exact, so a step that is added, renamed or moved has to be entered here as
    // well.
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
    // The step lambdas are coroutines that use captures held in their closure objects. Those live
    // in s.steps, so s must exist until the steps have finished.
    StartupSequence s;
    s.showRootView = [&] {
        order.push_back("root");
        shown = true;
    };
    s.steps.push_back({QStringLiteral("awaited failing"), false, [&]() -> QCoro::Task<void> {
                           order.push_back("a");
                           throw std::runtime_error("disk on fire");
                           // Never reached, but it makes the lambda a coroutine. Without it the
                           // exception would leave the call itself instead of being stored in the
                           // returned task.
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
    // The background step starts in its turn, between its neighbours, and throws without
    // suspending, so the order is fixed. The root view comes last, after both failures.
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
    // An int is no std::exception, so the guard has to catch any type. There is no what() to
    // compare, which is why only the context of this record is checked below.
    EXPECT_FALSE(AppErrorHooks::guardBuild(QString(), [] { throw 7; }));
    // Three calls but two records: the build that succeeded reports nothing.
    ASSERT_EQ(crashes.size(), 2u);
    EXPECT_EQ(crashes[0].first, QStringLiteral("bad layout"));
    EXPECT_EQ(crashes[0].second, QStringLiteral("building the first screen"));
    // An empty description is recorded as the text "null".
    EXPECT_EQ(crashes[1].second, QStringLiteral("null"));
}

TEST_F(AppFixture, DefaultCrashRecordMarksTheSessionLog)
{
    // Without a recorder, zoneError falls back to the default handling, and that is what marks the
    // session log.
    AppErrorHooks::setRecorder(nullptr);
    SmartLogger::enabled = true;
    run(SmartLogger::init());
    // Puts the session on disk, so that there is a real file for the crash mark to rename.
    SmartLogger::flushNow();
    AppErrorHooks::zoneError(std::make_exception_ptr(std::runtime_error("late failure")));
    EXPECT_TRUE(SmartLogger::currentPath().endsWith(QStringLiteral("_crash.json")));
}

} // namespace
