/*
 * Drives the ApiService singleton with canned HTTP replies and checks three sides of it: the
 * requests that reach the server, the result or failure the caller gets, and the lines that reach
 * the log. A typical test registers replies on the fixture's backend, calls the service, runs the
 * returned coroutine to its end with `run`, then reads the recorded requests and the captured log.
 * Token, callbacks, time-outs, environment overrides and edition key are process-wide state, so
 * the fixture sets them up before a test and clears them after it. The tests on resending and
 * time-outs depend on real delays, and their numbers are chosen to fit one another.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/network_failure.h"
#include "session_test_support.h"
#include "support/fake_backend.h"
#include "platform/edition_table.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using Json = nlohmann::ordered_json;
using sessiontest::run;

namespace {

// gtest builds a new fixture object for each test, so `logLines` starts empty and `prompts` at 0
// without further work. The service behind `api()` is a singleton and lives on between tests,
// which is why it is reset both before and after a test.
class ApiServiceTest : public ::testing::Test {
protected:
    // The backend has to be running before its base URL goes into the overrides. If it does not
    // start, the assertion leaves SetUp at once, gtest skips the test body, and TearDown still
    // runs.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("test-app-secret"));
        api().resetForTesting();
        // The sink captures the fixture, while the service outlives it: no line may be logged
        // through this sink once the fixture is destroyed.
        api().setLogSinkForTesting([this](const QString& line) { logLines << line; });
    }
    void TearDown() override
    {
        api().resetForTesting();
        Env::clearOverrides();
        // Tests that expect "BRISQUEL" in the header set no key themselves, so a key left over
        // from the edition test would change what they see.
        platform::setBuildEditionKeyForTesting(std::nullopt);
    }
    static ApiService& api() { return ApiService::instance(); }

    // A security-code prompt that answers `code` and counts its calls.
    void promptAnswering(std::optional<QString> code)
    {
        // `this` and `code` live in the lambda object, not in the coroutine frame. The stored
        // callback must therefore stay alive, and must not be replaced, until a prompt it started
        // has finished.
        api().setOnSecurityCodeRequired([this, code]() -> QCoro::Task<std::optional<QString>> {
            ++prompts;
            co_return code;
        });
    }

    FakeBackend backend;
    QStringList logLines;
    int prompts = 0;
};

// Callers pass a path such as "auth/me"; the replies are registered under the full path with its
// "/v19/index.php/" prefix, so a wrong prefix would miss them. One request per verb shows that the
// common headers do not depend on the method.
TEST_F(ApiServiceTest, EveryRequestCarriesTheCommonHeadersUnderTheVersionedPath)
{
    backend.on("GET", "/v19/index.php/auth/me", FakeResponse::json({{"status", true}}));
    backend.on("POST", "/v19/index.php/auth/update", FakeResponse::json({{"status", true}}));
    backend.on("DELETE", "/v19/index.php/admin/category/7", FakeResponse::json({{"status", true}}));
    api().setToken(QStringLiteral("tok-123"));

    EXPECT_TRUE(run(api().get(QStringLiteral("auth/me")))["status"].get<bool>());
    EXPECT_TRUE(run(api().post(QStringLiteral("auth/update"), Json{{"name", "A"}}))["status"].get<bool>());
    EXPECT_TRUE(run(api().del(QStringLiteral("admin/category/7")))["status"].get<bool>());

    const auto requests = backend.requests();
    // A fatal check, because the lines below index the list. Each call was run to its end before
    // the next began, so index 0 is the GET, 1 the POST and 2 the DELETE.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) {
        SCOPED_TRACE(r.method + " " + r.path);
        EXPECT_EQ(r.header("Authorization"), "Bearer tok-123");
        EXPECT_EQ(r.header("X-Reseller-Id"), "BRISQUEL");
        EXPECT_EQ(r.header("X-App-Version"), "6.1.29");
        EXPECT_EQ(r.header("X-App-Secret"), "test-app-secret");
        EXPECT_FALSE(r.hasHeader("X-Op-Code"));
    }
    // A GET has no body and so names no content type; the POST names JSON and carries the object
    // just as it was passed in.
    EXPECT_FALSE(requests[0].hasHeader("Content-Type"));
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].json(), (Json{{"name", "A"}}));
}

// The edition key goes with every request as the table takes it: a key the table lacks
// is sent as "MASTER", never as it was configured.
TEST_F(ApiServiceTest, TheEditionHeaderIsTheKeyAsTheEditionTableTakesIt)
{
    // `buildKey` is the key as configured, `sent` the value expected in X-Reseller-Id. The first
    // row is a key the table has; the other rows fall back.
    struct Case {
        const char* buildKey;
        const char* sent;
    };
    const Case cases[] = {
        {"DEMOKEY", "DEMOKEY"},
        {"NO_SUCH_EDITION", "MASTER"},
        {"brisquel", "MASTER"}, // keys are compared exactly
        {"", "MASTER"},
    };
    backend.on("GET", "/v19/index.php/reseller/public_info", FakeResponse::json({{"status", true}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildKey);
        platform::setBuildEditionKeyForTesting(std::string(c.buildKey));
        // Without clearing, the second row would find two recorded requests, and index 0 would
        // still be the request of the first row.
        backend.clearRequests();
        run(api().get(QStringLiteral("reseller/public_info")));
        ASSERT_EQ(backend.requestCount(), 1u);
        EXPECT_EQ(backend.requests()[0].header("X-Reseller-Id"), c.sent);
    }
}

// The fixture's reset leaves no token and this test sets none. The header has to be absent
// altogether, not sent with an empty value, while the edition header still goes out.
TEST_F(ApiServiceTest, NoAuthorizationWithoutToken)
{
    backend.on("GET", "/v19/index.php/reseller/public_info", FakeResponse::json({{"status", true}}));
    run(api().get(QStringLiteral("reseller/public_info")));
    ASSERT_EQ(backend.requestCount(), 1u);
    EXPECT_FALSE(backend.requests()[0].hasHeader("Authorization"));
    EXPECT_EQ(backend.requests()[0].header("X-Reseller-Id"), "BRISQUEL");
}

// The path followed here: the POST gets 428, the prompt opens and makes a GET of its own, the
// prompt answers " 4711 ", and the POST is repeated with "4711" in X-Op-Code, blanks trimmed. The
// caller sees only the reply to the repeat.
TEST_F(ApiServiceTest, SecurityCodeGoesOnlyOnTheOneRepeatedRequest)
{
    // The first POST takes the 428 and the second takes the success, so the message "deleted" can
    // reach the caller only if the request was repeated.
    backend.onSequence("POST", "/v19/index.php/admin/user_delete",
                       {FakeResponse::json({{"status", false}, {"message", "code needed"}}, 428),
                        FakeResponse::json({{"status", true}, {"message", "deleted"}})});
    backend.on("GET", "/v19/index.php/admin/users", FakeResponse::json({{"status", true}}));
    // While the prompt is open another request is built: it must not carry the code.
    api().setOnSecurityCodeRequired([this]() -> QCoro::Task<std::optional<QString>> {
        ++prompts;
        co_await api().get(QStringLiteral("admin/users"));
        co_return QStringLiteral(" 4711 ");
    });

    const Json reply = run(api().post(QStringLiteral("admin/user_delete"), Json{{"id", 5}}));
    EXPECT_EQ(reply["message"], "deleted");
    EXPECT_EQ(prompts, 1);
    // A GET after the repeat shows that the code does not stick to the service once it has been
    // used.
    run(api().get(QStringLiteral("admin/users")));

    const auto posts = backend.requestsTo("/v19/index.php/admin/user_delete");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_FALSE(posts[0].hasHeader("X-Op-Code"));
    EXPECT_EQ(posts[1].header("X-Op-Code"), "4711");
    // The repeat has to carry the same body as the first sending, or the server would act on
    // different data from what the user confirmed.
    EXPECT_EQ(posts[1].json(), (Json{{"id", 5}}));
    // Covers both GETs, the one made while the prompt was open and the one made after the repeat.
    for (const auto& get : backend.requestsTo("/v19/index.php/admin/users"))
        EXPECT_FALSE(get.hasHeader("X-Op-Code"));
    for (const QString& line : logLines)
        EXPECT_FALSE(line.contains(QStringLiteral("4711"))) << line.toStdString();
}

// One answer of the prompt that yields no code. `name` becomes the suffix of the test's name, so
// it must be unique within the suite and use only characters gtest accepts there.
struct PromptCase {
    const char* name;
    std::optional<QString> answer;
};

class SecurityCodeRefusedTest : public ApiServiceTest, public ::testing::WithParamInterface<PromptCase> {};

// The three answers lead to the same end: one prompt, one request, and the body of the 428 handed
// to the caller as the reply. The count of 1 shows that no second request went out, not even one
// with an empty code.
TEST_P(SecurityCodeRefusedTest, NoUsableCodeReturnsThe428ReplyWithoutRepeat)
{
    backend.on("POST", "/v19/index.php/admin/user_delete",
               FakeResponse::json({{"status", false}, {"message", "security code required"}}, 428));
    promptAnswering(GetParam().answer);
    const Json reply = run(api().post(QStringLiteral("admin/user_delete"), Json::object()));
    EXPECT_EQ(reply["message"], "security code required");
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(backend.requestCount(), 1u);
}

// Codes are trimmed before use, so "Blanks" ends up the same as "Empty". Both are real answers
// from the prompt, unlike `nullopt`, and still must not cause a repeat.
INSTANTIATE_TEST_SUITE_P(Answers, SecurityCodeRefusedTest,
                         ::testing::Values(PromptCase{"Cancelled", std::nullopt},
                                           PromptCase{"Empty", QString()},
                                           PromptCase{"Blanks", QStringLiteral("   ")}),
                         [](const auto& info) { return std::string(info.param.name); });

// The backend answers every sending with 428, so prompting on each of them would go on without
// end. Traced: 428, prompt answers "1111", repeat, 428 again, returned. That makes two requests
// and one prompt.
TEST_F(ApiServiceTest, A428ToTheRepeatIsReturnedWithoutASecondPrompt)
{
    backend.on("DELETE", "/v19/index.php/admin/release_delete/3",
               FakeResponse::json({{"status", false}, {"message", "wrong code"}}, 428));
    promptAnswering(QStringLiteral("1111"));
    const Json reply = run(api().del(QStringLiteral("admin/release_delete/3")));
    EXPECT_EQ(reply["message"], "wrong code");
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(backend.requestCount(), 2u);
}

// A usable code is on offer here, so the missing repeat comes from the method being GET and not
// from the answer. The 428 body is returned like any other reply.
TEST_F(ApiServiceTest, A428ToAGetIsReturnedWithoutAPrompt)
{
    backend.on("GET", "/v19/index.php/admin/settings",
               FakeResponse::json({{"status", false}, {"message", "code"}}, 428));
    promptAnswering(QStringLiteral("1"));
    const Json reply = run(api().get(QStringLiteral("admin/settings")));
    EXPECT_FALSE(reply["status"].get<bool>());
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(backend.requestCount(), 1u);
}

// A 401 to a request sent with a token clears the token and calls the sign-out callback, yet the
// caller still receives the server's message. Several requests may fail together when a session
// expires, and the dropped token is what keeps the callback at one call.
TEST_F(ApiServiceTest, UnauthorisedDropsTheTokenAndSignsOutOnce)
{
    backend.on("GET", "/v19/index.php/auth/me", FakeResponse::json({{"status", false}, {"message", "expired"}}, 401));
    backend.on("POST", "/v19/index.php/x", FakeResponse::json({{"status", false}, {"message", "expired"}}, 401));
    int signOuts = 0;
    // The callback refers to a local variable of the test, so it must not be called after the test
    // body has returned.
    api().setOnUnauthorized([&]() { ++signOuts; });
    api().setToken(QStringLiteral("t"));

    const Json reply = run(api().get(QStringLiteral("auth/me")));
    EXPECT_EQ(reply["message"], "expired");
    EXPECT_FALSE(api().token().has_value());
    EXPECT_EQ(signOuts, 1);
    // Without a token a later 401 changes nothing more.
    run(api().post(QStringLiteral("x"), Json::object()));
    EXPECT_EQ(signOuts, 1);
}

// Here the 401 means a wrong password typed into a form, not an expired session, so the user must
// stay signed in.
TEST_F(ApiServiceTest, Allow401LeavesTheSessionAlone)
{
    backend.on("POST", "/v19/index.php/agency/sub_reset", FakeResponse::json({{"status", false}, {"message", "wrong password"}}, 401));
    int signOuts = 0;
    api().setOnUnauthorized([&]() { ++signOuts; });
    api().setToken(QStringLiteral("t"));
    // The third argument turns off the 401 handling for this one request; the token and the
    // sign-out count are checked after it.
    const Json reply = run(api().post(QStringLiteral("agency/sub_reset"), Json::object(), true));
    EXPECT_EQ(reply["message"], "wrong password");
    EXPECT_EQ(api().token(), QStringLiteral("t"));
    EXPECT_EQ(signOuts, 0);
}

// One reply of the server and the `message` the caller should find for it. `name` is the suffix of
// the test's name.
struct BodyCase {
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    std::string message;
};

class ReplyMapTest : public ApiServiceTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(ReplyMapTest, BodiesThatAreNoJsonObjectBecomeServerErrors)
{
    const auto& c = GetParam();
    backend.on("GET", "/v19/index.php/thing", FakeResponse::text(c.body, c.status, c.contentType));
    const Json reply = run(api().get(QStringLiteral("thing")));
    EXPECT_EQ(reply["message"], c.message);
    // `rfind(..., 0) == 0` asks whether the expected message starts with "Server error". For those
    // rows the status has to be false; for the other rows the value is compared with itself, so
    // only the message counts.
    EXPECT_EQ(reply["status"], c.message.rfind("Server error", 0) == 0 ? Json(false) : reply["status"]);
}

// The rule behind the rows is that the body decides, not the HTTP status. "[1,2]" with 200 is
// valid JSON but no object, so it becomes "Server error (200)", while an object sent with 422
// passes through with its own message "bad". The number in brackets is the HTTP status of the
// reply.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ReplyMapTest,
    ::testing::Values(
        BodyCase{"Html502", 502, "<html><body>Bad gateway</body></html>", "text/html", "Server error (502)"},
        BodyCase{"JsonArray", 200, "[1,2]", "application/json", "Server error (200)"},
        BodyCase{"Empty404", 404, "", "application/json", "Server error (404)"},
        // Nested 100,000 deep: refused before it is built (copying such a document
        // recursed until the stack ran out).
        BodyCase{"Nested100000Deep", 200, "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
                 "application/json", "Server error (200)"},
        BodyCase{"Nested100000DeepError", 500, std::string(100000, '{'), "application/json", "Server error (500)"},
        BodyCase{"JsonObjectAnyStatus", 422, R"({"status":false,"message":"bad"})", "application/json", "bad"},
        // JSON without a named character set is UTF-8.
        BodyCase{"Utf8WithoutCharset", 200, "{\"status\":true,\"message\":\"\xe0\xa4\xa8\xe0\xa4\xae\"}",
                 "application/json", "\xe0\xa4\xa8\xe0\xa4\xae"}),
    [](const auto& info) { return std::string(info.param.name); });

// The backend holds its answer for 1500 ms and the service gives up after 300 ms, which leaves a
// wide gap on a slow machine. The first round checks GET and the second POST.
TEST_F(ApiServiceTest, TimeOutRaisesTheTooSlowFailure)
{
    FakeResponse slow = FakeResponse::json({{"status", true}});
    slow.delayMs = 1500;
    backend.on("GET", "/v19/index.php/slow", slow);
    backend.on("POST", "/v19/index.php/slow", slow);
    api().setTimeoutsForTesting(300, 300, 300);

    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                run(api().get(QStringLiteral("slow")));
            else
                run(api().post(QStringLiteral("slow"), Json::object()));
            // Reached only if no exception came. It records a failure without throwing, so the
            // handler below does not catch it.
            ADD_FAILURE() << "no failure";
        } catch (const NetworkFailure& f) {
            EXPECT_EQ(f.kind(), NetworkFailure::Kind::Timeout);
            EXPECT_EQ(NetworkErrorHandler::friendly(f), QStringLiteral("The server is taking too long. Please try again."));
            EXPECT_EQ(NetworkErrorHandler::problemCode(f), QStringLiteral("LG-4"));
        }
    }
}

// Qt ends every request still waiting for one of its six connections to a host when
// another of them breaks mid-reply: such a GET never reached the server and is sent again.
TEST_F(ApiServiceTest, AGetWaitingBehindABrokenConnectionIsSentAgain)
{
    // The times have to fit: the broken reply stalls for 200 ms while the slow ones take 600 ms.
    // All six connections are thus still taken when the break comes, and the seventh GET has not
    // been sent.
    FakeResponse slow = FakeResponse::json({{"status", true}});
    slow.delayMs = 600;
    // The padding makes the body longer than 400 bytes, so stopping at half of it cuts the reply
    // well inside the body, after the headers have gone out.
    FakeResponse broken = FakeResponse::json({{"status", true}, {"pad", std::string(400, 'x')}});
    broken.stallAfterBytes = (long long)broken.body.size() / 2;
    broken.stallMs = 200;
    backend.on("GET", "/v19/index.php/slow", slow);
    backend.on("GET", "/v19/index.php/broken", broken);
    backend.on("GET", "/v19/index.php/waiting", FakeResponse::json({{"status", true}, {"answer", 42}}));

    // A QCoro task starts running when it is called, not when it is awaited. These calls therefore
    // make their requests at once and in this order, and the tasks are kept so that they can be
    // run to their end later.
    std::vector<QCoro::Task<Json>> busy;
    for (int i = 0; i < 5; ++i)
        busy.push_back(api().get(QStringLiteral("slow")));
    busy.push_back(api().get(QStringLiteral("broken")));
    // Must be made last: five slow GETs and the broken one fill the six connections, so this one
    // has to wait.
    QCoro::Task<Json> waiting = api().get(QStringLiteral("waiting"));

    Json answer = Json::object();
    EXPECT_NO_THROW(answer = run(std::move(waiting)));
    EXPECT_EQ(answer.value("answer", 0), 42);
    // One arrival although the app sent it twice, because the first sending ended while it was
    // still waiting for a connection.
    EXPECT_EQ(backend.requestsTo("/v19/index.php/waiting").size(), 1u);
    for (auto& task : busy)
        EXPECT_NO_THROW(run(std::move(task)));
    // Counted in what the app sends, by its log: Qt itself may send a request again on a
    // new connection when the one it went out on ends before Qt read from it (seen on a
    // loaded machine), which is not the app's doing.
    logLines.clear();
    // A reply that had already begun is turned into an ordinary result with a false status, with
    // no exception. The default of `true` makes the check fail if the status is missing as well.
    EXPECT_FALSE(run(api().get(QStringLiteral("broken"))).value("status", true));
    const auto sends = std::count_if(logLines.begin(), logLines.end(), [](const QString& l) { return l.startsWith(QLatin1String("[API GET]")); });
    EXPECT_EQ(sends, 1) << "a reply cut short is not sent again: " << logLines.join(QLatin1Char('\n')).toStdString();
}

// Six GETs hold Qt's six connections to a server that never answers them; one of them
// breaks mid-reply late in the time-out, which ends the seventh GET, still waiting for a
// connection, unanswered. That one is sent again, and still ends at its first sending's
// deadline (the app's 30 s and 25 s, shortened tenfold).
TEST_F(ApiServiceTest, AGetSentAgainEndsWithinItsOneTimeOut)
{
    // A bare socket server takes the place of the fixture's backend, since this test has to leave
    // requests unanswered and choose the moment a connection breaks. No port is given, so the
    // system picks a free one.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int waitingSends = 0;
    QElapsedTimer clock;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &waitingSends, &clock] {
                const QByteArray request = socket->readAll();
                // Adds 1 when the request contains the path. The blank after "waiting" matches the
                // end of the path in the request line.
                waitingSends += request.contains("/waiting ");
                if (!request.contains("/broken "))
                    return; // never answered
                // Promises 100 bytes of body and sends 10, so the reply has begun but cannot be
                // complete when the socket is aborted. The delay of the abort is counted from
                // `clock`: a request that arrives at 150 ms is broken after 1850 ms more, and one
                // that arrives after 2000 ms at once.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"status\":");
                // Broken 2 s after the GETs were made, a whole second before the first
                // sending's deadline, however late the request reached this server: it
                // shares the test's event loop, which a busy machine holds up.
                QTimer::singleShot(std::max<qint64>(0, 2000 - clock.elapsed()), Qt::PreciseTimer, socket,
                                   [socket] { socket->abort(); });
            });
        }
    });
    // Points the service at the socket server in place of the address set in SetUp. It has to come
    // before the first GET is made.
    Env::setOverrides(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("test-app-secret"));
    api().setTimeoutsForTesting(3000, 3000, 300);

    // Started before the GETs, because the server's handler reads it to time the break and because
    // the deadline is measured from their making.
    clock.start();
    std::vector<QCoro::Task<Json>> busy;
    for (int i = 0; i < 5; ++i)
        busy.push_back(api().get(QStringLiteral("slow")));
    busy.push_back(api().get(QStringLiteral("broken")));
    QCoro::Task<Json> waiting = api().get(QStringLiteral("waiting"));
    try {
        run(std::move(waiting));
        ADD_FAILURE() << "no failure";
    } catch (const NetworkFailure& f) {
        EXPECT_EQ(f.kind(), NetworkFailure::Kind::Timeout);
    }
    // Read before the other tasks are drained, as waiting for them would be counted as well.
    const qint64 took = clock.elapsed();
    // These GETs only keep the connections busy. A network failure is a fine end for them, but
    // they are still run to their end before the local server and clock they depend on go away.
    for (auto& task : busy) {
        try {
            run(std::move(task));
        } catch (const NetworkFailure&) {
        }
    }
    EXPECT_TRUE(logLines.join(QLatin1Char('\n')).contains(QLatin1String("sent again"))) << "the app did not send it again";
    EXPECT_EQ(waitingSends, 1) << "the GET sent again did not reach the server";
    // Sent again at 2 s, it ends at the first sending's 3 s: a second sending with a
    // deadline of its own of 1.5 s or more (a whole time-out: 5 s) ends later, and one
    // ending with the broken connection ends at 2 s. The deadline is a coarse timer, which
    // may fire up to 5 % of its interval early: 2,850 ms.
    EXPECT_GE(took, 2850);
    // The upper bound leaves 500 ms for a busy machine and still lies below 2000 + 1500 ms, the
    // earliest end of a second sending with such a deadline of its own.
    EXPECT_LT(took, 3500) << "the GET sent again waited past its first sending's deadline";
}

// A signed one-time address keeps its secret in the query: no failure text that is shown
// or logged carries the query, nor a user name and password of the address.
TEST_F(ApiServiceTest, FailureTextsOfASignedAddressCarryNeitherQueryNorPassword)
{
    // One mark for the value of the signature, one for the parameter names and one for the
    // password, so a text that hides only some of them still fails.
    const char* secrets[] = {"SIGSECRET", "X-Amz", "pa55word"};
    auto expectClean = [&](const QString& text) {
        for (const char* s : secrets)
            EXPECT_FALSE(text.contains(QLatin1String(s))) << text.toStdString();
    };

    // Refused by the storage server: Qt's own text names the whole address.
    backend.on("GET", "/bucket/obj.mp4", FakeResponse::text("denied", 403));
    QUrl signedUrl(QString::fromStdString(backend.baseUrl()) + QStringLiteral("/bucket/obj.mp4?X-Amz-Signature=SIGSECRET&X-Amz-Expires=300"));
    signedUrl.setUserInfo(QStringLiteral("uploader:pa55word"));
    // The request is made with Qt directly, because NetworkFailure::fromReply needs the finished
    // reply itself.
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(signedUrl));
    QElapsedTimer t;
    t.start();
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    // WaitForMoreEvents sleeps until something happens. Without the 10 ms timer a silent server
    // would keep the loop asleep, and the limit of 10 s would not be looked at.
    while (!reply->isFinished() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(reply->isFinished());
    // Checks the premise: if Qt's own text did not hold the secret, the checks below would pass
    // without proving anything.
    ASSERT_TRUE(reply->errorString().contains(QLatin1String("SIGSECRET"))) << reply->errorString().toStdString();
    const NetworkFailure refused = NetworkFailure::fromReply(*reply);
    expectClean(refused.text());
    expectClean(QString::fromUtf8(refused.what()));
    expectClean(NetworkErrorHandler::friendly(refused));
    // The path is kept on purpose, so that a maintainer can still tell which address failed.
    EXPECT_TRUE(refused.text().contains(QLatin1String("/bucket/obj.mp4"))) << refused.text().toStdString();
    reply->deleteLater();

    // A time-out of the client itself names the address it gave up on, and the request
    // log masks the signature.
    FakeResponse slow = FakeResponse::json({{"status", true}});
    // As in the time-out test, 1500 ms of delay against a limit of 300 ms makes the client give up
    // first.
    slow.delayMs = 1500;
    backend.on("GET", "/v19/index.php/slow", slow);
    api().setTimeoutsForTesting(300, 300, 300);
    try {
        run(api().get(QStringLiteral("slow?X-Amz-Signature=SIGSECRET")));
        ADD_FAILURE() << "no failure";
    } catch (const NetworkFailure& f) {
        expectClean(f.text());
        EXPECT_TRUE(f.text().contains(QLatin1String("/slow"))) << f.text().toStdString();
    }
    // The address goes into the log when the request is made, so the signature has to be masked
    // there even though no reply ever came.
    for (const QString& line : logLines)
        EXPECT_FALSE(line.contains(QLatin1String("SIGSECRET"))) << line.toStdString();

    // Addresses inside other texts are cut the same way; the sentence around them stays.
    struct Row {
        const char* in;
        const char* out;
    };
    // The cut has to find where an address ends. In the second row the colon after "sig=1" belongs
    // to the sentence and survives, while "?sig=1" goes. A fragment is cut like a query, and a
    // text without an address comes back unchanged.
    for (const Row& r : {Row{"Error transferring https://u:p@h.example/x?sig=1&a=b - server replied: Forbidden",
                             "Error transferring https://h.example/x - server replied: Forbidden"},
                         Row{"Error transferring https://h.example/x?sig=1: Forbidden",
                             "Error transferring https://h.example/x: Forbidden"},
                         Row{"fetch of ftp://h/a#frag failed", "fetch of ftp://h/a failed"},
                         Row{"Connection refused", "Connection refused"}})
        EXPECT_EQ(NetworkFailure::withoutAddressSecrets(QString::fromLatin1(r.in), QUrl()), QString::fromLatin1(r.out));
}

// Two files and one field make three parts. They are looked up by name below, so the checks on
// their content do not depend on their order.
TEST_F(ApiServiceTest, MultipartSendsFieldsThenFilesWithTheCommonHeaders)
{
    backend.on("POST", "/v19/index.php/crash_report", FakeResponse::json({{"status", true}}));
    api().setToken(QStringLiteral("tok"));
    // The second file tests two edges: a quotation mark in its name, which would end the quoted
    // file name early and is sent as %22, and content of three zero bytes, which must not be cut
    // at the first one.
    ApiService::FileParts files{{QStringLiteral("image"), {QStringLiteral("a.png"), QByteArray("PNGDATA")}},
                                {QStringLiteral("gfx"), {QStringLiteral("we\"ird.bin"), QByteArray(3, '\0')}}};
    ApiService::FormFields fields{{QStringLiteral("title"), QStringLiteral("Crash")}};
    const Json reply = run(api().multipart(QStringLiteral("crash_report"), files, fields));
    EXPECT_TRUE(reply["status"].get<bool>());

    ASSERT_EQ(backend.requestCount(), 1u);
    const auto r = backend.requests()[0];
    EXPECT_EQ(r.header("Authorization"), "Bearer tok");
    EXPECT_EQ(r.header("X-App-Secret"), "test-app-secret");
    // Only part of the value is compared, because the header also names a boundary, which is not
    // fixed.
    EXPECT_NE(r.header("Content-Type").find("multipart/form-data"), std::string::npos);
    // Fatal, because the lookup below falls back to the first part when a name is missing and so
    // needs a list that is not empty.
    ASSERT_EQ(r.parts.size(), 3u);
    // Returns a reference into `r`, which is a copy held by the test, so it stays valid for the
    // checks that follow.
    auto part = [&](const std::string& name) -> const testsupport::RecordedPart& {
        for (const auto& p : r.parts)
            if (p.name == name)
                return p;
        ADD_FAILURE() << "no part " << name;
        return r.parts[0];
    };
    EXPECT_EQ(part("title").content, "Crash");
    EXPECT_EQ(part("title").filename, "");
    EXPECT_EQ(part("image").filename, "a.png");
    EXPECT_EQ(part("image").content, "PNGDATA");
    EXPECT_EQ(part("gfx").filename, "we%22ird.bin");
    EXPECT_EQ(part("gfx").content, std::string(3, '\0'));
}

// An upload is judged by progress: once nothing has moved for the stall limit, it fails with a
// NetworkFailure.
TEST_F(ApiServiceTest, MultipartIsAbandonedWhenNothingMoves)
{
    FakeResponse slow = FakeResponse::json({{"status", true}});
    slow.delayMs = 1500;
    backend.on("POST", "/v19/index.php/upload", slow);
    // Only the third limit is short. The first two are 30 s and the answer comes after 1500 ms, so
    // a failure here can come only from the 300 ms limit.
    api().setTimeoutsForTesting(30'000, 30'000, 300);
    ApiService::FileParts files{{QStringLiteral("file"), {QStringLiteral("f.bin"), QByteArray("x")}}};
    EXPECT_THROW(run(api().multipart(QStringLiteral("upload"), files)), NetworkFailure);
}

TEST_F(ApiServiceTest, GetLogLinesAreCutAt300CharactersAndSecretsMasked)
{
    // Build bodies of an exact length: {"a":"xxx..."} has 8 characters around the text.
    const Json exact{{"a", std::string(300 - 8, 'x')}};
    // One character more than `exact`, with 293 in place of 292 around the same 8, so the pair
    // tests both sides of the limit.
    const Json longer{{"a", std::string(301 - 8, 'x')}};
    // Confirms the count of 8; if it were wrong, the two bodies would no longer sit on the limit.
    ASSERT_EQ(exact.dump().size(), 300u);
    backend.on("GET", "/v19/index.php/exact", FakeResponse::json(exact));
    backend.on("GET", "/v19/index.php/longer", FakeResponse::json(longer));
    // The secrets lie at different depths, at the top, in nested objects and in an object inside
    // an array, and their keys are spelled both with underscores and in camel case. A mask that
    // looked only at the top level would let some through.
    const Json secrets{{"status", true},
                       {"token", "SECRET-token-1"},
                       {"reseller", {{"jq_secret", "SECRET-jq-2"}, {"reseller_mobile", "+15550100"}}},
                       {"stream", {{"stream_key", "SECRET-sk-3"}, {"streamKey", "SECRET-sk-4"}}},
                       {"users", {{{"password", "SECRET-pw-5"}, {"mail_app_secret", "SECRET-m-6"}}}},
                       {"api_key", "SECRET-k-7"},
                       {"op_code", "SECRET-c-8"},
                       {"accessToken", "SECRET-t-9"}};
    backend.on("GET", "/v19/index.php/secrets", FakeResponse::json(secrets));

    run(api().get(QStringLiteral("exact")));
    run(api().get(QStringLiteral("longer")));
    const Json reply = run(api().get(QStringLiteral("secrets?access_token=SECRET-q-10&page=2")));
    // The caller still gets the values; only the log hides them.
    EXPECT_EQ(reply["token"], "SECRET-token-1");

    // A GET logs two lines, the address and then the reply, so three GETs give six: 0 and 1 for
    // "exact", 2 and 3 for "longer", 4 and 5 for "secrets". The indexes below rest on this.
    ASSERT_EQ(logLines.size(), 6);
    EXPECT_EQ(logLines[0], QStringLiteral("[API GET] ") + ApiService::fullUrl(QStringLiteral("exact")));
    EXPECT_EQ(logLines[1], QStringLiteral("[API 200] ") + QString::fromStdString(exact.dump()));
    // The 301 characters are cut to 300 and the dots are added after them, so the logged text is
    // longer than 300. The body of exactly 300 above gets no dots.
    EXPECT_EQ(logLines[3], QStringLiteral("[API 200] ") + QString::fromStdString(longer.dump()).left(300) + QStringLiteral("..."));
    EXPECT_TRUE(logLines[4].contains(QStringLiteral("page=2")));
    for (const QString& line : logLines)
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET-"))) << line.toStdString();
    EXPECT_FALSE(logLines[5].contains(QStringLiteral("+15550100"))) << "a reseller's mobile is personal";
    // The key stays in the line although its value is hidden, so the shape of the reply can still
    // be read.
    EXPECT_TRUE(logLines[5].contains(QStringLiteral("reseller_mobile")));
}

// The user list and the sign-in list carry customers' e-mails, phones and addresses:
// the log keeps the shape of the reply and the ids, never those values, nor the search
// text of the request.
TEST_F(ApiServiceTest, UserListLogsMaskEmailsPhonesAddressesAndTheSearch)
{
    const Json users{{"status", true},
                     {"users", {{{"id", 1001}, {"name", "Asha Rao"}, {"email", "asha@org.example"}, {"phone", "+91 98450 12345"},
                                 {"whatsapp_phone", "9845012345"}, {"contact_email", "desk@org.example"}}}}};
    const Json logins{{"status", true}, {"logins", {{{"platform", "linux"}, {"ip", "203.0.113.7"}, {"last_ip", "198.51.100.2"}}}}};
    backend.on("GET", "/v19/index.php/admin/users", FakeResponse::json(users));
    backend.on("GET", "/v19/index.php/admin/user_logins", FakeResponse::json(logins));
    // The search text is sent with "%40" for the at sign, so the log is checked below for both
    // spellings of the address.
    run(api().get(QStringLiteral("admin/users?search=asha%40org.example&page=1")));
    run(api().get(QStringLiteral("admin/user_logins?user_id=1001")));
    // Two GETs with two lines each: 0 and 1 for the users, 2 and 3 for the sign-ins.
    ASSERT_EQ(logLines.size(), 4);
    // "98450" and "desk@org" are only pieces of their values, so a mask that hid just the rest of
    // the phone number or address would be caught as well.
    for (const QString& line : logLines)
        for (const char* hidden : {"asha@org.example", "asha%40org.example", "98450", "9845012345", "desk@org", "203.0.113.7",
                                   "198.51.100.2"})
            EXPECT_FALSE(line.contains(QLatin1String(hidden))) << hidden << " in " << line.toStdString();
    EXPECT_TRUE(logLines[0].contains(QStringLiteral("page=1")));
    EXPECT_TRUE(logLines[1].contains(QStringLiteral("Asha Rao")) && logLines[1].contains(QStringLiteral("1001")));
    EXPECT_TRUE(logLines[3].contains(QStringLiteral("linux")));
    // "EMAIL" shows that case does not matter, and "phone_number" that a key may contain more than
    // the personal word.
    for (const char* key : {"ip", "last_ip", "phone_number", "EMAIL", "reseller_mobile", "search"})
        EXPECT_TRUE(ApiService::isPersonalKey(key)) << key;
    for (const char* key : {"description", "zip", "shipping", "name", "id", "status"})
        EXPECT_FALSE(ApiService::isPersonalKey(key)) << key;
}

// The administrator's settings come as rows of a name and a value: a row whose name
// names a secret has its value masked; the names and the other values stay readable.
TEST_F(ApiServiceTest, SettingsRowsThatNameASecretAreLoggedWithTheValueMasked)
{
    // The rows name their setting under "setting_key", "key" or "name", and the masking has to
    // know all three. The third value is an object, so it must be hidden as a whole or inside; the
    // last is a number that needs no mask.
    const Json rows{{"status", true},
                    {"data",
                     {{{"setting_key", "smtp_password"}, {"value", "SECRET-row-1"}},
                      {{"key", "stripe_secret_key"}, {"value", "SECRET-row-2"}},
                      {{"name", "storage_access_token"}, {"value", {{"v", "SECRET-row-3"}}}},
                      {{"setting_key", "site_title"}, {"value", "Daily Herald"}},
                      {{"setting_key", "upload_limit_mb"}, {"value", 250}}}}};
    backend.on("GET", "/v19/index.php/admin/settings", FakeResponse::json(rows));
    const Json reply = run(api().get(QStringLiteral("admin/settings")));
    EXPECT_EQ(reply["data"][0]["value"], "SECRET-row-1") << "the caller still gets the values";

    // One GET gives two lines; index 1 is the reply.
    ASSERT_EQ(logLines.size(), 2);
    const QString body = logLines[1];
    EXPECT_FALSE(body.contains(QStringLiteral("SECRET-"))) << body.toStdString();
    // Names of secrets stay readable, because they tell which settings exist without giving away a
    // value.
    for (const char* shown : {"smtp_password", "stripe_secret_key", "site_title", "Daily Herald"})
        EXPECT_TRUE(body.contains(QLatin1String(shown))) << shown << " in " << body.toStdString();
}

// A sign-in carries a password in its request and a token in its reply. Neither the address nor
// the reply of a POST is written, so masking is not needed here.
TEST_F(ApiServiceTest, PostsAreNotLogged)
{
    backend.on("POST", "/v19/index.php/auth/login", FakeResponse::json({{"status", true}, {"token", "abc"}}));
    run(api().post(QStringLiteral("auth/login"), Json{{"password", "pw"}}));
    EXPECT_TRUE(logLines.isEmpty());
}

// Goes through the outcomes of a download: bytes and no error on success, the server's own message
// when the error body is a JSON object, "Server error (404)" when it is empty or nested too deep,
// and status 0 when no HTTP reply came at all.
TEST_F(ApiServiceTest, GetBytesResults)
{
    backend.on("GET", "/v19/index.php/file/ok", FakeResponse::text("RAW", 200, "application/octet-stream"));
    backend.on("GET", "/v19/index.php/file/missing", FakeResponse::json({{"status", false}, {"message", "No such file"}}, 404));
    backend.on("GET", "/v19/index.php/file/empty", FakeResponse::text("", 404));
    backend.on("GET", "/v19/index.php/file/deep", FakeResponse::text(std::string(100000, '[') + std::string(100000, ']'), 404));

    BytesResult ok = run(api().getBytes(QStringLiteral("file/ok")));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.bytes, QByteArray("RAW"));
    EXPECT_FALSE(ok.error);

    BytesResult missing = run(api().getBytes(QStringLiteral("file/missing")));
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.bytes);
    EXPECT_EQ(missing.error, QStringLiteral("No such file"));

    BytesResult empty = run(api().getBytes(QStringLiteral("file/empty")));
    EXPECT_EQ(empty.error, QStringLiteral("Server error (404)"));
    BytesResult deep = run(api().getBytes(QStringLiteral("file/deep")));
    EXPECT_EQ(deep.error, QStringLiteral("Server error (404)"));

    api().closeConnections();
    backend.stop();
    // The backend is stopped, so there is no HTTP status to report. The failure comes back inside
    // the result and not as an exception, unlike the time-outs of `get` and `post` above.
    BytesResult offline = run(api().getBytes(QStringLiteral("file/ok")));
    EXPECT_EQ(offline.status, 0);
    // Fatal, because the next line dereferences `error`.
    ASSERT_TRUE(offline.error);
    EXPECT_TRUE(offline.error->startsWith(QStringLiteral("Network error: "))) << offline.error->toStdString();
}

// Uses no fixture: the helpers are static and work on their arguments, so neither a server nor a
// reset is needed.
TEST(ApiServiceLogHelpers, SecretLikeKeys)
{
    for (const char* key : {"token", "auth_token", "password", "new_password", "jq_secret", "stream_key", "streamKey",
                            "api_key", "X-Op-Code", "otp", "client_secret"})
        EXPECT_TRUE(ApiService::isSecretKey(key)) << key;
    // "reseller_mobile" is not a secret key but a personal one, see isPersonalKey above. The log
    // hides the values of both kinds, by two separate checks.
    for (const char* key : {"status", "message", "name", "reseller_mobile", "user", "id"})
        EXPECT_FALSE(ApiService::isSecretKey(key)) << key;
    // A text that is not JSON has no keys to go by and comes back unchanged, even if it contains
    // something like "token=1".
    EXPECT_EQ(ApiService::maskForLog(QStringLiteral("not json token=1")), QStringLiteral("not json token=1"));
}

} // namespace
