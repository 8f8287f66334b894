// The whole call on this machine: the call page, the real live plug-in with its WebRTC
// transport, the fake video-call server and one guest in the process playing the guest
// page (join, offer, candidates, control texts). ICE stays on 127.0.0.1. Then a phone
// camera on its slot, and a tunnel phone playing the "t/" page through the mailbox to a
// local web server, directly and through a TURN relay the test runs.
#include <algorithm>

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <glib.h>
#include <httplib.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/services/lan_tunnel.h"
#include "app/services/online_meet.h"

#include "app/screens/video_call_screen/video_call_screen.h"
#include "engine_qt/texture_view.h"
#include "native/live/guests/gst/lib_webrtc_transport.h"
#include "native/live/guests/gst/live_gst_plugins.h"
#include "native/live/engine/live_engine_win.h"
#include "native/live/guests/live_guest_source_win.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/guest_page.h"
#include "support/loopback_guest.h"
#include "support/png_bytes.h"
#include "support/turn_desk.h"
#include "support/turn_relay.h"
#include "tests/app/video_call/phone_box_scene.h"
#include "tests/app/video_call/video_call_support.h"

using namespace vctest;

namespace {

using testsupport::GuestPage;

// What the phone tunnel's page does: signalling through the mailbox `s` (offer and
// candidates in, the engine's answer and candidate batches out), then HTTP requests as
// tunnel streams on its "tun" channel. With public ICE it takes the relay entry the host
// put into the mailbox and goes through the relay only, as a phone on another network.
class TunnelPhonePage {
public:
    TunnelPhonePage(testsupport::MailboxBook& box, std::string s, std::string peer, bool relayOnly = false)
        : box_(box), s_(std::move(s)), peer_(std::move(peer)),
          phone(false, "tun", false, 0, relayOnly ? relayUriOf(box_.ice(s_)) : std::string())
    {
    }
    // Moves whatever is ready one step on; call it while waiting.
    void pump()
    {
        if (!offered_) {
            const std::string offer = phone.takeOffer();
            if (!offer.empty()) {
                box_.phoneSays(s_, peer_, "offer", {{"type", "offer"}, {"sdp", offer}});
                offered_ = true;
            }
        }
        for (const auto& [index, candidate] : phone.takeCandidates()) {
            gathered.push_back(candidate);
            box_.phoneSays(s_, peer_, "candidate", {{"candidate", candidate}, {"sdpMid", "0"}, {"sdpMLineIndex", index}});
        }
        const auto sent = box_.sentTo(s_, peer_);
        for (; seen_ < sent.size(); ++seen_) {
            const OJson& m = sent[seen_];
            if (m.value("type", "") == "answer")
                phone.applyAnswer(m["data"].value("sdp", ""));
            else if (m.value("type", "") == "candidate")
                for (const OJson& c : m.contains("batch") ? m["batch"] : OJson::array({m["data"]}))
                    phone.addCandidate(c.value("sdpMLineIndex", 0), c.value("candidate", ""));
        }
    }
    bool connected()
    {
        pump();
        return phone.connectionState() == "connected" && phone.channelOpen();
    }
    // One HTTP exchange on stream `id` ("Connection: close": the server ends it, as a
    // page's stream stays open for the answer); what the server answered, once ended.
    std::string exchange(uint32_t id, const std::string& request)
    {
        phone.sendTunnel(nullptr, 1, id);
        phone.sendTunnel(nullptr, 2, id, request);
        std::string answer;
        testsupport::waitUntil([&] { return !(answer = phone.received(id)).empty(); }, 15000);
        return answer;
    }

    // "turn://user:credential@host:port" from the list's relay entry (its first UDP URL);
    // the user of a time-limited key holds ":" and its credential "+" and "=", which the
    // address carries percent-encoded.
    static std::string relayUriOf(const OJson& ice)
    {
        for (const OJson& server : ice) {
            if (!server.contains("username"))
                continue;
            for (const OJson& url : server.value("urls", OJson::array())) {
                std::string u = url.get<std::string>();
                if (u.rfind("turn:", 0) != 0)
                    continue;
                u = u.substr(5, u.find('?') - 5);
                return "turn://" + escaped(server.value("username", "")) + ":" + escaped(server.value("credential", "")) + "@" + u;
            }
        }
        return {};
    }

private:
    static std::string escaped(const std::string& text)
    {
        gchar* e = g_uri_escape_string(text.c_str(), nullptr, FALSE);
        std::string out(e);
        g_free(e);
        return out;
    }

    // Before the phone: it is made from the mailbox's ICE list.
    testsupport::MailboxBook& box_;
    std::string s_;
    std::string peer_;
    bool offered_ = false;
    std::size_t seen_ = 0;

public:
    testsupport::LoopbackGuest phone;
    std::vector<std::string> gathered;
};

// The local web server the tunnel leads to: a page, and the pictures phones send in.
class DeskServer {
public:
    DeskServer()
    {
        http.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>Data desk</body></html>", "text/html");
        });
        http.Post("/photo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            photo = QImage::fromData(QByteArray::fromStdString(req.body), "PNG");
            res.set_content("stored", "text/plain");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running())
            std::this_thread::yield();
    }
    ~DeskServer()
    {
        http.stop();
        thread.join();
    }
    QImage received()
    {
        std::lock_guard lock(mutex);
        return photo;
    }

    httplib::Server http;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    QImage photo;
};

constexpr std::chrono::milliseconds kLinkDeadAfter{2500};

QCoro::Task<OJson> loopbackTunnelIce(const OJson* list)
{
    co_return *list;
}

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
            // A guest's silent link counts as failed sooner than a real call's five seconds;
            // the call goes the same way from there.
            o.linkDeadAfterForTesting = kLinkDeadAfter;
            return std::make_unique<tarnwicklive::LibWebrtcTransport>(o);
        });
        server = std::make_unique<testsupport::FakeVideoCallServer>(trustedPki());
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
        if (tunnel)
            run(tunnel->stop());
        tunnel.reset();
        OnlineMeet::setServerAddress(QString());
        screen.reset();
        if (call && call->running())
            run(call->endCall());
        call.reset();
        embedding.shutdown();
    }
    // The tile's picture on screen (a rebuilt grid can leave the old one about, hidden).
    engine_qt::TextureView* shownPicture() const
    {
        for (engine_qt::TextureView* view : screen->findChildren<engine_qt::TextureView*>(QStringLiteral("guestPicture")))
            if (view->isVisible())
                return view;
        return nullptr;
    }
    // The phone tunnel of the local server on `port`, its ICE list from `ice`, its mailbox
    // polled every 50 ms.
    LanTunnel& openTunnel(int port)
    {
        OnlineMeet::setServerAddress(server->base());
        tunnel = std::make_unique<LanTunnel>([this] { return loopbackTunnelIce(&tunnelIce); }, [] {},
                                             [port] { return port; }, call.get());
        // Told apart by what they are timed on: an idle poll waits as long as the close limit.
        tunnel->meet().clock.after = [polls = &tunnel->meet()](int ms, QObject* context, std::function<void()> fire) {
            QTimer::singleShot(context == polls ? 50 : ms, context, std::move(fire));
        };
        run(tunnel->start());
        EXPECT_TRUE(waitUntil([&] { return tunnel->ready(); }, 10000));
        return *tunnel;
    }
    // A GET of the page and a POST of a picture through the tunnel.
    void fetchPageAndSendPicture(TunnelPhonePage& page, DeskServer& desk)
    {
        const std::string answer = page.exchange(1, "GET / HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
        EXPECT_NE(answer.find("<body>Data desk</body>"), std::string::npos) << answer;

        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 40));
        const QByteArray png = testsupport::pngBytes(picture);
        const std::string post = "POST /photo HTTP/1.1\r\nHost: desk\r\nContent-Type: image/png\r\nContent-Length: "
            + std::to_string(png.size()) + "\r\nConnection: close\r\n\r\n" + png.toStdString();
        EXPECT_NE(page.exchange(2, post).find("stored"), std::string::npos);
        const QImage arrived = desk.received();
        EXPECT_EQ(arrived.size(), QSize(64, 48));
        EXPECT_EQ(arrived.pixelColor(32, 24), QColor(200, 30, 40));
    }

    QPushButton* button(const QString& name) const
    {
        for (QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->isVisible() && b->accessibleName() == name)
                return b;
        return nullptr;
    }

    // Carries a phone camera's signalling both ways: its candidates to the call, and the
    // call's answer and candidates (in `toPhone`, from message `seen` on) to the phone.
    void relayPhone(testsupport::LoopbackGuest& phone, const QString& peer, const std::vector<OJson>& toPhone,
                    std::size_t& seen)
    {
        for (const auto& [index, candidate] : phone.takeCandidates())
            call->lanCandidate(peer, QString::fromStdString(candidate), std::nullopt, int(index));
        for (; seen < toPhone.size(); ++seen) {
            const OJson& m = toPhone[seen];
            if (m["type"] == "answer")
                phone.applyAnswer(m["data"].value("sdp", ""));
            else if (m["type"] == "candidate" && m["data"].contains("candidate"))
                phone.addCandidate(m["data"].value("sdpMLineIndex", 0), m["data"].value("candidate", ""));
        }
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    std::unique_ptr<testsupport::FakeVideoCallServer> server;
    std::unique_ptr<VideoCallService> call;
    std::unique_ptr<VideoCallScreen> screen;
    OJson tunnelIce = OJson::array();
    std::unique_ptr<LanTunnel> tunnel;
    OJson backend{{"status", true}, {"base_url", ""}, {"token", "APP-TOKEN-secret"}, {"room_id", "r-backend"}};
};

TEST_F(CallLoopback, AGuestIsAdmittedGoesLiveFollowsTheControlsAndReconnects)
{
    screen = std::make_unique<VideoCallScreen>(call.get());
    screen->resize(1280, 760);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }, 30000));
    ASSERT_FALSE(screen->error().has_value()) << screen->error()->toStdString();

    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Make link")) != nullptr; }));
    button(QStringLiteral("Make link"))->click();
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].hasLink(); }, 15000));

    ASSERT_TRUE(waitUntil([&] { return VideoCallServiceProbe::wsJoined(*call); }, 15000));
    const std::string peer = server->guestJoin(call->guests[0].inviteId.toStdString(), "Ann");
    GuestPage page(*server, peer);
    // The server's nudge to read the room now that someone joined.
    run(VideoCallServiceProbe::poll(*call));
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Admit")) != nullptr; }, 15000));
    button(QStringLiteral("Admit"))->click();
    ASSERT_TRUE(waitUntil([&] {
        const Json body = server->last("host_control").body;
        return body.is_object() && body.value("cmd", "") == "admit";
    }, 15000));
    // The room state the server reports once it let the guest in.
    VideoCallServiceProbe::applyState(*call, Json{{"guests", Json::array({Json{{"id", peer}, {"state", "live"}}})}});

    // Offer, answer and candidates until the tile shows the guest's picture.
    engine_qt::TextureView* picture = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page.pump();
        picture = screen->findChild<engine_qt::TextureView*>(QStringLiteral("guestPicture"));
        // Further frames are marked as the studio's preview composes; this page alone shows the first.
        return picture && picture->isVisible() && picture->framesShown() >= 1 && !picture->lastFrame().isNull();
    }, 60000)) << "ice " << call->guests[0].iceState.toStdString() << ", state " << call->guests[0].state.toStdString()
       << ", texture " << call->guests[0].textureId << ", " << call->guests[0].videoW << "x" << call->guests[0].videoH
       << ", frames " << (picture ? picture->framesShown() : -1);
    EXPECT_TRUE(call->guests[0].isOn());
    // The guest's test picture (a light ball on black), not an empty frame.
    const QImage frame = picture->lastFrame();
    bool light = false;
    for (int y = 0; y < frame.height() && !light; y += 2)
        for (int x = 0; x < frame.width() && !light; x += 2)
            light = qGray(frame.pixel(x, y)) > 150;
    EXPECT_TRUE(light);
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("video_call_live_guest")));
    EXPECT_EQ(button(QStringLiteral("Admit")), nullptr) << "a live guest is not admitted again";

    // The guest was told the largest picture and the codec to send.
    EXPECT_TRUE(waitUntil([&] {
        page.pump();
        return page.heard("\"t\":\"cap\"");
    }, 15000));

    // The guest mutes itself on its data channel: the tile offers "Unmute".
    ASSERT_TRUE(waitUntil([&] {
        page.pump();
        return page.guest.channelOpen() && page.guest.send(R"({"t":"mic","v":false})");
    }, 15000));
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Unmute")) != nullptr; }, 15000));
    EXPECT_TRUE(call->guests[0].muted);

    // Locking the microphone reaches the guest on the data channel.
    ASSERT_TRUE(button(QStringLiteral("Lock mic")));
    button(QStringLiteral("Lock mic"))->click();
    EXPECT_TRUE(waitUntil([&] { return page.heardOnChannel(R"({"t":"mute","v":true})"); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Mic locked — tap to unlock")) != nullptr; }, 5000));
    ASSERT_TRUE(button(QStringLiteral("Unmute")));
    EXPECT_FALSE(button(QStringLiteral("Unmute"))->isEnabled());

    // Reconnecting: the guest offers again on a fresh peer connection and is live again.
    button(QStringLiteral("Reconnect this guest"))->click();
    ASSERT_TRUE(waitUntil([&] {
        page.pump();
        picture = shownPicture();
        return page.reoffers == 1 && call->guests[0].iceState == QLatin1String("connected") && call->guests[0].hasPicture() &&
               picture && picture->isVisible() && picture->framesShown() >= 1;
    }, 60000)) << "reoffers " << page.reoffers << ", ice " << call->guests[0].iceState.toStdString() << ", texture "
               << call->guests[0].textureId << ", " << call->guests[0].videoW << "x" << call->guests[0].videoH << ", frames "
               << (picture ? picture->framesShown() : -1) << ", visible " << (picture && picture->isVisible());

    const std::string slot = call->guests[0].slot.toStdString();
    auto onEngine = [&](tarnwicklive::LiveStreamPlugin* plugin) { return plugin->engine().FindGuestShare(slot) != nullptr; };
    auto showing = [&](tarnwicklive::LiveStreamPlugin* plugin) {
        const auto share = plugin->engine().FindGuestShare(slot);
        return share && share->showsPicture();
    };

    // The guest's link breaks without a goodbye (the page's peer connection is gone, the
    // server still lists the guest): while the link is only quiet ("disconnected", as for
    // a guest who stalls) both engines keep their last picture; once the link counts as
    // failed the engine peer goes as for a leave, the guest is asked for a fresh offer,
    // and that offer brings them back.
    ASSERT_TRUE(waitUntil([&] { return showing(plugins.program) && showing(plugins.preview); }, 15000));
    page.guest.restart(); // the old connection goes silent; its fresh offer waits for a reoffer
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].iceState == QLatin1String("disconnected"); }, 5000))
        << "ice " << call->guests[0].iceState.toStdString();
    EXPECT_TRUE(showing(plugins.program) && showing(plugins.preview))
        << "a guest whose link only went quiet lost the last picture";
    EXPECT_EQ(tarnwicklive::LibWebrtcTransport::Options{}.linkDeadAfterForTesting, std::chrono::milliseconds(5000))
        << "a real call's link counts as failed after five seconds of silence";
    const int asked = page.reoffers;
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].iceState == QLatin1String("failed") || page.reoffers > asked; }, 20000))
        << "ice " << call->guests[0].iceState.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !onEngine(plugins.program) && !onEngine(plugins.preview); }, 1000))
        << "the engines still hold the guest whose link failed";
    ASSERT_TRUE(waitUntil([&] {
        page.pump();
        return page.reoffers > asked && call->guests[0].iceState == QLatin1String("connected") && call->guests[0].hasPicture() &&
               showing(plugins.program) && showing(plugins.preview);
    }, 60000)) << "reoffers " << page.reoffers << ", ice " << call->guests[0].iceState.toStdString() << ", texture "
               << call->guests[0].textureId;

    // The guest closes their side: the server, as it does for a page that went, queues
    // "peer_gone" and nudges the host on its socket. Neither engine keeps the guest once
    // the call knows, so no box goes on showing their last picture.
    ASSERT_TRUE(onEngine(plugins.program) && onEngine(plugins.preview)) << "the live guest is on both engines";
    page.guest.restart();   // the page's peer connection goes; its fresh offer is never sent
    server->setPresent({});
    server->queueForHost(Json{{"type", "peer_gone"}, {"from", peer}});
    server->sendToHost(QStringLiteral(R"({"t":"changed"})"));
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].state == QLatin1String("left"); }, 15000));
    EXPECT_TRUE(waitUntil([&] { return !onEngine(plugins.program) && !onEngine(plugins.preview); }, 1000))
        << "the engines still hold the guest who left: their box keeps the last picture";
    EXPECT_FALSE(call->guests[0].hasPicture());

    // Ending the call from the page.
    const QString session = AppDirs::files() + QStringLiteral("/tarnwick_videocall_session.json");
    run(call->endCall());
    EXPECT_EQ(server->last("host_control").body.value("cmd", ""), "close");
    EXPECT_FALSE(QFile::exists(session));
}

// The host asks a live guest for a fresh offer twice before the guest's page has offered
// once (a link that failed is noticed by more than one watch): the guest makes one fresh
// peer connection after the other, as a browser page does, and the second one's offer
// brings them back into their box. The first connection, dropped before it had offered,
// leaves nothing behind that could take the guest's process down.
TEST_F(CallLoopback, AGuestAskedTwiceAtOnceForAFreshOfferIsBackInItsBox)
{
    screen = std::make_unique<VideoCallScreen>(call.get());
    screen->resize(1280, 760);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Make link")) != nullptr; }));
    QTest::mouseClick(button(QStringLiteral("Make link")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].hasLink(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return VideoCallServiceProbe::wsJoined(*call); }, 15000));
    const std::string peer = server->guestJoin(call->guests[0].inviteId.toStdString(), "Ann");
    GuestPage page(*server, peer);
    run(VideoCallServiceProbe::poll(*call));
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Admit")) != nullptr; }, 15000));
    QTest::mouseClick(button(QStringLiteral("Admit")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        const Json body = server->last("host_control").body;
        return body.is_object() && body.value("cmd", "") == "admit";
    }, 15000));
    VideoCallServiceProbe::applyState(*call, Json{{"guests", Json::array({Json{{"id", peer}, {"state", "live"}}})}});
    auto inTheBox = [&] {
        page.pump();
        engine_qt::TextureView* picture = shownPicture();
        return call->guests[0].iceState == QLatin1String("connected") && call->guests[0].hasPicture() && picture
               && picture->framesShown() >= 1;
    };
    ASSERT_TRUE(waitUntil(inTheBox, 60000)) << "ice " << call->guests[0].iceState.toStdString();

    // Both requests reach the page before it runs again.
    auto reoffersSent = [&] {
        int n = 0;
        for (const auto& sent : server->sentTo(peer))
            n += sent.type == "ctrl" && sent.data.is_object() && sent.data.value("t", "") == "reoffer";
        return n;
    };
    for (int asked = 1; asked <= 2; ++asked) {
        QPushButton* reconnect = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (reconnect = button(QStringLiteral("Reconnect this guest"))) != nullptr; }, 15000));
        QTest::mouseClick(reconnect, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return reoffersSent() == asked; }, 15000));
    }
    page.pump();
    EXPECT_EQ(page.reoffers, 2);
    EXPECT_TRUE(waitUntil(inTheBox, 60000)) << "the guest never came back: ice " << call->guests[0].iceState.toStdString()
                                             << ", texture " << call->guests[0].textureId;
    EXPECT_EQ(page.guest.connectionState(), "connected");
}

// A live guest whose page went opens the invite link again: the server sees a new peer
// on the same invite, whose offer comes before the host has read the join; the host admits
// it with a click on "Admit", and the guest's new page is back in its box.
TEST_F(CallLoopback, AGuestWhoOpensTheLinkAgainIsAdmittedBackIntoItsBox)
{
    screen = std::make_unique<VideoCallScreen>(call.get());
    screen->resize(1280, 760);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Make link")) != nullptr; }));
    QTest::mouseClick(button(QStringLiteral("Make link")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].hasLink(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return VideoCallServiceProbe::wsJoined(*call); }, 15000));
    const std::string invite = call->guests[0].inviteId.toStdString();

    auto admit = [&](const std::string& peer) {
        run(VideoCallServiceProbe::poll(*call));
        QPushButton* admitting = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (admitting = button(QStringLiteral("Admit"))) != nullptr; }, 15000))
            << "no Admit for " << peer << ": " << call->guests[0].connectStage().toStdString();
        const int controls = server->count("host_control");
        QTest::mouseClick(admitting, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            const Json body = server->last("host_control").body;
            return server->count("host_control") > controls && body.is_object() && body.value("cmd", "") == "admit"
                   && body.value("peer", "") == peer;
        }, 15000)) << "the admit for " << peer << " never reached the server";
        VideoCallServiceProbe::applyState(*call, Json{{"guests", Json::array({Json{{"id", peer}, {"state", "live"}}})}});
    };
    auto inTheBox = [&](GuestPage& page) {
        page.pump();
        engine_qt::TextureView* picture = shownPicture();
        return call->guests[0].peerId && call->guests[0].iceState == QLatin1String("connected") && call->guests[0].hasPicture()
               && picture && picture->framesShown() >= 1;
    };

    const std::string first = server->guestJoin(invite, "Ann");
    {
        GuestPage page(*server, first);
        ASSERT_NO_FATAL_FAILURE(admit(first));
        ASSERT_TRUE(waitUntil([&] { return inTheBox(page); }, 60000)) << "ice " << call->guests[0].iceState.toStdString();
        page.guest.restart(); // the tab goes without a goodbye
    }

    // The new page offers as soon as it opens, before the host has read the join.
    const std::string second = server->guestJoin(invite, "Ann");
    GuestPage again(*server, second);
    // Its offer reached the host, and every candidate it gathered went after it.
    ASSERT_TRUE(waitUntil([&] {
        const bool gathered = again.guest.iceGatheringState() == "complete";
        again.pump();
        return gathered && VideoCallServiceProbe::keepsEarlyOffer(*call, QString::fromStdString(second));
    }, 15000)) << "the new page's offer never reached the host";
    ASSERT_NO_FATAL_FAILURE(admit(second));
    EXPECT_TRUE(waitUntil([&] { return inTheBox(again); }, 60000))
        << "the guest who came back is not in their box: " << call->guests[0].connectStage().toStdString() << ", ice "
        << call->guests[0].iceState.toStdString();
    EXPECT_NE(call->guests[0].connectStage(), QStringLiteral("Joining"));
}

// What the programme shows: the guest box of the first slot on the right half of the
// program engine's canvas, read back from its composed picture while a guest comes, waits,
// is admitted, renews its transport and while other clients open the same link.
TEST_F(CallLoopback, AGuestIsOnTheProgramOnlyOnceAdmittedAndStaysThroughAFreshOffer)
{
    tarnwicklive::LiveEngineWin& program = plugins.program->engine();
    tarnwicklive::LivePreviewConfig canvas;
    canvas.width = 640;
    canvas.height = 360;
    ASSERT_TRUE(program.StartPreview(canvas)) << program.previewError();
    program.SetScene(R"({"sceneId":"guests","windows":[{"win":7,"type":"guest","path":"s1","x":0.5,"y":0.25,)"
                     R"("w":0.5,"h":0.5,"srcFit":2}]})");
    struct Rgb {
        int r, g, b;
    };
    auto colourAt = [&](double x, double y) {
        const uint32_t argb = program.PickColor(x, y);
        return Rgb{int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
    };
    // The SMPTE picture's white and blue bars where the box puts them; the other client's
    // green picture fills the box; the empty box is a faint veil over black.
    auto showsBars = [&] {
        const Rgb white = colourAt(0.5 + 0.5 / 14, 0.4), blue = colourAt(0.5 + 0.5 * 13 / 14, 0.4);
        return white.r > 200 && white.g > 200 && white.b > 200 && blue.b > 200 && blue.r < 60 && blue.g < 60;
    };
    auto showsGreen = [&] {
        const Rgb c = colourAt(0.75, 0.5);
        return c.g > 200 && c.r < 60 && c.b < 60;
    };
    auto emptyBox = [&] {
        const Rgb c = colourAt(0.75, 0.5);
        return c.r + c.g + c.b < 120;
    };

    screen = std::make_unique<VideoCallScreen>(call.get());
    screen->resize(1280, 760);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Make link")) != nullptr; }));
    QTest::mouseClick(button(QStringLiteral("Make link")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].hasLink(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return VideoCallServiceProbe::wsJoined(*call); }, 15000));
    const std::string invite = call->guests[0].inviteId.toStdString();
    const std::string slot = call->guests[0].slot.toStdString();

    // A client opens the link and offers at once; until the host admits it, the call page
    // says so and the box stays empty on the program, the engine holding no guest for it.
    auto waitsOffAir = [&](GuestPage& page, const char* who) {
        SCOPED_TRACE(who);
        run(VideoCallServiceProbe::poll(*call));
        ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Admit")) != nullptr; }, 15000));
        ASSERT_TRUE(waitUntil([&] {
            page.pump();
            return page.guest.iceGatheringState() == "complete" && emptyBox();
        }, 15000)) << "the box still shows the guest before";
        // Long enough for an answered offer to have connected (under 100 ms on this machine).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        bool keptOff = true;
        while (std::chrono::steady_clock::now() < until && keptOff) {
            page.pump();
            testsupport::spin(50);
            keptOff = emptyBox() && !program.FindGuestShare(slot) && page.guest.connectionState() != "connected";
        }
        EXPECT_TRUE(keptOff) << "on the program before being admitted: " << call->guests[0].connectStage().toStdString();
        EXPECT_EQ(call->guests[0].connectStage().toStdString(), "Opened the link — admit them");
        EXPECT_TRUE(button(QStringLiteral("Reject")));
    };
    auto admit = [&](const std::string& peer) {
        QTest::mouseClick(button(QStringLiteral("Admit")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            const Json body = server->last("host_control").body;
            return body.is_object() && body.value("cmd", "") == "admit" && body.value("peer", "") == peer;
        }, 15000));
        VideoCallServiceProbe::applyState(*call, Json{{"guests", Json::array({Json{{"id", peer}, {"state", "live"}}})}});
    };
    auto onAir = [&](GuestPage& page, const std::function<bool()>& shows) {
        return waitUntil([&] {
            page.pump();
            return shows() && call->guests[0].hasPicture();
        }, 60000);
    };

    const std::string first = server->guestJoin(invite, "Ann");
    GuestPage ann(*server, first, "smpte");
    ASSERT_NO_FATAL_FAILURE(waitsOffAir(ann, "first client"));
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("video_call_waiting_guest")));
    ASSERT_NO_FATAL_FAILURE(admit(first));
    ASSERT_TRUE(onAir(ann, showsBars)) << "ice " << call->guests[0].iceState.toStdString();
    EXPECT_EQ(button(QStringLiteral("Admit")), nullptr);
    // The admitted guest hears the studio: the desk's guest mix, flowing before their
    // offer came, reaches their page as well as the host picture does.
    ann.guest.takeHostMedia();
    EXPECT_TRUE(waitUntil([&] {
        ann.pump();
        return ann.guest.hostMedia().soundFrames > 4800;
    }, 15000)) << "the guest heard " << ann.guest.hostMedia().soundFrames << " frames of the studio and saw " << ann.guest.hostMedia().pictures << " host pictures";
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("video_call_admitted_guest")));

    // A short drop: the page makes a fresh peer connection and offers on its own. Back on
    // the program without the host, and never shown as waiting.
    ann.renew();
    bool askedToAdmit = false;
    ASSERT_TRUE(waitUntil([&] {
        ann.pump();
        askedToAdmit = askedToAdmit || button(QStringLiteral("Admit")) != nullptr;
        return ann.guest.connectionState() == "connected" && showsBars() && call->guests[0].hasPicture();
    }, 60000)) << "the renewed connection is not on air: ice " << call->guests[0].iceState.toStdString();
    EXPECT_FALSE(askedToAdmit) << "a renewed connection was shown as waiting";
    EXPECT_TRUE(call->guests[0].admitted());

    // A second client on the connected guest's link: the box empties and waits for the
    // host; admitted, the second client is on the program.
    const std::string second = server->guestJoin(invite, "Ann");
    GuestPage other(*server, second, "green");
    ASSERT_NO_FATAL_FAILURE(waitsOffAir(other, "second client"));
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("video_call_second_client_waiting")));
    ASSERT_NO_FATAL_FAILURE(admit(second));
    ASSERT_TRUE(onAir(other, showsGreen)) << "ice " << call->guests[0].iceState.toStdString();

    // The admitted guest's tab goes and the link is opened again: waits, then on air.
    other.guest.restart();
    const std::string third = server->guestJoin(invite, "Ann");
    GuestPage again(*server, third, "smpte");
    ASSERT_NO_FATAL_FAILURE(waitsOffAir(again, "link opened again"));
    ASSERT_NO_FATAL_FAILURE(admit(third));
    EXPECT_TRUE(onAir(again, showsBars)) << "ice " << call->guests[0].iceState.toStdString();
    program.StopLive();
}

// A phone camera without a call: its offer through the camera slot, the engine's answer
// and candidates back through the camera server's path, its picture on the slot.
TEST_F(CallLoopback, APhoneCameraShowsItsPictureOnItsSlotAndLeavesItEmpty)
{
    std::vector<OJson> toPhone;
    call->lanSignal = [&](const QString&, const QString& type, const OJson& data) {
        toPhone.push_back(OJson{{"type", type.toStdString()}, {"data", data}});
    };
    std::vector<std::string> phoneTexts; // and what it hears on the phone's data channel
    call->lanPhoneText = [&](const QString& peer, const QString& text) {
        if (peer == "cam-1")
            phoneTexts.push_back(text.toStdString());
    };
    std::vector<std::string> linkStates; // what the camera server hears of the phone's link
    call->lanPhoneState = [&](const QString& peer, const QString& state) {
        if (peer == "cam-1")
            linkStates.push_back(state.toStdString());
    };
    testsupport::LoopbackGuest phone{true};
    std::string offer;
    ASSERT_TRUE(waitUntil([&] { return !(offer = phone.takeOffer()).empty(); }, 15000));
    ASSERT_TRUE(run(call->lanPhoneOffer(QString(), "Door", "cam-1", QString::fromStdString(offer), "ip3")));
    std::size_t seen = 0;
    const auto relay = [&] { relayPhone(phone, "cam-1", toPhone, seen); };
    ASSERT_TRUE(waitUntil([&] {
        relay();
        const VcGuest* slot = call->lanSlot("ip3");
        return slot && slot->textureId >= 0 && slot->videoW > 0;
    }, 60000)) << "the phone's picture reached the slot's texture";
    EXPECT_EQ(call->lanSlot("ip3")->label, "IP camera 3");
    EXPECT_EQ(call->lanSlot("ip3")->state, "live");
    EXPECT_TRUE(call->lanPumpRunning());
    // The camera server keeps a connected phone however long it is silent.
    EXPECT_TRUE(waitUntil([&] { return std::count(linkStates.begin(), linkStates.end(), "connected") > 0; }, 15000))
        << "the phone's link state never reached the camera server";
    const std::string preview = R"({"t":"thumb","d":"aGVsbG8="})";
    ASSERT_TRUE(waitUntil([&] { return phone.send(preview); }, 15000)) << "the phone's data channel never opened";
    EXPECT_TRUE(waitUntil([&] { return std::count(phoneTexts.begin(), phoneTexts.end(), preview) > 0; }, 15000))
        << "the phone's preview never reached the camera server";

    run(call->lanPhoneGone("cam-1"));
    const VcGuest* slot = call->lanSlot("ip3");
    EXPECT_EQ(slot->state, "left");
    EXPECT_EQ(slot->textureId, -1);
    EXPECT_EQ(slot->videoW, 0);
    EXPECT_FALSE(call->lanPumpRunning());
}

// The phone camera reached as the studio reaches it: the phone offers through the camera
// server's road into slot ip2, and the program shows the desk's own map of a scene whose
// box holds that slot. The phone's tone is then that box's level on the desk.
TEST_F(CallLoopback, APhoneCamerasSoundIsItsBoxsLevelThroughTheStudiosSceneMap)
{
    tarnwicklive::LiveEngineWin& program = plugins.program->engine();
    tarnwicklive::LivePreviewConfig canvas;
    canvas.width = 640;
    canvas.height = 360;
    ASSERT_TRUE(program.StartPreview(canvas)) << program.previewError();
    program.SetScene(phoneBoxSceneMap(QStringLiteral("ip2")));
    program.SetMixerOpen(true);

    std::vector<OJson> toPhone;
    call->lanSignal = [&](const QString&, const QString& type, const OJson& data) {
        toPhone.push_back(OJson{{"type", type.toStdString()}, {"data", data}});
    };
    testsupport::LoopbackGuest phone{true}; // a steady test tone
    std::string offer;
    ASSERT_TRUE(waitUntil([&] { return !(offer = phone.takeOffer()).empty(); }, 15000));
    ASSERT_TRUE(run(call->lanPhoneOffer(QString(), "Door", "cam-2", QString::fromStdString(offer), "ip2")));
    std::size_t seen = 0;
    const auto relay = [&] { relayPhone(phone, "cam-2", toPhone, seen); };
    auto levelOf = [&](const std::string& tag) {
        const std::string text = "|" + program.SourceLevels();
        const std::size_t at = text.find("|" + tag + "=");
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + tag.size() + 2);
    };
    EXPECT_TRUE(waitUntil([&] {
        relay();
        return levelOf("win:0") > 0.05;
    }, 60000)) << "the phone's box has no level on the desk: " << program.SourceLevels();
    run(call->lanPhoneGone("cam-2"));
}

// A phone on the local network: no call runs, the tunnel's engine peer carries its
// streams to the local server, which serves the page and takes the phone's picture.
TEST_F(CallLoopback, ATunnelPhoneLoadsThePageAndSendsAPictureToTheLocalServer)
{
    DeskServer desk;
    LanTunnel& lan = openTunnel(desk.port);
    const std::string s = lan.meet().code().toStdString();
    EXPECT_TRUE(lan.link().contains(QString::fromStdString(server->mailbox().linkCode(s))));
    TunnelPhonePage page(server->mailbox(), s, "phone-1");
    ASSERT_TRUE(waitUntil([&] { return page.connected(); }, 60000)) << "state " << page.phone.connectionState();
    EXPECT_TRUE(lan.isAdmitted("phone-1"));
    EXPECT_FALSE(call->running());
    fetchPageAndSendPicture(page, desk);

    // The phone leaves: the tunnel lets its peer go and the engine pump stops with it.
    server->mailbox().phoneSays(s, "phone-1", "bye");
    EXPECT_TRUE(waitUntil([&] { return lan.admitted().isEmpty() && !call->lanPumpRunning(); }, 10000));
}

// Public mode: a TURN relay on 127.0.0.1 with a secret of this test; the phone takes the
// ICE list from the mailbox and gathers relay candidates only. Minted with another secret
// the relay refuses the phone: nothing is gathered and it never connects. Minted right
// (the four-hourly refresh), a new phone goes through the relay to the page.
class PublicRelay : public CallLoopback {};

TEST_F(PublicRelay, APhoneOnAnotherNetworkReachesTheLocalServerOnlyThroughTheRelay)
{
    if (!testsupport::TurnRelay::installed())
        GTEST_SKIP() << "coturn is not installed (scripts/setup-deps): " << testsupport::TurnRelay::kProgram;
    const std::string secret = "relay-secret-" + std::to_string(std::random_device{}());
    testsupport::TurnRelay relay;
    ASSERT_TRUE(relay.start(secret, home.dir().path())) << "see " << relay.logFile();
    const auto iceMintedWith = [&](const std::string& key) {
        const testsupport::TurnDesk::Minted minted = testsupport::TurnDesk::mint(key);
        const std::string at = "127.0.0.1:" + std::to_string(relay.port());
        return OJson::array({OJson{{"urls", {"stun:" + at}}},
                             OJson{{"urls", {"turn:" + at + "?transport=udp"}}, {"username", minted.username},
                                   {"credential", minted.credential}}});
    };

    DeskServer desk;
    tunnelIce = iceMintedWith("not-" + secret);
    LanTunnel& lan = openTunnel(desk.port);
    const std::string s = lan.meet().code().toStdString();
    {
        TunnelPhonePage refused(server->mailbox(), s, "phone-far", true);
        // Refused, the relay leaves the phone's gathering to end with nothing: no candidate of
        // its own comes after, so it has nothing to connect with.
        const auto gatheringEnded = [&] { return refused.phone.iceGatheringState() == "complete"; };
        EXPECT_FALSE(waitUntil([&] { return refused.connected() || !refused.gathered.empty() || gatheringEnded(); }, 6000)
                     && !gatheringEnded());
        EXPECT_FALSE(refused.connected());
        EXPECT_TRUE(refused.gathered.empty());
        EXPECT_EQ(refused.phone.connectionState(), "new");
    }

    tunnelIce = iceMintedWith(secret);
    run(lan.refreshIce());
    ASSERT_EQ(server->mailbox().ice(s), tunnelIce);
    TunnelPhonePage page(server->mailbox(), s, "phone-near", true);
    ASSERT_TRUE(waitUntil([&] { return page.connected(); }, 60000)) << "state " << page.phone.connectionState();
    ASSERT_FALSE(page.gathered.empty());
    for (const std::string& candidate : page.gathered)
        EXPECT_NE(candidate.find(" typ relay"), std::string::npos) << candidate;
    fetchPageAndSendPicture(page, desk);
    relay.stop();
}

} // namespace
