#include "app/services/online_meet.h"

#include "app/models/json_read.h"

#include "app/services/secret_store.h"
#include "app/services/speech_http.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QDateTime>
#include <QDir>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace {

using MeetJson = nlohmann::ordered_json;

QString& meetServerOverride()
{
    static QString origin;
    return origin;
}

QString meetRandomHex(int digits)
{
    QByteArray bytes(digits / 2, '\0');
    for (char& c : bytes)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

bool meetCodeOk(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("^[a-f0-9]{16,32}$"));
    return code.match(text).hasMatch();
}

struct MeetReply {
    MeetJson body;      // the reply object when ok
    QString error;      // empty when ok
};

// One call of the mailbox API. Nothing about it is logged: bodies carry the keys.
QCoro::Task<MeetReply> meetCall(QByteArray body, std::chrono::milliseconds deadline)
{
    MeetReply out;
    const QString origin = OnlineMeet::serverAddress();
    if (origin.isEmpty()) {
        out.error = QStringLiteral("no_server");
        co_return out;
    }
    QNetworkRequest request(QUrl(origin + QStringLiteral("/cam_api.php")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    auto call = SpeechHttp::send(request, "POST", body, deadline, kJsonMessageCap);
    const SpeechHttpReply reply = co_await call;
    if (reply.failed || reply.timedOut || reply.tooLarge) {
        out.error = QStringLiteral("network");
        co_return out;
    }
    const std::optional<MeetJson> parsed = readJson(reply.body, kJsonMessageCap);
    if (!parsed || !parsed->is_object()) {
        out.error = QStringLiteral("bad_reply");
        co_return out;
    }
    const auto ok = parsed->find("ok");
    if (ok != parsed->end() && ok->is_boolean() && ok->get<bool>()) {
        out.body = *parsed;
        co_return out;
    }
    const auto error = parsed->find("error");
    if (error != parsed->end() && error->is_object()) {
        const auto code = error->find("code");
        if (code != error->end() && code->is_string())
            out.error = QString::fromStdString(code->get<std::string>());
    }
    if (out.error.isEmpty())
        out.error = QStringLiteral("bad_reply");
    co_return out;
}

QCoro::Task<void> meetPause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::max(0, ms));
    co_await timer;
}

} // namespace

QString OnlineMeet::serverAddress()
{
    if (!meetServerOverride().isEmpty())
        return meetServerOverride();
    QString origin = qEnvironmentVariable("TARNWICK_VIDEOCALL_URL").trimmed();
    while (origin.endsWith('/'))
        origin.chop(1);
    return origin;
}

void OnlineMeet::setServerAddress(const QString& origin)
{
    meetServerOverride() = origin;
}

OnlineMeet::OnlineMeet(QString kind, int maxPeers, MessageFn onMessage, QObject* parent)
    : QObject(parent)
    , _kind(std::move(kind))
    , _maxPeers(maxPeers)
    , _onMessage(std::move(onMessage))
    , _ice(std::make_unique<Json>(Json::array()))
    , _alive(std::make_shared<bool>(true))
{
}

OnlineMeet::~OnlineMeet()
{
    *_alive = false;
}

void OnlineMeet::setIce(const Json& list)
{
    *_ice = list.is_array() ? list : Json::array();
}

void OnlineMeet::_loadKeys()
{
    if (_loaded)
        return;
    _loaded = true;
    const QString path = AppDirs::files() + QStringLiteral("/ipcam/meet_") + _kind + QStringLiteral(".json");
    const Json doc = AtomicJsonFile::readSync(path, AtomicJsonFile::Shape::Object);
    auto field = [&](const char* key) {
        const QString stored = doc.is_object() ? jsonread::textForm(jsonread::find(doc, key)) : QString();
        // Keys are kept sealed; a plain value of an older file is read once.
        if (SecretStore::looksSealed(stored))
            return SecretStore::unseal(stored).value_or(QString());
        return stored;
    };
    _s = field("s");
    _pk = field("pk");
    _k = field("k");
    if (!meetCodeOk(_s) || _pk.size() < 32) {
        _s = meetRandomHex(16);
        _pk = meetRandomHex(32);
    }
    if (!meetCodeOk(_k))
        _k = meetRandomHex(16);
    _saveKeys();
}

void OnlineMeet::_saveKeys()
{
    const QString dir = AppDirs::files() + QStringLiteral("/ipcam");
    QDir().mkpath(dir);
    Json doc = Json::object();
    doc["s"] = _s.toStdString();
    doc["pk"] = SecretStore::seal(_pk).value_or(QString()).toStdString();
    doc["k"] = SecretStore::seal(_k).value_or(QString()).toStdString();
    AtomicJsonFile::writeSync(dir + QStringLiteral("/meet_") + _kind + QStringLiteral(".json"), doc);
}

void OnlineMeet::start()
{
    if (_running)
        return;
    _loadKeys();
    _running = true;
    _ready = false;
    _run(++_generation);
}

QCoro::Task<bool> OnlineMeet::_open()
{
    std::shared_ptr<bool> alive = _alive;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Json body{{"a", "pc_open"}, {"s", _s.toStdString()}, {"pk", _pk.toStdString()}, {"k", _k.toStdString()},
                  {"max", _maxPeers}};
        if (!_ice->empty())
            body["ice"] = *_ice;
        auto call = meetCall(QByteArray::fromStdString(body.dump()), std::chrono::seconds(10));
        const MeetReply reply = co_await call;
        if (!*alive)
            co_return false;
        if (reply.error.isEmpty()) {
            _cursor = 0;
            co_return true;
        }
        if (reply.error != QLatin1String("taken"))
            co_return false;
        // The code belongs to another computer: a new code and key, tried once more.
        _s = meetRandomHex(16);
        _pk = meetRandomHex(32);
        _saveKeys();
    }
    co_return false;
}

QCoro::Task<void> OnlineMeet::_run(int generation)
{
    std::shared_ptr<bool> alive = _alive;
    auto current = [&] { return *alive && _running && _generation == generation; };
    qint64 lastMove = 0;
    try {
        while (current()) {
            if (!_ready) {
                auto open = _open();
                const bool opened = co_await open;
                if (!current())
                    co_return;
                if (!opened) {
                    auto pause = meetPause(delays.failed);
                    co_await pause;
                    continue;
                }
                _ready = true;
                emit changed();
                if (!_outbox.empty())
                    _drainSends();
            }
            Json body{{"a", "pc_poll"}, {"s", _s.toStdString()}, {"pk", _pk.toStdString()}, {"since", _cursor}};
            auto call = meetCall(QByteArray::fromStdString(body.dump()), std::chrono::seconds(30));
            const MeetReply reply = co_await call;
            if (!current())
                co_return;
            if (!reply.error.isEmpty()) {
                if (reply.error == QLatin1String("no_session") || reply.error == QLatin1String("bad_key")) {
                    _ready = false;
                    emit changed();
                    continue;
                }
                auto pause = meetPause(delays.idle);
                co_await pause;
                continue;
            }
            const Json* cursor = jsonread::find(reply.body, "cursor");
            if (cursor && cursor->is_number_integer())
                _cursor = cursor->get<qint64>();
            const Json* messages = jsonread::find(reply.body, "messages");
            if (messages && messages->is_array() && !messages->empty()) {
                lastMove = QDateTime::currentMSecsSinceEpoch();
                for (const Json& m : *messages) {
                    if (!m.is_object())
                        continue;
                    const QString from = jsonread::textForm(jsonread::find(m, "from"));
                    const QString type = jsonread::textForm(jsonread::find(m, "type"));
                    const Json* data = jsonread::find(m, "data");
                    if (from.isEmpty() || type.isEmpty() || !_onMessage)
                        continue;
                    _onMessage(from, type, data && data->is_object() ? *data : Json::object());
                    if (!current())
                        co_return;
                }
            }
            const bool busy = lastMove > 0 && QDateTime::currentMSecsSinceEpoch() - lastMove < 30000;
            auto pause = meetPause(busy ? delays.active : delays.idle);
            co_await pause;
        }
    } catch (const std::exception&) {
        // A failed poll loop ends quietly; the next start makes a new one.
    }
}

QCoro::Task<void> OnlineMeet::stop()
{
    if (!_running)
        co_return;
    _running = false;
    ++_generation;
    const bool wasOpen = _ready;
    _ready = false;
    _outbox.clear();
    std::shared_ptr<bool> alive = _alive;
    if (wasOpen) {
        const Json body{{"a", "pc_close"}, {"s", _s.toStdString()}, {"pk", _pk.toStdString()}};
        auto call = meetCall(QByteArray::fromStdString(body.dump()), std::chrono::seconds(4));
        co_await call;
        if (!*alive)
            co_return;
    }
    emit changed();
}

QCoro::Task<void> OnlineMeet::newCode()
{
    _loadKeys();
    _k = meetRandomHex(16);
    _saveKeys();
    if (_running) {
        _ready = false;
        _run(++_generation);
    }
    emit changed();
    co_return;
}

QCoro::Task<void> OnlineMeet::updateIce(Json list)
{
    setIce(list);
    if (_running) {
        _ready = false;
        _run(++_generation);
        emit changed();
    }
    co_return;
}

QString OnlineMeet::link(const QString& page, const QString& hash) const
{
    QString out = serverAddress() + "/" + page + QStringLiteral("?s=") + _s + QStringLiteral("&k=") + _k;
    if (!hash.isEmpty())
        out += "#" + hash;
    return out;
}

void OnlineMeet::send(const QString& peer, const QString& type, const Json& data)
{
    if (!_running)
        return;
    Json body{{"a", "pc_send"}, {"s", _s.toStdString()}, {"pk", _pk.toStdString()}, {"to", peer.toStdString()},
              {"type", type.toStdString()}};
    if (!data.is_null())
        body["data"] = data;
    _enqueue(body);
}

void OnlineMeet::sendBatch(const QString& peer, const QString& type, const Json& batch)
{
    if (!_running)
        return;
    _enqueue(Json{{"a", "pc_send"}, {"s", _s.toStdString()}, {"pk", _pk.toStdString()}, {"to", peer.toStdString()},
                  {"type", type.toStdString()}, {"batch", batch}});
}

void OnlineMeet::_enqueue(const Json& body)
{
    _outbox.push_back(QByteArray::fromStdString(body.dump()));
    // Sent once the mailbox is open; until then they wait in order.
    if (_ready && !_sending)
        _drainSends();
}

QCoro::Task<void> OnlineMeet::_drainSends()
{
    if (_sending)
        co_return;
    _sending = true;
    std::shared_ptr<bool> alive = _alive;
    try {
        while (*alive && _running && _ready && !_outbox.empty()) {
            const QByteArray text = _outbox.front();
            _outbox.pop_front();
            auto call = meetCall(text, std::chrono::seconds(10));
            co_await call;
        }
    } catch (const std::exception&) {
    }
    if (*alive)
        _sending = false;
}
