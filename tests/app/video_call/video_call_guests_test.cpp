// The host poll and the room state, the guest record's card texts, the engine event
// drain, recovery and the audio watchdog, box sizes, the release of the engine, secrets
// in the logs, and the quit path.
#include <algorithm>
#include <QWidget>

#include "app/services/video_call_quit_guard.h"
#include "app/utils/app_logger.h"
#include "tests/app/video_call/video_call_support.h"

using namespace vctest;
using P = VideoCallServiceProbe;

namespace {

// The payload of a local ICE candidate as the engine reports it: the candidate line plus sdpMid
// and sdpMLineIndex, which tie it to a media section. The drain test puts it in a "candidate"
// event.
Json candidateOf() { return Json{{"candidate", "candidate:1"}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}; }

// Every test here starts with a running call whose first slot holds an invite and a link but no
// guest, and with no host poll in flight. A test then brings a guest in itself, waiting or
// admitted, or hands messages straight to the service through the probe.
class GuestsTest : public CallTest {
protected:
    // The order matters: the base fixture comes first, then the socket address is emptied so that
    // the call starts with it empty, and only a started call has the room id and host token that
    // the invite request needs.
    void SetUp() override
    {
        CallTest::SetUp();
        server->setWsUrl("");
        startOk();
        // The slot's link, as the host's link control would make it.
        auto made = run(P::call(*call, QStringLiteral("host_invite"),
                                OJson{{"r", server->roomId()}, {"ht", server->hostToken()}, {"label", "Guest 1"}}));
        // The request went out through the probe and not through createLink, so the reply is
        // copied into the slot by hand. The invite id is what later ties a joining peer to this
        // slot.
        call->guests[0].inviteId = QString::fromStdString(made["invite"]["id"].get<std::string>());
        call->guests[0].link = QString::fromStdString(made["invite"]["link"].get<std::string>());
        // The start's own first poll may still be out on a busy machine; a poll asked for
        // meanwhile would only be merged into its follow-up.
        ASSERT_TRUE(waitUntil([&] { return !P::polling(*call); }));
    }
    // Scripts one drain's worth of engine events. The empty array after the list is needed because
    // the last scripted answer goes on being given (the audio test lets one "false" serve many
    // checks); without it a later drain would get the same events again.
    void events(const Json& list) { engine.script("vcTakeEvents", {Answer::of(list.dump()), Answer::of(std::string("[]"))}); }
    VcGuest& first() { return call->guests[0]; }
};

// A table test of the guest record alone, without server or engine: stage text and progress are
// worked out from the record's fields, so each row sets just the fields that matter to it.
TEST(VcGuestCard, StageAndProgressFollowTheGuest)
{
    // The setter changes a newly made record, so a row states its whole situation and takes
    // nothing over from the row before.
    struct Case {
        const char* label;
        std::function<void(VcGuest&)> set;
        const char* stage;
        int progress;
    };
    // Neighbouring rows differ in few fields to show which one decides. A live guest gives 40,
    // with onSocket 55, with the transport connecting 70. Connected with a texture but no width is
    // 85, and a width of 640 makes it 100. A failed transport falls back to 40 although the state
    // is still "live", and camOff explains a missing picture, so the text is not that of waiting
    // for a camera.
    const std::vector<Case> cases{
        {"fresh", [](VcGuest&) {}, "No link yet", 0},
        {"link", [](VcGuest& g) { g.link = "l"; g.inviteId = "i"; }, "Link sent — not opened yet", 5},
        {"waiting", [](VcGuest& g) { g.link = "l"; g.inviteId = "i"; g.peerId = "p"; g.state = "waiting"; },
         "Opened the link — admit them", 25},
        {"live on socket", [](VcGuest& g) { g.peerId = "p"; g.state = "live"; g.onSocket = true; }, "Guest is online", 55},
        {"live", [](VcGuest& g) { g.peerId = "p"; g.state = "live"; }, "Joining", 40},
        {"connecting", [](VcGuest& g) { g.peerId = "p"; g.state = "live"; g.iceState = "connecting"; }, "Connecting video", 70},
        {"no picture size yet", [](VcGuest& g) { g.peerId = "p"; g.state = "live"; g.iceState = "connected"; g.textureId = 3; },
         "Waiting for their camera", 85},
        {"picture", [](VcGuest& g) { g.peerId = "p"; g.state = "live"; g.iceState = "connected"; g.textureId = 3; g.videoW = 640; },
         "Live", 100},
        {"camera off", [](VcGuest& g) { g.peerId = "p"; g.state = "live"; g.iceState = "connected"; g.camOff = true; },
         "Camera off", 85},
        {"failed", [](VcGuest& g) { g.peerId = "p"; g.state = "live"; g.iceState = "failed"; }, "Disconnected", 40},
        {"removed", [](VcGuest& g) { g.peerId = "p"; g.state = "removed"; }, "Removed", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VcGuest g(QStringLiteral("s1"), QStringLiteral("Guest 1"));
        c.set(g);
        // The expected texts hold a dash outside ASCII, so they are read as UTF-8.
        EXPECT_EQ(g.connectStage(), QString::fromUtf8(c.stage));
        EXPECT_EQ(g.connectProgress(), c.progress);
    }
    VcGuest off(QStringLiteral("s1"), QStringLiteral("Guest 1"));
    off.peerId = QStringLiteral("p");
    off.camOff = true;
    // A guest with the camera off will send no picture, so the card must not go on showing them as
    // connecting.
    EXPECT_FALSE(off.isConnecting());
}

// Covers three rules of the host poll: which messages count as handled, how overlapping requests
// are merged, and how many refusals end the call on this side.
TEST_F(GuestsTest, PollsSkipHandledMessagesMergeRequestsAndDetachAfterThreeRefusals)
{
    const QString peer = QString::fromStdString(server->guestJoin(first().inviteId.toStdString()));
    run(P::poll(*call));
    EXPECT_EQ(first().peerId, peer);
    EXPECT_EQ(first().state, QStringLiteral("waiting"));

    // Messages 5, 6 and 7 after 6 was handled: only 7; one without "seq" always.
    const std::int64_t base = P::lastSeq(*call);
    // These three get the numbers base+1 to base+3. They name peers no slot holds, so they move
    // the sequence without touching a guest.
    for (int i = 1; i <= 3; ++i)
        server->queueForHost(Json{{"type", "peer_gone"}, {"from", "ghost" + std::to_string(i)}});
    // Pretends base+2 was handled already, so base+1 and base+2 are old when the poll brings them.
    // The guest's own message queued next is base+4, which is where the sequence must end.
    P::setLastSeq(*call, base + 2);
    server->queueForHost(Json{{"type", "peer_gone"}, {"from", peer.toStdString()}});
    run(P::poll(*call));
    EXPECT_EQ(P::lastSeq(*call), base + 4);
    EXPECT_EQ(first().state, QStringLiteral("left"));
    // Put back by hand so that the second peer_gone has something to change. It carries no number
    // and must take effect although the sequence has moved on.
    first().state = QStringLiteral("waiting");
    run(P::handle(*call, OJson{{"type", "peer_gone"}, {"from", peer.toStdString()}}));
    EXPECT_EQ(first().state, QStringLiteral("left"));

    // Two polls asked for during one give one follow-up, 200 ms after it.
    server->fail("host_poll", {Fault::Kind::Hold});
    // Started but not awaited: the held request keeps this poll open, and waiting for the held
    // count makes sure it has really reached the server before more are asked for.
    auto running = P::poll(*call);
    ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
    // Both return while the first poll is still held; they leave a wish for a follow-up and send
    // no request of their own. If they waited for the server, run would hang here.
    run(P::poll(*call));
    run(P::poll(*call));
    // Read before the release, so the count covers the held poll but not the follow-up, which must
    // make it exactly one higher.
    const int polls = server->count("host_poll");
    server->releaseHeld();
    run(std::move(running));
    // One millisecond short of the 200. The short spin gives a follow-up that came too early real
    // time to show itself; the next advance of 1 ms then makes it due.
    clock.advance(199);
    testsupport::spin(30);
    EXPECT_EQ(server->count("host_poll"), polls);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return server->count("host_poll") == polls + 1; }));
    // The follow-up has to be finished, or the next poll asked for would be merged into it and
    // would not use up a scripted refusal.
    ASSERT_TRUE(waitUntil([&] { return !P::polling(*call); }));

    // Two refusals and a success do not detach; three in a row do.
    server->fail("host_poll", {Fault::Kind::Refuse, "no_room", {}}, 2);
    run(P::poll(*call));
    run(P::poll(*call));
    run(P::poll(*call));
    // The third poll succeeded, and a success sets the counter back to 0. The three refusals below
    // are therefore counted from the start.
    EXPECT_EQ(P::pollRefusals(*call), 0);
    EXPECT_TRUE(call->running());
    server->fail("host_poll", {Fault::Kind::Refuse, "bad_host", {}}, 3);
    for (int i = 0; i < 3; ++i)
        run(P::poll(*call));
    // Detaching empties the slot of its guest but leaves the link in it.
    EXPECT_FALSE(call->running());
    EXPECT_EQ(first().state, QStringLiteral("empty"));
    EXPECT_FALSE(first().link.isEmpty());
}

// Follows one slot through join, offer and a room state that gives its invite to someone else,
// with a second slot for joins that carry no invite.
TEST_F(GuestsTest, JoinsOffersAndRoomStateMoveTheSlot)
{
    // The engine's answer to vcAddGuest is the texture id, so a 9 in the slot shows that the guest
    // was attached and that the id was taken over.
    engine.script("vcAddGuest", {Answer::of(int64_t(9))});
    engine.script("vcTakeAnswer", {Answer::of(std::string("v=0 host answer"))});
    int attached = 0;
    call->onGuestAttached = [&](const VcGuest&) { ++attached; };
    const QString a = joinAdmittedGuest();
    // A join by an invite no slot holds (a removed guest's, a cleared link's) is placed
    // nowhere; a join that names no invite fills the first free slot.
    run(P::handle(*call, OJson{{"type", "peer_join"}, {"data", {{"peerId", "stray"}, {"invite", "nope"}}}}));
    for (const VcGuest& g : call->guests)
        EXPECT_NE(g.peerId, QStringLiteral("stray")) << g.slot.toStdString() << " took a join by an unknown invite";
    run(P::handle(*call, OJson{{"type", "peer_join"}, {"data", {{"peerId", "stray"}}}}));
    // The first slot is taken by the admitted guest, so the second is the first free one.
    EXPECT_EQ(call->guests[1].peerId, QStringLiteral("stray"));

    run(P::handle(*call, OJson{{"type", "offer"}, {"from", a.toStdString()}, {"data", {{"sdp", "v=0 offer"}}}}));
    EXPECT_EQ(first().textureId, 9);
    EXPECT_EQ(first().iceState, QStringLiteral("connecting"));
    EXPECT_EQ(attached, 1);
    // The signals go out on their own after the offer is handled, so the test waits for two of
    // them. They are then looked up by type, which leaves the order between cap and answer open.
    ASSERT_TRUE(waitUntil([&] { return server->count("host_signal") >= 2; })); // cap and answer
    auto sent = server->sentTo(a.toStdString());
    auto answer = std::find_if(sent.begin(), sent.end(), [](const auto& s) { return s.type == "answer"; });
    ASSERT_NE(answer, sent.end());
    EXPECT_EQ(answer->data["sdp"], "v=0 host answer");
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const auto& s) { return s.type == "ctrl" && s.data["t"] == "cap"; }));
    // A second offer of the attached guest is answered without a second picture.
    run(P::handle(*call, OJson{{"type", "offer"}, {"from", a.toStdString()}, {"data", {{"sdp", "v=0 again"}}}}));
    // The count stays at 1 because the slot already has its engine peer; the renewed offer is
    // negotiated on that one.
    EXPECT_EQ(engine.count("vcAddGuest"), 1);

    // An offer from a guest the host turned away is not answered.
    call->guests[1].state = QStringLiteral("removed");
    run(P::handle(*call, OJson{{"type", "offer"}, {"from", "stray"}, {"data", {{"sdp", "v=0"}}}}));
    EXPECT_EQ(engine.count("vcAddGuest"), 1);

    // The invite is now used by another peer: the slot follows it and asks for an offer.
    int notices = 0;
    QObject listening; // ends the connection with the test's own counter
    QObject::connect(call.get(), &VideoCallService::changed, &listening, [&] { ++notices; });
    // The invite entry moves the slot from the old peer to "b", and only then can the guest entry
    // for "b" find a slot to apply to. The 5 and the "x" are entries of the wrong type, which must
    // be passed over without losing the good ones beside them.
    const Json state{{"invites", Json::array({Json{{"id", first().inviteId.toStdString()}, {"guest", "Bea"}, {"peerId", "b"}}, 5})},
                     {"guests", Json::array({Json{{"id", "b"}, {"state", "live"}, {"muted", true}}, "x"})}};
    P::applyState(*call, state);
    // Peer, name, state and mute changed together, yet listeners hear of it once.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(first().peerId, QStringLiteral("b"));
    EXPECT_EQ(first().name, QStringLiteral("Bea"));
    EXPECT_EQ(first().state, QStringLiteral("live"));
    EXPECT_TRUE(first().muted);
    // The picture belonged to the previous peer, so the slot drops it within the call, while the
    // engine's removal and the request to "b" follow on their own and are waited for.
    EXPECT_EQ(first().textureId, -1);
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcRemoveGuest") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !server->sentTo("b").empty(); }));
    EXPECT_EQ(server->sentTo("b").front().data["t"], "reoffer");
    P::applyState(*call, state); // the same again: nobody hears of it
    EXPECT_EQ(notices, 1);
}

// A guest reaches the engine, and so the programme, only once the host admitted them:
// the offer and candidates of a connection that waits are kept until the room reports it
// in. A connection of an admitted guest that renews its transport goes straight on; a
// new connection on the link (a second client, the link opened again, the invite taken
// by another peer) waits again, with the old one off air meanwhile.
TEST_F(GuestsTest, ANewConnectionOnALinkReachesTheEngineOnlyOnceAdmitted)
{
    // The texture ids tell the attachments apart: 9 for the first peer, 11 for "b" and 13 for "c".
    // An extra attachment would use up an id and shift those after it.
    engine.script("vcAddGuest", {Answer::of(int64_t(9)), Answer::of(int64_t(11)), Answer::of(int64_t(13))});
    engine.script("vcTakeAnswer", {Answer::of(std::string("v=0 host answer"))});
    auto offer = [&](const std::string& from, const char* sdp) {
        run(P::handle(*call, OJson{{"type", "offer"}, {"from", from}, {"data", {{"sdp", sdp}}}}));
    };
    auto candidate = [&](const std::string& from, const std::string& c) {
        run(P::handle(*call, OJson{{"type", "candidate"}, {"from", from}, {"data", {{"candidate", c}, {"sdpMLineIndex", 0}}}}));
    };
    // What a slot looks like while its peer waits: it knows the new peer, has no texture, is not
    // on, and the card asks the host to admit them.
    auto offAirAndWaiting = [&](const QString& peer) {
        EXPECT_EQ(first().peerId, peer);
        EXPECT_EQ(first().textureId, -1);
        EXPECT_FALSE(first().isOn());
        EXPECT_EQ(first().connectStage(), QStringLiteral("Opened the link — admit them"));
    };
    // Copied once, because the joins below reuse the same invite while the peer in the slot
    // changes.
    const std::string invite = first().inviteId.toStdString();

    // This guest has joined but is not admitted, unlike the one joinAdmittedGuest gives.
    const QString a = joinGuest();
    offer(a.toStdString(), "v=0 a");
    candidate(a.toStdString(), "a1");
    candidate(a.toStdString(), "a2");
    // Proving that nothing happened needs some real time, so that a call wrongly started in the
    // background would have arrived before the three counts are added up.
    testsupport::spin(30);
    EXPECT_EQ(engine.count("vcAddGuest") + engine.count("vcHandleOfferAsync") + engine.count("vcAddCandidate"), 0)
        << "a waiting guest's offer reached the engine";
    offAirAndWaiting(a);

    // Admitted: the kept offer, then its candidates in their order.
    admit(a);
    // The second candidate is the last step of the replay, so once it has arrived the attachment
    // and the offer can be checked without waiting again.
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcAddCandidate") == 2; }));
    EXPECT_EQ(first().textureId, 9);
    EXPECT_EQ(engineText(engine.lastArgs("vcAddCandidate"), "candidate"), "a2");
    const auto methods = engine.methods();
    // Position of a method's first call. A method not called gives the length of the list, so a
    // missing vcAddGuest or vcHandleOfferAsync also fails the comparisons below.
    auto at = [&](const char* m) { return std::find(methods.begin(), methods.end(), m) - methods.begin(); };
    EXPECT_LT(at("vcAddGuest"), at("vcHandleOfferAsync"));
    EXPECT_LT(at("vcHandleOfferAsync"), at("vcAddCandidate"));
    ASSERT_TRUE(waitUntil([&] {
        const auto sent = server->sentTo(a.toStdString());
        return std::any_of(sent.begin(), sent.end(), [](const auto& m) { return m.type == "answer"; });
    }));

    // The same connection renews its transport (a short drop, an ICE restart): on at once.
    offer(a.toStdString(), "v=0 a restart");
    candidate(a.toStdString(), "a3");
    // Checked without waiting: for an admitted peer the offer and the candidate reach the engine
    // before handle returns. The counts go from 1 to 2 and from 2 to 3 while the attachment stays
    // the same.
    EXPECT_EQ(engine.count("vcHandleOfferAsync"), 2);
    EXPECT_EQ(engine.count("vcAddCandidate"), 3);
    EXPECT_EQ(engine.count("vcAddGuest"), 1);
    EXPECT_EQ(engine.count("vcRemoveGuest"), 0);
    EXPECT_EQ(first().textureId, 9);

    // A second client on the link: the first goes off air, the second waits to be admitted.
    run(P::handle(*call, OJson{{"type", "peer_join"}, {"data", {{"peerId", "b"}, {"invite", invite}}}}));
    // The old peer is removed as part of handling the join, before the newcomer has even sent an
    // offer, so two connections do not share the slot.
    EXPECT_EQ(engine.count("vcRemoveGuest"), 1);
    EXPECT_EQ(engineText(engine.lastArgs("vcRemoveGuest"), "guest"), a.toStdString());
    offer("b", "v=0 b");
    offAirAndWaiting(QStringLiteral("b"));
    EXPECT_EQ(engine.count("vcAddGuest"), 1);
    admit(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return first().textureId == 11; }));
    EXPECT_EQ(engineText(engine.lastArgs("vcAddGuest"), "guest"), "b");

    // The same peer joins again to wait (its page was opened anew): off air until admitted.
    run(P::handle(*call, OJson{{"type", "peer_join"}, {"data", {{"peerId", "b"}, {"invite", invite}}}}));
    // The peer id did not change here, so comparing ids is not enough: a new join by itself ends
    // the admission.
    EXPECT_EQ(engine.count("vcRemoveGuest"), 2);
    offer("b", "v=0 b again");
    offAirAndWaiting(QStringLiteral("b"));
    EXPECT_EQ(engine.count("vcAddGuest"), 2);

    // The room reports the invite taken by another peer it has not let in: that one waits.
    P::applyState(*call, Json{{"invites", Json::array({Json{{"id", invite}, {"peerId", "c"}}})}});
    // The report names the new peer in the invite but has no guest entry for it, so the slot must
    // not carry over the state of the peer before.
    EXPECT_EQ(first().state, QStringLiteral("waiting"));
    offer("c", "v=0 c");
    offAirAndWaiting(QStringLiteral("c"));
    EXPECT_EQ(engine.count("vcAddGuest"), 2);
    // A room that says a guest in the box is waiting again takes them off air as well.
    admit(QStringLiteral("c"));
    ASSERT_TRUE(waitUntil([&] { return first().textureId == 13; }));
    // Taken as a base instead of a fixed number, since the changes of peer above have already
    // caused removals.
    const int removed = engine.count("vcRemoveGuest");
    P::applyState(*call, Json{{"guests", Json::array({Json{{"id", "c"}, {"state", "waiting"}}})}});
    EXPECT_EQ(first().textureId, -1);
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcRemoveGuest") == removed + 1; }));
}

// Leaving takes the picture off at once but keeps the peer id, so the same guest can be recognised
// when they return; returning still needs the room to have them in again.
TEST_F(GuestsTest, AGuestWhoClosesTheirSideLeavesNoPictureOnAirAndMayComeBack)
{
    engine.script("vcAddGuest", {Answer::of(int64_t(9)), Answer::of(int64_t(11))});
    engine.script("vcTakeAnswer", {Answer::of(std::string("v=0 host answer"))});
    const QString a = joinAdmittedGuest();
    run(P::handle(*call, OJson{{"type", "offer"}, {"from", a.toStdString()}, {"data", {{"sdp", "v=0 offer"}}}}));
    ASSERT_EQ(first().textureId, 9);
    // Set by hand in place of the engine's video event, so that the reset to 0 can be seen.
    first().videoW = 640;
    first().videoH = 360;

    struct Leave {
        const char* name;
        std::string from;
        bool ours;   // the message names the slot's guest
    };
    // The stranger's message has to come first, while the guest is still on air; after the guest's
    // own leave there would be nothing left for it to disturb wrongly.
    for (const Leave& leave : {Leave{"another peer leaves", "ghost", false}, Leave{"the guest leaves", a.toStdString(), true}}) {
        SCOPED_TRACE(leave.name);
        run(P::handle(*call, OJson{{"type", "peer_gone"}, {"from", leave.from}}));
        EXPECT_EQ(first().state == QLatin1String("left"), leave.ours);
        EXPECT_EQ(first().videoW, leave.ours ? 0 : 640);
        EXPECT_EQ(first().textureId, leave.ours ? -1 : 9);
        EXPECT_EQ(engine.count("vcRemoveGuest"), leave.ours ? 1 : 0) << "the engine peer goes with the guest";
    }
    EXPECT_EQ(first().peerId, a) << "the slot still knows who sat in it";
    // The same message again finds nothing left to take off.
    run(P::handle(*call, OJson{{"type", "peer_gone"}, {"from", a.toStdString()}}));
    // The texture is already -1, so a repeated message must not ask the engine to remove the same
    // peer twice.
    EXPECT_EQ(engine.count("vcRemoveGuest"), 1);
    // The guest comes back and offers again: attached afresh once the room has them in again.
    run(P::handle(*call, OJson{{"type", "offer"}, {"from", a.toStdString()}, {"data", {{"sdp", "v=0 back"}}}}));
    // The offer is kept, not lost: admitting the guest below attaches them without a further
    // offer, which gives the second texture id, 11.
    EXPECT_EQ(engine.count("vcAddGuest"), 1) << "a guest who left is not on air before the room has them back";
    admit(a);
    ASSERT_TRUE(waitUntil([&] { return first().textureId == 11; }));
    EXPECT_EQ(engine.count("vcAddGuest"), 2);
}

// Sets a failed transport apart from one that is only disconnected, and from a guest who left: the
// engine peer goes, but the guest stays in the room and stays admitted.
TEST_F(GuestsTest, AGuestWhoseLinkFailsLeavesNoPictureOnAirAndIsAttachedAfreshByTheirNextOffer)
{
    engine.script("vcAddGuest", {Answer::of(int64_t(9)), Answer::of(int64_t(11))});
    engine.script("vcTakeAnswer", {Answer::of(std::string("v=0 host answer"))});
    const QString a = joinAdmittedGuest();
    run(P::handle(*call, OJson{{"type", "offer"}, {"from", a.toStdString()}, {"data", {{"sdp", "v=0 offer"}}}}));
    first().videoW = 640;
    first().videoH = 360;
    // Sends one engine state event through a full drain, so the slot changes in the way it does
    // during a call.
    auto state = [&](const char* s) {
        events(Json::array({Json{{"guest", a.toStdString()}, {"type", "state"}, {"data", {{"state", s}}}}}));
        run(P::drain(*call));
    };
    state("connected");
    // A quiet link may come back by itself: the engine hides the picture meanwhile.
    state("disconnected");
    // Removing the peer at this point would make it impossible for the same connection to recover.
    EXPECT_EQ(first().textureId, 9);
    EXPECT_EQ(engine.count("vcRemoveGuest"), 0);
    state("failed");
    EXPECT_EQ(first().iceState, QStringLiteral("failed"));
    EXPECT_EQ(first().textureId, -1);
    EXPECT_FALSE(first().hasPicture());
    EXPECT_EQ(engine.count("vcRemoveGuest"), 1) << "the engine peer goes as for a guest who left";
    EXPECT_EQ(first().peerId, a) << "the guest is still in the room";
    state("failed");
    EXPECT_EQ(engine.count("vcRemoveGuest"), 1) << "nothing left to take off";

    // Recovery asks at once, and the guest's fresh offer is attached anew.
    P::recover(*call, first().slot);
    // The clock has not moved since the failure, so the request does not depend on a waiting time.
    // The lookup uses a default because other signals, such as the answer, have no "t".
    ASSERT_TRUE(waitUntil([&] {
        const auto sent = server->sentTo(a.toStdString());
        return std::any_of(sent.begin(), sent.end(), [](const auto& m) { return m.data.value("t", "") == "reoffer"; });
    }));
    run(P::handle(*call, OJson{{"type", "offer"}, {"from", a.toStdString()}, {"data", {{"sdp", "v=0 again"}}}}));
    // No second admission was needed: the slot is still live, so the new offer goes straight to
    // the engine and gets the next texture id.
    EXPECT_EQ(engine.count("vcAddGuest"), 2);
    EXPECT_EQ(first().textureId, 11);
    EXPECT_EQ(first().iceState, QStringLiteral("connecting"));
}

// Feeds one drain a mixed list, bad entries included, and checks that the good ones all take
// effect while listeners are told once.
TEST_F(GuestsTest, EngineEventsUpdateTheSlotAndNotifyOncePerDrain)
{
    const QString peer = joinGuest();
    int notices = 0;
    QObject listening; // ends the connection with the test's own counter
    QObject::connect(call.get(), &VideoCallService::changed, &listening, [&] { ++notices; });
    Json list = Json::array();
    for (const char* s : {"new", "connecting", "connecting", "connecting", "connected"})
        list.push_back(Json{{"guest", peer.toStdString()}, {"type", "state"}, {"data", {{"state", s}}}});
    list.push_back(Json{{"guest", peer.toStdString()}, {"type", "video"}, {"data", {{"w", 1280}, {"h", 720}}}});
    // Neither this bare number nor the control text that does not parse may stop the drain,
    // because the events after them are checked too.
    list.push_back(7);
    list.push_back(Json{{"guest", peer.toStdString()}, {"type", "ctrl"}, {"data", {{"msg", "not json"}}}});
    // The control message is JSON text inside the event's JSON and is parsed a second time. It
    // says whether the microphone is on, so false means muted.
    list.push_back(Json{{"guest", peer.toStdString()}, {"type", "ctrl"}, {"data", {{"msg", R"({"t":"mic","v":false})"}}}});
    list.push_back(Json{{"guest", peer.toStdString()}, {"type", "candidate"}, {"data", candidateOf()}});
    events(list);
    run(P::drain(*call));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(first().iceState, QStringLiteral("connected"));
    EXPECT_EQ(first().videoW, 1280);
    EXPECT_TRUE(first().muted);
    // Moves the test clock on so that a delayed send of the candidate comes due; the arrival
    // itself is then waited for in real time.
    clock.advance(150);
    ASSERT_TRUE(waitUntil([&] { return !server->sentTo(peer.toStdString()).empty(); }));
    EXPECT_EQ(server->sentTo(peer.toStdString()).back().type, "candidate");
    events(Json::array({Json{{"guest", peer.toStdString()}, {"type", "ctrl"}, {"data", {{"msg", R"({"t":"mic","v":true})"}}}}}));
    run(P::drain(*call));
    EXPECT_FALSE(first().muted);
}

// Both halves run on the test clock: how long a broken guest is left alone before and between
// requests, and how often silent call audio may be restarted.
TEST_F(GuestsTest, ABrokenGuestIsAskedForFreshOffersAndDeadAudioRestartsOnce)
{
    const QString peer = joinGuest();
    // Set by hand to give a guest who is in the call but whose transport has dropped out.
    first().state = QStringLiteral("live");
    first().iceState = QStringLiteral("disconnected");
    auto reoffers = [&] {
        const auto sent = server->sentTo(peer.toStdString());
        return std::count_if(sent.begin(), sent.end(), [](const auto& s) { return s.data.value("t", "") == "reoffer"; });
    };
    // The first call finds the guest broken and starts the wait. At 3 s nothing is sent, at 5 s
    // the first request goes out, 9 s after that is still too early, and 10 s after it the second
    // one follows.
    P::recover(*call, first().slot);
    clock.advance(3000);
    P::recover(*call, first().slot);
    testsupport::spin(30);
    EXPECT_EQ(reoffers(), 0);
    clock.advance(2000);
    P::recover(*call, first().slot);
    ASSERT_TRUE(waitUntil([&] { return reoffers() == 1; })) << reoffers() << " sent " << server->sentTo(peer.toStdString()).size()
                                                            << " signals " << server->count("host_signal") << " peer "
                                                            << peer.toStdString() << " now " << first().peerId.value_or("none").toStdString();
    clock.advance(9000);
    P::recover(*call, first().slot);
    testsupport::spin(30);
    EXPECT_EQ(reoffers(), 1);
    clock.advance(1000);
    P::recover(*call, first().slot);
    ASSERT_TRUE(waitUntil([&] { return reoffers() == 2; }));

    // Call audio: three silent checks in a row restart it, but not again within 30 s.
    engine.script("vcAudioAlive", {Answer::of(false)});
    // One check per second of test time. The guest is set to connected each time, so that the
    // check has a connected guest whatever a restart did to the slot.
    auto check = [&] {
        call->guests[0].iceState = QStringLiteral("connected");
        clock.advance(1000);
        run(P::audioCheck(*call));
    };
    for (int i = 0; i < 3; ++i)
        check();
    // The start of the call made the first vcInit, so a restart shows as one release and a second
    // vcInit.
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcRelease") == 1 && engine.count("vcInit") == 2; }));
    // Six more silent checks would be enough for two further restarts, but they cover just 6 s of
    // the 30.
    for (int i = 0; i < 6; ++i)
        check();
    testsupport::spin(50);
    EXPECT_EQ(engine.count("vcRelease"), 1);
    // A failed question counts as sound.
    engine.script("vcAudioAlive", {Answer::error("boom")});
    // Goes past the 30 s first, so that the limit cannot be the reason for the missing restart.
    // Four failed questions are one more than the three silent checks that would cause it.
    clock.advance(31'000);
    for (int i = 0; i < 4; ++i)
        check();
    testsupport::spin(50);
    EXPECT_EQ(engine.count("vcRelease"), 1);
}

TEST_F(GuestsTest, BoxSizesAreScaledEvenAndSentOnce)
{
    const QString peer = joinGuest();
    struct Case {
        int w, h;
        bool sent;
        int sw, sh;
    };
    // The long side is limited to 720 and the short side raised to at least 240, with the shape
    // kept. 1920x1080 gives 720x405, made even as 404; 100x100 grows to 240x240; 300x100 times 2.4
    // is 720x240. For 4000x1 no size meets both limits, so nothing is sent.
    for (const Case& c : {Case{1920, 1080, true, 720, 404}, Case{100, 100, true, 240, 240}, Case{4000, 1, false, 0, 0},
                          Case{300, 100, true, 720, 240}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // Drops what was sent before, so each case starts fresh. Within a case the second, equal
        // push is then the one that must be held back, which is why the count grows by one at
        // most.
        call->forgetGuestBoxes();
        const auto before = server->sentTo(peer.toStdString()).size();
        run(call->pushGuestBox(first().slot, c.w, c.h));
        run(call->pushGuestBox(first().slot, c.w, c.h));
        const auto sent = server->sentTo(peer.toStdString());
        ASSERT_EQ(sent.size(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(sent.back().data["t"], "guide");
            EXPECT_EQ(sent.back().data["w"], c.sw);
            EXPECT_EQ(sent.back().data["h"], c.sh);
        }
    }
    // Delivered on the data channel: nothing goes through the server.
    engine.script("vcSendCtrl", {Answer::of(true)});
    // With this set the message is "box" instead of "guide" and also carries the size limit and
    // the codec.
    call->fitGuestToBox = true;
    call->forgetGuestBox(first().slot);
    const auto before = server->sentTo(peer.toStdString()).size();
    run(call->pushGuestBox(first().slot, 1280, 720));
    EXPECT_EQ(server->sentTo(peer.toStdString()).size(), before);
    const ::engine::EncodableValue args = engine.lastArgs("vcSendCtrl");
    const auto* map = args.getIf<::engine::EncodableMap>();
    // getIf gives a null pointer when the value has another type, so both lookups are asserted
    // before they are followed.
    ASSERT_TRUE(map);
    const auto* text = map->at(::engine::EncodableValue("json")).getIf<std::string>();
    ASSERT_TRUE(text);
    // Compared as parsed JSON, so the order of the keys in the text does not matter. 1280x720
    // scales to 720x405 and is made even as 404.
    EXPECT_EQ(Json::parse(*text), (Json{{"t", "box"}, {"w", 720}, {"h", 404}, {"max", 720}, {"codec", "h264"}}));
}

// Three different ways to release the engine must leave tunnels and phones in the same state,
// since their engine peers are gone in each case.
TEST_F(GuestsTest, AfterEveryReleaseTunnelsHearClosedAndPhonesAreAskedToReoffer)
{
    std::vector<std::string> tunnelStates;
    // Registered once, before the loop, so the same tunnel has to survive each release and hear of
    // the next one.
    call->addTunnel(QStringLiteral("tunnel-1"), [&](const QString& type, const OJson& data) {
        tunnelStates.push_back(type.toStdString() + ":" + data.value("state", ""));
    });
    call->reportLanSlot({QStringLiteral("ip1"), 4, 640, 360, true});
    call->attachLanPeer(QStringLiteral("ip1"), QStringLiteral("phone-1"));
    struct Case {
        const char* label;
        std::function<void()> release;
    };
    // The order counts: the audio restart leaves the call running, losing the room ends it, and
    // the last case therefore starts a new call and reports the phone again before ending it.
    const std::vector<Case> cases{
        {"audio restart", [&] { run(call->restartAudio()); }},
        {"room lost", [&] { run(P::detachDead(*call)); }},
        {"end of call", [&] { startOk(); call->reportLanSlot({QStringLiteral("ip1"), 4, 640, 360, true}); run(call->endCall()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tunnelStates.clear();
        // The release before set the phone's texture to -1; reporting it again gives this case a
        // picture to lose.
        call->reportLanSlot({QStringLiteral("ip1"), 4, 640, 360, true});
        c.release();
        // The whole list is compared, so a second "closed" for one release would fail as well.
        EXPECT_EQ(tunnelStates, std::vector<std::string>{"state:closed"});
        // Looked up again after the release. The phone keeps its slot and only its picture and
        // transport state are reset.
        const VcGuest* phone = call->lanSlot(QStringLiteral("ip1"));
        ASSERT_TRUE(phone);
        EXPECT_EQ(phone->textureId, -1);
        EXPECT_EQ(phone->iceState, QStringLiteral("new"));
    }
}

// Takes a call through a refused signal, its end and a second start, then searches both outputs
// for the credentials the fixtures use.
TEST_F(GuestsTest, AWholeCallLeavesNoTokenInTheLogOrOnTheConsole)
{
    testing::internal::CaptureStderr();
    const QString peer = joinGuest();
    server->fail("host_signal", {Fault::Kind::Refuse, "bad_host", "Refused."});
    run(P::signal(*call, peer, QStringLiteral("answer"), OJson{{"sdp", "v=0"}}));
    // Set after the first call has started, so the second start below is what brings this
    // credential into the service.
    server->setIceServers(Json::array({Json{{"urls", {"turn:127.0.0.1:3478"}}, {"username", "u"}, {"credential", "ICE-CRED-secret"}}}));
    run(call->endCall());
    startOk();
    run(call->endCall());
    const std::string console = testing::internal::GetCapturedStderr();
    QString log;
    for (const auto& entry : AppLogger::instance().entries())
        log += entry.message + QLatin1Char('\n');
    // The common ending finds a value printed whole, and the two beginnings find one that was cut
    // short.
    for (const std::string& secret : {std::string("-secret"), std::string("APP-TOKEN"), std::string("ICE-CRED")}) {
        EXPECT_EQ(console.find(secret), std::string::npos) << secret;
        EXPECT_FALSE(log.contains(QString::fromStdString(secret))) << secret;
    }
}

// Closing the window has to end the call before the app quits, and a server that does not answer
// may delay that but not prevent it.
TEST_F(GuestsTest, ClosingTheWindowMidCallClosesTheRoomEvenWhenTheServerStalls)
{
    for (const bool stall : {false, true}) {
        SCOPED_TRACE(stall ? "stalled" : "answering");
        // The first pass ends the call that SetUp started, so the second needs a new one.
        if (!call->running())
            startOk();
        // Makes sure that pending writes of the session file are done, so that its absence at the
        // end means it was removed and not just still unwritten.
        run(AtomicJsonFile::flush(sessionPath()));
        QWidget window;
        bool quit = false;
        new VideoCallQuitGuard(&window, *call, [&] { quit = true; });
        if (stall)
            server->fail("host_control", {Fault::Kind::Hold});
        window.show();
        window.close();
        EXPECT_TRUE(window.isVisible()); // held open until the call ended
        if (stall) {
            // The clock may move only once the close request is held at the server; moved earlier,
            // the 2 s could pass before the wait for the reply had begun.
            ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
            clock.advance(2000);
        }
        // In the stalled pass the request is still held at this point, so the quit came from the
        // time running out and not from a reply.
        ASSERT_TRUE(waitUntil([&] { return quit; }));
        EXPECT_EQ(server->last("host_control").body.value("cmd", ""), "close");
        EXPECT_FALSE(QFile::exists(sessionPath()));
        // At least one, since the engine's count carries on from the first pass into the second.
        EXPECT_GE(engine.count("vcRelease"), 1);
        const auto& log = AppLogger::instance().entries();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const LogEntry& e) {
            return e.level == LogLevel::warn && e.message == QStringLiteral("app is being torn down (detached) — closing the room");
        }));
        // Lets the stalled request finish, so that nothing is left hanging on the server when the
        // pass ends.
        server->releaseHeld();
    }
}

} // namespace
