// The characters server attacked through real sockets on 127.0.0.1: the PIN gate per
// device, refusals that cost no try, body limits, upload names, file ranges, the tunnel
// header, election logos, a bounded brute force, ports, and a stop during an upload.

#include "app/services/characters_server.h"
#include "app/services/lan_tunnel.h"
#include "app/services/phone_http_server.h"

#include "phone_test_client.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/no_socket_left.h"
#include "support/run_task.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;
using phonetest::request;
using phonetest::send;

namespace {

QCoro::Task<QString> charTestFolder(QString dir)
{
    co_return dir;
}

// Every file below `dir`, hidden ones too.
QStringList charFilesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QFileInfo(it.next()).fileName();
    out.sort();
    return out;
}

nlohmann::json charBody(const phonetest::Reply& r)
{
    return nlohmann::json::parse(r.body, nullptr, false);
}

class CharactersServerTest : public testing::Test {
protected:
    // The clip a variable names, made once for the suite; every case serves its own copy.
    static void SetUpTestSuite()
    {
        made = std::make_unique<QTemporaryDir>();
        madeClip = made->filePath(QStringLiteral("clip.mp4"));
        if (!testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-pix_fmt", "yuv420p",
                                  madeClip}))
            madeClip.clear();
    }
    static void TearDownTestSuite() { made.reset(); }

    void SetUp() override
    {
        base = phonetest::freePortRange(4);
        ASSERT_GT(base, 0);
        uploads = home.path("uploads");
        clip = home.path("clip.mp4");
        ASSERT_FALSE(madeClip.isEmpty()) << "ffmpeg made no clip";
        ASSERT_TRUE(QFile::copy(madeClip, clip));
        vars.items = {LiveVariable("headline", LiveVarType::singleLine, false, {"Hello"}),
                      LiveVariable("photo", LiveVarType::image, false, {clip, home.path("missing.png"), "/dev/zero"}),
                      LiveVariable("el_seats", LiveVarType::singleLine, false, {"x"})};
        server.bindHost = QStringLiteral("127.0.0.1");
        server.firstPort = base;
        server.lastPort = base + 3;
        server.guard = PinGuard([this] { return clockNow; });
        server.variables.set(nullptr, [this] { return vars; });
        server.onSetValue.set(nullptr, [this](QString n, int i, QString v) { sets << QStringLiteral("%1/%2=%3").arg(n).arg(i).arg(v); });
        server.onElectionState.set(nullptr, [this](ElectionState s) { states << s.id; });
        const QString folder = uploads;
        server.uploadFolder.set(nullptr, [folder] { return charTestFolder(folder); });
        testsupport::run(server.setPin(QStringLiteral("123456")));
        testsupport::run(server.start());
        ASSERT_EQ(server.state(), ServerState::running);
        port = server.port();
    }
    void TearDown() override { testsupport::run(server.stop()); }

    phonetest::Reply get(const std::string& from, const std::string& target,
                         const std::map<std::string, std::string>& headers = {})
    {
        return send(from, port, request("GET", target, port, headers));
    }
    phonetest::Reply post(const std::string& from, const std::string& target, const std::string& body,
                          std::map<std::string, std::string> headers = {})
    {
        if (!headers.count("x-pin"))
            headers["x-pin"] = "123456";
        return send(from, port, request("POST", target, port, headers, body));
    }

    testsupport::IsolatedHome home;
    PinGuard::Clock::time_point clockNow = PinGuard::Clock::time_point{} + 100000h;
    CharactersServer server;
    LiveVariables vars;
    QStringList sets;
    QStringList states;
    static inline std::unique_ptr<QTemporaryDir> made;
    static inline QString madeClip;
    QString uploads;
    QString clip;
    int base = 0;
    int port = 0;
};

} // namespace

TEST_F(CharactersServerTest, PinGateRefusalsAndLockoutPerDevice)
{
    struct Case {
        const char* what;
        const char* from;
        std::string target;
        std::map<std::string, std::string> headers;
        int status;
        int left;   // -1: not checked
        int wait;   // -1: not checked
        const char* method = "GET";
    };
    const std::vector<Case> cases = {
        {"no PIN costs nothing", "127.0.0.2", "/api/data", {}, 401, 3, -1},
        {"first wrong PIN", "127.0.0.2", "/api/data?pin=111111", {}, 401, 2, -1},
        {"the same wrong PIN counts once", "127.0.0.2", "/api/data?pin=111111", {}, 401, 2, -1},
        {"second wrong PIN in the header", "127.0.0.2", "/api/data", {{"x-pin", "222222"}}, 401, 1, -1},
        {"foreign Host, no try", "127.0.0.2", "/api/data?pin=333333", {{"Host", "evil.example"}}, 403, -1, -1},
        {"foreign Host with port", "127.0.0.2", "/api/data?pin=333333", {{"Host", "evil.example:80"}}, 403, -1, -1},
        {"cross Origin, no try", "127.0.0.2", "/api/data?pin=333333", {{"Origin", "http://evil.example"}}, 403, -1, -1},
        {"cross-site fetch, no try", "127.0.0.2", "/api/data?pin=333333", {{"Sec-Fetch-Site", "cross-site"}}, 403, -1, -1},
        {"OPTIONS", "127.0.0.2", "/api/data", {}, 404, -1, -1, "OPTIONS"},
        {"unknown path", "127.0.0.2", "/api/nothing", {}, 404, -1, -1},
        {"the other alias is open", "127.0.0.3", "/api/data?pin=123456", {{"Host", "localhost"}}, 200, -1, -1},
        {"same-origin page request", "127.0.0.3", "/api/data?pin=123456",
         {{"Origin", "http://127.0.0.1:" + std::to_string(port)}}, 200, -1, -1},
        {"third wrong PIN locks", "127.0.0.2", "/api/data?pin=333333", {}, 429, -1, 300},
        {"the right PIN while locked", "127.0.0.2", "/api/data?pin=123456", {}, 429, -1, 300},
        {"still open", "127.0.0.3", "/api/data?pin=123456", {}, 200, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const phonetest::Reply r = send(c.from, port, request(c.method, c.target, port, c.headers));
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.header("Access-Control-Allow-Origin").empty());
        if (c.status == 403 || c.status == 404) {
            EXPECT_TRUE(r.body.empty());
        }
        if (c.left >= 0) {
            EXPECT_EQ(charBody(r)["left"], c.left);
        }
        if (c.wait >= 0) {
            EXPECT_EQ(charBody(r)["wait"], c.wait);
        }
        if (c.status == 200) {
            EXPECT_EQ(r.header("Cache-Control"), "no-store");
        }
    }
    EXPECT_EQ(server.blockedDevices(), 1);

    // The data list: election variables stay off the page; sizes of media files.
    const nlohmann::json data = charBody(get("127.0.0.3", "/api/data?pin=123456"));
    ASSERT_EQ(data["items"].size(), 2u);
    EXPECT_EQ(data["items"][0]["type"], "single");
    EXPECT_EQ(data["items"][1]["label"], "Image");
    EXPECT_EQ(data["items"][1]["sizes"][0], QFileInfo(clip).size());
    EXPECT_EQ(data["items"][1]["sizes"][1], 0);
    EXPECT_EQ(data["items"][1]["sizes"][2], 0);

    // x-tun-peer is believed only from 127.0.0.1 and for a phone the tunnel admitted:
    // changing it from another address or for an unknown phone never buys fresh tries.
    for (const char* peer : {"aaaaaaaa1", "bbbbbbbb2", "cccccccc3"})
        get("127.0.0.4", "/api/data", {{"x-pin", std::string("9") + peer[8] + "0000"}, {"x-tun-peer", peer}});
    EXPECT_EQ(get("127.0.0.4", "/api/data?pin=123456", {{"x-tun-peer", "dddddddd4"}}).status, 429);
    for (const char* peer : {"aaaaaaaa1", "bbbbbbbb2", "cccccccc3"})
        get("127.0.0.1", "/api/data", {{"x-pin", std::string("8") + peer[8] + "0000"}, {"x-tun-peer", peer}});
    EXPECT_EQ(get("127.0.0.1", "/api/data?pin=123456").status, 429);
    // An admitted phone has its own key.
    server.unblockAll();
    server.tunnel()->admit("phoneone1");
    for (const char* pin : {"700001", "700002", "700003"})
        get("127.0.0.1", "/api/data", {{"x-pin", pin}, {"x-tun-peer", "phoneone1"}});
    EXPECT_EQ(get("127.0.0.1", "/api/data?pin=123456", {{"x-tun-peer", "phoneone1"}}).status, 429);
    EXPECT_EQ(get("127.0.0.1", "/api/data?pin=123456").status, 200);
}

TEST_F(CharactersServerTest, BodiesNamesRangesAndElection)
{
    const std::string from = "127.0.0.3";
    const long long limit = CharactersServer::kUploadLimit;
    // Declared and chunked bodies one byte over: 413, nothing left behind.
    phonetest::Reply r = send(from, port,
                              request("POST", "/api/upload", port,
                                      {{"x-pin", "123456"}, {"x-name", "big.bin"},
                                       {"Content-Length", std::to_string(limit + 1)}},
                                      {}, false));
    EXPECT_EQ(r.status, 413);
    r = send(from, port,
             request("POST", "/api/upload", port,
                     {{"x-pin", "123456"}, {"x-name", "big.bin"}, {"Transfer-Encoding", "chunked"}}, {}, false),
             phonetest::generatedBody(limit + 1, true));
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(charFilesUnder(uploads), QStringList());
    // Exactly the limit is accepted.
    r = send(from, port,
             request("POST", "/api/upload", port,
                     {{"x-pin", "123456"}, {"x-name", "big.bin"}, {"Content-Length", std::to_string(limit)}}, {},
                     false),
             phonetest::generatedBody(limit, false));
    ASSERT_EQ(r.status, 200);
    const QString big = QString::fromStdString(charBody(r)["path"].get<std::string>());
    EXPECT_EQ(QFileInfo(big).size(), limit);
    QFile::remove(big);

    // JSON bodies are capped at 1 MiB.
    const std::string huge = "{\"name\":\"headline\",\"index\":0,\"value\":\"" + std::string((1 << 20) - 39, 'a') + "\"}";
    ASSERT_EQ(huge.size(), size_t((1 << 20) + 1));
    EXPECT_EQ(post(from, "/api/set", huge).status, 413);
    EXPECT_TRUE(sets.isEmpty());

    // /api/set and /api/delete fields.
    struct SetCase {
        std::string body;
        int status;
    };
    for (const SetCase& c : std::vector<SetCase>{{R"({"name":"headline","index":-1,"value":"a"})", 400},
                                                 {R"({"name":"","index":0,"value":"a"})", 400},
                                                 {R"({"name":"photo","index":0,"value":"/etc/passwd"})", 400},
                                                 {R"({"name":"headline","index":"0","value":"a"})", 500},
                                                 {R"([1,2])", 500},
                                                 {R"({"name":"nobody","index":1,"value":"a"})", 200},
                                                 {R"({"name":"headline","index":2,"value":"New"})", 200}}) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(post(from, "/api/set", c.body).status, c.status);
    }
    EXPECT_EQ(sets, QStringList({"nobody/1=a", "headline/2=New"}));

    // Upload names: stripped of folders and leading dots, never overwriting.
    struct NameCase {
        std::string given;
        QString stored;   // a pattern
    };
    const QString day = CharactersServer::dayFolderFor(QDir(uploads).absolutePath(), QDateTime::currentDateTime());
    for (const NameCase& c : std::vector<NameCase>{{"../../clip.mp4", "^clip\\.mp4$"},
                                                   {".hidden", "^hidden$"},
                                                   {"", "^file_\\d{13}$"},
                                                   {"clip.mp4", "^clip_\\d{13}\\.mp4$"}}) {
        SCOPED_TRACE(c.given);
        r = post(from, "/api/upload", "abc", {{"x-name", c.given}, {"x-var", "photo"}, {"x-index", "3"}});
        ASSERT_EQ(r.status, 200);
        const nlohmann::json j = charBody(r);
        EXPECT_TRUE(QRegularExpression(c.stored).match(QString::fromStdString(j["name"])).hasMatch()) << j.dump();
        EXPECT_EQ(QFileInfo(QString::fromStdString(j["path"])).absolutePath(), QFileInfo(day).canonicalFilePath());
    }
    EXPECT_EQ(charFilesUnder(uploads).filter(".part"), QStringList());
    EXPECT_EQ(sets.size(), 6);
    EXPECT_TRUE(sets.last().startsWith("photo/3=" + QFileInfo(day).canonicalFilePath() + "/clip_"));

    // Files: only known paths, only regular files, ranges computed by us.
    const qint64 size = QFileInfo(clip).size();
    ASSERT_GT(size, 1000);
    const std::string p = "/api/file?pin=123456&p=" + QUrl::toPercentEncoding(clip).toStdString();
    struct RangeCase {
        std::string target;
        std::string range;
        int status;
        std::string contentRange;
        qint64 length;   // -1: not checked
        qint64 start = 0;
    };
    const std::string s = std::to_string(size);
    const std::vector<RangeCase> ranges = {
        {p, "", 200, "", size},
        {p, "bytes=-500", 206, "bytes " + std::to_string(size - 500) + "-" + std::to_string(size - 1) + "/" + s, 500,
         size - 500},
        {p, "bytes=100-", 206, "bytes 100-" + std::to_string(size - 1) + "/" + s, size - 100, 100},
        {p, "bytes=999-5000000", 206, "bytes 999-" + std::to_string(size - 1) + "/" + s, size - 999, 999},
        {p, "bytes=10-19", 206, "bytes 10-19/" + s, 10, 10},
        // The library refuses a range that ends before its start on its own, before any
        // handler, without "Content-Range".
        {p, "bytes=5-2", 416, "", -1},
        {p, "bytes=-0", 416, "bytes */" + s, -1},
        {p, "bytes=" + s + "-", 416, "bytes */" + s, -1},
        {"/api/file?pin=123456&p=" + QUrl::toPercentEncoding(home.path("missing.png")).toStdString(), "", 404, "", -1},
        {"/api/file?pin=123456&p=/dev/zero", "", 404, "", -1},
        {"/api/file?pin=123456&p=/etc/passwd", "", 403, "", -1},
    };
    QFile whole(clip);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    for (const RangeCase& c : ranges) {
        SCOPED_TRACE(c.target + " " + c.range);
        std::map<std::string, std::string> h;
        if (!c.range.empty())
            h["Range"] = c.range;
        r = get(from, c.target, h);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.header("Content-Range"), c.contentRange);
        if (c.length >= 0) {
            EXPECT_EQ(qint64(r.body.size()), c.length);
            EXPECT_EQ(r.header("Content-Length"), std::to_string(c.length));
            EXPECT_EQ(QByteArray::fromStdString(r.body), bytes.mid(c.start, c.length));
            EXPECT_EQ(r.header("Content-Type"), "video/mp4");
            // A served file may be kept for a while; the no-store of the other answers is not sent beside it.
            EXPECT_EQ(r.header("Cache-Control"), "private, max-age=300");
            std::string head = r.head;
            std::transform(head.begin(), head.end(), head.begin(), [](char ch) { return char(::tolower(ch)); });
            EXPECT_EQ(head.find("\r\ncache-control:"), head.rfind("\r\ncache-control:")) << "one Cache-Control";
        }
    }

    // Election: a party logo outside the files this server wrote is refused.
    EXPECT_EQ(charBody(get(from, "/api/election?pin=123456"))["board"]["states"][0]["id"], "es_demo");
    const QString received = server.recentFiles().last();
    auto stateWithLogo = [](const QString& logo) {
        return nlohmann::json{{"state",
                               {{"id", "es_1"},
                                {"name", "North"},
                                {"parties", {{{"id", "ep_1"}, {"name", "A"}, {"logo", logo.toStdString()}}}}}}}
            .dump();
    };
    EXPECT_EQ(post(from, "/api/election", stateWithLogo(clip)).status, 400);
    EXPECT_EQ(post(from, "/api/election", R"({"state":{"id":""}})").status, 400);
    EXPECT_EQ(post(from, "/api/election", R"({"state":{"id":5}})").status, 500);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(post(from, "/api/election", stateWithLogo(received)).status, 200);
    EXPECT_EQ(states, QStringList{"es_1"});
}

TEST_F(CharactersServerTest, BoundedBruteForceFromManyAliases)
{
    // A phone that signed in before the attack.
    ASSERT_EQ(get("127.0.0.5", "/api/data?pin=123456").status, 200);
    int counted = 0;
    int rightRefused = 0;
    for (int window = 0; window < 2; ++window) {
        // Sent from a thread of their own while this thread serves the hand-offs.
        auto statuses = std::async(std::launch::async, [this, window] {
            std::vector<int> out;
            for (int i = 0; i < 1000; ++i) {
                const int n = window * 1000 + i;
                const std::string from = "127.0.1." + std::to_string(10 + n % 40);
                const std::string pin = n == 1900 ? "123456" : std::to_string(200000 + n);
                out.push_back(phonetest::exchangeBlocking(from, port, request("GET", "/api/data?pin=" + pin, port), {})
                                  .status);
            }
            return out;
        });
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return statuses.wait_for(0s) == std::future_status::ready; }, 120000));
        const std::vector<int> got = statuses.get();
        int countedHere = 0;
        for (int i = 0; i < 1000; ++i) {
            if (got[i] == 401)
                ++countedHere;
            if (window * 1000 + i == 1900) {
                EXPECT_EQ(got[i], 429);
                ++rightRefused;
            } else {
                EXPECT_TRUE(got[i] == 401 || got[i] == 429) << got[i];
            }
        }
        EXPECT_LE(countedHere, 20);
        counted += countedHere;
        // The next window starts once the global lockout of this one is over.
        clockNow += 601s;
    }
    EXPECT_EQ(rightRefused, 1);
    EXPECT_LE(counted, 40);
    EXPECT_EQ(get("127.0.0.5", "/api/data?pin=123456").status, 200);
    server.unblockAll();
    EXPECT_EQ(get("127.0.1.10", "/api/data?pin=123456").status, 200);
}

TEST_F(CharactersServerTest, IdleSocketsOfOthersNeverStallASignedInPhone)
{
    // 200 sockets from one address that never finish a head, beside a phone elsewhere.
    phonetest::IdleSockets idle(port, 200);
    EXPECT_GT(idle.fds.size(), 100u);
    const auto asked = std::chrono::steady_clock::now();
    const phonetest::Reply r = send("127.0.0.2", port, request("GET", "/api/data?pin=123456", port));
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(r.status, 200);
    EXPECT_LT(took, std::chrono::seconds(1));
    // The head deadline frees what they held, with or without half a head sent.
    const int deadline = int(PhoneHttpServer::kHeadDeadline.count()) + 1000;
    EXPECT_TRUE(idle.closedWithin(0, deadline));
    EXPECT_TRUE(idle.closedWithin(1, deadline));
}

TEST_F(CharactersServerTest, ACrowdOfIdleSocketsLeavesRoomForSignedInPhones)
{
    // 50 devices with 16 sockets each that never finish a head, 70 more through the
    // tunnel's address: more than the whole server holds.
    phonetest::IdleCrowd crowd(port, 50, 16, 70);
    EXPECT_EQ(crowd.opened(), 870u);
    // A phone on the network and one through the tunnel, each on a new connection.
    for (const std::string from : {"127.0.0.2", "127.0.0.1"}) {
        const auto asked = std::chrono::steady_clock::now();
        const phonetest::Reply r = send(from, port, request("GET", "/api/data?pin=123456", port));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        EXPECT_EQ(r.status, 200) << from;
        EXPECT_LT(took, std::chrono::seconds(1)) << from;
        std::printf("signed-in phone from %s: status %d after %lld ms beside %zu idle sockets\n", from.c_str(), r.status,
                    static_cast<long long>(took.count()), crowd.opened());
    }
}

// Sockets that send a whole head declaring a body to a path no route takes, then a
// byte at a time: 24 and 50 devices with 16 each, and 64 through the tunnel's address.
// Each is answered and closed before its body is read, so a phone with the PIN on a new
// connection, on the network or through the tunnel, is answered at once.
TEST_F(CharactersServerTest, SlowBodiesToAPathWithNoRouteNeverShutPhonesOut)
{
    const std::string declared = "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n";
    const auto [refused, refusedIn] = phonetest::timedSend("127.0.0.3", port, declared);
    EXPECT_EQ(refused.status, 404);
    EXPECT_LT(refusedIn, std::chrono::seconds(1));
    struct Crowd {
        int addresses, perAddress, tunnel;
    };
    for (const Crowd c : {Crowd{24, 16, 0}, Crowd{50, 16, 0}, Crowd{0, 0, 64}}) {
        phonetest::SlowBodyCrowd crowd(port, c.addresses, c.perAddress, c.tunnel, "/nowhere");
        EXPECT_EQ(crowd.opened(), size_t(c.addresses * c.perAddress + c.tunnel));
        crowd.dribble();
        for (const std::string from : {"127.0.0.2", "127.0.0.1"}) {
            const auto [r, took] = phonetest::timedSend(from, port, request("GET", "/api/data?pin=123456", port));
            EXPECT_EQ(r.status, 200) << from;
            EXPECT_LT(took, std::chrono::seconds(1)) << from;
            std::printf("phone with the PIN from %s: status %d after %lld ms beside %zu slow-body sockets\n", from.c_str(),
                        r.status, static_cast<long long>(took.count()), crowd.opened());
        }
        EXPECT_TRUE(crowd.groups.front()->closedWithin(0, 1000));
    }
}

// A phone through the tunnel keeps its connection for request after request, and when
// the server ends it, comes back on a new one, while slow bodies from the same address
// and from 24 others come and go.
TEST_F(CharactersServerTest, ASignedInPhoneKeepsWorkingBesideSlowBodies)
{
    phonetest::SlowBodyCrowd crowd(port, 24, 16, 64, "/api/upload");
    crowd.dribble();
    const std::vector<int> statuses =
        phonetest::offThread([this] { return phonetest::keptAliveStatuses("127.0.0.1", port, "/api/data?pin=123456", 12); });
    EXPECT_EQ(statuses, std::vector<int>(12, 200));
}

// The layer under both servers, with a route that reads bodies without a PIN: 64 bodies
// that dribble from one address fill its room, yet a new connection there is served (the
// oldest of them is closed for it), and a body that does not keep up with the minimum
// rate is closed once the grace has passed (a short one for that part, so that it is
// the grace and not the read timeout that ends them). A body that keeps up is read whole.
namespace {

void serveTakeAndPing(PhoneHttpServer& http)
{
    http.post("/take", 1 << 20, [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
        size_t got = 0;
        reader([&got](const char*, size_t n) {
            got += n;
            return true;
        });
        res.set_content(std::to_string(got), "text/plain");
    });
    http.get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
}

int serveOnFreePort(PhoneHttpServer& http)
{
    const int base = phonetest::freePortRange(2);
    const int port = http.bind(QStringLiteral("127.0.0.1"), base, base + 1);
    if (port > 0)
        http.serve();
    return port;
}

size_t closedCount(const phonetest::SlowBodySockets& slow)
{
    size_t closed = 0;
    for (size_t i = 0; i < slow.fds.size(); ++i)
        closed += slow.closedWithin(i, 1) ? 1 : 0;
    return closed;
}

} // namespace

TEST(PhoneHttpServerBodies, DribblingBodiesStayEvictableAndMustKeepUpTheRate)
{
    QObject ui;
    {
        // The servers of the app give a body five seconds before it must keep up.
        PhoneHttpServer http(&ui);
        EXPECT_EQ(http.bodyGrace(), std::chrono::seconds(5));
        serveTakeAndPing(http);
        const int port = serveOnFreePort(http);
        ASSERT_GT(port, 0);

        phonetest::SlowBodySockets slow(port, PhoneHttpServer::kConnectionsPerLoopback, "127.0.0.1", "/take");
        ASSERT_EQ(slow.fds.size(), size_t(PhoneHttpServer::kConnectionsPerLoopback));
        // A phone from the same address, its connection kept open: one of them makes room.
        const int phone = phonetest::connectFrom("127.0.0.1", port);
        ASSERT_GE(phone, 0);
        bool closes = false;
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(phonetest::keptAliveExchange(phone, "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", &closes), 200);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
        EXPECT_TRUE(testsupport::waitUntil([&] { return closedCount(slow) >= 1; }, 3000));
        EXPECT_EQ(closedCount(slow), 1u);
        ::close(phone);

        const std::string body(300000, 'b');
        const phonetest::Reply whole = send("127.0.0.2", port, request("POST", "/take", port, {}, body));
        EXPECT_EQ(whole.status, 200);
        EXPECT_EQ(whole.body, "300000");
        http.stop();
    }

    const std::chrono::milliseconds grace(300);
    PhoneHttpServer http(&ui, grace);
    EXPECT_EQ(http.bodyGrace(), grace);
    serveTakeAndPing(http);
    const int port = serveOnFreePort(http);
    ASSERT_GT(port, 0);
    phonetest::SlowBodySockets slow(port, PhoneHttpServer::kConnectionsPerLoopback, "127.0.0.1", "/take");
    ASSERT_EQ(slow.fds.size(), size_t(PhoneHttpServer::kConnectionsPerLoopback));
    // Bodies that do not keep up: closed once the grace has passed, long before the read
    // timeout (5 s) would close them.
    EXPECT_TRUE(testsupport::waitUntil([&] { return closedCount(slow) == slow.fds.size(); }, int(grace.count()) + 3000));
    http.stop();
}

TEST_F(CharactersServerTest, BoundToOneAddressTheLinkNamesThatAddress)
{
    EXPECT_EQ(server.lanUrl(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(server.url(), server.lanUrl());
}

TEST_F(CharactersServerTest, NoSocketToBeHadNamesTheSystemNotThePort)
{
    // With every descriptor in use no socket can be made on any port: the sentence must
    // send the user to the system, not blame a taken port.
    CharactersServer second;
    second.bindHost = QStringLiteral("127.0.0.1");
    second.firstPort = port + 1;
    second.lastPort = port + 2;
    testsupport::run(second.setPin(QStringLiteral("654321")));

    testsupport::withNoSocketLeft([&] { testsupport::run(second.start()); });

    EXPECT_EQ(second.state(), ServerState::error);
    EXPECT_EQ(second.errorText(),
              QStringLiteral("The system would not let the app open a port. Allow it through the firewall and try again."));
}

TEST_F(CharactersServerTest, PortsStopAndErrors)
{
    // The port this server holds is taken for a second server, which moves on.
    CharactersServer second;
    second.bindHost = QStringLiteral("127.0.0.1");
    second.firstPort = port;
    second.lastPort = port;
    testsupport::run(second.setPin(QStringLiteral("654321")));
    testsupport::run(second.start());
    EXPECT_EQ(second.state(), ServerState::error);
    EXPECT_EQ(second.errorText(), QStringLiteral("The remote page could not be started."));

    // A port another program holds on 127.0.0.1 is skipped.
    ASSERT_EQ(port, base);
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, quint16(base + 1)));
    second.firstPort = base;
    second.lastPort = base + 3;
    testsupport::run(second.start());
    EXPECT_EQ(second.state(), ServerState::running);
    EXPECT_EQ(second.port(), base + 2);
    testsupport::run(second.stop());

    // A stop during a slow upload: the part file goes, nothing hangs and the UI thread
    // keeps running meanwhile.
    std::atomic<bool> release{false};
    auto slow = std::async(std::launch::async, [&] {
        return phonetest::exchangeBlocking(
            "127.0.0.3", port,
            request("POST", "/api/upload", port,
                    {{"x-pin", "123456"}, {"x-name", "slow.bin"}, {"Content-Length", "1000000"}}, {}, false),
            [&](int fd) {
                ::send(fd, std::string(1000, 'x').data(), 1000, MSG_NOSIGNAL);
                while (!release)
                    std::this_thread::sleep_for(10ms);
                return true;
            });
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return charFilesUnder(uploads).contains(".slow.bin.part"); }, 20000));
    testsupport::run(server.stop());
    EXPECT_EQ(server.state(), ServerState::off);
    bool uiRan = false;
    QTimer::singleShot(0, [&] { uiRan = true; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return charFilesUnder(uploads).isEmpty(); }, 20000));
    EXPECT_TRUE(uiRan);
    release = true;
    testsupport::waitUntil([&] { return slow.wait_for(0s) == std::future_status::ready; }, 30000);
    EXPECT_NE(slow.get().status, 200);
    // A new start gets a fresh listener on the same range.
    testsupport::run(server.start());
    EXPECT_EQ(server.state(), ServerState::running);
}
