/*
 * Lets phones join as network cameras. Each camera slot has its own mailbox meeting, PIN and
 * guard; _camMessage takes what phones send there, and a phone whose PIN passes is handed to the
 * engine through IpCameraLan. Replies travel back through push(), by data channel or mailbox, and
 * only while the peer is in both _phones and _online. start() loads the cameras and opens their
 * meetings, stop() drops phones first and meetings after. Coroutines that use members after a wait
 * copy _alive beforehand and check it on resuming.
 */
#include "app/services/ip_camera_server.h"

#include "app/models/json_read.h"
#include "app/services/ip_camera_lan.h"
#include "app/services/online_meet.h"
#include "app/services/secret_store.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"
#include "app/utils/logged_task.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

using CamJson = nlohmann::ordered_json;

// An already finished kind of task for mailbox messages that arrive once the server is gone; the
// callback has to return a task either way.
QCoro::Task<void> ipcNothing() { co_return; }

// Slot names run from ip1 to ip9, so "ip0" and "ip10" are refused and the number stays a single
// digit, which number() and the sorting in addCamera() build on.
bool camSlotIdOk(const QString& slot)
{
    static const QRegularExpression id(QStringLiteral("^ip[1-9]$"));
    return id.match(slot).hasMatch();
}

bool camSixDigits(const QString& text)
{
    static const QRegularExpression six(QStringLiteral("^\\d{6}$"));
    return six.match(text).hasMatch();
}

// A height other than these three becomes 720: a stored 900 is read as 720.
int camRes(int res)
{
    return res == 480 || res == 720 || res == 1080 ? res : 720;
}

// The lockout key of a phone: its page's own device id when it looks like one.
QString camDeviceKey(const CamJson& data, const QString& peer)
{
    static const QRegularExpression dev(QStringLiteral("^[a-z0-9]{8,24}$"));
    const CamJson* d = jsonread::find(data, "dev");
    if (d && d->is_string()) {
        const QString text = QString::fromStdString(d->get<std::string>());
        if (dev.match(text).hasMatch())
            return QStringLiteral("d:") + text;
    }
    // Without a usable device id the peer id has to do. The "d:" and "p:" prefixes keep a device
    // id and a peer id of the same text from sharing one lockout entry.
    return QStringLiteral("p:") + peer;
}

// A missing member and one that is not a string both read as empty text, so callers have one case
// to test.
QString camText(const CamJson& data, const char* key)
{
    const CamJson* v = jsonread::find(data, key);
    return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString();
}

// A preview picture is kept only when it is a JPEG, PNG or WebP that decodes within a
// modest allocation.
bool camThumbDecodes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Detected from the bytes themselves, so a GIF sent as a preview is turned away before its
    // pixels are decoded.
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format != "jpeg" && format != "png" && format != "webp")
        return false;
    // Detection may have moved the read position, and the reader has to begin at the first byte.
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    // The limit is in megabytes of decoded pixels. At 4 bytes a pixel, 2000 by 2000 needs about 15
    // and passes; 4000 by 4000 needs about 61, reads as a null image and is refused.
    reader.setAllocationLimit(32);
    return !reader.read().isNull();
}

} // namespace

// Constructor and destructor are defined here because destroying the owned meeting needs
// OnlineMeet as a complete type.
IpCamSlot::IpCamSlot() = default;
IpCamSlot::~IpCamSlot() = default;

// Skips the two letters of the slot name: "ip3" gives 3. A rest that is not a number gives 0,
// which no valid slot has.
int IpCamSlot::number() const
{
    bool ok = false;
    const int n = slot.mid(2).toInt(&ok);
    return ok ? n : 0;
}

IpCameraServer& IpCameraServer::instance()
{
    // Allocated once and not deleted, so no destructor of this object runs during static
    // destruction at exit.
    static IpCameraServer* server = new IpCameraServer();
    return *server;
}

IpCameraServer::IpCameraServer(QObject* parent)
    : QObject(parent)
    , lan(&IpCameraLan::standard())
    , _ice(std::make_unique<Json>(Json::array()))
    , _alive(std::make_shared<bool>(true))
{
}

// Coroutines and mailbox callbacks hold their own reference to this flag, so it outlives the
// server; one that resumes later reads false and leaves the members alone.
IpCameraServer::~IpCameraServer()
{
    *_alive = false;
}

// Observers learn of a change through the signal and its rising revision number. Code that alters
// visible state calls this after the alteration, so that a slot reading back sees the new values.
void IpCameraServer::_bump()
{
    ++_rev;
    emit changed(_rev);
}

qint64 IpCameraServer::_now() const
{
    return LivePollClock::now();
}

// The upper bound is exclusive, so the result lies between 100000 and 999999: six digits without a
// leading zero, which camSixDigits accepts when the file is read again.
QString IpCameraServer::_randomPin()
{
    return QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
}

QString IpCameraServer::cameraFile() const
{
    return AppDirs::files() + QStringLiteral("/ipcam/cameras.json");
}

// The pointer leads into the _phones vector. Adding or erasing a phone can invalidate it, so look
// it up again after a co_await instead of keeping it.
IpCamPhone* IpCameraServer::_phone(const QString& peer)
{
    for (IpCamPhone& p : _phones)
        if (p.peer == peer)
            return &p;
    return nullptr;
}

// Builds a camera without starting its meeting or adding it to _cameras; both are the caller's
// job. A blank name becomes the slot's number, so "ip3" is called "Camera 3".
IpCameraServer::CameraPtr IpCameraServer::_makeSlot(const QString& slot, const QString& name, const QString& pin,
                                                   int res)
{
    auto camera = std::make_shared<IpCamSlot>();
    camera->slot = slot;
    camera->name = name.trimmed().isEmpty() ? QStringLiteral("Camera ") + slot.mid(2) : name.trimmed();
    camera->res = camRes(res);
    camera->pin = pin;
    // The camera owns the meeting and the meeting owns the callback; a strong pointer in the
    // callback would close a cycle and the camera would never be freed.
    std::weak_ptr<IpCamSlot> weak = camera;
    std::shared_ptr<bool> alive = _alive;
    camera->meet = std::make_unique<OnlineMeet>(
        QStringLiteral("cam_") + slot, 2, [this, weak, alive](const QString& from, const QString& type, const Json& data) {
            return *alive ? _camMessage(weak, from, type, data) : ipcNothing();
        });
    connect(camera->meet.get(), &OnlineMeet::changed, this, [this] { _bump(); });
    // The hook runs before the meeting is started, so it can still prepare it.
    if (meetMade)
        meetMade(*camera->meet);
    return camera;
}

// Fills _cameras from the file, entry by entry, and falls back to the store's last good version
// when the file does not hold an array. It ends by writing the list back, whatever the source was.
QCoro::Task<void> IpCameraServer::_loadCameras()
{
    const QString path = cameraFile();
    // The name is fixed once per load, so a second keepAside() in the same load finds the copy
    // already there and does not make another.
    const QString aside = path + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    // A damaged file is kept aside before anything is written over it.
    auto keepAside = [&] {
        if (QFile::exists(path) && !QFile::exists(aside) && !QFile::copy(path, aside))
            qWarning().noquote() << "IpCameraServer: the damaged camera file could not be kept aside";
    };
    std::optional<Json> doc;
    QFile file(path);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            doc = readJson(file.read(kJsonMessageCap), kJsonMessageCap);
            file.close();
        }
        if (!doc || !doc->is_array()) {
            keepAside();
            // The last good version, when the store kept one.
            const Json kept = AtomicJsonFile::readSync(path, AtomicJsonFile::Shape::Array);
            doc = kept.is_array() ? std::optional<Json>(kept) : std::nullopt;
        }
    }
    if (doc) {
        for (const Json& entry : *doc) {
            if (!entry.is_object())
                continue;
            const QString slot = jsonread::textForm(jsonread::find(entry, "slot"));
            // cameraFor() searches the list built so far, so of two entries with the same slot the
            // first one wins.
            if (!camSlotIdOk(slot) || cameraFor(slot))
                continue;
            const Json* res = jsonread::find(entry, "res");
            if (res && !res->is_null() && !res->is_number()) {
                // Reading stops here; what came before is kept, the file is kept aside.
                keepAside();
                break;
            }
            // Clamped before the conversion, since casting a double outside the range of int is
            // undefined. A value of 1e12 becomes 1000000, which _makeSlot then turns into 720.
            const int resValue = res && res->is_number() ? int(std::clamp(res->get<double>(), -1e6, 1e6)) : 720;
            QString pin = jsonread::textForm(jsonread::find(entry, "pin"));
            // A sealed PIN that cannot be opened becomes empty text, fails the six-digit test
            // below and is replaced by a fresh PIN. A PIN stored in plain form is taken as it is.
            if (SecretStore::looksSealed(pin))
                pin = SecretStore::unseal(pin).value_or(QString());
            if (!camSixDigits(pin))
                pin = _randomPin();
            _cameras.push_back(_makeSlot(slot, jsonread::textForm(jsonread::find(entry, "name")), pin, resValue));
        }
    }
    // Also reached with a valid but empty list, for example after the last camera was removed: the
    // next load starts again with ip1 to ip4.
    if (_cameras.empty())
        for (int n = 1; n <= 4; ++n)
            _cameras.push_back(_makeSlot(QStringLiteral("ip%1").arg(n), QString(), _randomPin(), 720));
    // Written even after a clean read, because PINs may just have been drawn or have come in
    // unsealed; otherwise the next load could draw different ones.
    auto write = _writeCameras();
    co_await write;
}

// Stores the list as it stands at the call: the JSON is complete before the wait, so a change made
// meanwhile needs a write of its own.
QCoro::Task<void> IpCameraServer::_writeCameras()
{
    Json list = Json::array();
    for (const CameraPtr& c : _cameras) {
        const std::optional<QString> sealed = SecretStore::seal(c->pin);
        // One PIN that cannot be sealed gives up the whole write. The file on disk stays as it
        // was, and no PIN is stored in plain form.
        if (!sealed) {
            _writeError = QStringLiteral("The camera PINs could not be stored securely.");
            qWarning().noquote() << "IpCameraServer: the camera PINs could not be sealed; the file was not written";
            _bump();
            co_return;
        }
        list.push_back(Json{{"slot", c->slot.toStdString()},
                            {"name", c->name.toStdString()},
                            {"res", c->res},
                            {"pin", sealed->toStdString()}});
    }
    const QString path = cameraFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::shared_ptr<bool> alive = _alive;
    auto write = AtomicJsonFile::write(path, list);
    const bool ok = co_await write;
    if (!*alive)
        co_return;
    // Compared with the outcome of this write so that observers are told only when the error
    // appears, changes or clears, not after each successful save.
    const std::optional<QString> before = _writeError;
    if (ok) {
        _writeError.reset();
    } else {
        _writeError = QStringLiteral("The camera list could not be saved: ") + AtomicJsonFile::lastError(path);
        qWarning().noquote() << "IpCameraServer: cameras.json could not be written:" << AtomicJsonFile::lastError(path);
    }
    if (before != _writeError)
        _bump();
}

QCoro::Task<bool> IpCameraServer::start()
{
    if (_running)
        co_return true;
    // Set before the first wait, so a second start() during loading returns at once instead of
    // loading and starting the cameras twice.
    _running = true;
    std::shared_ptr<bool> alive = _alive;
    // After a stop() the cameras are still in memory, so a restart keeps them and does not read
    // the file again.
    if (_cameras.empty()) {
        auto load = _loadCameras();
        co_await load;
        if (!*alive)
            co_return true;
    }
    Json ice = Json::array();
    try {
        auto fetch = lan->publicIce();
        ice = co_await fetch;
    } catch (const std::exception&) {
        // A failed fetch does not stop the start; the cameras then run with an empty ICE list.
        ice = Json::array();
    }
    if (!*alive)
        co_return true;
    *_ice = ice.is_array() ? ice : Json::array();
    // stop() may have run during the waits above; going on would open meetings and timers for a
    // stopped server.
    if (!_running)
        co_return true;
    // The slot is made known and the ICE list set before the meeting starts, so the first phone to
    // write finds both in place.
    for (const CameraPtr& c : _cameras) {
        lan->lanSlot(c->slot, c->name);
        c->meet->setIce(*_ice);
        c->meet->start();
    }
    _sweepTimer = LivePollClock::every(kSweepMs, [this] { runLogged(_sweepGone(), "IpCameraServer"); });
    _iceTimer = LivePollClock::every(kIceMs, [this] { runLogged(refreshIce(), "IpCameraServer"); });
    _bump();
    co_return true;
}

QCoro::Task<void> IpCameraServer::_stopCameras()
{
    if (!_running)
        co_return;
    // Cleared before the waits below: a start() still waiting gives up, refreshIce() returns early
    // and dropPhone() sends no more notices.
    _running = false;
    _iceTimer.reset();
    _candTimers.clear();
    _candBatch.clear();
    _online.clear();
    std::shared_ptr<bool> alive = _alive;
    // A copy, because the list can change while a meeting is being stopped; the shared pointers
    // also keep each camera alive until its turn is over.
    const std::vector<CameraPtr> cameras = _cameras;
    for (const CameraPtr& c : cameras) {
        auto stop = c->meet->stop();
        co_await stop;
        if (!*alive)
            co_return;
    }
    _bump();
}

// Tells the engine about each phone while the cameras still run, then closes the meetings, and
// only then clears the phones, previews and LAN slots. The cameras themselves stay in _cameras for
// the next start().
QCoro::Task<void> IpCameraServer::stop()
{
    std::shared_ptr<bool> alive = _alive;
    // Walks over a copy, since _phones can change during each wait and the iterators would not
    // survive that.
    const std::vector<IpCamPhone> phones = _phones;
    for (const IpCamPhone& p : phones) {
        auto gone = lan->lanPhoneGone(p.peer);
        co_await gone;
        if (!*alive)
            co_return;
    }
    auto stopCameras = _stopCameras();
    co_await stopCameras;
    if (!*alive)
        co_return;
    _phones.clear();
    _thumbs.clear();
    _sweepTimer.reset();
    lan->removeLanSlots();
    _bump();
}

IpCameraServer::Json IpCameraServer::_refusal(const PinResult& result)
{
    if (result.blocked) {
        const qint64 secs = std::chrono::duration_cast<std::chrono::seconds>(result.wait).count();
        // Whole seconds, cut off downwards and then held between 1 and 7200: a wait of 400 ms is 0
        // seconds after the cast and is reported as 1, so a blocked phone is not told to wait for
        // no time.
        return Json{{"why", "blocked"}, {"wait", std::clamp<qint64>(secs, 1, 7200)}};
    }
    return Json{{"why", "pin"}, {"left", result.left}};
}

// Handles one mailbox message of a camera. The parameters are values because the coroutine
// outlives the callback that started it, and the locked pointer keeps the camera alive across the
// waits even if it is removed meanwhile.
QCoro::Task<void> IpCameraServer::_camMessage(std::weak_ptr<IpCamSlot> weak, QString from, QString type, Json data)
{
    CameraPtr camera = weak.lock();
    if (!camera)
        co_return;
    std::shared_ptr<bool> alive = _alive;
    // A message of whatever type from a listed phone counts as a sign of life and postpones its
    // timeout in _sweepGone().
    if (IpCamPhone* known = _phone(from))
        known->lastSeen = _now();
    // Signalling of a phone counts only through the mailbox of the camera it came in by.
    auto onThisCamera = [&] {
        const auto it = _online.find(from);
        return it != _online.end() && it->second.lock() == camera;
    };

    if (type == QLatin1String("auth") || type == QLatin1String("offer")) {
        // The PIN is checked for an offer as well as for auth. Nothing is remembered from an
        // earlier auth_ok, so a phone has to send the PIN again with its offer.
        const PinResult result =
            camera->guard.check(camDeviceKey(data, from), camera->pin, jsonread::textForm(jsonread::find(data, "pin")));
        if (!result.ok) {
            camera->meet->send(from, QStringLiteral("refused"), _refusal(result));
            if (type == QLatin1String("auth") && result.justLocked)
                _bump();
            if (type == QLatin1String("offer"))
                co_return;
            _bump();
            co_return;
        }
        if (type == QLatin1String("auth")) {
            camera->meet->send(from, QStringLiteral("auth_ok"),
                               Json{{"name", camera->name.toStdString()}, {"res", camera->res}});
            _bump();
            co_return;
        }
        // A camera shows one phone at a time. The newcomer has passed the PIN by now, so the phone
        // in place is told "replaced" and dropped first.
        if (const IpCamPhone* other = phoneIn(camera->slot); other && other->peer != from) {
            auto drop = dropPhone(other->peer, QStringLiteral("replaced"));
            co_await drop;
            if (!*alive)
                co_return;
        }
        // Entered before the offer goes to the engine, because push() needs this entry to deliver
        // an answer or candidates that come back while the offer is still pending.
        _online[from] = camera;
        const QString ice = _ice->empty() ? QString() : QString::fromStdString(_ice->dump());
        auto accept = _acceptOffer(ice, camera->name, from, camText(data, "sdp"), camera->slot);
        const std::optional<QString> refused = co_await accept;
        if (!*alive)
            co_return;
        // A value here is the reason for a refusal; nullopt means the offer was taken. The entry
        // made above is withdrawn, and the notice goes straight through the meeting because push()
        // would no longer find the peer.
        if (refused) {
            _online.erase(from);
            camera->meet->send(from, QStringLiteral("refused"), Json{{"why", refused->toStdString()}});
        }
        _bump();
        co_return;
    }
    if (type == QLatin1String("candidate")) {
        if (!_phone(from) || !onThisCamera())
            co_return;
        const Json* mid = jsonread::find(data, "sdpMid");
        const Json* index = jsonread::find(data, "sdpMLineIndex");
        // A missing sdpMid is passed on as absent, not as empty text. The line index is held
        // between 0 and 65535, so -1 becomes 0 and 70000 becomes 65535 before the conversion to
        // int.
        lan->lanCandidate(from, camText(data, "candidate"),
                          mid && mid->is_string() ? std::optional<QString>(QString::fromStdString(mid->get<std::string>()))
                                                  : std::nullopt,
                          index && index->is_number() ? int(std::clamp(index->get<double>(), 0.0, 65535.0)) : 0);
    } else if (type == QLatin1String("answer")) {
        if (!onThisCamera())
            co_return;
        const QString sdp = camText(data, "sdp");
        if (!sdp.isEmpty())
            lan->lanAnswer(from, sdp);
    } else if (type == QLatin1String("bye")) {
        if (!onThisCamera())
            co_return;
        // Removed before dropPhone(), which then finds no camera for the peer and sends no "gone"
        // to a phone that has just said goodbye.
        _online.erase(from);
        auto drop = dropPhone(from);
        co_await drop;
        if (!*alive)
            co_return;
    } else {
        co_return;
    }
    _bump();
}

// Answers nullopt when the engine took the offer and a reason when it did not. An exception from
// the engine counts as a refusal, and a refused phone does not stay in _phones.
QCoro::Task<std::optional<QString>> IpCameraServer::_acceptOffer(QString ice, QString name, QString peer, QString sdp,
                                                                QString slot)
{
    if (sdp.isEmpty())
        co_return QStringLiteral("engine");
    std::shared_ptr<bool> alive = _alive;
    IpCamPhone phone;
    phone.peer = peer;
    phone.slot = slot;
    phone.name = name.isEmpty() ? QStringLiteral("Phone camera") : name;
    phone.since = _now();
    phone.lastSeen = phone.since;
    // Listed before the offer is made: push() ignores peers that are not in _phones, and the
    // engine may answer before the call returns.
    _phones.push_back(phone);
    _bump();
    // Phones present when previews were switched on were told by wantThumbs(); one that joins
    // later learns it here.
    if (_thumbMs > 0)
        push(peer, QStringLiteral("ctrl"), Json{{"t", "thumbs"}, {"ms", _thumbMs}});
    bool taken = false;
    try {
        auto offer = lan->lanPhoneOffer(ice, name, peer, sdp, slot);
        taken = co_await offer;
    } catch (const std::exception&) {
        taken = false;
    }
    // With the server gone there is no list to undo. The nullopt is not read as success, since
    // _camMessage checks the flag before it looks at the result.
    if (!*alive)
        co_return std::nullopt;
    if (taken)
        co_return std::nullopt;
    std::erase_if(_phones, [&](const IpCamPhone& p) { return p.peer == peer; });
    _bump();
    co_return QStringLiteral("engine");
}

// The way back to a phone. Control messages try the data channel first, candidates are gathered
// into batches, and the other types go to the mailbox at once. A peer that is not listed, or whose
// camera is gone, is ignored without an error.
void IpCameraServer::push(const QString& peer, const QString& type, const Json& data)
{
    const auto online = _online.find(peer);
    if (!_phone(peer) || online == _online.end())
        return;
    const CameraPtr camera = online->second.lock();
    if (!camera)
        return;
    if (type == QLatin1String("ctrl")) {
        runLogged(_sendCtrl(peer, QString::fromStdString(data.dump()), true), "IpCameraServer");
        return;
    }
    if (type == QLatin1String("candidate")) {
        std::unique_ptr<Json>& batch = _candBatch[peer];
        if (!batch)
            batch = std::make_unique<Json>(Json::array());
        batch->push_back(data);
        // The first candidate of a batch starts the wait of candidateMs; those that follow only
        // join the batch and do not prolong it.
        if (!_candTimers.count(peer)) {
            // A periodic tick used once: later ticks of the same handle are no-ops until
            // it is dropped, so they never flush the next batch early.
            auto fired = std::make_shared<bool>(false);
            _candTimers[peer] = LivePollClock::every(candidateMs, [this, peer, fired] {
                if (std::exchange(*fired, true))
                    return;
                _flushCandidates(peer);
            });
        }
        return;
    }
    camera->meet->send(peer, type, data);
}

int IpCameraServer::candidatesWaiting(const QString& peer) const
{
    const auto it = _candBatch.find(peer);
    return it == _candBatch.end() || !it->second ? 0 : int(it->second->size());
}

void IpCameraServer::_flushCandidates(const QString& peer)
{
    if (auto it = _candTimers.find(peer); it != _candTimers.end()) {
        // Dropped after its tick returns: a timer must not be deleted inside its own signal.
        std::shared_ptr<LivePollClock::Ticker> done(std::move(it->second));
        _candTimers.erase(it);
        QTimer::singleShot(0, this, [done] {});
    }
    // Taken out of the map as a whole, so a candidate pushed from here on begins a new batch with
    // a new timer. If the phone has left, the extracted batch is simply discarded.
    auto node = _candBatch.extract(peer);
    const auto online = _online.find(peer);
    if (node.empty() || !node.mapped() || online == _online.end())
        return;
    const CameraPtr camera = online->second.lock();
    if (!camera)
        return;
    const Json& all = *node.mapped();
    // Sent in pieces of at most kBatch, in the order of arrival. If kBatch were 10, 23 candidates
    // would go out as 10, 10 and 3.
    for (size_t at = 0; at < all.size(); at += kBatch) {
        Json piece = Json::array();
        for (size_t i = at; i < std::min(all.size(), at + size_t(kBatch)); ++i)
            piece.push_back(all[i]);
        camera->meet->sendBatch(peer, QStringLiteral("candidate"), piece);
    }
}

// Tries the data channel; a false reply and an exception both count as not sent. Only with
// mailboxFallback does the text then go through the camera's mailbox, which replies to a phone's
// own requests do without.
QCoro::Task<void> IpCameraServer::_sendCtrl(QString peer, QString text, bool mailboxFallback)
{
    std::shared_ptr<bool> alive = _alive;
    bool sent = false;
    try {
        auto send = lan->sendCtrl(peer, text);
        sent = co_await send;
    } catch (const std::exception&) {
        sent = false;
    }
    if (sent || !mailboxFallback || !*alive)
        co_return;
    const auto online = _online.find(peer);
    if (online == _online.end())
        co_return;
    if (const CameraPtr camera = online->second.lock()) {
        // The meeting takes JSON, not text, so the message is parsed again here; text that does
        // not parse is sent as an empty object.
        const std::optional<Json> data = readJson(text.toUtf8(), kJsonMessageCap);
        camera->meet->send(peer, QStringLiteral("ctrl"), data ? *data : Json::object());
    }
}

// Handles data-channel text of a joined phone: a preview picture, a question about the
// teleprompter or a command to it. Text from peers not in _phones, oversized text and text that is
// not a JSON object are dropped without a reply.
QCoro::Task<void> IpCameraServer::onPhoneMessage(QString peer, QString text)
{
    IpCamPhone* phone = _phone(peer);
    if (!phone || text.isEmpty())
        co_return;
    // A preview is at most 1 MiB of base64 plus a little JSON around it.
    const QByteArray utf8 = text.toUtf8();
    // Measured in UTF-8 bytes and before parsing, so an oversized message costs no parse.
    if (utf8.size() > kThumbTextLimit + 4096)
        co_return;
    const std::optional<Json> parsed = readJson(utf8, size_t(kThumbTextLimit + 4096));
    if (!parsed || !parsed->is_object())
        co_return;
    // Last use of the pointer; it must not be read after the waits further down, where _phones may
    // have changed.
    phone->lastSeen = _now();
    const QString t = camText(*parsed, "t");
    if (t == QLatin1String("thumb")) {
        const Json* d = jsonread::find(*parsed, "d");
        if (!d || !d->is_string() || qint64(d->get_ref<const std::string&>().size()) > kThumbTextLimit)
            co_return;
        // Strict decoding: one character outside the Base64 alphabet rejects the whole picture
        // instead of being skipped.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(d->get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() <= kThumbMinBytes || !camThumbDecodes(decoded.decoded))
            co_return;
        _thumbs[peer] = decoded.decoded;
        _bump();
    } else if (t == QLatin1String("tp")) {
        const Json* i = jsonread::find(*parsed, "i");
        std::optional<int> wanted;
        // Clamped so that the conversion to int is defined; an index outside the rundown is sorted
        // out in _tpStateFrom().
        if (i && i->is_number())
            wanted = int(std::clamp(i->get<double>(), -1e9, 1e9));
        const Json* rid = jsonread::find(*parsed, "rid");
        auto answer = _answerTp(peer, wanted, rid ? *rid : Json());
        co_await answer;
    } else if (t == QLatin1String("tpdo")) {
        const QString action = jsonread::textForm(jsonread::find(*parsed, "action"));
        const Json* y = jsonread::find(*parsed, "y");
        std::optional<double> yv;
        if (y && y->is_number() && std::isfinite(y->get<double>()))
            yv = y->get<double>();
        // True only when an action was given and dispatch() returned a false value; without an
        // action dispatch() is not called at all.
        const bool ok = !action.isEmpty() && !TeleprompterPcService::dispatch(action, yv);
        const Json* rid = jsonread::find(*parsed, "rid");
        // The phone's rid is echoed unchanged, or as null when it sent none, so that it can match
        // the reply to its request.
        const Json reply{{"rid", rid ? *rid : Json()}, {"ok", ok}};
        auto send = _sendCtrl(peer, QString::fromStdString(reply.dump()), false);
        co_await send;
    }
}

// Collects status, rundown and position one after the other, then builds the reply in one go. The
// three calls are static and need no server, so one check of the flag before the first use of a
// member is enough.
QCoro::Task<void> IpCameraServer::_answerTp(QString peer, std::optional<int> wanted, Json rid)
{
    std::shared_ptr<bool> alive = _alive;
    auto statusCall = TeleprompterPcService::status();
    const QVariantMap status = co_await statusCall;
    auto rundownCall = TeleprompterPcService::getRundown();
    const QList<TpScriptItem> rundown = co_await rundownCall;
    auto indexCall = TeleprompterPcService::getRundownIndex();
    const int pcAt = co_await indexCall;
    if (!*alive)
        co_return;
    Json state = _tpStateFrom(status, rundown, pcAt, wanted);
    state["rid"] = rid;
    auto send = _sendCtrl(peer, QString::fromStdString(state.dump()), false);
    co_await send;
}

IpCameraServer::Json IpCameraServer::_tpStateFrom(const QVariantMap& status, const QList<TpScriptItem>& rundown,
                                                  int pcAt, std::optional<int> wanted) const
{
    const TpLive& live = TeleprompterPcService::live();
    const int count = int(rundown.size());
    // The phone's wish comes first, then the PC's position, then 0. With 5 scripts, a wish for 7
    // and the PC at 2, the reply shows 2; an empty rundown leaves 0, which is not used as an index
    // below.
    int at = 0;
    if (wanted && *wanted >= 0 && *wanted < count)
        at = *wanted;
    else if (pcAt >= 0 && pcAt < count)
        at = pcAt;
    Json scripts = Json::array();
    for (int i = 0; i < count; ++i) {
        const QString title = rundown[i].title.isEmpty() ? QStringLiteral("Script %1").arg(i + 1) : rundown[i].title;
        scripts.push_back(Json{{"i", i}, {"title", title.toStdString()}});
    }
    // An untitled script shows the live title here, while the list above calls it by its number:
    // the one at index 2 is "Script 3".
    const QString title = count == 0 || rundown[at].title.isEmpty() ? live.scriptTitle : rundown[at].title;
    Json state;
    state["ok"] = true;
    state["open"] = TeleprompterPcService::statusFlag(status, QStringLiteral("open"));
    state["playing"] = TeleprompterPcService::statusFlag(status, QStringLiteral("playing"));
    state["scrollY"] = TeleprompterPcService::statusScrollY(status);
    state["end"] = live.endPosition();
    state["cue"] = live.cue;
    state["wpm"] = std::llround(live.wpm);
    state["at"] = at;
    state["pcAt"] = pcAt;
    state["count"] = count;
    state["title"] = title.toStdString();
    state["text"] = count == 0 ? std::string() : rundown[at].text.toStdString();
    state["scripts"] = scripts;
    return state;
}

// The state matters beyond display: a phone in state "connected" is exempt from the timeout in
// _sweepGone().
void IpCameraServer::setPhoneState(const QString& peer, const QString& state)
{
    if (IpCamPhone* p = _phone(peer)) {
        p->state = state;
        _bump();
    }
}

QCoro::Task<void> IpCameraServer::_sweepGone()
{
    const qint64 now = _now();
    // Names are gathered first and dropped afterwards, because dropPhone() erases from _phones and
    // would invalidate this loop.
    QStringList silent;
    for (const IpCamPhone& p : _phones) {
        // A phone without a recorded sign of life is measured from the moment it joined.
        const qint64 last = p.lastSeen > 0 ? p.lastSeen : p.since;
        if (p.state != QLatin1String("connected") && now - last > kSilentMs)
            silent << p.peer;
    }
    std::shared_ptr<bool> alive = _alive;
    for (const QString& peer : silent) {
        auto drop = dropPhone(peer, QStringLiteral("timeout"));
        co_await drop;
        if (!*alive)
            co_return;
    }
}

// Removes a phone from the maps and the list, then tells the engine. The peer is taken by value
// because callers pass the string of the very phone that is erased here.
QCoro::Task<void> IpCameraServer::dropPhone(QString peer, std::optional<QString> why)
{
    std::shared_ptr<bool> alive = _alive;
    if (auto online = _online.find(peer); online != _online.end()) {
        const CameraPtr camera = online->second.lock();
        _online.erase(online);
        if (camera && _running) {
            // With a reason the phone gets "refused" and the reason, without one a plain "gone".
            // After a stop neither is sent.
            if (why)
                camera->meet->send(peer, QStringLiteral("refused"), Json{{"why", why->toStdString()}});
            else
                camera->meet->send(peer, QStringLiteral("gone"), Json());
        }
    }
    _candTimers.erase(peer);
    _candBatch.erase(peer);
    const bool known = std::erase_if(_phones, [&](const IpCamPhone& p) { return p.peer == peer; }) > 0;
    // The engine is told even about a peer that was not listed; only the change signal depends on
    // whether a phone was really removed.
    auto gone = lan->lanPhoneGone(peer);
    co_await gone;
    if (!*alive)
        co_return;
    _thumbs.erase(peer);
    if (known)
        _bump();
}

QCoro::Task<IpCameraServer::CameraPtr> IpCameraServer::addCamera()
{
    if (int(_cameras.size()) >= kMaxCameras)
        co_return CameraPtr();
    // Takes the lowest free number, so with ip1, ip2 and ip4 in use the new camera becomes ip3. A
    // null pointer means that there is no room.
    int n = 1;
    while (n <= kMaxCameras && cameraFor(QStringLiteral("ip%1").arg(n)))
        ++n;
    if (n > kMaxCameras)
        co_return CameraPtr();
    const QString slot = QStringLiteral("ip%1").arg(n);
    CameraPtr camera = _makeSlot(slot, QString(), _randomPin(), 720);
    _cameras.push_back(camera);
    // Compares text, which matches the order of the numbers as long as they have one digit.
    std::sort(_cameras.begin(), _cameras.end(), [](const CameraPtr& a, const CameraPtr& b) { return a->slot < b->slot; });
    std::shared_ptr<bool> alive = _alive;
    auto write = _writeCameras();
    co_await write;
    if (!*alive)
        co_return camera;
    lan->setLanSlotName(slot, camera->name);
    // On a stopped server the camera is only stored; the next start() opens its meeting.
    if (_running) {
        camera->meet->setIce(*_ice);
        camera->meet->start();
    }
    _bump();
    co_return camera;
}

QCoro::Task<void> IpCameraServer::removeCamera(QString slot)
{
    CameraPtr camera = cameraFor(slot);
    if (!camera)
        co_return;
    std::shared_ptr<bool> alive = _alive;
    // The phone goes first, while the meeting still runs and can carry the "gone" notice; after
    // stop() below there would be no way to tell it.
    auto drop = _dropPhoneIn(slot);
    co_await drop;
    if (!*alive)
        co_return;
    auto stopMeet = camera->meet->stop();
    co_await stopMeet;
    if (!*alive)
        co_return;
    std::erase(_cameras, camera);
    auto write = _writeCameras();
    co_await write;
    if (!*alive)
        co_return;
    lan->removeLanSlot(slot);
    _bump();
}

QCoro::Task<void> IpCameraServer::updateCamera(QString slot, std::optional<QString> name, std::optional<int> res)
{
    CameraPtr camera = cameraFor(slot);
    if (!camera)
        co_return;
    // Blank names and unsupported heights are ignored and the old value stays, unlike loading,
    // where an odd height becomes 720.
    if (name && !name->trimmed().isEmpty())
        camera->name = name->trimmed();
    if (res && (*res == 480 || *res == 720 || *res == 1080))
        camera->res = *res;
    std::shared_ptr<bool> alive = _alive;
    auto write = _writeCameras();
    co_await write;
    if (!*alive)
        co_return;
    lan->setLanSlotName(slot, camera->name);
    // Looked up only after the write, since a pointer from before the wait could be stale. The
    // cast is sound because the phone lives in the server's own non-const list.
    if (IpCamPhone* phone = const_cast<IpCamPhone*>(phoneIn(slot))) {
        phone->name = camera->name;
        push(phone->peer, QStringLiteral("ctrl"),
             Json{{"t", "res"}, {"res", camera->res}, {"name", camera->name.toStdString()}});
    }
    _bump();
}

QCoro::Task<void> IpCameraServer::setCameraPin(QString slot, QString pin)
{
    CameraPtr camera = cameraFor(slot);
    if (!camera)
        co_return;
    const QString trimmed = pin.trimmed();
    // Input that is not six digits does not fail: a random PIN takes its place, so the caller
    // should read the PIN back from the camera.
    camera->pin = camSixDigits(trimmed) ? trimmed : _randomPin();
    camera->guard.reset();
    std::shared_ptr<bool> alive = _alive;
    auto write = _writeCameras();
    co_await write;
    if (!*alive)
        co_return;
    // A phone that joined with the old PIN has to join again, and learns the reason.
    auto drop = _dropPhoneIn(slot, QStringLiteral("pin_changed"));
    co_await drop;
    if (!*alive)
        co_return;
    _bump();
}

QCoro::Task<void> IpCameraServer::newCameraCode(QString slot)
{
    CameraPtr camera = cameraFor(slot);
    if (!camera)
        co_return;
    std::shared_ptr<bool> alive = _alive;
    // Dropped before the code changes, while the meeting still has the code the phone joined by.
    auto drop = _dropPhoneIn(slot);
    co_await drop;
    if (!*alive)
        co_return;
    auto code = camera->meet->newCode();
    co_await code;
    if (!*alive)
        co_return;
    _bump();
}

// A slot that goes away, or whose code or PIN changes, must not keep the phone that joined on
// the old terms; a slot without a phone has nothing to drop.
QCoro::Task<void> IpCameraServer::_dropPhoneIn(QString slot, std::optional<QString> why)
{
    if (const IpCamPhone* phone = phoneIn(slot)) {
        auto drop = dropPhone(phone->peer, std::move(why));
        co_await drop;
    }
}

void IpCameraServer::unblockCamera(const QString& slot)
{
    // Each camera has its own guard, so lifting the blocks here leaves those of the other cameras
    // in force.
    if (CameraPtr camera = cameraFor(slot))
        camera->guard.unblockAll();
    _bump();
}

IpCameraServer::CameraPtr IpCameraServer::cameraFor(const QString& slot) const
{
    for (const CameraPtr& c : _cameras)
        if (c->slot == slot)
            return c;
    return nullptr;
}

// The pointer leads into _phones and holds only until that list changes; copy what is needed
// before a co_await.
const IpCamPhone* IpCameraServer::phoneIn(const QString& slot) const
{
    for (const IpCamPhone& p : _phones)
        if (p.slot == slot)
            return &p;
    return nullptr;
}

std::optional<QByteArray> IpCameraServer::thumbForSlot(const QString& slot) const
{
    const IpCamPhone* phone = phoneIn(slot);
    if (!phone)
        return std::nullopt;
    // Previews are stored by peer, not by slot, so a new phone in the same slot does not show the
    // picture of the one before it. Until its first preview arrives the answer is nullopt.
    const auto it = _thumbs.find(phone->peer);
    if (it == _thumbs.end())
        return std::nullopt;
    return it->second;
}

QString IpCameraServer::cameraLink(const IpCamSlot& camera) const
{
    return camera.meet->link(QStringLiteral("cam.php"));
}

QCoro::Task<void> IpCameraServer::wantThumbs(bool on)
{
    const int ms = on ? 200 : 0;
    if (ms == _thumbMs)
        co_return;
    // Kept for phones that join later. An interval of 0 means off, and asking twice for the same
    // setting sends nothing.
    _thumbMs = ms;
    const std::vector<IpCamPhone> phones = _phones;
    for (const IpCamPhone& p : phones)
        push(p.peer, QStringLiteral("ctrl"), Json{{"t", "thumbs"}, {"ms", ms}});
}

QCoro::Task<void> IpCameraServer::refreshIce()
{
    if (!_running)
        co_return;
    std::shared_ptr<bool> alive = _alive;
    Json ice = Json::array();
    try {
        auto fetch = lan->publicIce();
        ice = co_await fetch;
    } catch (const std::exception&) {
        // A failed fetch replaces the old list with an empty one; earlier servers are not kept.
        ice = Json::array();
    }
    if (!*alive)
        co_return;
    *_ice = ice.is_array() ? ice : Json::array();
    // Iterates over a copy because cameras may be added or removed while one of them takes the new
    // list.
    const std::vector<CameraPtr> cameras = _cameras;
    for (const CameraPtr& c : cameras) {
        auto update = c->meet->updateIce(*_ice);
        co_await update;
        if (!*alive)
            co_return;
    }
    _bump();
}
