#include "demo_video_call.h"

#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "demo_accounts.h"
#include "support/fake_backend.h"
#include "support/fake_video_call_server.h"
#include "support/guest_page.h"
#include "support/phone_page.h"
#include "support/test_pki.h"

namespace demobackend {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using Json = nlohmann::ordered_json;

namespace {

// The accounts that run a studio and invite guests into it.
const std::set<std::string> kCallers = {"reporter", "agency", "admin"};

} // namespace

struct DemoVideoCall::State {
    testsupport::TestPki pki;
    std::unique_ptr<testsupport::FakeVideoCallServer> server;
    mutable std::mutex mutex;
    std::set<std::string> appTokens; // handed out by "videocall/start"
    // Guests who opened a link: a loopback guest (test picture and tone) each.
    struct Guest {
        std::string peer;
        std::unique_ptr<testsupport::GuestPage> page;
        bool live = false;
        bool hostMuted = false; // the host locked its microphone
    };
    std::vector<Guest> guests;
    std::string picture = "ball";
    // Phones that opened a camera or tunnel link; they leave with "bye" when the demo stops.
    std::vector<std::unique_ptr<testsupport::PhonePage>> phones;
    QTimer* pump = nullptr; // owned by the server
    int steps = 0;
    Log log;

    void join(const std::string& invite);
    void phoneJoins(const QString& page, const QString& mailbox, const QString& peer, const QString& pin, const QString& dev,
                    bool holdPicture);
    void phoneLeaves(const QString& mailbox, const QString& peer);
    void stepPhones();
    void step();

    bool issued(const std::string& token) const
    {
        std::lock_guard lock(mutex);
        return appTokens.count(token) > 0;
    }
    std::string issue()
    {
        std::lock_guard lock(mutex);
        return *appTokens.insert(DemoAccounts::freshToken()).first;
    }
};

// The link's guest joins; the host sees them waiting after the server's nudge.
void DemoVideoCall::State::join(const std::string& invite)
{
    const std::string peer = server->guestJoin(invite, "Demo guest " + std::to_string(guests.size() + 1));
    guests.push_back({peer, std::make_unique<testsupport::GuestPage>(*server, peer, picture)});
    server->sendToHost(QStringLiteral(R"({"t":"changed"})"));
    pump->start(20);
}

// A phone opened a link: the page joins that mailbox as what the user gave it (the PIN
// typed on the camera page, a device id the page keeps).
void DemoVideoCall::State::phoneJoins(const QString& page, const QString& mailbox, const QString& peer, const QString& pin,
                                      const QString& dev, bool holdPicture)
{
    using Page = testsupport::PhonePage::Page;
    const std::string device = dev.isEmpty() ? "demophone" + peer.toStdString().substr(2) : dev.toStdString();
    phones.push_back(std::make_unique<testsupport::PhonePage>(server->mailbox(), page == "cam.php" ? Page::camera : Page::tunnel,
                                                              mailbox.toStdString(), peer.toStdString(), pin.toStdString(),
                                                              device, "smpte", holdPicture));
    if (log)
        log("phone " + peer.toStdString() + " opened " + page.toStdString() + " of mailbox " + mailbox.toStdString());
    pump->start(20);
}

void DemoVideoCall::State::phoneLeaves(const QString& mailbox, const QString& peer)
{
    for (auto& phone : phones)
        if (phone->mailbox() == mailbox.toStdString() && phone->peer() == peer.toStdString())
            phone->leave();
}

// Each phone one step on; what it saw goes to the demo's log, a closed page goes.
void DemoVideoCall::State::stepPhones()
{
    for (auto& phone : phones) {
        phone->pump();
        for (const std::string& news : phone->takeNews())
            if (log)
                log("phone " + phone->peer() + ": " + news);
    }
    std::erase_if(phones, [](const auto& phone) { return phone->closed(); });
}

// Carries each guest's signalling one step; a guest the host admitted goes live in the
// room's state, as the server reports it once it lets a guest in.
void DemoVideoCall::State::step()
{
    // The record holds every request, answered or refused: only the room's host admits.
    auto text = [](const nlohmann::json& body, const char* key) {
        const auto it = body.find(key);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string room = server->roomId(), host = server->hostToken();
    bool admitted = false;
    std::set<std::string> kicked;
    bool locks = false;
    for (const auto& request : server->requests()) {
        if (request.action != "host_control" || host.empty() || text(request.body, "r") != room
            || text(request.body, "ht") != host)
            continue;
        const std::string cmd = text(request.body, "cmd");
        if (cmd == "admit")
            for (Guest& g : guests)
                if (!g.live && text(request.body, "peer") == g.peer)
                    g.live = admitted = true;
        if (cmd == "kick")
            kicked.insert(text(request.body, "peer"));
        const auto value = request.body.find("value");
        if (cmd == "mute" && value != request.body.end() && value->is_boolean())
            for (Guest& g : guests)
                if (text(request.body, "peer") == g.peer && g.hostMuted != value->get<bool>()) {
                    g.hostMuted = value->get<bool>();
                    locks = true;
                }
    }
    server->clearRequests(); // the demo runs for hours: keep no record
    // A removed guest is cut off: its page leaves the call (the server took its link).
    if (!kicked.empty())
        std::erase_if(guests, [&](const Guest& g) { return kicked.count(g.peer) > 0; });
    if (admitted || locks || !kicked.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const Guest& g : guests)
            list.push_back({{"id", g.peer}, {"state", g.live ? "live" : "waiting"}, {"hostMuted", g.hostMuted}});
        server->setRoomState({{"guests", list}});
        server->sendToHost(QStringLiteral(R"({"t":"changed"})"));
    }
    for (Guest& g : guests)
        g.page->pump();
    // Every 10 s, what each guest got of the studio (its sound and the host's pictures),
    // as the guest's own page would let them see and hear it.
    if (++steps % 500 == 0 && log)
        for (std::size_t i = 0; i < guests.size(); ++i)
            if (guests[i].live) {
                const auto media = guests[i].page->guest.takeHostMedia();
                log("Demo guest " + std::to_string(i + 1) + " hears the studio at peak " + std::to_string(media.recentPeak)
                    + " (of 32767) over " + std::to_string(media.soundFrames) + " frames, and has seen "
                    + std::to_string(media.pictures) + " of its pictures (" + std::to_string(media.width) + "x"
                    + std::to_string(media.height) + ")");
            }
    stepPhones();
}

DemoVideoCall::DemoVideoCall() : d_(std::make_unique<State>()) {}

DemoVideoCall::~DemoVideoCall()
{
    stop();
}

bool DemoVideoCall::start(const std::string& dataFolder, std::string* error)
{
    if (d_->server)
        return true;
    // GStreamer keeps its plug-in registry in the user's cache unless told otherwise;
    // the demo writes nothing outside its data folder.
    const std::string registry = (std::filesystem::path(dataFolder) / "gstreamer-registry.bin").string();
    if (!gst_is_initialized() && !std::getenv("GST_REGISTRY"))
        ::setenv("GST_REGISTRY", registry.c_str(), 1);
    GError* failure = nullptr;
    if (!gst_init_check(nullptr, nullptr, &failure)) { // the link's guests are GStreamer peers
        if (error)
            *error = std::string("cannot start GStreamer: ") + (failure ? failure->message : "unknown");
        g_clear_error(&failure);
        return false;
    }
    d_->pki = testsupport::TestPki::make("Demo Call CA");
    const std::filesystem::path caFile = std::filesystem::path(dataFolder) / "call_ca.pem";
    std::ofstream(caFile, std::ios::binary | std::ios::trunc) << d_->pki.caPem;
    try {
        d_->server = std::make_unique<testsupport::FakeVideoCallServer>(d_->pki);
    } catch (const std::exception& e) {
        if (error)
            *error = std::string("cannot start the demo call server: ") + e.what();
        return false;
    }
    d_->pump = new QTimer(d_->server.get());
    QObject::connect(d_->pump, &QTimer::timeout, d_->server.get(), [this] { d_->step(); });
    QObject::connect(d_->server.get(), &testsupport::FakeVideoCallServer::linkOpened, d_->server.get(),
                     [this](const QString& invite) { d_->join(invite.toStdString()); });
    QObject::connect(d_->server.get(), &testsupport::FakeVideoCallServer::phoneJoined, d_->server.get(),
                     [this](const QString& page, const QString& mailbox, const QString& peer, const QString& pin,
                            const QString& dev, bool hold) { d_->phoneJoins(page, mailbox, peer, pin, dev, hold); });
    QObject::connect(d_->server.get(), &testsupport::FakeVideoCallServer::phoneLeaving, d_->server.get(),
                     [this](const QString& mailbox, const QString& peer) { d_->phoneLeaves(mailbox, peer); });
    d_->pump->start(1000); // until a guest comes: only the record to clear
    d_->server->setAppTokenCheck([this](const std::string& token) { return d_->issued(token); });
    // The demo runs on one machine: no relay, the guests reach the studio on 127.0.0.1.
    d_->server->setIceServers(Json::array());
    // Public mode's key service answers any key with a relay on this machine, so the
    // Server Room's key set-up and public mode can be tried; no relay runs there.
    const testsupport::TurnDesk::Minted minted = testsupport::TurnDesk::mint("demo-turn-secret");
    d_->server->turn().script(
        200, Json{{"iceServers",
                   Json::array({{{"urls", Json::array({"stun:127.0.0.1:3478"})}},
                                {{"urls", Json::array({"turn:127.0.0.1:3478?transport=udp", "turn:127.0.0.1:3478?transport=tcp",
                                                       "turns:127.0.0.1:443?transport=tcp"})},
                                 {"username", minted.username},
                                 {"credential", minted.credential}}})}}
                 .dump());
    return true;
}

void DemoVideoCall::stop()
{
    for (auto& phone : d_->phones)
        phone->leave(); // the page's goodbye, as when its browser closes
    d_->stepPhones();
    d_->phones.clear();
    d_->guests.clear();
    d_->server.reset();
}

void DemoVideoCall::install(testsupport::FakeBackend& backend, RoleOf roleOf, Log log)
{
    d_->log = log;
    backend.onHandler("GET", "/v19/index.php/videocall/start", [this, roleOf, log](const RecordedRequest& r) {
        const std::string role = roleOf(r).value_or("");
        if (!kCallers.count(role)) {
            if (log)
                log("refused " + r.method + " " + r.path + " (not for the " + role + " account)");
            return FakeResponse::json({{"status", false}, {"message", "Video calls are not offered to this account."}}, 403);
        }
        if (!d_->server)
            return FakeResponse::json({{"status", false}, {"message", "Video Call is not available right now."}}, 503);
        return FakeResponse::json(
            {{"status", true}, {"base_url", base()}, {"token", d_->issue()}, {"room_id", "newsroom-" + role}});
    });
}

void DemoVideoCall::setGuestPicture(const std::string& pattern)
{
    d_->picture = pattern;
}

std::string DemoVideoCall::caPem() const
{
    return d_->pki.caPem;
}

std::string DemoVideoCall::base() const
{
    return d_->server ? d_->server->base().toStdString() : std::string();
}

testsupport::FakeVideoCallServer* DemoVideoCall::server() const
{
    return d_->server.get();
}

} // namespace demobackend
