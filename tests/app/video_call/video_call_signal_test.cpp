// Signalling between the engine and the guests: candidate batches, the socket or HTTP
// route, resends after a miss, and the order of socket signals; the push socket's
// reconnect rules and heartbeat; hostile frames.
#include "tests/app/video_call/video_call_support.h"

using namespace vctest;
using P = VideoCallServiceProbe;

namespace {

OJson candidate(int n) { return OJson{{"candidate", "candidate:" + std::to_string(n)}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}; }

class SignalTest : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        server->setWsUrl(""); // polling only unless a case turns the socket on
        startOk();
        peer = joinGuest();
    }
    int signalRequests() const { return server->count("host_signal"); }
    QString peer;
};

TEST_F(SignalTest, CandidatesWithinTheWindowGoAsOneBatchAndAnAnswerFlushesThemFirst)
{
    for (int i = 1; i <= 3; ++i)
        run(P::signal(*call, peer, QStringLiteral("candidate"), candidate(i)));
    EXPECT_EQ(signalRequests(), 0);
    clock.advance(150);
    ASSERT_TRUE(waitUntil([&] { return signalRequests() == 1; }));
    const auto batch = server->last("host_signal").body;
    ASSERT_TRUE(batch.contains("batch"));
    EXPECT_EQ(batch["batch"].size(), 3u);
    EXPECT_EQ(batch["batch"][2]["candidate"], "candidate:3");
    EXPECT_FALSE(batch.contains("data"));

    // One lone candidate goes as a plain signal.
    run(P::signal(*call, peer, QStringLiteral("candidate"), candidate(4)));
    clock.advance(150);
    ASSERT_TRUE(waitUntil([&] { return signalRequests() == 2; }));
    EXPECT_TRUE(server->last("host_signal").body.contains("data"));

    // An answer does not wait for the batch window: the queued candidates leave with it.
    run(P::signal(*call, peer, QStringLiteral("candidate"), candidate(5)));
    run(P::signal(*call, peer, QStringLiteral("candidate"), candidate(6)));
    run(P::signal(*call, peer, QStringLiteral("answer"), OJson{{"type", "answer"}, {"sdp", "v=0"}}));
    ASSERT_TRUE(waitUntil([&] { return signalRequests() == 4; }));
    const auto all = server->requests();
    const bool batchOfTwo = std::any_of(all.begin(), all.end(), [](const auto& r) {
        return r.action == "host_signal" && r.body.contains("batch") && r.body["batch"].size() == 2;
    });
    EXPECT_TRUE(batchOfTwo);
    clock.advance(1000);
    testsupport::spin(50);
    EXPECT_EQ(signalRequests(), 4);
}

TEST_F(SignalTest, TheSocketCarriesSignalsToPresentPeersAndResendsMisses)
{
    server->setWsUrl(server->wsUrl().toStdString());
    server->setPresent({peer.toStdString()});
    run(VideoCallServiceProbe::poll(*call)); // the poll hands out the socket address
    ASSERT_TRUE(waitJoined());
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].onSocket; }));
    EXPECT_EQ(call->guests[0].connectStage(), QStringLiteral("Opened the link — admit them"));

    server->clearRequests();
    run(P::signal(*call, peer, QStringLiteral("answer"), OJson{{"type", "answer"}, {"sdp", "v=0 a"}}));
    ASSERT_TRUE(waitUntil([&] { return !server->sentTo(peer.toStdString()).empty(); }));
    EXPECT_TRUE(server->sentTo(peer.toStdString()).back().bySocket);
    EXPECT_EQ(signalRequests(), 0);
    // A peer that is not on the socket gets HTTP even while the socket is up.
    run(P::signal(*call, QStringLiteral("peer-absent"), QStringLiteral("ctrl"), OJson{{"t", "reoffer"}}));
    ASSERT_TRUE(waitUntil([&] { return signalRequests() == 1; }));

    // The server could not deliver: the answer is resent by HTTP once.
    server->dropNextSocketSignal();
    run(P::signal(*call, peer, QStringLiteral("answer"), OJson{{"type", "answer"}, {"sdp", "v=0 b"}}));
    ASSERT_TRUE(waitUntil([&] { return signalRequests() == 2; }));
    EXPECT_EQ(server->last("host_signal").body["data"]["sdp"], "v=0 b");

    // Only the 200 newest signals can still be resent.
    server->setPresent({peer.toStdString()});
    ASSERT_TRUE(waitUntil([&] { return P::onSocket(*call, peer); }));
    for (int i = 0; i < 250; ++i)
        run(P::signal(*call, peer, QStringLiteral("ctrl"), OJson{{"t", "guide"}, {"n", i}}));
    EXPECT_EQ(P::resendable(*call), 200u);
    const int before = signalRequests();
    server->sendToHost(QStringLiteral(R"({"t":"signal-miss","to":"%1","id":"h10"})").arg(peer));
    server->sendToHost(QStringLiteral(R"({"t":"signal-miss","to":"%1","id":"h252"})").arg(peer));
    ASSERT_TRUE(waitUntil([&] { return signalRequests() == before + 1; }));
    testsupport::spin(50);
    EXPECT_EQ(signalRequests(), before + 1);
    EXPECT_EQ(server->last("host_signal").body["data"]["n"], 249);
}

TEST_F(SignalTest, SocketSignalsAreHandledInArrivalOrderWhileTheEngineIsBusy)
{
    server->setWsUrl(server->wsUrl().toStdString());
    run(VideoCallServiceProbe::poll(*call));
    ASSERT_TRUE(waitJoined());
    admit(peer);
    engine.script("vcAddGuest", {Answer::held()});
    server->guestSignal(peer.toStdString(), "offer", Json{{"sdp", "v=0 offer"}}, true);
    server->guestSignal(peer.toStdString(), "candidate", Json{{"candidate", "c1"}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}, true);
    ASSERT_TRUE(waitUntil([&] { return engine.heldCount() == 1; }));
    testsupport::spin(50);
    EXPECT_EQ(engine.count("vcAddCandidate"), 0);
    engine.release("vcAddGuest", ::engine::EncodableValue(int64_t(7)));
    ASSERT_TRUE(waitUntil([&] { return engine.count("vcAddCandidate") == 1; }));
    const auto methods = engine.methods();
    auto offerAt = std::find(methods.begin(), methods.end(), "vcHandleOfferAsync");
    auto candAt = std::find(methods.begin(), methods.end(), "vcAddCandidate");
    EXPECT_LT(offerAt, candAt);
}

TEST_F(SignalTest, HostileFramesAreIgnoredAndLaterOnesStillHandled)
{
    server->setWsUrl(server->wsUrl().toStdString());
    run(VideoCallServiceProbe::poll(*call));
    ASSERT_TRUE(waitJoined());
    for (const QString& frame : {QStringLiteral("not json"), QStringLiteral("[1,2,3]"), QStringLiteral(R"({"t":5})"),
                                 QStringLiteral(R"({"t":"signal","from":"x","type":"offer","data":"%1"})").arg(QString(1 << 20, 'a')),
                                 QStringLiteral(R"({"t":"presence","peers":{"a":1}})")})
        server->sendToHost(frame);
    server->setPresent({peer.toStdString()});
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].onSocket; }));
    EXPECT_TRUE(P::wsJoined(*call));
}

// The socket's own rules, on the virtual clock.
class SocketTest : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        startOk();
        ASSERT_TRUE(waitJoined());
    }
    // The server's replies name the same address from now on, so a later poll does not
    // move the socket back; a poll already answered with the old one is waited out first.
    void moveSocket(const std::string& address)
    {
        EXPECT_TRUE(waitUntil([&] { return !P::polling(*call); }));
        server->setWsUrl(address);
        P::captureWsUrl(*call, OJson{{"wsUrl", address}});
    }
};

TEST_F(SocketTest, ARepeatedAddressKeepsTheSocketAndOtherSchemesSwitchItOff)
{
    const int connects = server->socketConnects();
    run(VideoCallServiceProbe::poll(*call));
    run(VideoCallServiceProbe::poll(*call));
    EXPECT_EQ(server->socketConnects(), connects);
    for (const char* address : {"ws://127.0.0.1:9/clear", "https://127.0.0.1/ws"}) {
        SCOPED_TRACE(address);
        if (!P::wsJoined(*call)) {
            moveSocket(server->wsUrl().toStdString());
            ASSERT_TRUE(waitJoined());
        }
        const auto closesBefore = server->socketCloses().size();
        moveSocket(address);
        EXPECT_FALSE(P::wsUrl(*call));
        ASSERT_TRUE(waitUntil([&] { return server->socketCloses().size() == closesBefore + 1; }));
        EXPECT_EQ(server->socketCloses().back(), std::make_pair(1000, QStringLiteral("moved")));
        clock.advance(60'000);
        testsupport::spin(50);
        EXPECT_FALSE(P::wsOpen(*call));
    }
}

TEST_F(SocketTest, LostSocketsBackOffAndARefusedJoinWaitsAMinute)
{
    // The server's socket moves to an address where nobody listens: 1, 2, 3, 4, 5 s apart.
    moveSocket("wss://127.0.0.1:1/gone");
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(waitUntil([&] { return P::wsRetryPending(*call); }));
        EXPECT_EQ(P::wsAttempts(*call), attempt);
        clock.advance(attempt * 1000 - 1);
        EXPECT_TRUE(P::wsRetryPending(*call));
        clock.advance(1);
        EXPECT_FALSE(P::wsRetryPending(*call));
    }
    // A refused join: the next attempt a minute later.
    server->refuseJoin(true);
    const int connects = server->socketConnects();
    ASSERT_TRUE(waitUntil([&] { return P::wsRetryPending(*call); }));
    moveSocket(server->wsUrl().toStdString());
    clock.advance(6000); // the attempt already scheduled goes to the new address
    ASSERT_TRUE(waitUntil([&] { return server->socketConnects() == connects + 1 && P::wsRetryPending(*call); }));
    ASSERT_TRUE(waitUntil([&] { return server->socketCloses().back().second == QStringLiteral("refused"); }));
    clock.advance(59'999);
    testsupport::spin(30);
    EXPECT_EQ(server->socketConnects(), connects + 1);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return server->socketConnects() == connects + 2; }));
    // Joined again: the count starts over.
    server->refuseJoin(false);
    ASSERT_TRUE(waitUntil([&] { return P::wsRetryPending(*call) || P::wsJoined(*call); }));
    if (!P::wsJoined(*call))
        clock.advance(60'000);
    ASSERT_TRUE(waitJoined());
    EXPECT_EQ(P::wsAttempts(*call), 0);
}

TEST_F(SocketTest, ASilentSocketIsClosedAtTheNextBeat)
{
    // The beat sends a ping while the server answers.
    clock.advance(30'000);
    ASSERT_TRUE(waitUntil([&] { return server->socketFrames().contains(QStringLiteral(R"({"t":"ping"})")); }));
    ASSERT_TRUE(waitUntil([&] { return P::lastHeardMs(*call) == clock.nowMs; })); // its pong
    server->setSilent(true);
    clock.advance(30'000);
    clock.advance(30'000);
    testsupport::spin(30);
    ASSERT_TRUE(server->socketCloses().empty()) << server->socketCloses().front().first << " "
                                                << server->socketCloses().front().second.toStdString();
    clock.advance(30'000); // 90 s without a word
    ASSERT_TRUE(waitUntil([&] { return !server->socketCloses().empty(); }));
    EXPECT_EQ(server->socketCloses().back(), std::make_pair(1001, QStringLiteral("silent")));
    EXPECT_TRUE(P::wsRetryPending(*call));
}

} // namespace
