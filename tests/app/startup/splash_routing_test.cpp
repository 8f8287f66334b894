// The splash: the first screen by role, its timing, the order of the checks, the
// session restore cases (refused, offline within and past the window) and the
// follow-ups.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "app/screens/admin_panel_screen.h"
#include "app/screens/sales_manager_screen.h"
#include "app/screens/user_panel_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/api_service.h"
#include "app/services/settings_service.h"
#include "app/services/user_roles.h"
#include "app_fixture.h"

using namespace startuptest;

namespace {

// Starts the application with scripted steps and a scripted backend, then checks which screen
// replaces the splash, how soon, and which checks ran on the way. The route rows are used twice:
// once directly against the choosing function and once through a real start. The other tests
// change the fixture's steps before startApp, wait for the first screen, and then read the
// backend's request list, the counters and the recorded times. Those times are milliseconds from
// sinceStart, with -1 meaning that the step has not run.
const char* nameOf(FirstScreen s)
{
    switch (s) {
    case FirstScreen::welcome: return "welcomeScreen";
    case FirstScreen::salesManager: return "salesManagerScreen";
    case FirstScreen::adminPanel: return "adminPanelScreen";
    case FirstScreen::userPanel: return "userPanelScreen";
    }
    // Reached only when the value matches no enumerator above; the empty name then fails the
    // comparison with the screen's object name.
    return "";
}

// One row for both route suites. A null role and an empty role are different cases: null skips the
// sign-in, while an empty role signs a user in who is told apart by userType alone.
struct RouteCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* role;     // nullptr: nobody signed in
    // Read only when role is set, so the value in the NoSession row has no effect.
    const char* userType;
    FirstScreen expected;
};

// Four roles share the admin panel. The last two rows have an empty role and show that such a user
// still gets the user panel, not the welcome screen.
const RouteCase kRoutes[] = {
    {"NoSession", nullptr, "user", FirstScreen::welcome},
    {"SalesManager", "sales_manager", "user", FirstScreen::salesManager},
    {"Admin", "admin", "user", FirstScreen::adminPanel},
    {"SubAdmin", "sub_admin", "user", FirstScreen::adminPanel},
    {"Designer", "designer", "user", FirstScreen::adminPanel},
    {"Reseller", "reseller", "user", FirstScreen::adminPanel},
    {"PlainUser", "user", "user", FirstScreen::userPanel},
    {"Reporter", "", "reporter", FirstScreen::userPanel},
    {"Agency", "", "agency", FirstScreen::userPanel},
};

// ---- the table itself ----------------------------------------------------------------

class FirstScreenTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(FirstScreenTable, ChoosesByRole)
{
    const RouteCase& c = GetParam();
    if (!c.role) {
        EXPECT_EQ(SplashScreen::chooseFirstScreen(false, UserRoles()), FirstScreen::welcome);
        // A session that was not restored goes to the welcome screen whatever the role.
        auto admin = std::make_shared<const Json>(userWith("admin"));
        EXPECT_EQ(SplashScreen::chooseFirstScreen(false, UserRoles(admin)), FirstScreen::welcome);
        return;
    }
    // userWith builds the user record from both fields, so the Reporter row passes an empty role
    // together with the type "reporter" and expects the user panel.
    auto user = std::make_shared<const Json>(userWith(c.role, c.userType));
    EXPECT_EQ(SplashScreen::chooseFirstScreen(true, UserRoles(user)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Roles, FirstScreenTable, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

// What users see: the splash's least time on screen and the pauses before the follow-ups.
TEST(SplashPauses, StandardStepsKeepTheFullPauses)
{
    // The pauses are pinned twice, as plain numbers and against the class constants. The timing
    // tests below add the constants to measured times, so they hold only while standard() and the
    // constants agree.
    const SplashSteps s = SplashSteps::standard();
    EXPECT_EQ(s.minimumMs, 1200);
    EXPECT_EQ(s.disclaimerDelayMs, 600);
    EXPECT_EQ(s.updateDelayMs, 1000);
    EXPECT_EQ(s.storageDelayMs, 1500);
    EXPECT_EQ(SplashScreen::kMinimumMs, s.minimumMs);
    EXPECT_EQ(SplashScreen::kDisclaimerDelayMs, s.disclaimerDelayMs);
    EXPECT_EQ(SplashScreen::kUpdateDelayMs, s.updateDelayMs);
    EXPECT_EQ(SplashScreen::kStorageDelayMs, s.storageDelayMs);
}

// ---- through the real root view, session service and backend ---------------------------

// The least time on screen does not depend on the role: the table by role holds a
// shorter one, and the cases below that keep the splash minimum hold the full 1200 ms.
constexpr int kShortMinimumMs = 300;

// AppFixture is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SplashRouting : public AppFixture, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(SplashRouting, OpensTheRolesScreenNoSoonerThanTheSplashMinimum)
{
    const RouteCase& c = GetParam();
    // The shorter minimum must be in the active steps before startApp, because the splash is
    // already on screen when that call returns.
    steps.minimumMs = kShortMinimumMs;
    SplashSteps::active() = steps;
    if (c.role) {
        signInAndRestart(userWith(c.role, c.userType));
        // The backend confirms the same user that was signed in, so the expected screen does not
        // depend on whether the stored or the fetched record is used.
        backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", userWith(c.role, c.userType)}}));
    }
    startApp();
    ASSERT_TRUE(qobject_cast<SplashScreen*>(current()));
    const qint64 at = waitForFirstScreen();
    // Only a lower bound is checked; a slow machine may open the screen later without failing the
    // test.
    EXPECT_GE(at, kShortMinimumMs);
    EXPECT_EQ(current()->objectName().toStdString(), nameOf(c.expected));
    EXPECT_EQ(app->navigator()->depth(), 1) << "the splash is replaced, not covered";
    // The counter starts from a fresh fixture for each row, so 1 also rules out a second refresh
    // during the same start.
    EXPECT_EQ(configRefreshes, c.role ? 1 : 0) << "the signed-in configuration is fetched only with a session";
    if (c.role) {
        EXPECT_EQ(backend.requestsTo(kMe).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, SplashRouting, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, AnErrorInTheChecksGoesToWelcomeEvenWhenSignedIn)
{
    // The session is a valid admin's, which would otherwise lead to the admin panel. Ending at the
    // welcome screen therefore shows that the error decided the route.
    signInAndRestart(userWith("admin"));
    backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", userWith("admin")}}));
    steps.fonts = []() -> QCoro::Task<void> {
        throw std::runtime_error("font catalogue exploded");
        // Never reached, but its presence makes the lambda a coroutine. The exception is then kept
        // in the task and thrown where the splash awaits it, instead of straight out of the call.
        co_return;
    };
    keepTheSplashMinimum();
    startApp();
    // The error does not cut the splash short: the welcome screen too has to wait for the full
    // minimum.
    EXPECT_GE(waitForFirstScreen(), SplashScreen::kMinimumMs);
    EXPECT_TRUE(qobject_cast<WelcomeScreen*>(current()));
    // The session restore comes after the fonts in the order, so an error there must leave the
    // user request unsent.
    EXPECT_TRUE(backend.requestsTo(kMe).empty()) << "the steps after the error are skipped";
    EXPECT_TRUE(crashes.empty()) << "a check error is no crash";
}

TEST_F(AppFixture, SlowChecksKeepTheSplashAnother1200MsAfterThem)
{
    // Stays -1 if the step never runs, which the assertion after the wait turns into a failure.
    qint64 checksDoneAt = -1;
    steps.fonts = [this, &checksDoneAt]() -> QCoro::Task<void> {
        QTimer t;
        t.setSingleShot(true);
        // Qt's default coarse timer may fire about 5 percent early, here up to 75 ms, which could
        // break the check for at least 1500 ms.
        t.setTimerType(Qt::PreciseTimer);
        t.start(1500);
        // The timer lives in the coroutine's frame, so it survives the suspension, and the event
        // loop keeps running while the step waits.
        co_await t;
        checksDoneAt = sinceStart();
    };
    keepTheSplashMinimum();
    startApp();
    const qint64 at = waitForFirstScreen();
    ASSERT_GE(checksDoneAt, 1500);
    // With checks that end at 1500 ms, the screen may not open before 2700 ms. A minimum counted
    // from the start would already be over at 1200 ms and would fail here.
    EXPECT_GE(at, checksDoneAt + SplashScreen::kMinimumMs);
}

struct OrderCase {
    const char* name;
    // Null leaves the setting unwritten, as on a first start; the text "current" is replaced in
    // the test body.
    const char* storedVersion;
    std::vector<std::string> expected;
};

class SplashOrder : public AppFixture, public ::testing::WithParamInterface<OrderCase> {};

// Each step writes its name into one list. Most are replaced outright, but the restore, the
// version read and the version store also run the real step, because their results are needed for
// the route through the checks or for the final assertion.
TEST_P(SplashOrder, ChecksRunInOrder)
{
    // A session is needed for the expected lists, since the configuration refresh happens only
    // with one.
    signInAndRestart(userWith("user"));
    backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", userWith("user")}}));
    if (GetParam().storedVersion) {
        // "current" stands for this build's version text.
        QString v = QString::fromLatin1(GetParam().storedVersion);
        if (v == QLatin1String("current"))
            v = SplashScreen::appVersion();
        run(SettingsService::write(QStringLiteral("last_app_version"), v));
    }
    std::vector<std::string> seen;
    // Returns a step that records its name and does nothing else. The name is captured by value
    // because the step runs after mark has returned; the list is captured by reference, so it must
    // outlive the run.
    auto mark = [&seen](const char* n) {
        return [&seen, n]() -> QCoro::Task<void> {
            seen.push_back(n);
            co_return;
        };
    };
    steps.settingsMigrations = mark("migrations");
    steps.assetCache = mark("assetCache");
    steps.startThumbnailSweep = [&seen] { seen.push_back("thumbnailSweep"); };
    steps.stationLogo = mark("logo");
    steps.fonts = mark("fonts");
    steps.disclaimerAccepted = [&seen]() -> QCoro::Task<bool> {
        seen.push_back("disclaimer");
        co_return true;
    };
    // The real step is copied before the member is overwritten. Calling steps.restoreSession from
    // inside the new lambda would call the lambda itself again.
    auto restore = steps.restoreSession;
    steps.restoreSession = [&seen, restore]() -> QCoro::Task<bool> {
        seen.push_back("restore");
        co_return co_await restore();
    };
    // This name is in none of the expected lists, so being asked at all after a successful restore
    // would fail the test.
    steps.serverContactRequired = [&seen] {
        seen.push_back("serverContact");
        return false;
    };
    auto last = steps.lastAppVersion;
    // The real read runs behind the marker, so the version stored above decides between the
    // content check and the catalogue reset.
    steps.lastAppVersion = [&seen, last]() -> QCoro::Task<std::optional<QString>> {
        seen.push_back("lastVersion");
        co_return co_await last();
    };
    steps.checkContentVersion = mark("contentVersion");
    steps.resetCatalogue = mark("resetCatalogue");
    // The real store is kept as well; without it the check of the stored version at the end would
    // fail for the two cases that begin without the current one.
    auto store = steps.storeAppVersion;
    steps.storeAppVersion = [&seen, store]() -> QCoro::Task<void> {
        seen.push_back("storeVersion");
        co_await store();
    };
    steps.advertisingStart = mark("ads");
    steps.startConfigRefresh = [&seen] { seen.push_back("configRefresh"); };
    steps.checkForUpdate = [&seen]() -> QCoro::Task<SplashSteps::Offer> {
        seen.push_back("update");
        // An empty offer means there is no update to show, so the recorded order ends with the
        // check itself.
        co_return SplashSteps::Offer();
    };
    SplashSteps::active() = steps;
    startApp();
    waitForFirstScreen();
    // Comparing whole lists catches a missing, extra or repeated step as well as a wrong order.
    EXPECT_EQ(seen, GetParam().expected);
    // The stored version is the one the backend is told, without the build number.
    EXPECT_EQ(run(SettingsService::getLastAppVersion()).value_or(QString()), ApiService::appVersion());
}

// The steps up to the session restore are the same whatever version is stored; the cases differ
// only in what follows.
const std::vector<std::string> kHead{"migrations", "assetCache", "thumbnailSweep", "logo", "fonts", "disclaimer", "restore"};

// Appends to a copy, so kHead stays as it is for the next case. SameVersion becomes 7 + 5 = 12
// names, the other two 7 + 6 = 13.
std::vector<std::string> with(std::vector<std::string> tail)
{
    std::vector<std::string> v = kHead;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

// A missing version is handled like a different one: both reset the catalogue and store the
// version, and neither runs the separate content version step.
INSTANTIATE_TEST_SUITE_P(
    Versions, SplashOrder,
    ::testing::Values(OrderCase{"SameVersion", "current",
                                with({"lastVersion", "contentVersion", "ads", "configRefresh", "update"})},
                      OrderCase{"AfterAnUpdate", "6.1.28",
                                with({"lastVersion", "resetCatalogue", "storeVersion", "ads", "configRefresh", "update"})},
                      OrderCase{"FirstStart", nullptr,
                                with({"lastVersion", "resetCatalogue", "storeVersion", "ads", "configRefresh", "update"})}),
    [](const auto& info) { return std::string(info.param.name); });

// With a restored session the splash asks for the content version once when the version
// is unchanged; after an update it forgets the catalogue copies, asks again and stores
// the new version.
TEST_F(AppFixture, CatalogueVersionAfterARestoredSession)
{
    const char* kContent = "/v19/index.php/content_version";
    for (const bool updated : {false, true}) {
        SCOPED_TRACE(updated ? "after an update" : "same version");
        // The cache service is a single shared instance, so what the first round left in it would
        // otherwise reach the second.
        ApiCacheService::instance().resetForTesting();
        signInAndRestart(userWith("user"));
        backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", userWith("user")}}));
        // The answers differ by round, so the file read below shows that this round's answer was
        // stored and not one left from before.
        backend.on("GET", kContent, FakeResponse::json({{"status", true}, {"templates_updated", updated ? "B" : "A"}}));
        run(SettingsService::write(QStringLiteral("last_app_version"),
                                   updated ? QStringLiteral("6.1.28") : SplashScreen::appVersion()));
        startApp();
        waitForFirstScreen();
        EXPECT_EQ(backend.requestsTo(kContent).size(), 1u);
        EXPECT_EQ(run(SettingsService::getLastAppVersion()).value_or(QString()), SplashScreen::appVersion());
        QFile stored(ApiCacheService::cacheFolder() + QStringLiteral("/content_version.json"));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(Json::parse(stored.readAll().toStdString())["templates_updated"], updated ? "B" : "A");
        // The application of this round must be gone before the next sign-in and start; the event
        // pass lets events still queued run first.
        app.reset();
        QApplication::processEvents();
    }
}

// ---- session restore cases -------------------------------------------------------------

TEST_F(AppFixture, RefusedTokenOpensLoginRouteAndTheSplashNavigatesNowhere)
{
    signInAndRestart(userWith("admin"));
    backend.on("GET", kMe, FakeResponse::json({{"status", false}, {"message", "expired"}}, 401));
    steps.minimumMs = kShortMinimumMs;
    SplashSteps::active() = steps;
    startApp();
    // The wait looks for the login route instead of using waitForFirstScreen, and tests current()
    // first because it may be null between screens.
    ASSERT_TRUE(waitUntil([this] { return current() && Navigator::routeNameOf(current()) == QLatin1String("/login"); }));
    // The pointer is kept so that the later check compares the very same screen; a second welcome
    // screen would not pass.
    QWidget* login = current();
    EXPECT_TRUE(qobject_cast<WelcomeScreen*>(login));
    EXPECT_EQ(app->navigator()->depth(), 1) << "every other route removed";
    EXPECT_FALSE(QFile::exists(AuthService::tokenFile())) << "the token is gone";
    EXPECT_FALSE(auth().isSignedIn());
    // Waits 600 ms, twice the shortened minimum, so a navigation still pending in the splash would
    // have happened by then.
    spin(kShortMinimumMs + 300);
    EXPECT_EQ(current(), login) << "the closed splash must not navigate afterwards";
    EXPECT_EQ(app->navigator()->depth(), 1);
}

TEST_F(AppFixture, OfflineWithinTheWindowOpensTheRolesScreen)
{
    signInAndRestart(userWith("designer"));
    // 47 hours after kT0 here and 49 hours in the next test, so the two cases lie on either side
    // of the offline window's end.
    clock = kT0.addSecs(47 * 3600);
    backendUnreachable();
    startApp();
    waitForFirstScreen();
    EXPECT_TRUE(qobject_cast<AdminPanelScreen*>(current()));
    EXPECT_TRUE(auth().isSignedIn());
}

TEST_F(AppFixture, OfflinePastTheWindowAsksForTheServerFirstThenWelcome)
{
    signInAndRestart(userWith("admin"));
    clock = kT0.addSecs(49 * 3600);
    backendUnreachable();
    QString dialogTitle;
    bool screenBehindWasSplash = false;
    // The first screen comes only after the dialog is answered, so the click has to come from a
    // timer running in the event loop while the test waits. Being declared after the variables it
    // writes, the timer is destroyed before them.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            // The list of top-level widgets includes hidden ones, so a dialog counts only while it
            // is visible.
            if (!d || d->objectName() != QLatin1String("serverConnectionRequiredDialog") || !d->isVisible())
                continue;
            dialogTitle = d->windowTitle();
            // Read before the click, because answering the dialog lets the splash move on to the
            // next screen.
            screenBehindWasSplash = qobject_cast<SplashScreen*>(current()) != nullptr;
            if (auto* ok = d->findChild<QPushButton*>(QStringLiteral("serverConnectionRequiredOk")))
                ok->click();
        }
    });
    poll.start(20);
    startApp();
    waitForFirstScreen();
    EXPECT_EQ(dialogTitle, QStringLiteral("Server Connection Required"));
    EXPECT_TRUE(screenBehindWasSplash) << "the dialog comes before the first screen";
    EXPECT_TRUE(qobject_cast<WelcomeScreen*>(current()));
    EXPECT_TRUE(auth().serverContactRequired());
}

// ---- follow-ups ----------------------------------------------------------------------------

TEST_F(AppFixture, FollowUpsComeAfterTheFirstScreenInTheirOrder)
{
    qint64 updateAt = -1;
    steps.checkForUpdate = []() -> QCoro::Task<SplashSteps::Offer> {
        co_return std::make_shared<const Json>(Json{{"latest_version", "6.2.0"}, {"is_mandatory", false}});
    };
    steps.showUpdateDialog = [this, &updateAt](QWidget*, SplashSteps::Offer offer) {
        // A failed assertion leaves only this lambda, so updateAt stays -1 and the checks below
        // fail too.
        ASSERT_TRUE(offer);
        updateAt = sinceStart();
    };
    // Makes the storage check report a problem, whose message is the last follow-up and so ends
    // the wait.
    storageOk = false;
    SplashSteps::active() = steps;
    startApp();
    const qint64 shown = waitForFirstScreen();
    ASSERT_TRUE(waitUntil([&] { return storageProblemShown; }, 10000));
    // The 20 ms allow for a small gap between the moment the pauses are counted from and the
    // moment the test notes the screen. With the screen at 1210 ms, the disclaimer may come from
    // 1790 ms on.
    EXPECT_GE(disclaimerAt, shown + SplashScreen::kDisclaimerDelayMs - 20);
    EXPECT_GE(updateAt, shown + SplashScreen::kUpdateDelayMs - 20);
    EXPECT_GE(storageCheckAt, shown + SplashScreen::kStorageDelayMs - 20);
    EXPECT_LT(disclaimerAt, updateAt);
    EXPECT_LT(updateAt, storageCheckAt);
}

// On a first start with an update on offer, the update card waits until the terms are
// answered rather than opening on top of them.
TEST_F(AppFixture, AnUpdateOfferWaitsUntilTheTermsAreAnswered)
{
    qint64 updateAt = -1;
    qint64 termsClosedAt = -1;
    steps.checkForUpdate = []() -> QCoro::Task<SplashSteps::Offer> {
        co_return std::make_shared<const Json>(Json{{"latest_version", "6.2.0"}, {"is_mandatory", false}});
    };
    steps.showUpdateDialog = [this, &updateAt](QWidget*, SplashSteps::Offer) { updateAt = sinceStart(); };
    // Only the order counts here: shorter pauses, the terms still open before the update
    // falls due and read until well after it.
    steps.disclaimerDelayMs = 100;
    steps.updateDelayMs = 200;
    // 200 + 300 = 500 ms of reading. The terms open at about 100 ms and close at about 600 ms, so
    // an update due at 200 ms has to wait some 400 ms.
    const int readingMs = steps.updateDelayMs + 300;
    steps.showDisclaimer = [this, &termsClosedAt, readingMs](QWidget*) -> QCoro::Task<void> {
        disclaimerAt = sinceStart();
        // Suspends without blocking the event loop, so the update can really fall due while the
        // terms are open.
        co_await QCoro::sleepFor(std::chrono::milliseconds(readingMs)); // the user reads
        termsClosedAt = sinceStart();
    };
    SplashSteps::active() = steps;
    startApp();
    waitForFirstScreen();
    ASSERT_TRUE(waitUntil([&] { return updateAt >= 0; }, 8000));
    // An update shown too early ends the wait with termsClosedAt still at -1, and the comparison
    // below would then pass; this assertion catches that case.
    ASSERT_GE(termsClosedAt, 0);
    EXPECT_GE(updateAt, termsClosedAt) << "the update card opened over the terms";
}

TEST_F(AppFixture, AcceptedDisclaimerAndNoOfferShowNothingButTheStorageCheck)
{
    run(SettingsService::setDisclaimerAccepted());
    // Shorter pauses in their order: a disclaimer wrongly scheduled would fall due
    // before the storage check.
    steps.disclaimerDelayMs = 50;
    steps.updateDelayMs = 100;
    steps.storageDelayMs = 150;
    SplashSteps::active() = steps;
    startApp();
    waitForFirstScreen();
    // The storage check falls due last, at 150 ms, so once it has run the due times of the other
    // two, 50 and 100 ms, have passed.
    ASSERT_TRUE(waitUntil([&] { return storageCheckAt >= 0; }, 10000));
    spin(50);
    EXPECT_EQ(disclaimerAt, -1);
    EXPECT_FALSE(storageProblemShown);
}

} // namespace
