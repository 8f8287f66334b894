/*
 * Runs a mailbox by posting JSON requests to one server endpoint and polling it for messages.
 * Starting loads or makes the identity, reads the base address, opens the mailbox and arms a
 * timer; each poll hands its messages to the handler in order and then arms the next one. Sending
 * has its own queue, emptied one request at a time beside the polling. The object may be destroyed
 * while a request is under way, so the opening, polling, sending and stopping coroutines hold a
 * copy of the shared alive flag and test it before they touch a member again.
 */
#include "app/services/online_meet.h"

#include "app/models/json_read.h"
#include "app/services/secret_store.h"
#include "app/services/settings_service.h"
#include "app/services/vc_trust.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace {

constexpr int kMeetConnectMs = 8000;
constexpr int kMeetTransferMs = 10000;

// Shared by all mailboxes of the process, so changing either address redirects every one of them
// from its next request on.
struct MeetBase {
    QString override;
    QString setting;
};

MeetBase& meetBase()
{
    static MeetBase base;
    return base;
}

// Only an https origin carries the keys; anything else counts as no mailbox at all.
QString meetHttpsOnly(QString origin)
{
    origin = origin.trimmed();
    // Callers put their own slash before the path, so every trailing one goes.
    while (origin.endsWith('/'))
        origin.chop(1);
    const QUrl url(origin);
    return url.scheme() == QLatin1String("https") && !url.host().isEmpty() ? origin : QString();
}

bool meetCodeOk(const QString& text)
{
    // Lower-case hex only, as `_hex` writes it: 8 random bytes give 16 digits, the shortest length
    // accepted here.
    static const QRegularExpression code(QStringLiteral("^[a-f0-9]{16,32}$"));
    return code.match(text).hasMatch();
}

QString meetOpened(const QString& stored)
{
    // A value that does not unseal (another user's, or damaged) reads as empty, so the
    // identity is made afresh rather than sent half-read.
    return SecretStore::unseal(stored).value_or(QString());
}

} // namespace

// Besides the server's codes, `_call` sets "no_server" and "network" itself. A refusal that names
// no code leaves `errorCode` empty, so success is told by `ok` alone.
struct OnlineMeet::Reply {
    Json body;         // the whole reply when ok
    bool ok = false;
    QString errorCode; // the server's code, "bad_reply", or empty
};

QString OnlineMeet::serverAddress()
{
    const MeetBase& base = meetBase();
    // An override that is not https gives no address at all; it does not fall back to the setting.
    return meetHttpsOnly(base.override.isEmpty() ? base.setting : base.override);
}

void OnlineMeet::setServerAddress(const QString& origin) { meetBase().override = origin; }

QCoro::Task<void> OnlineMeet::loadServerAddress()
{
    auto reading = SettingsService::readRaw(QString::fromLatin1(kBaseSetting));
    const std::optional<QString> value = co_await reading;
    // A setting that is absent clears the one read earlier; the override is not touched.
    meetBase().setting = value.value_or(QString());
}

OnlineMeet::OnlineMeet(QString kind, int maxPeers, MessageFn onMessage, QObject* parent)
    : QObject(parent)
    , _kind(std::move(kind))
    , _maxPeers(maxPeers)
    , _onMessage(std::move(onMessage))
    , _ice(std::make_unique<Json>(Json::array()))
    , _alive(std::make_shared<bool>(true))
{
    clock.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    clock.after = [](int ms, QObject* context, std::function<void()> fire) { QTimer::singleShot(ms, context, std::move(fire)); };
}

// Suspended coroutines own a share of this flag, so they can still read it after the object is
// gone.
OnlineMeet::~OnlineMeet() { *_alive = false; }

QString OnlineMeet::_hex(int bytes)
{
    QByteArray raw(bytes, '\0');
    // Keys and codes come from here, so a failing generator throws instead of leaving the
    // zero-filled buffer in use.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1)
        throw std::runtime_error("no secure random source");
    return QString::fromLatin1(raw.toHex());
}

// Anything but an array becomes an empty list, which `_open` leaves out of its request.
void OnlineMeet::setIce(const Json& list) { *_ice = list.is_array() ? list : Json::array(); }

void OnlineMeet::_load()
{
    // A non-empty id means the identity is already in memory; the file is read at most once.
    if (!_meetId.isEmpty())
        return;
    const QString path = AppDirs::files() + QStringLiteral("/ipcam/meet_") + _kind + QStringLiteral(".json");
    const Json doc = AtomicJsonFile::readSync(path, AtomicJsonFile::Shape::Object);
    auto text = [&](const char* key) { return doc.is_object() ? jsonread::textForm(jsonread::find(doc, key)) : QString(); };
    _meetId = text("s");
    _hostKey = meetOpened(text("pk"));
    _linkCode = meetOpened(text("k"));
    // The three values stand or fall together: if one is missing, malformed or does not unseal,
    // all are made anew. An absent file takes the same path, since every field then reads as
    // empty.
    if (meetCodeOk(_meetId) && meetCodeOk(_linkCode) && _hostKey.size() >= 16)
        return;
    _meetId = _hex(8);
    _hostKey = _hex(16);
    _linkCode = _hex(8);
    _save();
}

void OnlineMeet::_save()
{
    const QString dir = AppDirs::files() + QStringLiteral("/ipcam");
    QDir().mkpath(dir);
    // Both secrets must be sealed before anything is written; only the mailbox id is stored as
    // plain text.
    const std::optional<QString> pk = SecretStore::seal(_hostKey);
    const std::optional<QString> k = SecretStore::seal(_linkCode);
    if (!pk || !k)
        return; // never written in the clear; the identity lives for this run only
    Json doc = Json::object();
    doc["s"] = _meetId.toStdString();
    doc["pk"] = pk->toStdString();
    doc["k"] = k->toStdString();
    AtomicJsonFile::writeSync(dir + QStringLiteral("/meet_") + _kind + QStringLiteral(".json"), doc);
}

OnlineMeet::Json OnlineMeet::_body(const char* action) const
{
    // The common part of every request; callers add the fields of their action.
    return Json{{"a", action}, {"s", _meetId.toStdString()}, {"pk", _hostKey.toStdString()}};
}

// One request. Nothing about it is logged: bodies carry the keys. The connection must
// stand within 8 s, the transfer then has 10 s; `limitMs` cuts the whole call short on
// the mailbox's clock.
QCoro::Task<OnlineMeet::Reply> OnlineMeet::_call(QByteArray body, int limitMs)
{
    Reply out;
    const QString origin = serverAddress();
    if (origin.isEmpty()) {
        out.errorCode = QStringLiteral("no_server");
        co_return out;
    }
    // One client for every mailbox, living as long as the application: a mailbox may go
    // away (a camera removed) from inside one of its own replies' signals.
    static QNetworkAccessManager* client = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(QUrl(origin + QStringLiteral("/cam_api.php")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, not put in their place, so publicly issued certificates
    // still verify.
    if (const auto& trust = VcTrust::context())
        tls.addCaCertificates(trust->caCertificates());
    request.setSslConfiguration(tls);
    QPointer<QNetworkReply> reply = client->post(request, body);
    // One watch, owned by the reply: 8 s for the connection, then 10 s without progress
    // for the transfer.
    auto* watch = new QTimer(reply.data());
    watch->setSingleShot(true);
    // Starting a running timer restarts it, so each signal replaces the limit set by the one
    // before. A slow download therefore goes on as long as no gap between signals reaches 10 s.
    const auto rearm = [watch](int ms) { return [watch, ms] { watch->start(ms); }; };
    connect(reply.data(), &QNetworkReply::socketStartedConnecting, watch, rearm(kMeetConnectMs));
    connect(reply.data(), &QNetworkReply::requestSent, watch, rearm(kMeetTransferMs));
    connect(reply.data(), &QNetworkReply::metaDataChanged, watch, rearm(kMeetTransferMs));
    connect(reply.data(), &QNetworkReply::downloadProgress, watch, rearm(kMeetTransferMs));
    connect(watch, &QTimer::timeout, reply.data(), &QNetworkReply::abort);
    // Zero means no overall limit. Aborting makes the reply finish, which ends the wait below.
    if (limitMs > 0)
        clock.after(limitMs, reply.data(), [reply] {
            if (reply && reply->isRunning())
                reply->abort();
        });
    if (reply && reply->isRunning())
        co_await qCoro(reply.data()).waitForFinished();
    // The reply belongs to the shared client and can be deleted with it during the wait; the
    // guarded pointer is then null.
    if (!reply) {
        out.errorCode = QStringLiteral("network");
        co_return out;
    }
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    // Qt also reports HTTP error statuses as errors, yet those replies may carry a JSON code. Only
    // status 0, where no response came, counts as a network failure: a 403 goes on to the parser,
    // a refused connection stops here.
    if (reply->error() != QNetworkReply::NoError && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) {
        out.errorCode = QStringLiteral("network");
        co_return out;
    }
    // Read whatever the status: the server answers its codes with any.
    const std::optional<Json> parsed = readJson(reply->readAll(), kJsonMessageCap);
    if (!parsed || !parsed->is_object()) {
        out.errorCode = QStringLiteral("bad_reply");
        co_return out;
    }
    const Json* ok = jsonread::find(*parsed, "ok");
    // Only the boolean true is success; 1 or "true" is treated as a refusal.
    if (ok && ok->is_boolean() && ok->get<bool>()) {
        out.ok = true;
        out.body = *parsed;
        co_return out;
    }
    const Json* error = jsonread::find(*parsed, "error");
    if (error && error->is_object())
        if (const Json* code = jsonread::find(*error, "code"); code && code->is_string())
            out.errorCode = QString::fromStdString(code->get<std::string>());
    co_return out;
}

void OnlineMeet::start()
{
    if (_running)
        return;
    _running = true;
    _begin();
}

QCoro::Task<void> OnlineMeet::_begin()
{
    std::shared_ptr<bool> alive = _alive;
    // Runs before the first suspension, so the id and link code exist by the time `start` returns.
    _load();
    auto reading = loadServerAddress();
    co_await reading;
    // `stop` may have been called while the setting was read.
    if (!*alive || !_running)
        co_return;
    auto opening = _open();
    co_await opening;
    // Armed even when the open failed: the first tick then tries again.
    if (*alive)
        _arm(0);
}

QCoro::Task<void> OnlineMeet::_open()
{
    std::shared_ptr<bool> alive = _alive;
    // The second round happens only after "taken"; any other refusal ends the loop at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Json body = _body("pc_open");
        body["k"] = _linkCode.toStdString();
        body["max"] = _maxPeers;
        if (!_ice->empty())
            body["ice"] = *_ice;
        auto calling = _call(QByteArray::fromStdString(body.dump()));
        const Reply reply = co_await calling;
        if (!*alive)
            co_return;
        if (reply.ok) {
            _isOpen = true;
            _cursor = 0;
            emit changed();
            co_return;
        }
        // `_isOpen` keeps its value here, so a failed reopen from `updateIce` leaves an open
        // mailbox polling, while a closed one is retried by `_tick`.
        if (reply.errorCode != QLatin1String("taken") || attempt > 0)
            co_return;
        // The id belongs to another computer's key: a new id and key, the same link code.
        _meetId = _hex(8);
        _hostKey = _hex(16);
        _save();
    }
}

void OnlineMeet::_arm(int ms)
{
    // Each call outdates the timers armed before it. If the timer numbered 4 fires after a call
    // made the count 5, it does nothing, so at most one pending timer can start a poll.
    const int armed = ++_armed;
    if (!_running)
        return;
    clock.after(ms, this, [this, armed] {
        if (_running && _armed == armed)
            _tick();
    });
}

QCoro::Task<void> OnlineMeet::_tick()
{
    // Without a mailbox base the mailbox stays closed until the next start.
    if (!_running || _ticking || serverAddress().isEmpty())
        co_return;
    // Polls never overlap, even if a timer fires while a handler is still working; the tick in
    // progress arms the next one when it ends.
    _ticking = true;
    std::shared_ptr<bool> alive = _alive;
    if (!_isOpen) {
        auto opening = _open();
        co_await opening;
        if (!*alive)
            co_return;
        if (!_isOpen) {
            _ticking = false;
            // A refused open is tried again after 8 s, slower than either polling pace.
            _arm(kRefusedMs);
            co_return;
        }
    }
    Json body = _body("pc_poll");
    body["since"] = _cursor;
    auto calling = _call(QByteArray::fromStdString(body.dump()));
    const Reply reply = co_await calling;
    if (!*alive)
        co_return;
    if (reply.ok) {
        // Taken over before the messages are handled, so the next poll moves on even when a
        // handler fails. A reply without a numeric cursor keeps the old position.
        if (const Json* cursor = jsonread::find(reply.body, "cursor"); cursor && cursor->is_number())
            _cursor = cursor->is_number_float() ? std::int64_t(cursor->get<double>()) : cursor->get<std::int64_t>();
        const Json* messages = jsonread::find(reply.body, "messages");
        for (const Json& m : messages && messages->is_array() ? *messages : Json::array()) {
            const QString from = m.is_object() ? jsonread::textForm(jsonread::find(m, "from")) : QString();
            const QString type = m.is_object() ? jsonread::textForm(jsonread::find(m, "type")) : QString();
            if (from.isEmpty() || type.isEmpty())
                continue;
            // Every usable message extends the quick polling; entries without a sender or type
            // were skipped above and do not.
            _busyUntil = clock.now() + kBusyWindowMs;
            const Json* data = jsonread::find(m, "data");
            try {
                if (_onMessage) {
                    auto handling = _onMessage(from, type, data && data->is_object() ? *data : Json::object());
                    co_await handling;
                }
            } catch (const std::exception&) {
                // One failing handler does not hold back the later messages.
            }
            // The handler itself may have destroyed this mailbox; the remaining messages are then
            // dropped.
            if (!*alive)
                co_return;
        }
    } else if (reply.errorCode == QLatin1String("no_session") || reply.errorCode == QLatin1String("bad_key")) {
        // The server no longer knows this session or key, so the next tick opens again before
        // polling. Other failures, such as a lost network, leave the mailbox open and are simply
        // polled again.
        _isOpen = false;
        emit changed();
    }
    _ticking = false;
    // A message handled at 100000 ms keeps the window open until 130000: a poll ending at 129999
    // is followed after 700 ms, one ending at 130000 after 4000 ms.
    _arm(clock.now() < _busyUntil ? kBusyMs : kIdleMs);
}

QCoro::Task<void> OnlineMeet::stop()
{
    if (!_running)
        co_return;
    // Cleared first, so `send` takes nothing new while the queue empties; the new `_armed` number
    // disables the timer still pending.
    _running = false;
    ++_armed;
    std::shared_ptr<bool> alive = _alive;
    // What was sent before (a "gone" to each phone) still leaves ahead of the close.
    while (_sending) {
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await turn;
        if (!*alive)
            co_return;
    }
    if (!_outbox.empty()) {
        auto draining = _drainSends();
        co_await draining;
        if (!*alive)
            co_return;
    }
    if (_isOpen) {
        // The limit covers this call only; the sends awaited above keep their own. The result is
        // not looked at, and the mailbox counts as closed either way.
        auto closing = _call(QByteArray::fromStdString(_body("pc_close").dump()), kCloseLimitMs);
        co_await closing;
        if (!*alive)
            co_return;
    }
    _isOpen = false;
    emit changed();
}

QCoro::Task<void> OnlineMeet::newCode()
{
    // Must come before the new code is set: loading later would overwrite it with the stored one.
    _load();
    _linkCode = _hex(8);
    _save();
    if (_running) {
        // Not ready until the server accepts the new code. If this open fails, polling repeats it;
        // while stopped, the code is only saved for the next start.
        _isOpen = false;
        auto opening = _open();
        co_await opening;
    }
    emit changed();
}

QCoro::Task<void> OnlineMeet::updateIce(Json list)
{
    setIce(list);
    // The list travels only with "pc_open", so a running mailbox is opened again to pass it on; a
    // stopped one sends it at its next start.
    if (_running) {
        auto opening = _open();
        co_await opening;
    }
}

QString OnlineMeet::link(const QString& page, const QString& hash) const
{
    // Needs the identity, which `start` or `newCode` loads. Id and code are hex and need no
    // escaping; `page` and `hash` go in as given.
    QString out = serverAddress() + "/" + page + QStringLiteral("?s=") + _meetId + QStringLiteral("&k=") + _linkCode;
    if (!hash.isEmpty())
        out += "#" + hash;
    return out;
}

void OnlineMeet::send(const QString& peer, const QString& type, const Json& data)
{
    if (!_running)
        return;
    Json body = _body("pc_send");
    body["to"] = peer.toStdString();
    body["type"] = type.toStdString();
    body["data"] = data;
    _enqueue(std::move(body));
}

void OnlineMeet::sendBatch(const QString& peer, const QString& type, const Json& batch)
{
    if (!_running)
        return;
    Json body = _body("pc_send");
    body["to"] = peer.toStdString();
    body["type"] = type.toStdString();
    // The whole batch goes out as one request, under "batch" where `send` uses "data".
    body["batch"] = batch;
    _enqueue(std::move(body));
}

void OnlineMeet::_enqueue(Json body)
{
    // Sending quickens polling too, as an answer may follow. A pause already armed still runs its
    // full length, up to 4 s.
    _busyUntil = clock.now() + kBusyWindowMs;
    _outbox.push_back(QByteArray::fromStdString(body.dump()));
    // Not awaited: the caller returns at the first suspension. A drain already running picks the
    // new entry up itself.
    if (!_sending)
        _drainSends();
}

QCoro::Task<void> OnlineMeet::_drainSends()
{
    if (_sending)
        co_return;
    _sending = true;
    std::shared_ptr<bool> alive = _alive;
    // The flag is tested first because the queue is gone once the object is.
    while (*alive && !_outbox.empty()) {
        const QByteArray text = _outbox.front();
        // Removed before it is sent, so a failed request is not repeated and cannot block those
        // behind it.
        _outbox.pop_front();
        auto calling = _call(text);
        co_await calling;
    }
    if (*alive)
        _sending = false;
}
