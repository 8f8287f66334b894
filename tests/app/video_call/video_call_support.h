/*
 * Gives each case a fresh fake server and a service wired to it, without starting the call. Setup
 * writes the server's address into a backend reply, which the service obtains through its start
 * request callback; the case then starts the call and drives it by running coroutines to their
 * end. Guests join on the server's side and are brought to the service by a poll, while admission
 * is fed to it directly as a room state. A probe class opens the service's private steps and
 * fields for this.
 */
#pragma once
// The video call against the fake video-call server (real TLS and WebSocket on
// 127.0.0.1) and the fake live engine, on the virtual poll clock, in a home of its own.

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QWebSocket>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/services/vc_error.h"
#include "app/services/video_call_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "engine_qt/embedding.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/fake_video_call_server.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_pki.h"
#include "support/virtual_poll_clock.h"

// Reaches the service's inner steps.
class VideoCallServiceProbe {
public:
    using Json = VideoCallService::Json;
    // Not a coroutine itself: it hands back the service's own task, so the service must outlive
    // that task. The same holds for the other wrappers that return one.
    static QCoro::Task<void> signal(VideoCallService& c, QString to, QString type, Json data)
    {
        return c._signal(std::move(to), std::move(type), std::move(data));
    }
    static QCoro::Task<void> handle(VideoCallService& c, Json m) { return c._handleServerMessage(std::move(m)); }
    static QCoro::Task<void> poll(VideoCallService& c) { return c._pollHost(); }
    static QCoro::Task<void> detachDead(VideoCallService& c) { return c._detachDead(); }
    static QCoro::Task<void> drain(VideoCallService& c) { return c._drainNative(); }
    static QCoro::Task<void> audioCheck(VideoCallService& c) { return c._checkGuestAudio(); }
    static void recover(VideoCallService& c, const QString& slot) { c._maybeRecoverGuest(slot); }
    static void applyState(VideoCallService& c, const Json& s) { c._applyRoomState(s); }
    static QCoro::Task<Json> call(VideoCallService& c, QString action, Json args) { return c._call(std::move(action), std::move(args)); }
    static QString shortReason(const QString& e) { return VideoCallService::_shortReason(e); }
    static bool wsJoined(const VideoCallService& c) { return c._wsJoined; }
    // True as soon as the socket object exists, which is no proof of a joined room; wsJoined reads
    // a separate flag.
    static bool wsOpen(const VideoCallService& c) { return c._ws != nullptr; }
    static int wsAttempts(const VideoCallService& c) { return c._wsAttempts; }
    static bool wsRetryPending(const VideoCallService& c) { return c._wsRetry.active(); }
    static bool wsConnecting(const VideoCallService& c) { return c._wsConnecting; }
    static std::optional<QString> wsUrl(const VideoCallService& c) { return c._wsUrl; }
    static std::int64_t lastSeq(const VideoCallService& c) { return c._lastSeq; }
    static void setLastSeq(VideoCallService& c, std::int64_t s) { c._lastSeq = s; }
    static int pollRefusals(const VideoCallService& c) { return c._pollRefusals; }
    static bool polling(const VideoCallService& c) { return c._polling; }
    static void captureWsUrl(VideoCallService& c, const Json& reply) { c._captureWsUrl(reply); }
    static QString sessionFile(const VideoCallService& c) { return c._sessionFile(); }
    static void setBase(VideoCallService& c, const QString& base) { c._base = base; }
    static bool onSocket(const VideoCallService& c, const QString& peer) { return c._wsPeers.contains(peer); }
    static std::int64_t lastHeardMs(const VideoCallService& c) { return c._wsLastMs; }
    static std::size_t resendable(const VideoCallService& c) { return c._wsSent.size(); }
    // An offer of `peer` that came before its join was read, kept for when it is admitted.
    static bool keepsEarlyOffer(const VideoCallService& c, const QString& peer) { return c._earlyOffers.count(peer) > 0; }
};

namespace vctest {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;
using Fault = testsupport::FakeVideoCallServer::Fault;
using Answer = testsupport::FakeLiveChannel::Answer;
using testsupport::run;
using testsupport::waitUntil;

// The test authority, trusted by the process before the trust context is first built.
inline const testsupport::TestPki& trustedPki()
{
    // The static initialiser runs once per process, so all cases share one authority and the
    // default configuration gains a single certificate. Starting from the current default keeps
    // the authorities already in it.
    static const testsupport::TestPki pki = [] {
        auto made = testsupport::TestPki::make("Tarnwick Test Call CA");
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(QSslCertificate(QByteArray::fromStdString(made.caPem)));
        QSslConfiguration::setDefaultConfiguration(conf);
        return made;
    }();
    return pki;
}

// A text argument of an engine call ("" when absent).
inline std::string engineText(const ::engine::EncodableValue& args, const char* key)
{
    // Arguments that are no map, a missing key and a value that is no string all give the same
    // empty string as an empty text that was sent.
    const auto* map = args.getIf<::engine::EncodableMap>();
    if (!map || !map->count(::engine::EncodableValue(key)))
        return {};
    const auto* text = map->at(::engine::EncodableValue(key)).getIf<std::string>();
    return text ? *text : std::string();
}

class CallTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Building the server calls trustedPki() first, so the authority is in the default
        // configuration before the service exists.
        server = std::make_unique<testsupport::FakeVideoCallServer>(trustedPki());
        setBackendBase(server->base() + QStringLiteral("/"));
        call = makeCall();
    }
    void TearDown() override
    {
        if (call && call->running())
            run(call->endCall());
        // The service goes here, not with the fixture's members: they are destroyed in reverse
        // order, so lanSent and backend, which its callbacks use, would go before it.
        call.reset();
        testsupport::spin(20);
    }

    std::unique_ptr<VideoCallService> makeCall()
    {
        auto made = std::make_unique<VideoCallService>();
        made->lanSignal = [this](const QString& peer, const QString& type, const OJson& data) {
            lanSent.push_back(OJson{{"to", peer.toStdString()}, {"type", type.toStdString()}, {"data", data}});
        };
        // Reads `backend` when the service asks, not when it is made, so a case can still change
        // the reply after setup.
        made->setStartRequest([this]() -> QCoro::Task<OJson> {
            OJson copy = backend;
            co_return copy;
        });
        return made;
    }
    void setBackendBase(const QString& base) { backend["base_url"] = base.toStdString(); }
    // Gives the failure text, or an empty string when the start succeeded.
    QString startNow() { return run(call->start()).value_or(QString()); }
    // A failed assertion leaves only this helper; the case itself runs on unless it checks for a
    // fatal failure.
    void startOk()
    {
        const auto failure = run(call->start());
        ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    }
    bool waitJoined() { return waitUntil([&] { return VideoCallServiceProbe::wsJoined(*call); }, 15000); }
    QString sessionPath() const { return AppDirs::files() + QStringLiteral("/tarnwick_videocall_session.json"); }
    OJson sessionOnDisk() const
    {
        QFile f(sessionPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // With exceptions off, broken JSON comes back as a discarded value, while a file that
        // cannot be opened gives null, so a case can tell the two apart.
        return OJson::parse(f.readAll().toStdString(), nullptr, false);
    }
    // A guest that opened the first slot's link, as the host sees it after a poll.
    QString joinGuest(const std::string& name = "Ann")
    {
        // Needs at least one guest slot, since front() on an empty list is undefined.
        const std::string peer = server->guestJoin(call->guests.front().inviteId.toStdString(), name);
        // A poll under way would merge this one into its follow-up.
        waitUntil([&] { return !VideoCallServiceProbe::polling(*call); });
        run(VideoCallServiceProbe::poll(*call));
        return QString::fromStdString(peer);
    }
    // The room state the server reports once the host admitted `peer`.
    void admit(const QString& peer)
    {
        // The state lists this guest alone, so admitting a second one this way reports a room
        // without the first. The fake server is not told.
        VideoCallServiceProbe::applyState(*call, OJson{{"guests", OJson::array({OJson{{"id", peer.toStdString()}, {"state", "live"}}})}});
    }
    // A guest on the first slot whom the host let in.
    QString joinAdmittedGuest(const std::string& name = "Ann")
    {
        const QString peer = joinGuest(name);
        admit(peer);
        return peer;
    }

    // Members are built in this order: the home and clock stand before the rest, and the engine
    // takes the embedding declared above it.
    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine engine{embedding};
    std::unique_ptr<testsupport::FakeVideoCallServer> server;
    std::unique_ptr<VideoCallService> call;
    // What the call sent camera phones (through their server's mailbox).
    std::vector<OJson> lanSent;
    OJson backend{{"status", true}, {"base_url", ""}, {"token", "APP-TOKEN-secret"}, {"room_id", "r-backend"}};
};

} // namespace vctest
