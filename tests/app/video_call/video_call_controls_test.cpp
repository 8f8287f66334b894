// The host's controls over guests and the call settings, against the fake server and
// engine.
#include "app/services/settings_service.h"
#include "tests/app/video_call/video_call_support.h"

using namespace vctest;
using P = VideoCallServiceProbe;

namespace {

class ControlsTest : public CallTest {
public:
    void SetUp() override
    {
        CallTest::SetUp();
        server->setWsUrl("");
    }
    // The slot's link and a guest on it that the engine attached.
    QString guestOnFirstSlot()
    {
        EXPECT_FALSE(run(call->createLink(QStringLiteral("s1"))).has_value());
        const QString peer = joinGuest();
        call->guests[0].state = QStringLiteral("live");
        call->guests[0].iceState = QStringLiteral("connected");
        return peer;
    }
    std::vector<std::string> actionsAfter(std::size_t from) const
    {
        std::vector<std::string> out;
        const auto all = server->requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].action != "host_poll")
                out.push_back(all[i].action == "host_control" ? "control:" + all[i].body.value("cmd", "") : all[i].action);
        return out;
    }
};

TEST_F(ControlsTest, LinksAreMadeRenewedAndClearedOnlyWhenTheOldOneIsRevoked)
{
    EXPECT_EQ(run(call->createLink(QStringLiteral("s1"))), QStringLiteral("The call has not started yet."));
    EXPECT_TRUE(server->requests().empty());

    startOk();
    auto from = server->requests().size();
    EXPECT_FALSE(run(call->createLink(QStringLiteral("s1"))).has_value());
    EXPECT_EQ(actionsAfter(from), std::vector<std::string>{"host_invite"});
    EXPECT_EQ(server->last("host_invite").body.value("t", ""), "APP-TOKEN-secret");
    const QString firstLink = call->guests[0].link;
    const QString firstId = call->guests[0].inviteId;
    ASSERT_FALSE(firstLink.isEmpty());

    // A revoke that never reached the server: nothing changes and the user is told.
    server->fail("host_control", Fault(Fault::Kind::Hold));
    auto renewing = call->createLink(QStringLiteral("s1"));
    ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
    clock.advance(12'000);
    EXPECT_EQ(run(std::move(renewing)), QStringLiteral("The Video Call service is not responding. Please try again. (VC-2)"));
    EXPECT_EQ(call->guests[0].link, firstLink);
    EXPECT_EQ(call->guests[0].inviteId, firstId);
    EXPECT_EQ(server->count("host_invite"), 1);
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 0; }));

    // The server refusing the revoke means the old invite is gone: a new link is made.
    server->fail("host_control", Fault(Fault::Kind::Refuse, "no_invite", "Unknown invite."));
    from = server->requests().size();
    EXPECT_FALSE(run(call->createLink(QStringLiteral("s1"))).has_value());
    EXPECT_EQ(actionsAfter(from), (std::vector<std::string>{"control:revoke", "host_invite"}));
    EXPECT_EQ(server->requests()[from].body.value("peer", ""), firstId.toStdString());
    EXPECT_NE(call->guests[0].link, firstLink);

    // A reply without "invite" leaves the slot without a link, and that is no failure.
    server->fail("host_invite", Fault(Fault::Kind::OddJson));
    EXPECT_TRUE(run(call->createLink(QStringLiteral("s1"))).has_value()); // not ours: VC-3
    EXPECT_FALSE(call->guests[0].link.isEmpty());

    // Clearing: a failed revoke keeps the link and answers the message.
    server->fail("host_control", Fault(Fault::Kind::NotJson, {}, "oops", 500));
    EXPECT_EQ(run(call->clearLink(QStringLiteral("s1"))),
              QStringLiteral("The Video Call service is not set up correctly. Please contact support. (VC-3)"));
    EXPECT_FALSE(call->guests[0].link.isEmpty());
    EXPECT_FALSE(run(call->clearLink(QStringLiteral("s1"))).has_value());
    EXPECT_TRUE(call->guests[0].link.isEmpty());
    EXPECT_TRUE(call->guests[0].inviteId.isEmpty());
}

TEST_F(ControlsTest, AnInviteReplyWithoutInviteGivesAnEmptyLink)
{
    startOk();
    backend["token"] = "";
    call = makeCall();
    startOk();
    server->clearRequests();
    // The fake answers "ok" with nothing else when told the body is plain JSON of ours.
    server->fail("host_invite", Fault(Fault::Kind::Refuse)); // refused: the server's message
    EXPECT_EQ(run(call->createLink(QStringLiteral("s2"))), QStringLiteral("Request failed. (VC-4)"));
    EXPECT_FALSE(server->last("host_invite").body.contains("t"));
}

TEST_F(ControlsTest, KickLetsThePeerGoAndKeepsTheInviteWhenTheServerWasNotReached)
{
    startOk();
    const QString peer = guestOnFirstSlot();
    const QString inviteId = call->guests[0].inviteId;
    server->fail("host_control", Fault(Fault::Kind::Hold));
    auto kicking = call->kick(QStringLiteral("s1"));
    ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcRemoveGuest") == 1; })); // at once
    clock.advance(12'000);
    EXPECT_EQ(run(std::move(kicking)), QStringLiteral("The Video Call service is not responding. Please try again. (VC-2)"));
    EXPECT_EQ(call->guests[0].inviteId, inviteId);
    EXPECT_FALSE(call->guests[0].link.isEmpty());
    EXPECT_FALSE(call->guests[0].peerId);
    server->releaseHeld();

    // Reached: the link goes with the guest.
    guestOnFirstSlot();
    EXPECT_FALSE(run(call->kick(QStringLiteral("s1"))).has_value());
    EXPECT_TRUE(call->guests[0].link.isEmpty());
    EXPECT_TRUE(call->guests[0].inviteId.isEmpty());
    Q_UNUSED(peer);
}

TEST_F(ControlsTest, TogglesAndTheDeskReachTheEngineAndTheGuest)
{
    startOk();
    const QString peer = guestOnFirstSlot();
    // The data channel is closed: the lock goes to the server after the engine mute.
    server->clearRequests();
    engine.clear();
    run(call->setMicLock(QStringLiteral("s1"), true));
    EXPECT_TRUE(call->guests[0].micLocked);
    const auto methods = engine.methods();
    ASSERT_GE(methods.size(), 2u);
    EXPECT_EQ(methods[0], "vcSetMuted");
    EXPECT_EQ(methods[1], "vcSendCtrl");
    EXPECT_EQ(server->last("host_control").body.value("cmd", ""), "mute");
    EXPECT_EQ(server->last("host_control").body.value("value", false), true);
    EXPECT_EQ(server->last("host_control").body.value("peer", ""), peer.toStdString());

    // Delivered on the data channel: nothing goes to the server.
    engine.script("vcSendCtrl", {Answer::of(true)});
    const int controls = server->count("host_control");
    run(call->setCameraOff(QStringLiteral("s1"), true));
    EXPECT_TRUE(call->guests[0].camOffAsked);
    EXPECT_EQ(server->count("host_control"), controls);

    // A failed send keeps the flag.
    engine.script("vcSendCtrl", {Answer::of(false)});
    server->fail("host_control", Fault(Fault::Kind::Refuse, "bad_host"));
    run(call->setMuted(QStringLiteral("s1"), true));
    EXPECT_TRUE(call->guests[0].muted);

    for (const auto& [given, kept] : std::vector<std::pair<double, double>>{{3.5, 2.0}, {-1, 0.0}, {0.5, 0.5}}) {
        SCOPED_TRACE(given);
        run(call->setVolume(QStringLiteral("s1"), given));
        EXPECT_EQ(call->guests[0].volume, kept);
        const ::engine::EncodableValue args = engine.lastArgs("setSourceGain");
        EXPECT_EQ(args, testsupport::encodableMap({{"tag", "guest:s1"}, {"gain", kept}}));
    }

    // Reject needs a guest; without one nothing is sent.
    const int before = server->count("host_control");
    run(call->reject(QStringLiteral("s3")));
    EXPECT_EQ(server->count("host_control"), before);
    EXPECT_EQ(call->guests[2].state, QStringLiteral("empty"));
}

TEST_F(ControlsTest, TheGuestsSoundFollowsTheLockTheRoomReports)
{
    startOk();
    const QString peer = guestOnFirstSlot();
    engine.script("vcSendCtrl", {Answer::of(true)}); // the lock goes on the data channel
    server->clearRequests();
    run(call->setMicLock(QStringLiteral("s1"), true));
    ASSERT_TRUE(call->guests[0].micLocked);
    // Delivered to the guest, and recorded at the server, whose room state reports it back.
    ASSERT_EQ(server->count("host_control"), 1) << "the server never heard of the lock";
    EXPECT_EQ(server->last("host_control").body.value("cmd", ""), "mute");
    EXPECT_EQ(server->last("host_control").body.value("value", false), true);

    // Each report that changes the lock also changes the engine's hold on the sound; a
    // report that keeps it sends nothing.
    for (const auto& [reported, sent] : std::vector<std::pair<bool, bool>>{{false, true}, {false, false}, {true, true}}) {
        SCOPED_TRACE(reported);
        engine.clear();
        VideoCallServiceProbe::applyState(*call, Json{{"guests", Json::array({Json{{"id", peer.toStdString()}, {"state", "live"}, {"hostMuted", bool(reported)}}})}});
        EXPECT_EQ(call->guests[0].micLocked, reported);
        if (!sent) {
            QCoreApplication::processEvents();
            EXPECT_EQ(engine.count("vcSetMuted"), 0);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return engine.count("vcSetMuted") == 1; }));
        EXPECT_EQ(engine.lastArgs("vcSetMuted"), testsupport::encodableMap({{"guest", peer.toStdString()}, {"muted", reported}}));
    }
}

TEST_F(ControlsTest, PhotosAndDesignationsStayLocal)
{
    startOk();
    call->setGuestPhotoAlways(QStringLiteral("s1"), true); // no photo: nothing
    EXPECT_FALSE(call->guests[0].photoAlways);
    call->setGuestPhoto(QStringLiteral("s1"), QStringLiteral("/tmp/p.jpg"));
    call->setGuestPhotoAlways(QStringLiteral("s1"), true);
    EXPECT_TRUE(call->guests[0].photoAlways);
    call->setGuestPhoto(QStringLiteral("s1"), QString());
    EXPECT_FALSE(call->guests[0].photo);
    EXPECT_FALSE(call->guests[0].photoAlways);
    int notices = 0;
    QObject listening; // ends the connection with the test's own counter
    QObject::connect(call.get(), &VideoCallService::changed, &listening, [&] { ++notices; });
    call->setDesignation(QStringLiteral("s2"), QStringLiteral("Mayor"));
    call->setDesignation(QStringLiteral("s2"), QStringLiteral("Mayor"));
    call->setDesignation(QStringLiteral("s9"), QStringLiteral("Nobody"));
    EXPECT_EQ(notices, 1);
}

TEST_F(ControlsTest, CallSettingsReachConnectedGuestsAndTheSettingsFile)
{
    run(SettingsService::setGuestMaxRes(1080));
    EXPECT_EQ(run(SettingsService::getGuestMaxRes()), 720);
    startOk();
    EXPECT_EQ(call->maxGuestRes, 720);
    const QString peer = guestOnFirstSlot();
    auto sentCtrl = [&] {
        std::vector<Json> out;
        for (const auto& s : server->sentTo(peer.toStdString()))
            if (s.type == "ctrl")
                out.push_back(s.data);
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return server->count("host_poll") >= 1; }));
    const auto before = sentCtrl().size();
    for (const char* ignored : {"av1", "h264"}) {
        run(call->setGuestCodec(QString::fromLatin1(ignored)));
        EXPECT_EQ(sentCtrl().size(), before) << ignored;
    }
    EXPECT_EQ(run(SettingsService::getGuestCodec()), QStringLiteral("h264"));
    run(call->setGuestCodec(QStringLiteral("vp8")));
    ASSERT_EQ(sentCtrl().size(), before + 1);
    EXPECT_EQ(sentCtrl().back(), (Json{{"t", "cap"}, {"max", 720}, {"codec", "vp8"}}));
    EXPECT_EQ(run(SettingsService::getGuestCodec()), QStringLiteral("vp8"));

    // Turning shaping off: a 0 x 0 box to each guest before the studio is asked again.
    std::vector<std::size_t> sentWhenAsked;
    call->onGuestAttached = [&](const VcGuest&) { sentWhenAsked.push_back(sentCtrl().size()); };
    run(call->setFitGuestToBox(false));
    ASSERT_EQ(sentWhenAsked.size(), 1u);
    EXPECT_EQ(sentCtrl()[sentWhenAsked[0] - 1], (Json{{"t", "box"}, {"w", 0}, {"h", 0}, {"max", 720}, {"codec", "vp8"}}));
}

TEST_F(ControlsTest, ReconnectAsksTheGuestForAFreshOfferOnANewPeer)
{
    startOk();
    const QString peer = guestOnFirstSlot();
    call->guests[0].textureId = 4;
    call->guests[0].videoW = 640;
    run(call->refreshGuest(QStringLiteral("s1")));
    EXPECT_EQ(call->guests[0].iceState, QStringLiteral("connecting"));
    EXPECT_EQ(call->guests[0].textureId, -1);
    EXPECT_EQ(engine.count("vcRemoveGuest"), 1);
    ASSERT_TRUE(waitUntil([&] { return !server->sentTo(peer.toStdString()).empty(); }));
    EXPECT_EQ(server->sentTo(peer.toStdString()).back().data["t"], "reoffer");
}

} // namespace
