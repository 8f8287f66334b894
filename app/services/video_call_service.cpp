/*
 * Runs a call from start to end. A start asks the backend for an address and token, adopts,
 * rebuilds or creates a room, restores the guest slots and their links, prepares the engine and
 * then starts the timers and the socket. The session file carries the room and slots over to the
 * next start; endCall wipes it, while _detachDead keeps it. Most steps suspend, so a QPointer to
 * the service is checked before members are used again. roomId marks a running call: start, the
 * poll and the ticks all test it.
 */
#include "app/services/video_call_service.h"

#include "app/utils/app_logger.h"

#include "app/services/vc_json_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWebSocket>

#include <qcoro/qcorotask.h>

#include "app/services/app_permissions.h"
#include "app/services/auth_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/secret_store.h"
#include "app/services/settings_service.h"
#include "app/services/vc_error.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/logged_task.h"
#include "app/utils/shared_result.h"

namespace {

// _call appends "/api.php" to the base, so a trailing slash would be doubled. The trimmed form is
// also what the session file's base is compared with.
QString vcTrimSlashes(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

} // namespace

VideoCallService& VideoCallService::instance()
{
    static VideoCallService* service = new VideoCallService(); // process lifetime
    return *service;
}

VideoCallService::VideoCallService(QObject* parent)
    : QObject(parent)
{
    _startRequest = [] { return AuthService::instance().videocallStart(); };
}

// Stops the timers and the socket but does not close the room on the server; endCall does that.
VideoCallService::~VideoCallService()
{
    _stopPolling();
}

void VideoCallService::setStartRequest(std::function<QCoro::Task<Json>()> request)
{
    _startRequest = std::move(request);
}

void VideoCallService::_log(const QString& text) const { AppLogger::info(QStringLiteral("VideoCall"), text); }
void VideoCallService::_warn(const QString& text) const { AppLogger::warn(QStringLiteral("VideoCall"), text); }

// Starts a task nobody waits for. All such tasks share one log tag; `what` does not reach the log.
void VideoCallService::_spawn(QCoro::Task<void> task, const char* what)
{
    Q_UNUSED(what);
    runLogged(std::move(task), "[VideoCall]");
}

// An empty result means the call runs, or already ran; otherwise it holds the text to show.
// Callers that come while a start is in progress wait for that same start instead of making a
// second room.
QCoro::Task<std::optional<QString>> VideoCallService::start()
{
    if (roomId)
        co_return std::nullopt;
    if (!_starting) {
        _starting = std::make_shared<SharedResult<std::optional<QString>>>(_startSession());
    }
    QPointer<VideoCallService> self(this);
    // This copy keeps the shared result alive, as _startSession resets the member when it
    // finishes.
    auto shared = _starting;
    auto waiting = shared->wait();
    std::optional<QString> result = co_await waiting;
    // A start that finished without ever waiting cleared `_starting` before it was set;
    // kept, it would answer every later start with this one's failure.
    if (self && _starting == shared)
        _starting.reset();
    co_return result;
}

// Turns whatever _startSteps throws into a text for the user, so start() itself reports failures
// by value.
QCoro::Task<std::optional<QString>> VideoCallService::_startSession()
{
    QPointer<VideoCallService> self(this);
    std::optional<QString> result;
    try {
        auto steps = _startSteps();
        result = co_await steps;
    } catch (const VcError& e) {
        if (self) {
            // A step may throw after the room was set. Left in place, it would make the next
            // start() return at once as if the call were running.
            roomId.reset();
            _hostToken.reset();
            std::fprintf(stderr, "[VideoCall] start refused: %s — %s\n", qPrintable(e.code), qPrintable(e.message));
        }
        result = e.message;
    } catch (const std::exception& e) {
        if (self) {
            roomId.reset();
            _hostToken.reset();
            // Other exceptions have not been noted yet, whereas the failures _call throws mostly
            // were noted where they arose.
            _noteFailure(QStringLiteral("start"), QStringLiteral("VC-0"), QString::fromUtf8(e.what()));
        }
        result = NetworkErrorHandler::friendly(e);
    }
    if (self)
        _starting.reset();
    co_return result;
}

// The order matters: the base and token are needed by each _call, the room by the invites, and the
// ICE list by the engine. Polling comes after the engine, since the first poll may already hand it
// an offer.
QCoro::Task<std::optional<QString>> VideoCallService::_startSteps()
{
    QPointer<VideoCallService> self(this);
    _lastFailure.reset();
    // The answer is not used: a refused microphone does not stop the start.
    auto asking = _ensureMicPermission();
    co_await asking;
    auto settings = loadSettings();
    co_await settings;

    auto backend = _startRequest();
    const Json reply = co_await backend;
    if (!self)
        co_return QStringLiteral("Video Call is not available right now.");
    // status must be the boolean true; the backend's own message is shown when it gives one.
    if (!reply.is_object() || reply.value("status", Json()) != Json(true)) {
        const QString message = reply.is_object() ? vcJsonText(reply, "message") : QString();
        co_return message.isEmpty() ? QStringLiteral("Video Call is not available right now.") : message;
    }
    // Only an encrypted address may carry the room's and the app's tokens.
    const QString base = vcTrimSlashes(vcJsonText(reply, "base_url"));
    _base = base;
    // Set from here on, though possibly empty, which is why the code below dereferences it and
    // tests only for empty text.
    _appToken = vcJsonText(reply, "token");
    if (base.isEmpty() || !base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        co_return QStringLiteral("Video Call is not set up yet.");
    const QString backendRoom = vcJsonText(reply, "room_id");

    const std::optional<Json> saved = _loadSession();
    std::vector<VcGuest> list;
    std::optional<QString> savedRoom, savedToken;
    // A session saved for another base is ignored whole, slots included: its room and links belong
    // to a different service address.
    if (saved && vcJsonText(*saved, "base") == base) {
        const Json invites = saved->value("invites", Json::array());
        int i = 0;
        for (const Json& inv : invites.is_array() ? invites : Json::array()) {
            // Counts skipped entries too, so defaults follow the position in the file: a second
            // entry without slot or label becomes "s2" and "Guest 2" even if the first was not an
            // object.
            ++i;
            if (!inv.is_object())
                continue;
            QString slot = vcJsonText(inv, "slot");
            QString label = vcJsonText(inv, "label");
            VcGuest g(slot.isEmpty() ? QStringLiteral("s%1").arg(i) : slot,
                      label.isEmpty() ? QStringLiteral("Guest %1").arg(i) : label);
            g.inviteId = vcJsonText(inv, "id");
            g.link = vcJsonText(inv, "link");
            if (const QString photo = vcJsonText(inv, "photo"); !photo.isEmpty())
                g.photo = photo;
            g.photoAlways = inv.value("photoAlways", Json()) == Json(true);
            list.push_back(std::move(g));
        }
        if (const QString r = vcJsonText(*saved, "roomId"); !r.isEmpty())
            savedRoom = r;
        // A token that does not open with this user's key counts as missing.
        if (const QString sealed = vcJsonText(*saved, "hostToken"); !sealed.isEmpty())
            savedToken = SecretStore::unseal(sealed);
    }

    // Three attempts, from the least to the most disruptive: adopt the saved room if it answers,
    // create it again under its old id, or take a fresh room. Only the last one costs the guests
    // their links.
    bool adopted = false;
    if (savedRoom && savedToken) {
        try {
            // The saved values are passed directly, because roomId and _hostToken are set only
            // after the room has answered. Just the socket address is taken from this reply; the
            // first regular poll starts from cursor 0 again.
            auto polling = _call(QStringLiteral("host_poll"), Json{{"r", savedRoom->toStdString()},
                                                                    {"ht", savedToken->toStdString()},
                                                                    {"since", 0}});
            const Json poll = co_await polling;
            roomId = savedRoom;
            _hostToken = savedToken;
            _captureWsUrl(poll);
            adopted = true;
            _log(QStringLiteral("room %1 still alive — adopted, guests keep their place").arg(*savedRoom));
        } catch (const VcError& e) {
            // With the service gone no member may be touched, not even for a warning, so the
            // exception travels on.
            if (!self)
                throw;
            _warn(QStringLiteral("saved room %1 did not answer (%2) — recreating it").arg(*savedRoom, e.code));
        } catch (const std::exception&) {
            if (!self)
                throw;
            _warn(QStringLiteral("saved room %1 did not answer (network) — recreating it").arg(*savedRoom));
        }
    }
    // Also reached when the token is missing or could not be unsealed: creating needs the room id
    // but not the old host token.
    if (!adopted && savedRoom) {
        try {
            Json args = Json::object();
            if (!_appToken->isEmpty())
                args["t"] = _appToken->toStdString();
            args["rid"] = savedRoom->toStdString();
            args["title"] = "Live";
            auto creating = _call(QStringLiteral("host_create"), args);
            const Json made = co_await creating;
            // The saved links belong to this id. A room made under another id is not taken here,
            // and the next step creates one.
            if (vcJsonText(made, "roomId") == *savedRoom) {
                roomId = savedRoom;
                _hostToken = vcJsonText(made, "hostToken");
                _captureWsUrl(made);
                adopted = true;
                _log(QStringLiteral("room %1 rebuilt — the old links work again").arg(*savedRoom));
            }
        } catch (const std::exception& e) {
            if (!self)
                throw;
            _warn(QStringLiteral("could not rebuild room %1: %2").arg(*savedRoom, QString::fromUtf8(e.what())));
        }
    }
    // A failure here is not caught, so it ends the start and its message reaches the user through
    // _startSession.
    if (!adopted) {
        Json args = Json::object();
        if (!_appToken->isEmpty())
            args["t"] = _appToken->toStdString();
        if (!backendRoom.isEmpty())
            args["rid"] = backendRoom.toStdString();
        args["title"] = "Live";
        auto creating = _call(QStringLiteral("host_create"), args);
        const Json made = co_await creating;
        roomId = vcJsonText(made, "roomId");
        _hostToken = vcJsonText(made, "hostToken");
        _captureWsUrl(made);
        _log(QStringLiteral("fresh room %1 — new links needed").arg(*roomId));
        // Slots, labels and photos stay; only the links go. The empty inviteId also makes
        // _renewInvites pass these slots over.
        for (VcGuest& g : list) {
            g.inviteId.clear();
            g.link.clear();
        }
    }

    guests = std::move(list);
    // Fills up to three slots and never drops any: with one saved guest, size 1 gives "s2", then
    // size 2 gives "s3".
    while (guests.size() < 3) {
        const int n = int(guests.size()) + 1;
        guests.emplace_back(QStringLiteral("s%1").arg(n), QStringLiteral("Guest %1").arg(n));
    }
    auto renewing = _renewInvites();
    co_await renewing;
    if (!self)
        co_return std::nullopt;
    _cursor = 0;
    // Message numbers are compared with this one. A value left from an earlier room would make
    // _pollHost skip the new room's lower numbers as already handled.
    _lastSeq = 0;
    _pollRefusals = 0;
    auto fetching = _fetchIce();
    co_await fetching;
    if (!self)
        co_return std::nullopt;

    auto arming = _initEngine();
    co_await arming;
    auto talking = LiveStreamService::vcSetTalkback(talkback);
    co_await talking;
    auto camming = LiveStreamService::vcSetHostCam(hostCam);
    co_await camming;
    if (!self)
        co_return std::nullopt;
    _startPolling();
    // Guards against a second connection when a start follows another; endCall and _detachDead
    // disconnect and clear the flag.
    if (!_observing) {
        _observing = true;
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                if (s == Qt::ApplicationActive)
                    applicationResumed();
            });
    }
    // Saved this late so that the file holds the renewed links and the current host token.
    _saveSession();
    emit changed();
    co_return std::nullopt;
}

// Registers the saved invites with the room again and takes over the links it returns. Slots are
// copied as names first, because the guest list may change during each request.
QCoro::Task<void> VideoCallService::_renewInvites()
{
    QPointer<VideoCallService> self(this);
    std::vector<std::pair<QString, QString>> toRenew;
    for (const VcGuest& g : guests)
        if (!g.inviteId.isEmpty())
            toRenew.emplace_back(g.slot, g.inviteId);
    for (const auto& [slot, inviteId] : toRenew) {
        try {
            VcGuest* g = guestBySlot(slot);
            if (!g)
                continue;
            Json args = _roomArgs();
            if (!_appToken->isEmpty())
                args["t"] = _appToken->toStdString();
            args["id"] = inviteId.toStdString();
            args["label"] = g->label.toStdString();
            auto inviting = _call(QStringLiteral("host_invite"), args);
            const Json reply = co_await inviting;
            if (!self)
                co_return;
            const Json invite = reply.value("invite", Json());
            // Looked up again after the wait, as the earlier pointer may no longer be valid. An
            // empty link in the reply leaves the old one.
            if (VcGuest* again = guestBySlot(slot); again && invite.is_object()) {
                if (const QString link = vcJsonText(invite, "link"); !link.isEmpty())
                    again->link = link;
            }
        } catch (const std::exception&) {
            // One failed invite keeps its old link and the loop goes on with the next slot.
            if (!self)
                co_return;
        }
    }
}

QCoro::Task<void> VideoCallService::_fetchIce()
{
    QPointer<VideoCallService> self(this);
    try {
        auto asking = _call(QStringLiteral("ice"), Json::object());
        const Json reply = co_await asking;
        const Json servers = reply.value("iceServers", Json::array());
        _iceJson = QString::fromStdString(servers.dump());
        const std::size_t n = servers.is_array() ? servers.size() : 0;
        if (n > 0)
            _log(QStringLiteral("ice servers: %1").arg(n));
        else
            _warn(QStringLiteral("no ice servers from the server — guests off the same Wi-Fi will not connect"));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // An empty list still lets the engine start, so a failed request limits who can connect
        // but does not end the start.
        _iceJson = QStringLiteral("[]");
        _warn(QStringLiteral("ice list failed (%1) — running with NONE, expect guests off the same Wi-Fi not to connect")
                  .arg(_shortReason(QString::fromUtf8(e.what()))));
    }
}

// Does nothing when a call already runs or no session can be read. The text of a failed start is
// dropped here.
QCoro::Task<void> VideoCallService::resumeIfSaved()
{
    if (roomId || !_loadSession())
        co_return;
    auto starting = start();
    co_await starting;
}

// Reads all three values before setting any, so listeners see them change together with one
// signal.
QCoro::Task<void> VideoCallService::loadSettings()
{
    QPointer<VideoCallService> self(this);
    auto fit = SettingsService::getGuestFitBox();
    const bool fitValue = co_await fit;
    auto res = SettingsService::getGuestMaxRes();
    const int resValue = co_await res;
    auto codec = SettingsService::getGuestCodec();
    const QString codecValue = co_await codec;
    if (!self)
        co_return;
    fitGuestToBox = fitValue;
    maxGuestRes = resValue;
    guestCodec = codecValue;
    emit changed();
}

QCoro::Task<bool> VideoCallService::_ensureMicPermission()
{
    try {
        auto asking = AppPermissions::microphone();
        const bool granted = co_await asking;
        // Refusal and a failed request both end as false, so this never makes the start fail.
        co_return granted;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> VideoCallService::_initEngine()
{
    auto arming = LiveStreamService::vcInit(_iceJson);
    co_await arming;
}

// --- the session file -------------------------------------------------------------

QString VideoCallService::_sessionFile() const
{
    return AppDirs::files() + QStringLiteral("/tarnwick_videocall_session.json");
}

// Takes a snapshot of the slots at once and writes it in the background; later changes need
// another call. Names and peers of joined guests are not stored, only what a slot needs to be
// offered again.
void VideoCallService::_saveSession()
{
    Json invites = Json::array();
    for (const VcGuest& g : guests) {
        Json inv{{"slot", g.slot.toStdString()},
                 {"id", g.inviteId.toStdString()},
                 {"label", g.label.toStdString()},
                 {"link", g.link.toStdString()}};
        // Written only when set; _startSteps reads a missing photo as none and a missing
        // photoAlways as false.
        if (g.photo && !g.photo->isEmpty())
            inv["photo"] = g.photo->toStdString();
        if (g.photoAlways)
            inv["photoAlways"] = true;
        invites.push_back(std::move(inv));
    }
    Json doc{{"base", _base.value_or(QString()).toStdString()},
             {"roomId", roomId ? Json(roomId->toStdString()) : Json()},
             {"hostToken", Json()},
             {"invites", std::move(invites)}};
    // The room's token is sealed with this user's key; without a key it is not kept.
    if (_hostToken)
        if (const auto sealed = SecretStore::seal(*_hostToken))
            doc["hostToken"] = sealed->toStdString();
    QDir().mkpath(AppDirs::files());
    auto writing = AtomicJsonFile::write(_sessionFile(), doc);
    // The write task is moved into the wrapper's parameter, so the wrapper's frame owns it until
    // it is done. The result of the write is not used.
    runLogged([](QCoro::Task<bool> w) -> QCoro::Task<void> { co_await std::move(w); }(std::move(writing)),
              "[VideoCall] session file");
}

std::optional<nlohmann::ordered_json> VideoCallService::_loadSession() const
{
    const QString path = _sessionFile();
    // A backup alone is enough to go on; only with both files missing is there no session.
    if (!QFile::exists(path) && !QFile::exists(path + QStringLiteral(".bak")))
        return std::nullopt;
    Json doc = AtomicJsonFile::readSync(path, AtomicJsonFile::Shape::Object);
    if (!doc.is_object())
        return std::nullopt;
    return doc;
}

// --- ending ------------------------------------------------------------------------

QCoro::Task<void> VideoCallService::endCall(int closeCutMs)
{
    QPointer<VideoCallService> self(this);
    _log(QStringLiteral("ending the call — closing room %1 and wiping every link").arg(roomId.value_or(QString())));
    // Timers stop first, so no tick starts a new poll or recovery while the room is being closed.
    _stopPolling();
    if (_observing) {
        _observing = false;
        if (auto* app = QCoreApplication::instance())
            disconnect(app, nullptr, this, nullptr);
    }
    if (roomId) {
        // A close that fails is ignored: the links, the file and the engine are cleared here
        // whether or not the server answered.
        try {
            Json args = _roomArgs();
            args["cmd"] = "close";
            auto closing = _call(QStringLiteral("host_control"), args);
            if (closeCutMs > 0) {
                // The quit path does not wait on a stalled server.
                auto cut = std::make_shared<bool>(false);
                auto done = std::make_shared<bool>(false);
                // Emitted by whichever comes first, the reply or the timer. With a cut of 2000 ms
                // and a silent server, the ending goes on after 2 s instead of waiting out the
                // request limit of _call.
                auto signal = std::make_shared<SharedResultSignal>();
                auto watching = [](QCoro::Task<Json> t, std::shared_ptr<bool> d,
                                   std::shared_ptr<SharedResultSignal> s) -> QCoro::Task<void> {
                    try {
                        co_await std::move(t);
                    } catch (...) {
                    }
                    *d = true;
                    Q_EMIT s->done();
                }(std::move(closing), done, signal);
                VcTimer limit;
                limit.once(closeCutMs, [cut, signal] {
                    *cut = true;
                    Q_EMIT signal->done();
                });
                // A request that ended without suspending has already emitted its signal; waiting
                // for it now would last until the timer fires.
                if (!*done) {
                    auto ending = qCoro(signal.get(), &SharedResultSignal::done);
                    co_await ending;
                }
                Q_UNUSED(watching);
            } else {
                co_await closing;
            }
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    roomId.reset();
    _hostToken.reset();
    _cursor = 0;
    guests.clear();
    // Held offers and candidates are keyed by peers of the room just closed, so none may carry
    // over to the next call.
    _earlyOffers.clear();
    _heldCandidates.clear();
    _answering.clear();
    const QString path = _sessionFile();
    // Both files go, because _loadSession accepts either one and resumeIfSaved would start the
    // ended call again.
    auto wiping = AtomicJsonFile::runExclusive(path, [path]() -> QCoro::Task<void> {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".bak"));
        co_return;
    });
    try {
        co_await wiping;
    } catch (...) {
    }
    auto releasing = _releaseEngine();
    co_await releasing;
    if (self)
        emit changed();
}

// Reached from _pollHost after three refusals in a row. Unlike endCall it sends no close and keeps
// the slots and the session file, so the next start() finds the saved room and tries to adopt or
// rebuild it.
QCoro::Task<void> VideoCallService::_detachDead()
{
    QPointer<VideoCallService> self(this);
    _warn(QStringLiteral("let go of room %1 — the server no longer knows it. Links kept; reopening Video Call rebuilds "
                         "the same room.")
              .arg(roomId.value_or(QString())));
    _stopPolling();
    if (_observing) {
        _observing = false;
        if (auto* app = QCoreApplication::instance())
            disconnect(app, nullptr, this, nullptr);
    }
    // Cleared before the engine is released, so that a poll or tick running meanwhile finds no
    // room and returns.
    roomId.reset();
    _hostToken.reset();
    _cursor = 0;
    for (VcGuest& g : guests)
        _resetSlotGuest(g);
    auto releasing = _releaseEngine();
    co_await releasing;
    if (self)
        emit changed();
}

QCoro::Task<void> VideoCallService::_releaseEngine()
{
    auto releasing = LiveStreamService::vcRelease();
    co_await releasing;
    auto after = _afterRelease();
    co_await after;
}

// The engine's release also ends the phone tunnels and phone cameras, which live without
// a call: tell each tunnel its peer closed and ask each phone for a fresh offer, so they
// come back instead of staying listed as connected.
QCoro::Task<void> VideoCallService::_afterRelease()
{
    QPointer<VideoCallService> self(this);
    // Iterates over a copy, since a handler may add or remove tunnels while it is being told. The
    // handlers stay registered afterwards.
    const auto tunnels = _tunnels;
    for (const auto& [peer, handler] : tunnels)
        if (handler)
            handler(QStringLiteral("state"), Json{{"state", "closed"}});
    // Peers are gathered first because the requests below suspend, and lanSlots may change in the
    // meantime.
    std::vector<QString> phones;
    for (VcGuest& lan : lanSlots)
        if (lan.peerId) {
            lan.dropPicture();
            lan.iceState = QStringLiteral("new");
            phones.push_back(*lan.peerId);
        }
    if (!phones.empty())
        emit changed();
    for (const QString& peer : phones) {
        if (!self)
            co_return;
        auto asking = _signal(peer, QStringLiteral("ctrl"), Json{{"t", "reoffer"}});
        co_await asking;
    }
}

// --- timers ------------------------------------------------------------------------

void VideoCallService::_startPolling()
{
    // Makes a repeated start harmless: old timers and the old socket go before new ones are set
    // up.
    _stopPolling();
    _hostTimer.every(1000, [this] { _pollHostTick(); });
    // The call's own timer drains the same engine events from now on.
    _lanPump.stop();
    _nativeTimer.every(60, [this] { _pollNativeTick(); });
    _wsStopped = false;
    _wsConnect();
    // Polls at once; the tick alone would wait for its 25th second.
    _spawn(_pollHost(), "poll");
}

void VideoCallService::_stopPolling()
{
    _pollAgainTimer.stop();
    // A poll still in flight reads this flag when it finishes; cleared, it does not set the timer
    // again.
    _pollAgain = false;
    _hostTimer.stop();
    _nativeTimer.stop();
    _candStop();
    _wsStop();
}

// Runs each second while there is a room: checks the guests' sound, gives each slot a chance to
// recover, brings the socket back and polls now and then.
void VideoCallService::_pollHostTick()
{
    if (!roomId)
        return;
    _spawn(_checkGuestAudio(), "audio check");
    // Slot names are copied so the loop does not depend on the guest list staying unchanged.
    std::vector<QString> slotIds;
    for (const VcGuest& g : guests)
        slotIds.push_back(g.slot);
    for (const QString& slot : slotIds)
        _maybeRecoverGuest(slot);
    // A retry is planned only when no socket exists, none is being opened and no retry is already
    // waiting.
    if (!_wsJoined && !_ws && !_wsRetry.active() && !_wsConnecting)
        _wsRetryLater();
    // 25 ticks of 1000 ms make a poll about every 25 s. _pollHost zeroes the count as well, so a
    // poll started for another reason pushes the next one back.
    if (++_pollTicks >= 25) {
        _pollTicks = 0;
        _spawn(_pollHost(), "poll");
    }
}

void VideoCallService::applicationResumed()
{
    if (roomId)
        _wsResume();
}

// --- phone cameras and tunnels ------------------------------------------------------

const VcGuest* VideoCallService::lanSlot(const QString& slot) const
{
    // The pointer goes into the vector, so it must not be kept across a change of lanSlots. An
    // unknown slot gives null.
    for (const VcGuest& s : lanSlots)
        if (s.slot == slot)
            return &s;
    return nullptr;
}

// The first report of a slot creates it, later ones update its picture and sound values; its peer
// is left alone.
void VideoCallService::reportLanSlot(const VcLanSlot& report)
{
    auto it = std::find_if(lanSlots.begin(), lanSlots.end(), [&](const VcGuest& s) { return s.slot == report.slot; });
    if (it == lanSlots.end()) {
        // The label counts the new slot too: with two slots present it reads "IP camera 3".
        lanSlots.emplace_back(report.slot, QStringLiteral("IP camera %1").arg(lanSlots.size() + 1));
        it = lanSlots.end() - 1;
    }
    it->textureId = report.textureIndex;
    it->videoW = report.width;
    it->videoH = report.height;
    it->listen = report.listening;
    emit changed();
}

void VideoCallService::dropLanSlot(const QString& slot)
{
    const auto before = lanSlots.size();
    std::erase_if(lanSlots, [&](const VcGuest& s) {
        // The peer leaves _lanPeers together with its slot; while listed there,
        // _offAirUnlessAdmitted leaves it attached.
        if (s.slot == slot && s.peerId)
            _lanPeers.remove(*s.peerId);
        return s.slot == slot;
    });
    if (lanSlots.size() != before)
        emit changed();
}

// The slot must have been reported before: for an unknown one nothing is stored and no signal is
// sent.
void VideoCallService::attachLanPeer(const QString& slot, const QString& peerId)
{
    for (VcGuest& s : lanSlots)
        if (s.slot == slot) {
            s.peerId = peerId;
            _lanPeers.insert(peerId);
            emit changed();
        }
}

// A second handler for the same peer replaces the first. Besides other signals, it is called with
// "state" and "closed" when the engine is released.
void VideoCallService::addTunnel(const QString& peerId, SignalHandler handler)
{
    _tunnels[peerId] = std::move(handler);
}

void VideoCallService::removeTunnel(const QString& peerId) { _tunnels.erase(peerId); }
