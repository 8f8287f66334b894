// The whole call on this machine: the call page, the real live plug-in with its WebRTC
// transport, the fake video-call server and one guest in the process playing the guest
// page (join, offer, candidates, control texts). ICE stays on 127.0.0.1.
#include <QFile>
#include <QPushButton>

#include "app/screens/video_call_screen/video_call_screen.h"
#include "engine_qt/texture_view.h"
#include "native/live/guests/gst/lib_webrtc_transport.h"
#include "native/live/guests/gst/live_gst_plugins.h"
#include "native/live/engine/live_engine_win.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/loopback_guest.h"
#include "tests/app/video_call/video_call_support.h"

using namespace vctest;

namespace {

// What the guest page does between the guest's peer connection and the server.
class GuestPage {
public:
    GuestPage(testsupport::FakeVideoCallServer& server, std::string peer) : server_(server), peer_(std::move(peer)) {}
    // Moves whatever is ready one step on; returns nothing, call it while waiting.
    void pump()
    {
        if (!offered_) {
            const std::string offer = guest.takeOffer();
            if (!offer.empty()) {
                server_.guestSignal(peer_, "offer", Json{{"type", "offer"}, {"sdp", offer}});
                offered_ = true;
            }
        }
        for (const auto& [index, candidate] : guest.takeCandidates())
            server_.guestSignal(peer_, "candidate", Json{{"candidate", candidate}, {"sdpMLineIndex", index}});
        const auto sent = server_.sentTo(peer_);
        for (; seen_ < sent.size(); ++seen_) {
            const auto& s = sent[seen_];
            if (s.type == "answer")
                guest.applyAnswer(s.data.value("sdp", ""));
            else if (s.type == "candidate" && s.data.contains("candidate"))
                guest.addCandidate(s.data.value("sdpMLineIndex", 0), s.data.value("candidate", ""));
            else if (s.type == "ctrl" && s.data.value("t", "") == "reoffer") {
                guest.restart();
                offered_ = false;
                ++reoffers;
            }
        }
    }
    bool heard(const std::string& piece)
    {
        for (const std::string& t : guest.receivedTexts())
            if (t.find(piece) != std::string::npos)
                return true;
        return false;
    }

    testsupport::LoopbackGuest guest{true};
    int reoffers = 0;

private:
    testsupport::FakeVideoCallServer& server_;
    std::string peer_;
    bool offered_ = false;
    std::size_t seen_ = 0;
};

class CallLoopback : public ::testing::Test {
public:
    void SetUp() override
    {
        if (!tarnwicklive::checkLiveGstPlugins().library)
            GTEST_SKIP() << "the call elements are not installed (scripts/setup-deps)";
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
        // Host candidates on 127.0.0.1 only and no outside STUN server.
        plugins.program->engine().videoCall().setTransportFactory([] {
            tarnwicklive::LibWebrtcTransport::Options o;
            o.defaultStun.clear();
            o.loopbackOnly = true;
            return std::make_unique<tarnwicklive::LibWebrtcTransport>(o);
        });
        server = std::make_unique<testsupport::FakeVideoCallServer>(trustedPki());
        server->setWsUrl("");
        server->setIceServers(Json::array());
        backend["base_url"] = server->base().toStdString() + "/";
        call = std::make_unique<VideoCallService>();
        call->setStartRequest([this]() -> QCoro::Task<OJson> {
            OJson copy = backend;
            co_return copy;
        });
    }
    void TearDown() override
    {
        screen.reset();
        if (call && call->running())
            run(call->endCall());
        call.reset();
        embedding.shutdown();
    }
    QPushButton* button(const QString& name) const
    {
        for (QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->isVisible() && b->accessibleName() == name)
                return b;
        return nullptr;
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    std::unique_ptr<testsupport::FakeVideoCallServer> server;
    std::unique_ptr<VideoCallService> call;
    std::unique_ptr<VideoCallScreen> screen;
    OJson backend{{"status", true}, {"base_url", ""}, {"token", "APP-TOKEN-secret"}, {"room_id", "r-backend"}};
};

TEST_F(CallLoopback, AGuestJoinsIsAdmittedGoesLiveIsControlledAndReconnects)
{
    screen = std::make_unique<VideoCallScreen>(call.get());
    screen->resize(1280, 760);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }, 30000));
    ASSERT_FALSE(screen->error().has_value()) << screen->error()->toStdString();

    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Make link")) != nullptr; }));
    button(QStringLiteral("Make link"))->click();
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].hasLink(); }, 15000));

    GuestPage page(*server, server->guestJoin(call->guests[0].inviteId.toStdString(), "Ann"));
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Admit")) != nullptr; }, 15000));
    button(QStringLiteral("Admit"))->click();

    // Offer, answer and candidates until the tile shows the guest's picture.
    engine_qt::TextureView* picture = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page.pump();
        picture = screen->findChild<engine_qt::TextureView*>(QStringLiteral("guestPicture"));
        return picture && picture->isVisible() && picture->framesShown() > 3;
    }, 60000)) << "ice " << call->guests[0].iceState.toStdString() << ", state " << call->guests[0].state.toStdString();
    EXPECT_TRUE(call->guests[0].isOn());
    EXPECT_TRUE(waitUntil([&] { page.pump(); return page.heard("\"cap\""); }, 15000));
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("video_call_live_guest")));

    // The guest turns its microphone off; the host locks it.
    ASSERT_TRUE(waitUntil([&] { return page.guest.send(R"({"t":"mic","v":false})"); }));
    ASSERT_TRUE(waitUntil([&] { page.pump(); return button(QStringLiteral("Unmute")) != nullptr; }, 15000));
    button(QStringLiteral("Lock mic"))->click();
    EXPECT_TRUE(waitUntil([&] { page.pump(); return page.heard(R"("t":"mute")") && page.heard(R"("v":true)"); }, 15000));

    // A reconnect makes the guest offer again on a fresh peer connection.
    const int framesBefore = picture->framesShown();
    button(QStringLiteral("Reconnect this guest"))->click();
    ASSERT_TRUE(waitUntil([&] { page.pump(); return page.reoffers == 1; }, 15000));
    ASSERT_TRUE(waitUntil([&] {
        page.pump();
        auto* now = screen->findChild<engine_qt::TextureView*>(QStringLiteral("guestPicture"));
        return call->guests[0].isOn() && now && now->isVisible() && now->framesShown() > (now == picture ? framesBefore + 3 : 3);
    }, 60000));

    // Ending the call from the page.
    const QString session = AppDirs::files() + QStringLiteral("/tarnwick_videocall_session.json");
    run(call->endCall());
    EXPECT_EQ(server->last("host_control").body.value("cmd", ""), "close");
    EXPECT_FALSE(QFile::exists(session));
}

} // namespace
