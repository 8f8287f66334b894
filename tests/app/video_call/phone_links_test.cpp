// Phones on other networks: the mailbox on the video-call server (identity file, open,
// poll cadence, sends, close), the phone tunnel to a local server through the call's
// engine, and the IP-camera slots of the call. Against the fake video-call server's
// mailbox on 127.0.0.1 and the fake live engine; mailbox pauses are recorded and shortened.
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QTimer>
#include <QUrlQuery>

#include "app/services/lan_tunnel.h"
#include "app/services/online_meet.h"
#include "app/services/secret_store.h"
#include "app/utils/app_logger.h"
#include "tests/app/video_call/video_call_support.h"

#include <numeric>

using namespace vctest;
using P = VideoCallServiceProbe;

namespace {

// Fixture for OnlineMeet alone: meet() makes objects that talk to the fake server's mailbox, got
// collects the messages they hand over, and waits lists the pauses they ask for.
class PhoneLinkTest : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        OnlineMeet::setServerAddress(server->base());
        engine.script("vcTakeAnswer", {Answer::of(std::string("v=0 answer"))});
    }
    void TearDown() override
    {
        // Each mailbox is closed while the server address is still set, and the objects go before
        // the base class cleans up.
        for (auto& m : meets)
            run(m->stop());
        meets.clear();
        OnlineMeet::setServerAddress(QString());
        CallTest::TearDown();
    }
    testsupport::MailboxBook& box() { return server->mailbox(); }
    // Pauses are recorded on a clock of their own and pass in a few milliseconds.
    void record(OnlineMeet& meet)
    {
        // now() reads meetNow, which moves only when a pause ends, and then by the full length
        // asked for. A pause of kIdleMs can so pass in about 2 ms of real time.
        meet.clock.now = [this] { return meetNow; };
        meet.clock.after = [this](int ms, QObject* context, std::function<void()> fire) {
            waits.push_back(ms);
            // The close limit passes once the request had time to reach the server.
            QTimer::singleShot(ms == OnlineMeet::kCloseLimitMs ? 500 : 2, context, [this, ms, fire] {
                // The clock moves before the callback runs, so the callback sees the time after
                // its own pause.
                meetNow += ms;
                fire();
            });
        };
    }
    // The vector holds unique_ptr, so a reference returned here stays valid when later calls make
    // the vector grow. The clock is replaced before the caller can start the object.
    OnlineMeet& meet(const QString& kind = QStringLiteral("cam_ip1"), int max = 2)
    {
        meets.push_back(std::make_unique<OnlineMeet>(kind, max, [this](const QString& from, const QString& type, const OJson& data) {
            return heard(from, type, data);
        }));
        record(*meets.back());
        return *meets.back();
    }
    QCoro::Task<void> heard(QString from, QString type, OJson data)
    {
        got.push_back(OJson{{"from", from.toStdString()}, {"type", type.toStdString()}, {"data", data}});
        co_return;
    }
    void startOpen(OnlineMeet& m)
    {
        m.start();
        ASSERT_TRUE(waitUntil([&] { return m.ready(); }, 10000));
    }
    QString identityFile(const QString& kind) const { return AppDirs::files() + "/ipcam/meet_" + kind + ".json"; }
    // Writes an identity before the mailbox object exists; the folder is made first because
    // nothing else may have created it yet.
    void writeIdentity(const QString& kind, const OJson& doc)
    {
        QDir().mkpath(AppDirs::files() + "/ipcam");
        AtomicJsonFile::writeSync(identityFile(kind), doc);
    }
    static QString linkCode(const OnlineMeet& m) { return QUrlQuery(QUrl(m.link("t/")).query()).queryItemValue("k"); }
    std::vector<OJson> polls()
    {
        std::vector<OJson> out;
        for (const OJson& c : box().calls())
            if (c.value("a", "") == "pc_poll")
                out.push_back(c);
        return out;
    }

    std::vector<std::unique_ptr<OnlineMeet>> meets;
    std::vector<OJson> got;
    std::vector<int> waits;
    std::int64_t meetNow = 1'000'000;
};

// Three different values of 16 lower-case hex digits, so an id, key or link code that lands in the
// wrong field shows up.
const char* const kId = "0123456789abcdef";
const char* const kKey = "fedcba9876543210";
const char* const kCode = "00112233445566aa";

TEST_F(PhoneLinkTest, TheIdentityFileIsKeptOnlyWhenValidAndSealed)
{
    const auto sealed = [](const char* v) { return SecretStore::seal(QString::fromLatin1(v)).value().toStdString(); };
    struct Case {
        const char* label;
        OJson file;
        bool kept;
    };
    // One bad field rejects the whole file: in the third row only the key is too short, yet the id
    // and the link code are expected to change too.
    const std::vector<Case> cases{
        {"16 digits, a 16-character key, 16 digits", {{"s", kId}, {"pk", sealed(kKey)}, {"k", sealed(kCode)}}, true},
        {"an id in upper-case hex", {{"s", "0123456789ABCDEF"}, {"pk", sealed(kKey)}, {"k", sealed(kCode)}}, false},
        {"a key of 15 characters", {{"s", kId}, {"pk", sealed("fedcba987654321")}, {"k", sealed(kCode)}}, false},
        {"keys in the clear (not unsealable)", {{"s", kId}, {"pk", kKey}, {"k", kCode}}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString kind = QStringLiteral("cam_ip%1").arg(++n);
        writeIdentity(kind, c.file);
        OnlineMeet& m = meet(kind);
        startOpen(m);
        // kId in lower case also catches an upper-case id that is merely converted: it would
        // compare equal and fail the second row.
        EXPECT_EQ(m.code() == kId, c.kept);
        EXPECT_EQ(linkCode(m) == kCode, c.kept);
        EXPECT_TRUE(QRegularExpression("^[a-f0-9]{16}$").match(m.code()).hasMatch());
        // Read back after the open: a replaced identity must have been saved, with the id in the
        // clear and both secrets sealed.
        const OJson disk = AtomicJsonFile::readSync(identityFile(kind), AtomicJsonFile::Shape::Object);
        EXPECT_EQ(QString::fromStdString(disk.value("s", "")), m.code());
        for (const char* secret : {"pk", "k"}) {
            const QString stored = QString::fromStdString(disk.value(secret, ""));
            EXPECT_TRUE(SecretStore::looksSealed(stored)) << secret;
        }
        EXPECT_EQ(SecretStore::unseal(QString::fromStdString(disk.value("k", ""))).value_or(""), linkCode(m));
        EXPECT_EQ(box().max(m.code().toStdString()), 2);
    }
}

TEST_F(PhoneLinkTest, ATakenIdGetsOneNewIdAndKeyWithTheSameLinkCode)
{
    writeIdentity("room", {{"s", kId}, {"pk", SecretStore::seal(kKey).value().toStdString()}, {"k", SecretStore::seal(kCode).value().toStdString()}});
    // Plays another computer that opened the same id with a different key, so the server reports
    // the id as taken.
    box().answer(OJson{{"a", "pc_open"}, {"s", kId}, {"pk", "another-computer-key"}, {"k", "x"}, {"max", 1}}.dump());
    OnlineMeet& m = meet("room", 6);
    startOpen(m);
    EXPECT_NE(m.code(), kId);
    EXPECT_EQ(linkCode(m), kCode);
    EXPECT_EQ(box().count("pc_open"), 3) << "the other computer's, the taken one, the retry";
    EXPECT_EQ(box().linkCode(m.code().toStdString()), kCode);
    EXPECT_EQ(m.link("t/"), server->base() + "/t/?s=" + m.code() + "&k=" + kCode) << "the tunnel's link has no # part";
    EXPECT_EQ(m.link("cam.php", "x1"), server->base() + "/cam.php?s=" + m.code() + "&k=" + kCode + "#x1");

    // Taken twice in one open: it gives up until the next poll, which opens afresh.
    OnlineMeet& other = meet("cam_ip2");
    const int opens = box().count("pc_open");
    // Both the first id and its replacement are refused, and a third open succeeds: opens + 3.
    box().failNext("pc_open", "taken", 2);
    startOpen(other);
    EXPECT_EQ(box().count("pc_open"), opens + 3);
}

TEST_F(PhoneLinkTest, RepliesThatAreNotPlainSuccessAndTheCursor)
{
    OnlineMeet& m = meet();
    box().replyNext("pc_open", R"({"ok":"true"})");
    m.start();
    ASSERT_TRUE(waitUntil([&] { return m.ready(); }, 10000));
    EXPECT_EQ(box().count("pc_open"), 2) << "\"true\" as text is a failure";

    const std::string s = m.code().toStdString();
    // Three messages, two heard: the one without a sender is dropped, and data that is no object
    // arrives as an empty object. The cursor still moves past all three, hence since 3 below.
    box().phoneSays(s, "ph1", "offer", {{"sdp", "v=0"}});
    box().phoneSays(s, "", "offer", {{"sdp", "v=0"}});
    box().phoneSays(s, "ph1", "candidate", OJson("not an object"));
    ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[1], (OJson{{"from", "ph1"}, {"type", "candidate"}, {"data", OJson::object()}}));

    // A reply without "cursor" and "messages" still counts and keeps the cursor.
    const std::size_t before = polls().size();
    // Were a missing cursor read as 0, the next polls would ask from the start and got would grow
    // beyond 2.
    box().replyNext("pc_poll", R"({"ok":true})");
    ASSERT_TRUE(waitUntil([&] { return polls().size() >= before + 3; }));
    for (std::size_t i = before; i < polls().size(); ++i)
        EXPECT_EQ(polls()[i].value("since", -1), 3);
    EXPECT_EQ(box().count("pc_open"), 2);
    EXPECT_EQ(got.size(), 2u);

    // The server forgot the mailbox: the next poll reopens it.
    box().forget(s);
    // The two valid messages are heard a second time, so got goes from 2 to 4.
    ASSERT_TRUE(waitUntil([&] { return box().count("pc_open") == 3 && m.ready(); }));
    EXPECT_TRUE(waitUntil([&] { return got.size() == 4; })) << "a reopened mailbox reads from the start";
}

TEST_F(PhoneLinkTest, PollsEveryFourSecondsFastForThirtyAfterAMessageAndEightWhileRefused)
{
    OnlineMeet& m = meet();
    // Two refused opens show up as a single kRefusedMs pause, after a first pause of 0.
    box().failNext("pc_open", "busy", 2);
    startOpen(m);
    ASSERT_TRUE(waitUntil([&] { return waits.size() >= 4; }));
    EXPECT_EQ(std::vector<int>(waits.begin(), waits.begin() + 4),
              (std::vector<int>{0, OnlineMeet::kRefusedMs, OnlineMeet::kIdleMs, OnlineMeet::kIdleMs}));
    box().phoneSays(m.code().toStdString(), "ph1", "bye");
    ASSERT_TRUE(waitUntil([&] { return !got.empty(); }));
    const std::size_t from = waits.size();
    ASSERT_TRUE(waitUntil([&] { return std::find(waits.begin() + from, waits.end(), OnlineMeet::kIdleMs) != waits.end(); }, 20000));
    // Searched again after the wait, because waits may have grown and moved its storage; no event
    // loop runs from here on, so the iterators hold.
    const auto idle = std::find(waits.begin() + from, waits.end(), OnlineMeet::kIdleMs);
    const int busy = std::accumulate(waits.begin() + from, idle, 0);
    EXPECT_TRUE(std::all_of(waits.begin() + from, idle, [](int w) { return w == OnlineMeet::kBusyMs; }));
    // The busy pauses add up to the window only roughly: the message lands somewhere between two
    // polls, and a pause or two may be listed before from is taken.
    EXPECT_GE(busy, OnlineMeet::kBusyWindowMs - OnlineMeet::kBusyMs - OnlineMeet::kIdleMs);
    EXPECT_LE(busy, OnlineMeet::kBusyWindowMs + OnlineMeet::kBusyMs);
}

TEST_F(PhoneLinkTest, SendsLeaveInCallOrderOnlyWhileRunningAndStopGivesUpAfterFourSeconds)
{
    OnlineMeet& m = meet();
    // Sent before start(), so it is dropped: the first message the server sees is a.
    m.send("ph1", "early", OJson::object());
    startOpen(m);
    const std::string s = m.code().toStdString();
    m.send("ph1", "a", OJson{{"n", 1}});
    // A null document is sent as null, not left out.
    m.send("ph1", "gone", OJson());
    m.sendBatch("ph1", "candidate", OJson::array({OJson{{"candidate", "c1"}}}));
    m.send("ph1", "b", OJson{{"n", 2}});
    ASSERT_TRUE(waitUntil([&] { return box().sent(s).size() == 4; }));
    const auto sent = box().sent(s);
    EXPECT_EQ(sent[0], (OJson{{"to", "ph1"}, {"type", "a"}, {"data", {{"n", 1}}}}));
    EXPECT_EQ(sent[1], (OJson{{"to", "ph1"}, {"type", "gone"}, {"data", nullptr}}));
    EXPECT_EQ(sent[2], (OJson{{"to", "ph1"}, {"type", "candidate"}, {"batch", {{{"candidate", "c1"}}}}}));
    EXPECT_EQ(sent[3]["type"], "b");

    // The server keeps the close unanswered, so stop() can return only through its own time limit.
    box().holdNext("pc_close");
    run(m.stop());
    EXPECT_EQ(box().held(), 1) << "stop returned while the server still held the close";
    EXPECT_EQ(waits.back(), OnlineMeet::kCloseLimitMs);
    EXPECT_FALSE(m.ready());
    // The late message must not show up even after the server answers again: the count stays at 4.
    m.send("ph1", "late", OJson::object());
    box().release();
    ASSERT_TRUE(waitUntil([&] { return box().held() == 0; }));
    EXPECT_EQ(box().sent(s).size(), 4u);

    // A new code while stopped: only the link code changes; the next start opens with it.
    const QString oldCode = linkCode(m);
    run(m.newCode());
    EXPECT_EQ(m.code().toStdString(), s);
    EXPECT_NE(linkCode(m), oldCode);
    startOpen(m);
    EXPECT_EQ(box().linkCode(s), linkCode(m).toStdString());
}

TEST_F(PhoneLinkTest, AMailboxBaseThatIsNotHttpsCountsAsNone)
{
    // Plain http, another scheme, no text and https without a host each leave the address empty; a
    // valid base loses its trailing slash.
    for (const char* base : {"http://127.0.0.1:9", "ftp://meet.example", "", "https://"}) {
        SCOPED_TRACE(base);
        OnlineMeet::setServerAddress(QString::fromLatin1(base));
        EXPECT_TRUE(OnlineMeet::serverAddress().isEmpty());
    }
    OnlineMeet::setServerAddress(server->base() + "/");
    EXPECT_EQ(OnlineMeet::serverAddress(), server->base());
    OnlineMeet::setServerAddress("http://127.0.0.1:9");
    OnlineMeet& m = meet();
    // Without an address, start() and stop() must both finish and no request may reach the
    // mailbox.
    m.start();
    run(m.stop());
    EXPECT_FALSE(m.ready());
    EXPECT_TRUE(box().calls().empty());
}

} // namespace
