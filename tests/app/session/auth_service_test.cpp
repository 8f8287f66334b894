/*
 * Drives the process-wide AuthService through sign-in, restart, sign-out and account calls against
 * a fake HTTP backend. The fixture points Env at that backend, installs a clock the tests can move
 * and records routes the service navigates to. Tests of start-up first sign in, then wipe the
 * in-memory session, so that init() has to rebuild it from the token file and the user cache. What
 * decides the outcome there is the answer to auth/me, the age of the last server contact and
 * whether the cache is unaltered. AuthService, ApiService, Env and the navigator key outlive a
 * test, so they are reset around each one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QSignalSpy>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/navigator_key.h"
#include "app/utils/atomic_json_file.h"
#include "session_test_support.h"
#include "support/fake_backend.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using Json = nlohmann::ordered_json;
using sessiontest::run;

namespace {

// Moment of every login that goes through signInAndRestart(); the cases give their times as
// offsets from it.
const QDateTime kT0(QDate(2026, 3, 10), QTime(9, 0, 0));

// Without a role the key is left out altogether, not set to null. must_change_password starts as
// true so that the password test can see it cleared.
Json userMap(const char* role = nullptr)
{
    Json u{{"id", 42}, {"name", "Asha"}, {"email", "asha@example.com"}, {"user_type", "reporter"},
           {"parent_agency_id", 7}, {"agency_blocked", false}, {"must_change_password", true}};
    if (role)
        u["role"] = role;
    return u;
}

class AuthServiceTest : public ::testing::Test {
protected:
    // The backend has to run before its base URL can be handed to Env. A failed ASSERT here makes
    // gtest skip the test body, while TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        auth().resetForTesting();
        // The lambda reads the member at call time, so a test moves time just by assigning to
        // clock. It is installed again after every resetForTesting() that a test makes midway.
        auth().setClockForTesting([this]() { return clock; });
        AuthService::navigatorKey().attach(&host, [this](const QString& route) { routes << route; });
        backend.on("POST", "/v19/index.php/auth/login",
                   FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", userMap()}}));
    }
    // The navigator callback and the clock lambda capture this fixture, and the singletons live
    // longer than it does, so both must be let go before it is destroyed.
    void TearDown() override
    {
        AuthService::navigatorKey().detach();
        auth().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    static AuthService& auth() { return AuthService::instance(); }

    // Signs in at `clock` and then forgets the in-memory session, as a restart would.
    void signInAndRestart()
    {
        // An ASSERT in a helper leaves only the helper, not the calling test.
        const Json reply = run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply["status"].get<bool>());
        // The cache must be on disk before memory is wiped, because the next init() has nothing
        // else to restore the user from.
        run(AtomicJsonFile::flush(AuthService::userCacheFile()));
        auth().resetForTesting();
        auth().setClockForTesting([this]() { return clock; });
        // ApiService holds its own copy of the token. Clearing it means a Bearer header seen later
        // can only come from the token file.
        ApiService::instance().setToken(std::nullopt);
    }
    // Points requests at a loopback port where normally nothing listens, so they fail to connect
    // rather than get a refusal. The fake backend keeps running but is no longer asked.
    void backendUnreachable() { Env::setOverrides(QStringLiteral("http://127.0.0.1:1"), std::nullopt); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    sessiontest::IsolatedHome home;
    FakeBackend backend;
    QDateTime clock = kT0;
    QWidget host;
    QStringList routes;
};

TEST_F(AuthServiceTest, LoginSendsDeviceAndStoresTheTokenSealed)
{
    const Json reply = run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
    EXPECT_TRUE(reply["status"].get<bool>());
    const auto r = backend.requests().at(0);
    const Json body = r.json();
    EXPECT_EQ(body["email"], "asha@example.com");
    EXPECT_EQ(body["password"], "pw");
    EXPECT_EQ(body["platform"], "linux");
    EXPECT_EQ(body["device_id"].get<std::string>().size(), 64u);

    EXPECT_EQ(ApiService::instance().token(), QStringLiteral("tok-1"));
    ASSERT_TRUE(auth().user());
    EXPECT_EQ((*auth().user())["id"], 42);
    QFile token(AuthService::tokenFile());
    ASSERT_TRUE(token.open(QIODevice::ReadOnly));
    const QByteArray stored = token.readAll();
    // Reads the raw bytes: the token must not be found in them, and the TWS1 prefix marks the
    // sealed form.
    EXPECT_FALSE(stored.contains("tok-1"));
    EXPECT_TRUE(stored.startsWith("TWS1"));
    // Masks out the group and other read bits; both must be clear.
    EXPECT_EQ(token.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST_F(AuthServiceTest, InitWithoutTokenAsksNothing)
{
    EXPECT_FALSE(run(auth().init()));
    EXPECT_EQ(backend.requestCount(), 0u);
}

// The cached user has no role, so isAdmin() can only come from the auth/me reply. The request
// itself still carries tok-1 from the file; tok-2 takes over after the answer.
TEST_F(AuthServiceTest, InitRestoresOnlineAndTakesARenewedToken)
{
    signInAndRestart();
    backend.on("GET", "/v19/index.php/auth/me",
               FakeResponse::json({{"status", true}, {"token", "tok-2"}, {"user", userMap("admin")}}));
    EXPECT_TRUE(run(auth().init()));
    EXPECT_TRUE(auth().roles().isAdmin());
    EXPECT_EQ(ApiService::instance().token(), QStringLiteral("tok-2"));
    EXPECT_EQ(backend.requestsTo("/v19/index.php/auth/me").at(0).header("Authorization"), "Bearer tok-1");
}

// The clock stays at the time of login, well inside the offline window, so the failed start shows
// that a 401 rules out the cached session.
TEST_F(AuthServiceTest, UnauthorisedAtStartSignsOutWithoutOfflineWindow)
{
    signInAndRestart();
    backend.on("GET", "/v19/index.php/auth/me", FakeResponse::json({{"status", false}, {"message", "expired"}}, 401));
    EXPECT_FALSE(run(auth().init()));
    // Lets work posted during init() run before the files and routes are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(auth().user());
    EXPECT_FALSE(QFile::exists(AuthService::tokenFile()));
    EXPECT_FALSE(QFile::exists(AuthService::userCacheFile()));
    EXPECT_EQ(routes, QStringList{QStringLiteral("/login")});
}

// Any refusal of the session check other than a 401 (a 200 with status false, a 403, a
// 5xx page) falls back to the sealed offline window, which still counts its 48 hours.
struct RefusalCase {
    const char* name;
    FakeResponse reply;
    // Added to the login time, which is the last successful contact.
    qint64 secondsAfterContact;
    bool accepted;
};

class RefusalAtStartTest : public AuthServiceTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalAtStartTest, TriesTheOfflineWindow)
{
    signInAndRestart();
    backend.on("GET", "/v19/index.php/auth/me", GetParam().reply);
    // Moved only after the login, so the stored contact time remains kT0. At 47 hours the cached
    // session is accepted, at 49 hours it is not.
    clock = kT0.addSecs(GetParam().secondsAfterContact);
    EXPECT_EQ(run(auth().init()), GetParam().accepted);
    EXPECT_EQ(bool(auth().user()), GetParam().accepted);
    // The token file survives exactly when the session is accepted. Even a rejected start makes no
    // navigation, unlike the 401 case.
    EXPECT_EQ(QFile::exists(AuthService::tokenFile()), GetParam().accepted);
    EXPECT_TRUE(routes.isEmpty()) << "no forced sign-out";
}

// The case names become part of the test names, where gtest wants plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalAtStartTest,
    ::testing::Values(
        RefusalCase{"StatusFalseWithin48h", FakeResponse::json({{"status", false}, {"message", "try later"}}), 47 * 3600, true},
        RefusalCase{"StatusFalsePast48h", FakeResponse::json({{"status", false}, {"message", "try later"}}), 49 * 3600, false},
        RefusalCase{"ForbiddenWithin48h", FakeResponse::json({{"status", false}, {"message", "blocked"}}, 403), 3600, true},
        RefusalCase{"ServerFailureWithin48h", FakeResponse::text("<html>502</html>", 502, "text/html"), 3600, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct WindowCase {
    const char* name;
    qint64 secondsAfterContact;
    bool accepted;
};

class OfflineWindowTest : public AuthServiceTest, public ::testing::WithParamInterface<WindowCase> {};

// Hours are cut down to whole ones before the comparison: 48 * 3600 + 1800 seconds is 48.5 hours,
// counts as 48 and passes, while 49 hours fails. A clock one hour before the contact is refused
// too, so turning it back can't stretch the window.
TEST_P(OfflineWindowTest, WindowCountsWholeHoursFromTheLastContact)
{
    signInAndRestart();
    backendUnreachable();
    clock = kT0.addSecs(GetParam().secondsAfterContact);
    EXPECT_EQ(run(auth().init()), GetParam().accepted);
    EXPECT_EQ(QFile::exists(AuthService::tokenFile()), GetParam().accepted);
    // Set when the window is what refuses the start; an edited cache is refused with this flag
    // left false.
    EXPECT_EQ(auth().serverContactRequired(), !GetParam().accepted);
    if (GetParam().accepted) {
        ASSERT_TRUE(auth().user());
        EXPECT_EQ((*auth().user())["id"], 42);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, OfflineWindowTest,
                         ::testing::Values(WindowCase{"OneHour", 3600, true},
                                           WindowCase{"FortyEightAndAHalfHours", 48 * 3600 + 1800, true},
                                           WindowCase{"FortyNineHours", 49 * 3600, false},
                                           WindowCase{"ClockSetBack", -3600, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The contact time must stay at the login. If the offline start at 40 hours renewed it, the second
// start at 49 hours would be only 9 hours later and would pass.
TEST_F(AuthServiceTest, AnOfflineStartDoesNotMoveTheWindow)
{
    signInAndRestart();
    backendUnreachable();
    clock = kT0.addSecs(40 * 3600);
    ASSERT_TRUE(run(auth().init()));
    // Gets any cache write made by that start onto the disk, so the second start would see a moved
    // contact time.
    run(AtomicJsonFile::flush(AuthService::userCacheFile()));
    auth().resetForTesting();
    auth().setClockForTesting([this]() { return clock; });
    clock = kT0.addSecs(49 * 3600);
    EXPECT_FALSE(run(auth().init()));
}

struct TamperCase {
    const char* name;
    // Changes the parsed cache document in place before it is written back.
    std::function<void(Json&)> edit;
};

class TamperedCacheTest : public AuthServiceTest, public ::testing::WithParamInterface<TamperCase> {};

// One hour after contact an untouched cache is accepted, as the OneHour case shows, so the refusal
// here comes from the edit alone.
TEST_P(TamperedCacheTest, AnEditedCacheIsRefused)
{
    signInAndRestart();
    Json doc = run(AtomicJsonFile::read(AuthService::userCacheFile()));
    ASSERT_TRUE(doc.is_object());
    GetParam().edit(doc);
    run(AtomicJsonFile::write(AuthService::userCacheFile(), doc));
    run(AtomicJsonFile::flush(AuthService::userCacheFile()));
    backendUnreachable();
    clock = kT0.addSecs(3600);
    EXPECT_FALSE(run(auth().init()));
    EXPECT_FALSE(auth().user());
    // Tells this refusal apart from an expired window. The ContactTime edit puts the contact 47
    // hours ahead of the clock, yet it must not be reported like ClockSetBack.
    EXPECT_FALSE(auth().serverContactRequired());
}

// The edits cover changed values, keys that were not there before, and a hash replaced or removed.
// AgencyBlock shows that an edit that takes rights away is refused just the same.
INSTANTIATE_TEST_SUITE_P(
    Edits, TamperedCacheTest,
    ::testing::Values(
        TamperCase{"ContactTime", [](Json& d) { d["last_server_contact"] = "2026-03-12T09:00:00.000"; }},
        TamperCase{"Role", [](Json& d) { d["user"]["role"] = "admin"; }},
        TamperCase{"Rights", [](Json& d) { d["user"]["can_save_gallery"] = true; }},
        TamperCase{"AgencyBlock", [](Json& d) { d["user"]["agency_blocked"] = true; }},
        TamperCase{"OldStyleHash", [](Json& d) { d["hash"] = "0badc0de"; }},
        TamperCase{"NoHash", [](Json& d) { d.erase("hash"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthServiceTest, PlainTokenOfAnOlderVersionIsRewrittenSealed)
{
    // No login has run here, and opening a QFile does not create missing directories.
    QDir().mkpath(QFileInfo(AuthService::tokenFile()).absolutePath());
    {
        // The inner scope closes the file, and so writes it out, before init() reads it.
        QFile f(AuthService::tokenFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain-token\n");
    }
    backend.on("GET", "/v19/index.php/auth/me", FakeResponse::json({{"status", true}, {"user", userMap()}}));
    EXPECT_TRUE(run(auth().init()));
    // The newline at the end of the file must not reach the header. The reply brings no new token,
    // so what is sealed afterwards is this same one.
    EXPECT_EQ(backend.requests().at(0).header("Authorization"), "Bearer plain-token");
    QFile f(AuthService::tokenFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    EXPECT_TRUE(stored.startsWith("TWS1"));
    EXPECT_FALSE(stored.contains("plain-token"));
}

TEST_F(AuthServiceTest, LogoutClearsEverythingAndRunsHooks)
{
    int hooks = 0;
    auth().addSignOutHook([&]() { ++hooks; });
    run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
    // Makes sure the cache has been written, so that its absence after logout means it was
    // removed.
    run(AtomicJsonFile::flush(AuthService::userCacheFile()));
    run(auth().logout());
    EXPECT_EQ(hooks, 1);
    EXPECT_FALSE(auth().user());
    EXPECT_FALSE(ApiService::instance().token());
    EXPECT_FALSE(QFile::exists(AuthService::tokenFile()));
    EXPECT_FALSE(QFile::exists(AuthService::userCacheFile()));
    EXPECT_TRUE(routes.isEmpty()); // the caller navigates
}

TEST_F(AuthServiceTest, AgencyBlockedNotifierFollowsTheUser)
{
    // Two signals are expected: false to true at login, true to false at logout.
    QSignalSpy spy(&auth(), &AuthService::agencyBlockedChanged);
    Json blocked = userMap();
    blocked["agency_blocked"] = true;
    // Takes the place of the fixture's default login answer for this route.
    backend.on("POST", "/v19/index.php/auth/login", FakeResponse::json({{"status", true}, {"token", "t"}, {"user", blocked}}));
    run(auth().login(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(auth().agencyBlocked());
    EXPECT_TRUE(auth().roles().isAgencyBlocked());
    run(auth().logout());
    EXPECT_FALSE(auth().agencyBlocked());
    ASSERT_EQ(spy.count(), 2);
}

TEST_F(AuthServiceTest, AccountCallsSendOnlyWhatIsGiven)
{
    backend.on("POST", "/v19/index.php/account/request_delete", FakeResponse::json({{"status", true}}));
    backend.on("POST", "/v19/index.php/auth/locale_update", FakeResponse::json({{"status", true}}));
    backend.on("POST", "/v19/index.php/auth/reset_password", FakeResponse::json({{"status", true}}));
    // A reason of nothing but spaces is trimmed to empty and then left out, which gives an empty
    // object; the second call sends its reason without the outer spaces.
    run(auth().requestAccountDeletion(QStringLiteral("   ")));
    run(auth().requestAccountDeletion(QStringLiteral("  moving on ")));
    LocaleUpdate locale;
    locale.country = QStringLiteral("India");
    locale.countryCode = QStringLiteral("IN");
    run(auth().updateLocale(locale));
    run(auth().resetPassword(QStringLiteral("a@b.c"), QStringLiteral("new"), QStringLiteral("123456")));

    const auto deletes = backend.requestsTo("/v19/index.php/account/request_delete");
    EXPECT_EQ(deletes.at(0).json(), Json::object());
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(deletes.at(1).json(), (Json{{"reason", "moving on"}}));
    EXPECT_EQ(backend.requestsTo("/v19/index.php/auth/locale_update").at(0).json(),
              (Json{{"country", "India"}, {"country_code", "IN"}}));
    // The call passes the new password before the code, and both are strings, so this would catch
    // the two being swapped.
    EXPECT_EQ(backend.requestsTo("/v19/index.php/auth/reset_password").at(0).json(),
              (Json{{"email", "a@b.c"}, {"otp", "123456"}, {"new_password", "new"}}));
}

TEST_F(AuthServiceTest, ProfileCallsUpdateTheUserOnlyOnSuccessWithAUser)
{
    run(auth().login(QStringLiteral("a"), QStringLiteral("b")));
    // Answers are given in order: the first change is refused and must leave the flag set. The
    // second succeeds without a user in the reply, so the service has to clear the flag itself.
    backend.onSequence("POST", "/v19/index.php/auth/password",
                       {FakeResponse::json({{"status", false}, {"message", "wrong"}}), FakeResponse::json({{"status", true}})});
    run(auth().changePassword(QStringLiteral("bad"), QStringLiteral("n")));
    EXPECT_TRUE(auth().roles().mustChangePassword());
    run(auth().changePassword(QStringLiteral("good"), QStringLiteral("n")));
    EXPECT_FALSE(auth().roles().mustChangePassword());

    // The first answer succeeds but carries no user, so the name stays Asha although Renamed was
    // sent. Only the user in the second answer changes it.
    backend.onSequence("POST", "/v19/index.php/auth/update",
                       {FakeResponse::json({{"status", true}}),
                        FakeResponse::json({{"status", true}, {"user", {{"id", 42}, {"name", "Renamed"}}}})});
    run(auth().updateProfile(QStringLiteral("Renamed"), std::nullopt));
    EXPECT_EQ(auth().roles().userName(), QStringLiteral("Asha"));
    // The argument passed as nullopt does not appear in the body.
    EXPECT_EQ(backend.requestsTo("/v19/index.php/auth/update").at(0).json(), (Json{{"name", "Renamed"}}));
    run(auth().updateProfile(QStringLiteral("Renamed"), std::nullopt));
    EXPECT_EQ(auth().roles().userName(), QStringLiteral("Renamed"));
}

TEST_F(AuthServiceTest, DeviceCheckSignsOutOnlyWhenInactive)
{
    run(auth().login(QStringLiteral("a"), QStringLiteral("b")));
    backend.on("GET", "/v19/index.php/auth/device_check", FakeResponse::json({{"status", true}, {"active", true}}));
    run(AuthService::verifyDeviceOrLogout(&host));
    EXPECT_TRUE(auth().user());

    backend.on("GET", "/v19/index.php/auth/device_check",
               FakeResponse::json({{"status", true}, {"active", false}, {"message", "Signed in elsewhere"}}));
    // Close the dialog as soon as it shows.
    sessiontest::whenShown<QDialog>("sessionExpiredDialog", [](QDialog* d) {
        // The server's message has to appear in one of the dialog's labels, whichever that is.
        bool found = false;
        for (QLabel* l : d->findChildren<QLabel*>())
            found = found || l->text() == QLatin1String("Signed in elsewhere");
        EXPECT_TRUE(found);
        // Ends the dialog so that the waiting call below can finish.
        d->accept();
    });
    run(AuthService::verifyDeviceOrLogout(&host));
    EXPECT_FALSE(auth().user());
    // Here the service navigates by itself, whereas after logout() that is left to the caller.
    EXPECT_EQ(routes, QStringList{QStringLiteral("/login")});
}

// A 428 reply makes the client ask for a code and send the same request again with it in
// X-Op-Code. The caller sees only the final answer.
TEST_F(AuthServiceTest, SecurityCodeDialogFeedsTheRepeat)
{
    run(auth().login(QStringLiteral("a"), QStringLiteral("b")));
    backend.onSequence("POST", "/v19/index.php/admin/user_delete",
                       {FakeResponse::json({{"status", false}}, 428), FakeResponse::json({{"status", true}})});
    sessiontest::whenShown<QDialog>("securityCodeDialog", [](QDialog* d) {
        auto* field = d->findChild<QLineEdit*>(QStringLiteral("securityCodeField"));
        // Leaves just this lambda on failure, before the null field would be used.
        ASSERT_TRUE(field);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        // The surrounding spaces are there to be trimmed: the header must read 9911.
        field->setText(QStringLiteral(" 9911 "));
        // Stands in for the Enter key, which submits the dialog.
        emit field->returnPressed();
    });
    const Json reply = run(ApiService::instance().post(QStringLiteral("admin/user_delete"), Json::object()));
    EXPECT_TRUE(reply["status"].get<bool>());
    // Index 1 is the repeat; index 0 is the request that got the 428.
    EXPECT_EQ(backend.requestsTo("/v19/index.php/admin/user_delete").at(1).header("X-Op-Code"), "9911");
}

} // namespace
