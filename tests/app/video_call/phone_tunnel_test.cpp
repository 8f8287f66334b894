// The phone tunnel to a local server and the IP-camera slots, through the video call's
// engine with or without a running call: offers, refusals, candidate batches, goodbyes,
// the 60 ms engine pump, camera slots replaced, left and listened to, and the four-hourly
// ICE refresh. Phones post into the fake video-call server's mailbox on 127.0.0.1.
#include <QTimer>

#include "app/services/lan_tunnel.h"
#include "app/services/online_meet.h"
#include "app/utils/app_logger.h"
#include "tests/app/video_call/video_call_support.h"

using namespace vctest;
using P = VideoCallServiceProbe;

namespace {

// Gives the tunnel its ICE server list. As a coroutine it hands the exception to whoever awaits
// it, in place of throwing at the call.
QCoro::Task<OJson> tunnelIceList(OJson list, bool fail)
{
    if (fail)
        throw std::runtime_error("the key store could not mint");
    co_return list;
}

// Fixture for the tunnel: open() starts a LanTunnel on the call's engine, and offer(), answered()
// and refused() play phones through the mailbox of the id kept in s.
class TunnelTest : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        OnlineMeet::setServerAddress(server->base());
        engine.script("vcTakeAnswer", {Answer::of(std::string("v=0 answer"))});
    }
    void TearDown() override
    {
        // A test may end without a tunnel. An open one is stopped while the call it was given and
        // the server address still exist.
        if (tunnel)
            run(tunnel->stop());
        tunnel.reset();
        OnlineMeet::setServerAddress(QString());
        CallTest::TearDown();
    }
    // Starts a tunnel and returns once its mailbox is open. A port of 0 plays a local server that
    // isn't bound yet. The clock hook is set before start(), so the first pause already uses it.
    LanTunnel& open(int localPort = 8123)
    {
        port = localPort;
        // The callbacks read ice, iceFails and port at the moment they are called, so a test
        // changes these members and the running tunnel sees it.
        tunnel = std::make_unique<LanTunnel>([this] { return tunnelIceList(ice, iceFails); }, [this] { ++changes; },
                                             [this] { return port; }, call.get());
        // Told apart by what they are timed on: an idle poll waits as long as the close limit.
        tunnel->meet().clock.after = [polls = &tunnel->meet()](int ms, QObject* context, std::function<void()> fire) {
            // Pauses timed on the meet object are polls and take 2 ms; others, such as the close
            // limit, keep their real length.
            QTimer::singleShot(context == polls ? 2 : ms, context, std::move(fire));
        };
        run(tunnel->start());
        EXPECT_TRUE(waitUntil([&] { return tunnel->ready(); }, 10000));
        s = tunnel->meet().code().toStdString();
        return *tunnel;
    }
    testsupport::MailboxBook& box() { return server->mailbox(); }
    std::vector<OJson> sentTo(const std::string& peer, const std::string& type) { return box().sentTo(s, peer, type); }
    void offer(const std::string& peer, const std::string& sdp = "v=0 offer")
    {
        box().phoneSays(s, peer, "offer", {{"sdp", sdp}});
    }
    // n counts the answers sent to that phone so far, so a repeated offer is checked with n = 2.
    bool answered(const std::string& peer, std::size_t n = 1)
    {
        return waitUntil([&] { return sentTo(peer, "answer").size() >= n; }, 10000);
    }
    bool refused(const std::string& peer, const char* why)
    {
        return waitUntil([&] { return !sentTo(peer, "refused").empty(); }, 10000)
            && sentTo(peer, "refused").back()["data"] == OJson{{"why", why}};
    }

    OJson ice = OJson::array({OJson{{"urls", {"stun:127.0.0.1:3478"}}}});
    bool iceFails = false;
    int port = 0;
    int changes = 0;
    std::string s;
    std::unique_ptr<LanTunnel> tunnel;
};

TEST_F(TunnelTest, SixPhonesAtMostARepeatIsAnsweredAndAnUnboundServerRefuses)
{
    open();
    EXPECT_EQ(box().max(s), 6);
    EXPECT_EQ(box().ice(s), ice) << "the phone page gets the same ICE servers";
    EXPECT_EQ(tunnel->link(), server->base() + "/t/?s=" + QString::fromStdString(s) + "&k=" + QString::fromStdString(box().linkCode(s)));
    // Each phone is answered before the next offers, so p6 is sure to be the last tunnel added and
    // lastArgs() shows it.
    for (int i = 1; i <= 6; ++i) {
        offer("p" + std::to_string(i));
        ASSERT_TRUE(answered("p" + std::to_string(i))) << i;
    }
    EXPECT_EQ(sentTo("p1", "answer")[0]["data"], (OJson{{"type", "answer"}, {"sdp", "v=0 answer"}}));
    const auto args = engine.lastArgs("vcAddTunnel");
    EXPECT_EQ(engineText(args, "guest"), "p6");
    EXPECT_EQ(engineText(args, "ice"), ice.dump());
    EXPECT_EQ(engine.count("vcInit"), 6) << "no call runs: each offer prepares the engine";
    EXPECT_TRUE(call->lanPumpRunning());

    offer("p7");
    EXPECT_TRUE(refused("p7", "full"));
    // p1 already holds one of the six places, so its new offer is answered even though the tunnel
    // is full; the count stays 6.
    offer("p1");
    EXPECT_TRUE(answered("p1", 2)) << "a phone that holds a tunnel may offer again";
    EXPECT_EQ(tunnel->admitted().size(), 6);

    // An empty offer, or no answer from the engine, is refused and the phone not kept.
    run(tunnel->stop());
    engine.script("vcTakeAnswer", {Answer::of(std::string())});
    open();
    offer("p8");
    EXPECT_TRUE(refused("p8", "engine"));
    EXPECT_FALSE(tunnel->isAdmitted("p8"));
    offer("p9", "");
    EXPECT_TRUE(refused("p9", "engine"));
}

TEST_F(TunnelTest, AnOfferBeforeTheServerIsBoundIsRefusedWithEngine)
{
    // Refused before the engine is asked: vcAddTunnel isn't called and no phone is kept.
    open(0);
    offer("p1");
    EXPECT_TRUE(refused("p1", "engine"));
    EXPECT_TRUE(tunnel->admitted().isEmpty());
    EXPECT_EQ(engine.count("vcAddTunnel"), 0);
}

TEST_F(TunnelTest, EngineCandidatesLeaveInBatchesOfSixtyFourAndGoodbyes)
{
    open();
    offer("p1");
    offer("p2");
    ASSERT_TRUE(answered("p2"));
    // 130 candidates in batches of at most 64 leave as 64, 64 and 2. The last batch holds c128 and
    // c129, so its index 1 is c129.
    Json events = Json::array();
    for (int i = 0; i < 130; ++i)
        events.push_back(Json{{"guest", "p1"}, {"type", "candidate"}, {"data", {{"candidate", "c" + std::to_string(i)}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}}});
    // The second scripted answer is empty, so a further drain doesn't bring the same candidates
    // again.
    engine.script("vcTakeEvents", {Answer::of(events.dump()), Answer::of(std::string("[]"))});
    run(P::drain(*call));
    // Candidates are gathered until a timer on the test's clock runs out, so the clock is moved by
    // kBatchMs.
    clock.advance(LanTunnel::kBatchMs);
    ASSERT_TRUE(waitUntil([&] { return sentTo("p1", "candidate").size() == 3; }));
    std::vector<std::size_t> sizes;
    for (const OJson& m : sentTo("p1", "candidate"))
        sizes.push_back(m["batch"].size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 64, 2}));
    EXPECT_EQ(sentTo("p1", "candidate")[2]["batch"][1]["candidate"], "c129");

    // A phone's candidate reaches the engine; a stranger's does not.
    box().phoneSays(s, "p1", "candidate", {{"candidate", "mine"}, {"sdpMid", nullptr}, {"sdpMLineIndex", 1}});
    box().phoneSays(s, "stranger", "candidate", {{"candidate", "theirs"}});
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcAddCandidate") == 1; }));
    EXPECT_EQ(engineText(engine.lastArgs("vcAddCandidate"), "candidate"), "mine");

    // "bye" sends nothing back; the engine's "closed" drops without a word; stop says "gone".
    box().phoneSays(s, "p1", "bye");
    // The three phones leave in three ways: p1 says bye, p3 is closed by the engine, p2 is still
    // there when the tunnel stops. Only p2 is told gone, yet the engine removes all three.
    ASSERT_TRUE(waitUntil([&] { return !tunnel->isAdmitted("p1"); }));
    offer("p3");
    ASSERT_TRUE(answered("p3"));
    engine.script("vcTakeEvents", {Answer::of(Json::array({Json{{"guest", "p3"}, {"type", "state"}, {"data", {{"state", "closed"}}}}}).dump()),
                                   Answer::of(std::string("[]"))});
    run(P::drain(*call));
    EXPECT_FALSE(tunnel->isAdmitted("p3"));
    run(tunnel->stop());
    EXPECT_TRUE(sentTo("p1", "gone").empty());
    EXPECT_TRUE(sentTo("p3", "gone").empty());
    EXPECT_EQ(sentTo("p2", "gone").size(), 1u);
    EXPECT_EQ(engine.count("vcRemoveGuest"), 3);
    EXPECT_FALSE(call->lanPumpRunning()) << "the last phone left and no call runs";
}

TEST_F(TunnelTest, ThePumpRunsWhilePhonesOfEitherKindRemainAndNeverBesideACall)
{
    open();
    offer("p1");
    ASSERT_TRUE(answered("p1"));
    // A camera phone joins the tunnel phone on the same engine; the pump may stop only when both
    // are gone.
    ASSERT_TRUE(run(call->lanPhoneOffer(QString(), "Cam", "cam1", "v=0 cam", "ip1")));
    run(call->lanPhoneGone("cam1"));
    EXPECT_TRUE(call->lanPumpRunning()) << "a tunnel phone is still connected";
    box().phoneSays(s, "p1", "bye");
    ASSERT_TRUE(waitUntil([&] { return !call->lanPumpRunning(); }));

    startOk();
    offer("p2");
    ASSERT_TRUE(answered("p2"));
    EXPECT_FALSE(call->lanPumpRunning()) << "the call's own timer drains the engine";
    // p1 and cam1 each prepared the engine, then the call did: 3. p2 offers while the call runs
    // and adds none.
    EXPECT_EQ(engine.count("vcInit"), 3) << "the call's, and one per offer made without it";
}

TEST_F(TunnelTest, ATimedIceRefreshThatFailsIsLoggedAndArmedAgain)
{
    open();
    // The next refresh is armed once the reopened mailbox answered: move the clock on
    // until each step shows.
    const auto after = [&](const std::function<bool()>& seen) {
        return waitUntil([&] {
            clock.advance(LanTunnel::kRefreshMs);
            return seen();
        });
    };
    ice = OJson::array({OJson{{"urls", {"stun:127.0.0.1:3479"}}}});
    ASSERT_TRUE(after([&] { return box().ice(s) == ice; }));
    // The source now throws; the log entry is how the test sees that the refresh ran and failed.
    iceFails = true;
    ASSERT_TRUE(after([&] {
        const auto& log = AppLogger::instance().entries();
        return std::any_of(log.begin(), log.end(), [](const LogEntry& e) { return e.toString().contains("ICE refresh failed"); });
    }));
    iceFails = false;
    ice = OJson::array({OJson{{"urls", {"stun:127.0.0.1:3480"}}}});
    EXPECT_TRUE(after([&] { return box().ice(s) == ice; })) << "the refresh after a failure still runs";
}

class CameraSlotTest : public CallTest {};

TEST_F(CameraSlotTest, SlotsAreMadeReplacedLeftAndHeardOnlyWithTheirPage)
{
    // The label takes the number from the slot id, ip7 giving IP camera 7; an id without a number,
    // such as x, gives 1.
    VcGuest& seven = call->_lanSlot("ip7", "Door");
    EXPECT_EQ(seven.label, "IP camera 7");
    EXPECT_EQ(seven.name, "Door");
    call->_lanSlot("ip7", "Other");
    EXPECT_EQ(call->lanSlots.size(), 1u);
    EXPECT_EQ(call->_lanSlot("x", "").label, "IP camera 1");
    // Removed again so that ip8, made later, has index 1.
    call->removeLanSlot("x");

    engine.script("vcAddGuest", {Answer::of(int64_t(5))});
    engine.script("vcTakeAnswer", {Answer::of(std::string("v=0 answer"))});
    ASSERT_TRUE(run(call->lanPhoneOffer("[{\"urls\":[\"stun:127.0.0.1:3478\"]}]", "Door", "ph1", "v=0 one", "ip7")));
    EXPECT_EQ(engineText(engine.lastArgs("vcSetPeerIce"), "guest"), "ph1");
    const VcGuest* slot = call->lanSlot("ip7");
    EXPECT_EQ(slot->peerId, QStringLiteral("ph1"));
    EXPECT_EQ(slot->state, "live");
    EXPECT_EQ(slot->textureId, 5);
    const OJson answer{{"to", "ph1"}, {"type", "answer"}, {"data", {{"type", "answer"}, {"sdp", "v=0 answer"}}}};
    EXPECT_TRUE(waitUntil([&] { return std::find(lanSent.begin(), lanSent.end(), answer) != lanSent.end(); }))
        << "the answer goes to the camera server, not the room";

    // A second phone replaces the first: its engine peer and picture go first.
    engine.clear();
    engine.script("vcAddGuest", {Answer::of(int64_t(6))});
    ASSERT_TRUE(run(call->lanPhoneOffer(QString(), "Door", "ph2", "v=0 two", "ip7")));
    // The list starts after engine.clear(), so a vcRemoveGuest in it belongs to the replacement;
    // its place is compared with that of vcAddGuest.
    const std::vector<std::string> order = engine.methods();
    const auto removed = std::find(order.begin(), order.end(), "vcRemoveGuest");
    ASSERT_NE(removed, order.end());
    EXPECT_LT(removed - order.begin(), std::find(order.begin(), order.end(), "vcAddGuest") - order.begin());
    EXPECT_EQ(call->lanSlot("ip7")->textureId, 6);
    // ph1 no longer holds the slot, so its answer and candidate are dropped. ph2's candidate comes
    // last: once it has reached the engine, the earlier two would have as well.
    call->lanAnswer("ph1", "v=0 late");
    call->lanCandidate("ph1", "late", std::nullopt, 0);
    call->lanCandidate("ph2", "fresh", QString("0"), 0);
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcAddCandidate") == 1; }));
    EXPECT_EQ(engine.count("vcHandleAnswer"), 0) << "the replaced phone's answer is dropped";

    run(call->lanPhoneGone("ph2"));
    // The slot outlives its phone: state left, no peer, and -1 for no picture.
    slot = call->lanSlot("ip7");
    EXPECT_EQ(slot->state, "left");
    EXPECT_FALSE(slot->peerId.has_value());
    EXPECT_EQ(slot->textureId, -1);

    // Listening follows the camera page.
    call->_lanSlot("ip8", "");
    // Cleared by hand to tell the directions apart: page off sends off for both slots and leaves
    // the flag false, page on sets it to true and sends on for both.
    call->lanSlots[1].listen = false;
    engine.clear();
    call->setLanListenPage(false);
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcSetPeerListen") == 2; }));
    for (const auto& c : engine.calls)
        if (c.method == "vcSetPeerListen") {
            EXPECT_EQ(c.args.getIf<::engine::EncodableMap>()->at(::engine::EncodableValue("on")), ::engine::EncodableValue(false));
        }
    EXPECT_FALSE(call->lanSlots[1].listen) << "off leaves the flags";
    engine.clear();
    call->setLanListenPage(true);
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcSetPeerListen") == 2; }));
    EXPECT_TRUE(call->lanSlots[1].listen);
    for (const auto& c : engine.calls)
        if (c.method == "vcSetPeerListen") {
            EXPECT_EQ(c.args.getIf<::engine::EncodableMap>()->at(::engine::EncodableValue("on")), ::engine::EncodableValue(true));
        }

    // Stopping the camera server keeps only slots with a phone or a picture.
    call->lanSlots[0].textureId = 3;
    call->removeLanSlots();
    ASSERT_EQ(call->lanSlots.size(), 1u);
    EXPECT_EQ(call->lanSlots[0].slot, "ip7");
}

} // namespace
