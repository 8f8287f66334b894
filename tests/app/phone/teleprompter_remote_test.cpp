// The teleprompter's phone remote through real sockets on 127.0.0.1 (and attackers on
// 127.0.0.2 and 127.0.0.3): the state object, routes, the PIN gate with its lockout,
// refusals, the body cap, starts and restarts, ports beside the characters server, a
// dead listener, and the page in QtWebEngine.

#include "app/services/characters_server.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/services/teleprompter_remote_server.h"

#include "app/services/phone_http_server.h"
#include "phone_test_client.h"
#include "support/event_wait.h"
#include "support/fake_teleprompter.h"
#include "support/isolated_home.h"
#include "support/no_socket_left.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using phonetest::request;
using phonetest::send;

namespace {

// The listening socket of `port` in this process, or -1.
int tprListeningFd(int port)
{
    // Walks this process's own descriptor list, so it works on Linux only. The entries "." and
    // ".." turn into 0 through atoi and drop out with the standard streams at the fd > 2 test.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent* e = ::readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        int listening = 0;
        socklen_t optLen = sizeof listening;
        // An accepted connection has the same local port as its listener, so the port alone is not
        // enough; SO_ACCEPTCONN is set only on a socket that listens. Descriptors that are not
        // sockets fail getsockname and are passed over.
        if (fd > 2 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET
            && ntohs(a.sin_port) == port && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) == 0
            && listening)
            found = fd;
    }
    ::closedir(dir);
    return found;
}

class TeleprompterRemoteTest : public testing::Test {
protected:
    void SetUp() override
    {
        TeleprompterPcService::live() = TpLive();
        // The handler captures this fixture, so TearDown has to remove it before the fixture is
        // gone.
        TeleprompterPcService::onHotkey([this](const QString& a) { actions << a; });
        // Sixteen ports in a row are needed: the remote may use base to base + 9, and the
        // characters server in the restart test goes up to base + 15.
        base = phonetest::freePortRange(16);
        ASSERT_GT(base, 0);
        server.bindHost = QStringLiteral("127.0.0.1");
        server.firstPort = base;
        server.lastPort = base + 9;
        // The PIN guard asks this clock for the time. It stands still until a test adds to
        // clockNow, so a lockout cannot run out while a slow test is still working.
        server.guardClock = [this] { return clockNow; };
        server.start();
        ASSERT_TRUE(server.running());
        port = server.port();
        // Taken once. A stopped and restarted server draws another PIN, so tests that restart it
        // must ask server.pin() again.
        pin = server.pin().toStdString();
    }
    void TearDown() override
    {
        // googletest calls TearDown even after a failed ASSERT in SetUp, so this can also meet a
        // server that never got to run.
        server.stop();
        TeleprompterPcService::onHotkey(nullptr);
        TeleprompterPcService::live() = TpLive();
    }

    // Adds no PIN of its own: the target or the headers must carry it. `from` is the loopback
    // address the request leaves from, which is how one machine plays several devices.
    phonetest::Reply get(const std::string& target, const std::string& from = "127.0.0.1",
                         std::map<std::string, std::string> headers = {})
    {
        return send(from, port, request("GET", target, port, headers));
    }
    phonetest::Reply post(const std::string& target, const std::string& body, const std::string& from = "127.0.0.1",
                          std::map<std::string, std::string> headers = {})
    {
        // A caller's own "x-pin" wins over the fixture's PIN. The map compares exact spelling, so
        // the key has to be written in lower case to count.
        if (!headers.count("x-pin"))
            headers["x-pin"] = pin;
        return send(from, port, request("POST", target, port, headers, body));
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    testsupport::FakeTeleprompter fake{embedding};
    PinGuard::Clock::time_point clockNow = PinGuard::Clock::time_point{} + 100000h;
    TeleprompterRemoteServer server;
    QStringList actions;
    // `base` is the first port of the reserved range; `port` is the one the server reports after
    // its start, and the requests go there.
    int base = 0;
    int port = 0;
    std::string pin;
};

} // namespace

TEST_F(TeleprompterRemoteTest, StateObjectKeysTimesAndActions)
{
    // A reference, not a copy: the server sees what the test writes here on the next request.
    TpLive& live = TeleprompterPcService::live();
    live.sections = {{"<b>x</b>", 420.0}};
    phonetest::Reply r = get("/api/state?pin=" + pin);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    // Keys in their fixed order, in the raw text.
    size_t at = 0;
    // Each search starts where the last key was found, so a key that comes too early gives npos.
    // Parsed JSON could not show this, since nlohmann::json sorts its keys. The quotes and colon
    // keep "end" from matching inside a longer name.
    for (const char* key : {"ok", "open", "playing", "wpm", "scrollY", "end", "left", "done", "total", "outW", "outH",
                            "imgW", "cue", "preview", "scriptAt", "scriptCount", "scriptTitle", "pageOpen", "sections"}) {
        const size_t found = r.body.find("\"" + std::string(key) + "\":", at);
        ASSERT_NE(found, std::string::npos) << key << " in order in " << r.body;
        at = found;
    }
    nlohmann::json state = nlohmann::json::parse(r.body);
    // Reading a missing key of a non-const json also yields null, so it is the key search above
    // that proves these three are really in the answer.
    EXPECT_TRUE(state["left"].is_null() && state["done"].is_null() && state["total"].is_null()) << "no words";
    EXPECT_EQ(state["sections"][0]["title"], "<b>x</b>");

    // 100 words over 1000 px at 120 wpm: 20 px/s; end 2080 - 540 = 1540; read up to 140.
    live.words = 100;
    live.textHeight = 1000;
    live.rasterHeight = 2080;
    fake.status(true, true, 140);
    state = nlohmann::json::parse(get("/api/state?pin=" + pin).body);
    EXPECT_EQ(state["open"], true);
    EXPECT_EQ(state["playing"], true);
    EXPECT_EQ(state["end"], 1540.0);
    // 100 words at 120 wpm take 50 s, hence 1000 / 50 = 20 px/s. Left is (1540 - 140) / 20 = 70 s,
    // done is 140 / 20 = 7 s and total is 1540 / 20 = 77 s.
    EXPECT_EQ(state["left"], 70);
    EXPECT_EQ(state["done"], 7);
    EXPECT_EQ(state["total"], 77);
    EXPECT_EQ(state["wpm"], 120);

    // A failing native side reads as a closed, idle teleprompter.
    fake.failAll = true;
    state = nlohmann::json::parse(get("/api/state?pin=" + pin).body);
    EXPECT_EQ(state["open"], false);
    EXPECT_EQ(state["scrollY"], 0.0);
    fake.failAll = false;

    // Actions reach the service's handler; refusals come back as their sentence.
    live.open = true;
    EXPECT_EQ(post("/api/do", R"({"action":"start_stop"})").body, R"({"ok":true})");
    // An empty action and a missing one are answered with ok but never reach the handler, which is
    // why the list below holds the single "start_stop".
    EXPECT_EQ(post("/api/do", R"({"action":""})").body, R"({"ok":true})");
    EXPECT_EQ(post("/api/do", R"({})").body, R"({"ok":true})");
    EXPECT_EQ(actions, QStringList({"start_stop"}));
    live.open = false;
    r = post("/api/do", R"({"action":"go_top"})");
    EXPECT_EQ(nlohmann::json::parse(r.body), nlohmann::json({{"ok", false}, {"msg", "The teleprompter is closed."}}));
    live.open = true;
    post("/api/do", R"({"action":"seek_to","y":320.5})");
    // The seek shows up as a call on the fake native side, not in `actions`. It is polled for up
    // to 5 s, so the check does not depend on the call having landed before the reply.
    EXPECT_TRUE(testsupport::waitUntil([&] { return fake.count("seekTo") == 1; }, 5000));
}

TEST_F(TeleprompterRemoteTest, RoutesBodiesAndPreview)
{
    struct Case {
        const char* what;
        std::string method;
        std::string target;
        std::string body;
        int status;
    };
    // Every row is sent with the right PIN in the x-pin header, so PATCH passes without one in its
    // target, and the 401 for pin=0 shows the query deciding over the header. The size rows count
    // like this: 12 characters up to the empty string's closing quote, 65523 spaces and one brace
    // make 65536 bytes, still valid JSON. One more space makes 65537.
    const std::vector<Case> cases = {
        {"page", "GET", "/", "", 200},
        {"page by name", "GET", "/index.html", "", 200},
        {"GET /api/do", "GET", "/api/do?pin=" + pin, "", 404},
        {"POST /api/preview", "POST", "/api/preview?pin=" + pin, "", 404},
        {"unknown path", "GET", "/api/other?pin=" + pin, "", 404},
        {"the page for any method", "DELETE", "/index.html", "", 200},
        {"the state for PUT", "PUT", "/api/state?pin=" + pin, "", 200},
        {"the state for PATCH", "PATCH", "/api/state", "{}", 200},
        {"the state for OPTIONS", "OPTIONS", "/api/state?pin=" + pin, "", 200},
        {"the state behind its PIN", "DELETE", "/api/state?pin=0", "", 401},
        {"PUT /api/do", "PUT", "/api/do?pin=" + pin, "", 404},
        {"not JSON", "POST", "/api/do", "nope", 500},
        {"not an object", "POST", "/api/do", "[1]", 500},
        {"y not a number", "POST", "/api/do", R"({"action":"seek_to","y":"3"})", 500},
        {"64 KiB", "POST", "/api/do", R"({"action":"")" + std::string(64 * 1024 - 13, ' ') + "}", 200},
        {"64 KiB + 1", "POST", "/api/do", R"({"action":"")" + std::string(64 * 1024 - 12, ' ') + "}", 413},
        {"preview before a picture", "GET", "/api/preview?pin=" + pin, "", 404},
    };
    for (const Case& c : cases) {
        const phonetest::Reply r =
            send("127.0.0.1", port, request(c.method, c.target, port, {{"x-pin", pin}}, c.body));
        EXPECT_EQ(r.status, c.status) << c.what;
        // These refusals carry no body. The 401 row is left out because that answer has a JSON
        // body for the page to read.
        if (c.status == 404 || c.status == 500 || c.status == 413) {
            EXPECT_EQ(r.body, "") << c.what;
        }
    }
    // No PIN is sent here: the page has to load without one, since it is the page that asks for
    // it.
    const phonetest::Reply page = get("/");
    EXPECT_NE(page.body.find("<title>Teleprompter remote</title>"), std::string::npos);
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page.header("Referrer-Policy"), "no-referrer");
    EXPECT_NE(page.header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);

    // A chunked body over the cap is refused as well.
    phonetest::Reply chunked = send("127.0.0.1", port,
                                    "POST /api/do HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: " + pin
                                        + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
                                    phonetest::generatedBody(64 * 1024 + 1, true));
    // A chunked request declares no length that could be refused up front, so the cap has to hold
    // against the bytes as they arrive.
    EXPECT_EQ(chunked.status, 413);

    QImage image(8, 4, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // SetUp left the picture empty, which gave the 404 in the table. From here on the route must
    // hand out exactly these bytes, and the extra r parameter must not disturb the reading of the
    // PIN.
    TeleprompterPcService::live().previewPng = png;
    const phonetest::Reply preview = get("/api/preview?pin=" + pin + "&r=1");
    EXPECT_EQ(preview.status, 200);
    EXPECT_EQ(preview.header("Content-Type"), "image/png");
    EXPECT_EQ(preview.header("Cache-Control"), "no-store");
    EXPECT_EQ(QByteArray::fromStdString(preview.body), png);
}

TEST_F(TeleprompterRemoteTest, PinGateLockoutAndRefusalsThatCostNoTry)
{
    // Must differ from the drawn PIN, or the row that expects a 401 would be let in.
    const std::string wrong = pin == "1111" ? "2222" : "1111";
    struct Case {
        const char* what;
        const char* from;
        std::string target;
        std::map<std::string, std::string> headers;
        int status;
    };
    const std::vector<Case> cases = {
        {"no PIN", "127.0.0.2", "/api/state", {}, 401},
        {"header PIN", "127.0.0.1", "/api/state", {{"x-pin", pin}}, 200},
        {"query wins over header", "127.0.0.1", "/api/state?pin=" + wrong, {{"x-pin", pin}}, 401},
        {"foreign Host", "127.0.0.2", "/api/state?pin=9991", {{"Host", "tv.example:8095"}}, 403},
        {"foreign Origin", "127.0.0.2", "/api/state?pin=9992", {{"Origin", "http://evil.example"}}, 403},
        {"cross-site fetch", "127.0.0.2", "/api/state?pin=9993", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"first wrong", "127.0.0.2", "/api/state?pin=9994", {}, 401},
        {"same wrong again", "127.0.0.2", "/api/state?pin=9994", {}, 401},
        {"second wrong", "127.0.0.2", "/api/state?pin=9995", {}, 401},
        {"third wrong", "127.0.0.2", "/api/state?pin=9996", {}, 429},
        {"locked even with the PIN", "127.0.0.2", "/api/state?pin=" + pin, {}, 429},
        {"other device still asked", "127.0.0.3", "/api/state?pin=9997", {}, 401},
        {"other device with the PIN", "127.0.0.3", "/api/state?pin=" + pin, {}, 200},
    };
    for (const Case& c : cases) {
        const phonetest::Reply r = get(c.target, c.from, c.headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == 401) {
            EXPECT_EQ(r.body, R"({"ok":false,"error":"pin"})") << c.what;
        }
        if (c.status == 429) {
            // The wait is the full 300 s for both 429 rows, since the guard's clock has not moved
            // between them.
            EXPECT_EQ(nlohmann::json::parse(r.body), nlohmann::json({{"ok", false}, {"error", "blocked"}, {"wait", 300}}))
                << c.what;
        }
        if (c.status == 403) {
            EXPECT_EQ(r.body, "") << c.what;
        }
    }
    // The lockout ends with its time.
    clockNow += 301s;
    // One second past the 300 s wait, the address that was refused even with the right PIN is let
    // in with it again.
    EXPECT_EQ(get("/api/state?pin=" + pin, "127.0.0.2").status, 200);
}

TEST_F(TeleprompterRemoteTest, IdleSocketsOfOthersNeverStallASignedInPhone)
{
    phonetest::IdleSockets idle(port, 200);
    // Asks for more than half of the 200 sockets, not all of them; that is enough of a crowd for
    // the timing below to mean something.
    EXPECT_GT(idle.fds.size(), 100u);
    // Real time, unlike the guard's clock: the answer's delay and the head deadline are both
    // measured on the steady clock.
    const auto asked = std::chrono::steady_clock::now();
    const phonetest::Reply r = get("/api/state?pin=" + pin, "127.0.0.2");
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(r.status, 200);
    EXPECT_LT(took, std::chrono::seconds(1));
    // The head deadline frees what they held, with or without half a head sent.
    const int deadline = int(PhoneHttpServer::kHeadDeadline.count()) + 1000;
    // The two calls cover the two kinds of idle socket, and each gets the deadline plus one second
    // of slack.
    EXPECT_TRUE(idle.closedWithin(0, deadline));
    EXPECT_TRUE(idle.closedWithin(1, deadline));
}

TEST_F(TeleprompterRemoteTest, ACrowdOfIdleSocketsLeavesRoomForSignedInPhones)
{
    // 50 devices with 16 sockets each that never finish a head, 70 more from
    // 127.0.0.1: more than the whole server holds.
    phonetest::IdleCrowd crowd(port, 50, 16, 70);
    // 50 * 16 + 70 = 870. If fewer were open, the quick answers below would prove less than they
    // claim.
    EXPECT_EQ(crowd.opened(), 870u);
    for (const std::string from : {"127.0.0.2", "127.0.0.1"}) {
        const auto asked = std::chrono::steady_clock::now();
        const phonetest::Reply r = get("/api/state?pin=" + pin, from);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        EXPECT_EQ(r.status, 200) << from;
        EXPECT_LT(took, std::chrono::seconds(1)) << from;
        std::printf("signed-in phone from %s: status %d after %lld ms beside %zu idle sockets\n", from.c_str(), r.status,
                    static_cast<long long>(took.count()), crowd.opened());
    }
}

// Whole heads declaring a body to a path no route takes, then a byte at a time: 24 and
// 50 devices with 16 sockets each, and 64 from 127.0.0.1. Each is answered and closed
// before its body is read; a phone with the PIN on a new connection is answered at once.
TEST_F(TeleprompterRemoteTest, SlowBodiesToAPathWithNoRouteNeverShutPhonesOut)
{
    // Declares 100000 bytes and sends none of them. An answer within a second therefore shows that
    // the server does not wait for the body, and the 404 comes without a PIN being asked for.
    const std::string declared = "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n";
    const auto [refused, refusedIn] = phonetest::timedSend("127.0.0.3", port, declared);
    EXPECT_EQ(refused.status, 404);
    EXPECT_LT(refusedIn, std::chrono::seconds(1));
    // A body declared larger than the action route reads: 413 before it is read.
    const std::string large = "POST /api/do HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nx-pin: " + pin + "\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n";
    // The head carries the right PIN, so the refusal is about the size: 100000 is over the 65536
    // bytes the route accepts.
    EXPECT_EQ(phonetest::timedSend("127.0.0.3", port, large).first.status, 413);
    // One round of load: `addresses` devices with `perAddress` sockets each, plus `tunnel` sockets
    // from 127.0.0.1.
    struct Crowd {
        int addresses, perAddress, tunnel;
    };
    // The rounds open 384, 800 and 64 sockets. The crowd is local to the loop body, so each round
    // starts with a fresh one.
    for (const Crowd c : {Crowd{24, 16, 0}, Crowd{50, 16, 0}, Crowd{0, 0, 64}}) {
        phonetest::SlowBodyCrowd crowd(port, c.addresses, c.perAddress, c.tunnel, "/nowhere");
        EXPECT_EQ(crowd.opened(), size_t(c.addresses * c.perAddress + c.tunnel));
        crowd.dribble();
        for (const std::string from : {"127.0.0.2", "127.0.0.1"}) {
            const auto [r, took] = phonetest::timedSend(from, port, request("GET", "/api/state?pin=" + pin, port));
            EXPECT_EQ(r.status, 200) << from;
            EXPECT_LT(took, std::chrono::seconds(1)) << from;
            std::printf("phone with the PIN from %s: status %d after %lld ms beside %zu slow-body sockets\n", from.c_str(),
                        r.status, static_cast<long long>(took.count()), crowd.opened());
        }
        // The slow sockets must be closed within a second even though their declared bodies never
        // came in full.
        EXPECT_TRUE(crowd.groups.front()->closedWithin(0, 1000));
    }
}

// A phone keeps its connection for request after request and comes back on a new one
// when the server ends it, while slow bodies from its address and 24 others go on.
TEST_F(TeleprompterRemoteTest, ASignedInPhoneKeepsWorkingBesideSlowBodies)
{
    // 24 * 16 + 64 = 448 slow bodies. They go to /api/do, a route that does take a body, unlike
    // the path in the test before.
    phonetest::SlowBodyCrowd crowd(port, 24, 16, 64, "/api/do");
    crowd.dribble();
    const std::string target = "/api/state?pin=" + pin;
    const std::vector<int> statuses =
        phonetest::offThread([this, target] { return phonetest::keptAliveStatuses("127.0.0.1", port, target, 12); });
    // Comparing the whole vector catches a request that got no answer as well as one with another
    // status.
    EXPECT_EQ(statuses, std::vector<int>(12, 200));
}

TEST_F(TeleprompterRemoteTest, StartsRestartsAndPorts)
{
    const QString firstPin = server.pin();
    // toInt gives 0 for text that is not a number, so this also proves four digits without a
    // leading zero.
    EXPECT_TRUE(firstPin.size() == 4 && firstPin.toInt() >= 1000);
    int changed = 0;
    QObject::connect(&server, &TeleprompterRemoteServer::changed, &server, [&] { ++changed; });
    // Starting a running server must change nothing: same PIN, same port and no signal. A new PIN
    // here would throw out every phone already signed in.
    server.start();
    EXPECT_EQ(server.pin(), firstPin);
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(changed, 0);
    // Holds on a machine with no network address too, where the url falls back to localhost.
    EXPECT_EQ(server.url(), server.addresses().isEmpty() ? QStringLiteral("http://localhost:%1").arg(port)
                                                         : QStringLiteral("http://%1:%2").arg(server.addresses()[0]).arg(port));

    // Each start draws a new PIN (a draw may repeat; a few restarts make it differ).
    for (int i = 0; i < 8 && server.pin() == firstPin; ++i) {
        // The stop is needed, because start on a running server keeps its PIN. The loop ends at
        // the first PIN that differs and gives up after eight draws.
        server.stop();
        server.start();
    }
    ASSERT_NE(server.pin(), firstPin);
    EXPECT_EQ(server.port(), port) << "a stopped server leaves its port";
    // A PIN from before the restart no longer opens anything.
    EXPECT_EQ(get("/api/state?pin=" + firstPin.toStdString()).status, 401);
    EXPECT_EQ(get("/api/state?pin=" + server.pin().toStdString()).status, 200);
    server.stop();
    EXPECT_FALSE(server.running());

    // Four ports held by other programs and the characters server on the fifth: the
    // remote takes the sixth; they never share one.
    std::vector<std::unique_ptr<QTcpServer>> held;
    // Held on the same address the remote binds to, so that its listen really collides. The vector
    // keeps these sockets listening to the end of the test.
    for (int p = base; p < base + 4; ++p) {
        held.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(held.back()->listen(QHostAddress::LocalHost, quint16(p)));
    }
    CharactersServer characters;
    characters.bindHost = QStringLiteral("127.0.0.1");
    characters.firstPort = base + 4;
    characters.lastPort = base + 15;
    testsupport::run(characters.setPin(QStringLiteral("123456")));
    testsupport::run(characters.start());
    ASSERT_EQ(characters.port(), base + 4);
    server.start();
    // The remote tries from base upwards: four ports are held, base + 4 belongs to the characters
    // server, so base + 5 is the first free one.
    EXPECT_EQ(server.port(), base + 5);
    server.stop();
    testsupport::run(characters.stop());

    // All ten taken: stopped, a sentence, one change.
    for (int p = base + 4; p < base + 10; ++p) {
        // Takes base + 4 to base + 9, which the two stopped servers have given back. With the four
        // already held, the remote's whole range is full.
        held.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(held.back()->listen(QHostAddress::LocalHost, quint16(p)));
    }
    // The restarts above may have raised the count, so it begins again for the one failed start.
    changed = 0;
    server.start();
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.errorText(), QStringLiteral("The phone remote could not be started."));
    EXPECT_EQ(changed, 1);
}

TEST_F(TeleprompterRemoteTest, NoSocketToBeHadNamesTheSystemNotThePort)
{
    // With every descriptor in use no socket can be made on any port: the sentence sends
    // the user to the system, not to a taken port.
    TeleprompterRemoteServer second;
    second.bindHost = QStringLiteral("127.0.0.1");
    // Two ports next to the fixture's running server. They are not what stops this start: the
    // missing descriptors are, so the sentence must differ from the one for a range that is full.
    second.firstPort = port + 1;
    second.lastPort = port + 2;
    testsupport::withNoSocketLeft([&] { second.start(); });
    EXPECT_FALSE(second.running());
    EXPECT_EQ(second.errorText(),
              QStringLiteral("The system would not let the app open a port. Allow it through the firewall and try again."));
}

TEST_F(TeleprompterRemoteTest, DeadListenerShowsAsStopped)
{
    int changed = 0;
    QObject::connect(&server, &TeleprompterRemoteServer::changed, &server, [&] { ++changed; });
    // The server's socket is reached through the descriptor list and shut down from outside. Its
    // descriptor stays open and stop() is never called, so the server has to notice by itself that
    // it no longer listens.
    const int fd = tprListeningFd(port);
    ASSERT_GE(fd, 0);
    ::shutdown(fd, SHUT_RDWR);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.running(); }, 10000));
    EXPECT_TRUE(server.errorText().has_value());
    // The death is announced once, not again and again while the listener stays dead.
    EXPECT_EQ(changed, 1);
    // A plain start is enough to recover, and it must clear the old error text too.
    server.start();
    EXPECT_TRUE(server.running());
    EXPECT_FALSE(server.errorText().has_value());
}

TEST_F(TeleprompterRemoteTest, PageGateRemoteAndBlockedTexts)
{
    // Chromium will not start its sandbox as root, so it is switched off for that user only. Both
    // variables are read when the engine starts, so they must be set before the first profile or
    // page is made.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update --disable-sync "
                                          "--no-first-run --disable-domain-reliability --no-pings");
    TpLive& live = TeleprompterPcService::live();
    live.open = true;
    live.pageOpen = true;
    live.scriptCount = 2;
    live.scriptTitle = "Evening news";
    live.words = 100;
    live.textHeight = 1000;
    live.rasterHeight = 2080;
    live.sections = {{"<b>x</b>", 420.0}, {"Weather", 900.0}};
    // The script picture the screen renders for phones: white lines on black.
    live.imgW = 1536;
    // The width of 420 comes back below as the picture's naturalWidth in the page. A new QImage
    // has undefined pixels, hence the fill.
    QImage script(420, 570, QImage::Format_RGB32);
    script.fill(Qt::black);
    {
        // The enclosing block ends the painter before the image is saved.
        QPainter p(&script);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(22);
        p.setFont(font);
        const char* lines[] = {"Good evening.", "Tonight: the river", "rises again and", "the bridge stays", "closed until Friday."};
        int y = 160;
        for (const char* line : lines) {
            p.drawText(QRect(0, y, 420, 30), Qt::AlignHCenter, QString::fromUtf8(line));
            y += 34;
        }
    }
    QByteArray scriptPng;
    QBuffer scriptBuffer(&scriptPng);
    scriptBuffer.open(QIODevice::WriteOnly);
    script.save(&scriptBuffer, "PNG");
    live.previewPng = scriptPng;
    live.previewRev = 1;
    // Open, not playing, at 140 px: this gives the same times as in the state test, with a button
    // that says Start.
    fake.status(true, false, 140);

    // The order of these three matters: they are destroyed in reverse, and a page must be gone
    // before its profile. A profile without a name keeps nothing on disk, so no earlier run can
    // leave a PIN behind.
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    // The view is laid out and painted without a window appearing, so grab() still gives a
    // picture.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(390, 844);
    view.show();
    page.load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    // runJavaScript answers later through a callback, so this waits for it while events go on.
    // Without an answer in 10 s the result is an invalid QVariant, which callers read as an empty
    // text, false or 0.
    auto js = [&](const QString& script) {
        QVariant result;
        bool done = false;
        page.runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        testsupport::waitUntil([&] { return done; }, 10000);
        return result;
    };
    auto text = [&](const char* id) { return js(QStringLiteral("document.getElementById('%1').textContent").arg(id)).toString(); };
    // Looks for the class "hidden" on the element itself, not on its parents. A missing element
    // counts as not visible.
    auto visible = [&](const char* id) {
        const QString script = QStringLiteral("(e => !!e && !e.classList.contains('hidden'))(document.getElementById('%1'))");
        return js(script.arg(id)).toBool();
    };
    // Whether the view's picture shows `colour` in the right quarter of the box of the
    // element's text: the offscreen view paints a moment after the page changed, and a
    // longer text reaches further right than the one it replaced.
    auto painted = [&](const char* id, QColor colour) {
        // A range over the contents measures the text, where the element's own box could be much
        // wider. With left 100 and width 80, the part searched runs from x = 160 to 180.
        const QVariantList box = js(QStringLiteral("(r => [r.left, r.top, r.width, r.height])((() => {"
                                                   " const g = document.createRange();"
                                                   " g.selectNodeContents(document.getElementById('%1'));"
                                                   " return g.getBoundingClientRect(); })())")
                                        .arg(id))
                                     .toList();
        // An empty text has no width worth searching, so it counts as not painted yet.
        if (box.size() != 4 || box[2].toDouble() < 4)
            return false;
        const QImage picture = view.grab().toImage();
        // Cut to the picture, because pixelColor must not be asked for a point outside it.
        const QRect right = QRectF(box[0].toDouble() + box[2].toDouble() * 0.75, box[1].toDouble(),
                                   box[2].toDouble() * 0.25, box[3].toDouble())
                                .toRect()
                                .intersected(picture.rect());
        for (int y = right.top(); y <= right.bottom(); ++y)
            for (int x = right.left(); x <= right.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // One pixel within 24 steps on each channel is enough, which leaves room for
                // smoothed edges.
                if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24
                    && std::abs(c.blue() - colour.blue()) < 24)
                    return true;
            }
        return false;
    };
    // Returns once the click is done, not when the server has answered; callers wait for the text
    // or view they expect.
    auto typePin = [&](const QString& p) {
        js(QStringLiteral("document.getElementById('pinInput').value='%1'; document.getElementById('openBtn').click();")
               .arg(p));
    };

    ASSERT_TRUE(testsupport::waitUntil([&] { return visible("gate"); }));
    EXPECT_EQ(text("gateMsg"), "");
    typePin(QString::fromStdString(pin));
    ASSERT_TRUE(testsupport::waitUntil([&] { return visible("remote"); }));
    // The 70, 7 and 77 seconds of the state become 1:10, 0:07 and 1:17. The page polls the state,
    // so the first text is waited for and the others are read straight after.
    EXPECT_TRUE(testsupport::waitUntil([&] { return text("left") == "1:10 left"; }));
    EXPECT_EQ(text("read"), "0:07 / 1:17");
    EXPECT_EQ(text("speed"), "120 wpm");
    EXPECT_EQ(text("scriptLabel"), QStringLiteral("1 / 2 · Evening news"));
    EXPECT_EQ(text("startStop"), "Start");
    EXPECT_EQ(js("[...document.querySelectorAll('#chips button')].map(b => b.textContent).join('|')").toString(),
              "<b>x</b>|Weather");
    // The section title holds markup on purpose. It must appear as plain text in the button, with
    // no b element made from it.
    EXPECT_EQ(js("document.querySelectorAll('#chips b').length").toInt(), 0);
    // The label counts from one and this is script 1 of 2, so there is no earlier script to go to.
    EXPECT_TRUE(js("document.getElementById('prevBtn').disabled").toBool());
    js("document.getElementById('nextBtn').click();");
    EXPECT_TRUE(testsupport::waitUntil([&] { return actions.contains("next_script"); }, 5000));
    // naturalWidth stays 0 until the picture has been loaded and decoded, so 420 proves that the
    // PNG made above arrived.
    EXPECT_TRUE(testsupport::waitUntil([&] { return js("document.getElementById('preview').naturalWidth").toInt() == 420; }))
        << js("document.getElementById('preview').src").toString().toStdString();
    // The texts change before the view repaints; waiting for the button's colour keeps the
    // screenshot from showing an older frame.
    ASSERT_TRUE(testsupport::waitUntil([&] { return painted("startStop", QColor(0x2f, 0x6f, 0xdb)); }));
    ASSERT_TRUE(visible("remote"));
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    view.grab().save(QDir::currentPath() + "/screenshots/teleprompter_remote_390.png");

    // A restart changes the PIN: the page falls back to the gate with its sentence.
    const QString old = server.pin();
    for (int i = 0; i < 8 && server.pin() == old; ++i) {
        server.stop();
        server.start();
    }
    ASSERT_NE(server.pin(), old);
    port = server.port();
    // The page still sends the PIN from before the restart, and the refusal brings it back to the
    // gate.
    EXPECT_TRUE(testsupport::waitUntil([&] { return visible("gate") && text("gateMsg") == "That PIN is not right."; }));

    // Wrong PINs typed on the page lock the phone out.
    typePin("0001");
    // Drawn PINs start at 1000, so none of these can be right. They differ from each other because
    // repeating one wrong PIN costs no further try.
    typePin("0002");
    typePin("0003");
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return text("gateMsg") == "Too many wrong PINs. Try again in 5 minutes."; }));
    // The message is long, so its colour in the right quarter of its box shows that the new text
    // is painted and not the shorter one before it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return painted("gateMsg", QColor(0xff, 0x8a, 0x80)); }));
    view.grab().save(QDir::currentPath() + "/screenshots/teleprompter_remote_blocked_390.png");
}
