#include "app/services/cloudflare_turn_key.h"
#include "app/services/live/live_poll_clock.h"

#include "app/services/api_service.h"
#include "app/services/secret_store.h"
#include "app/services/settings_service.h"
#include "app/services/vc_trust.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QUrl>

namespace {

const char* const kTurnSealedPrefix = "sealed:";
const char* const kTurnRawPrefix = "raw:";

QString turnText(const CloudflareTurnKey::Json& map, const char* key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The key pair out of the stored file: sealed with this user's key, or the older plain
// form. Anything else (another system's protection included) loads as no key.
std::optional<std::pair<QString, QString>> turnOpenKeyFile(const QByteArray& stored, bool* plain)
{
    const QByteArray text = stored.trimmed();
    std::optional<QByteArray> json;
    *plain = false;
    if (text.startsWith(kTurnSealedPrefix))
        json = SecretStore::unsealBytes(QByteArray::fromBase64(text.mid(int(qstrlen(kTurnSealedPrefix)))));
    else if (text.startsWith(kTurnRawPrefix)) {
        json = QByteArray::fromBase64(text.mid(int(qstrlen(kTurnRawPrefix))));
        *plain = true;
    }
    if (!json)
        return std::nullopt;
    const std::optional<CloudflareTurnKey::Json> map = readJson(*json, kJsonMessageCap);
    if (!map || !map->is_object())
        return std::nullopt;
    return std::make_pair(turnText(*map, "key_id"), turnText(*map, "api_token"));
}

QCoro::Task<QString> turnSetting(const char* key)
{
    auto reading = SettingsService::readRaw(QString::fromLatin1(key));
    const std::optional<QString> value = co_await reading;
    co_return value.value_or(QString()).trimmed();
}

// Step 6 and 7 of the reply: the relay URLs in reply order with the last username and
// credential given for them, kept only on the service's own relay host and ports.
std::optional<std::vector<CloudflareTurnKey::Json>> turnIceOf(const CloudflareTurnKey::Json& servers, const QString& stunHost,
                                                             const QString& relayHost)
{
    using Json = CloudflareTurnKey::Json;
    const QStringList allowed = {QStringLiteral("turn:%1:3478?transport=udp").arg(relayHost),
                                 QStringLiteral("turn:%1:3478?transport=tcp").arg(relayHost),
                                 QStringLiteral("turns:%1:443?transport=tcp").arg(relayHost),
                                 QStringLiteral("turn:%1:443?transport=udp").arg(relayHost)};
    Json kept = Json::array();
    QString username;
    QString credential;
    for (const Json& entry : servers) {
        if (!entry.is_object())
            continue;
        const auto urlsAt = entry.find("urls");
        if (urlsAt == entry.end())
            continue;
        const Json urls = urlsAt->is_array() ? *urlsAt : Json::array({*urlsAt});
        for (const Json& url : urls) {
            if (!url.is_string())
                continue;
            const QString text = QString::fromStdString(url.get<std::string>());
            if (!text.startsWith(QLatin1String("turn")))
                continue;
            if (entry.contains("username") && entry["username"].is_string())
                username = turnText(entry, "username");
            if (entry.contains("credential") && entry["credential"].is_string())
                credential = turnText(entry, "credential");
            if (!relayHost.isEmpty() && allowed.contains(text))
                kept.push_back(url);
        }
    }
    if (kept.empty() || username.isEmpty() || credential.isEmpty())
        return std::nullopt;
    return std::vector<Json>{Json{{"urls", Json::array({QStringLiteral("stun:%1:3478").arg(stunHost).toStdString()})}},
                             Json{{"urls", kept}, {"username", username.toStdString()}, {"credential", credential.toStdString()}}};
}

} // namespace

CloudflareTurnKey& CloudflareTurnKey::instance()
{
    static CloudflareTurnKey store;
    return store;
}

CloudflareTurnKey::CloudflareTurnKey(QObject* parent)
    : QObject(parent)
{
}

CloudflareTurnKey::~CloudflareTurnKey() = default;

QString CloudflareTurnKey::folder()
{
    return AppDirs::files() + QStringLiteral("/ipcam");
}

QString CloudflareTurnKey::prefsFile()
{
    return folder() + QStringLiteral("/public_mode.json");
}

QString CloudflareTurnKey::keyFile()
{
    return folder() + QStringLiteral("/cf_turn_key.dat");
}

void CloudflareTurnKey::setState(bool publicMode, QString keyId, QString apiToken, bool savedInAccount)
{
    _publicMode = publicMode;
    _keyId = std::move(keyId);
    _apiToken = std::move(apiToken);
    _savedInAccount = savedInAccount;
    emit changed();
}

void CloudflareTurnKey::dropIce()
{
    _iceCache.reset();
    _iceUntilMs = 0;
}

QNetworkAccessManager* CloudflareTurnKey::client()
{
    if (!_client)
        _client = new QNetworkAccessManager(this);
    return _client;
}

QCoro::Task<void> CloudflareTurnKey::savePrefs()
{
    QDir().mkpath(folder());
    auto writing = AtomicJsonFile::write(prefsFile(), Json{{"on", _publicMode}, {"account", _savedInAccount}});
    co_await writing;
}

QCoro::Task<void> CloudflareTurnKey::load()
{
    if (_loaded)
        co_return;
    _loaded = true;
    auto reading = AtomicJsonFile::read(prefsFile(), AtomicJsonFile::Shape::Object);
    const Json prefs = co_await reading;
    bool on = _publicMode;
    bool account = _savedInAccount;
    if (prefs.is_object()) {
        on = prefs.value("on", Json()).is_boolean() && prefs["on"].get<bool>();
        account = prefs.value("account", Json()).is_boolean() && prefs["account"].get<bool>();
    }
    QString id = _keyId;
    QString token = _apiToken;
    QFile file(keyFile());
    if (file.open(QIODevice::ReadOnly)) {
        bool plain = false;
        if (const auto pair = turnOpenKeyFile(file.read(64 * 1024), &plain)) {
            id = pair->first;
            token = pair->second;
            // The older plain form is sealed at once.
            if (plain && writeKeyFile(id, token))
                AppLogger::warn(QStringLiteral("PublicMode"), QStringLiteral("the older key file could not be sealed"));
        }
    }
    setState(on, id, token, account);
}

QCoro::Task<void> CloudflareTurnKey::setPublicMode(bool on)
{
    _publicMode = on;
    dropIce();
    auto saving = savePrefs();
    co_await saving;
    emit changed();
}

QCoro::Task<CloudflareTurnKey::Minted> CloudflareTurnKey::mint(QString keyId, QString apiToken)
{
    static const QRegularExpression idForm(QStringLiteral("^[A-Za-z0-9]{16,64}$"));
    if (!idForm.match(keyId).hasMatch())
        co_return QStringLiteral("The Turn Token ID does not look right. Copy it again from Cloudflare.");
    if (apiToken.size() < 20)
        co_return QStringLiteral("The API Token does not look right. Copy it again from Cloudflare.");
    auto readingBase = turnSetting(kServiceBaseKey);
    const QString base = co_await readingBase;
    auto readingStun = turnSetting(kStunHostKey);
    const QString stunHost = co_await readingStun;
    auto readingRelay = turnSetting(kRelayHostKey);
    const QString relayHost = co_await readingRelay;
    const QUrl url(base + QStringLiteral("/v1/turn/keys/") + QString::fromUtf8(QUrl::toPercentEncoding(keyId))
                   + QStringLiteral("/credentials/generate-ice-servers"));
    if (base.isEmpty() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return QStringLiteral("Could not reach Cloudflare. Check the internet and try again.");
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + apiToken.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    request.setTransferTimeout(requestTimeoutMs);
    // The platform's roots widened by the call client's anchors, never narrowed.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (const auto& trust = VcTrust::context())
        tls.addCaCertificates(trust->caCertificates());
    request.setSslConfiguration(tls);
    const QByteArray body = QByteArrayLiteral("{\"ttl\":") + QByteArray::number(kAskTtlSeconds) + '}';
    QPointer<QNetworkReply> reply = client()->post(request, body);
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        co_return QStringLiteral("Could not reach Cloudflare. Check the internet and try again.");
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
        co_return reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError
            ? QStringLiteral("Cloudflare did not answer in time. Check the internet and try again.")
            : QStringLiteral("Could not reach Cloudflare. Check the internet and try again.");
    }
    if (status == 401 || status == 403)
        co_return QStringLiteral("Cloudflare did not accept this key. Check the Turn Token ID and the API Token.");
    if (status == 404)
        co_return QStringLiteral("Cloudflare could not find this Turn Token ID.");
    if (status < 200 || status > 299)
        co_return QStringLiteral("Cloudflare did not answer properly. Please try again in a moment.");
    const std::optional<Json> reply_ = readJson(reply->readAll(), kJsonMessageCap);
    if (!reply_)
        co_return QStringLiteral("Could not reach Cloudflare. Check the internet and try again.");
    Json servers = reply_->is_object() ? reply_->value("iceServers", Json()) : Json();
    if (servers.is_object())
        servers = Json::array({servers});
    if (!servers.is_array())
        co_return QStringLiteral("Cloudflare did not answer properly. Please try again in a moment.");
    std::optional<std::vector<Json>> ice = turnIceOf(servers, stunHost, relayHost);
    if (!ice)
        co_return QStringLiteral("Cloudflare did not return a relay for this key.");
    co_return std::move(*ice);
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::test(QString keyId, QString apiToken)
{
    auto minting = mint(keyId.trimmed(), apiToken.trimmed());
    const Minted minted = co_await minting;
    if (const QString* failure = std::get_if<QString>(&minted))
        co_return *failure;
    co_return std::nullopt;
}

QCoro::Task<std::vector<CloudflareTurnKey::Json>> CloudflareTurnKey::publicIce()
{
    auto loading = load();
    co_await loading;
    if (!active())
        co_return std::vector<Json>{};
    if (_iceCache && LivePollClock::now() < _iceUntilMs)
        co_return *_iceCache;
    auto minting = mint(_keyId, _apiToken);
    Minted minted = co_await minting;
    if (auto* ice = std::get_if<std::vector<Json>>(&minted)) {
        _iceCache = *ice;
        _iceUntilMs = LivePollClock::now() + std::int64_t(kKeepSeconds) * 1000;
        co_return std::move(*ice);
    }
    co_return std::vector<Json>{};
}

std::optional<QString> CloudflareTurnKey::writeKeyFile(const QString& keyId, const QString& apiToken)
{
    const QByteArray plain = QByteArray::fromStdString(Json{{"key_id", keyId.toStdString()}, {"api_token", apiToken.toStdString()}}.dump());
    const std::optional<QByteArray> sealed = SecretStore::sealBytes(plain);
    if (!sealed)
        return QStringLiteral("This computer could not store the key securely. Please try again.");
    QDir().mkpath(folder());
    QSaveFile file(keyFile());
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("This computer could not store the key. Please try again.");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray(kTurnSealedPrefix) + sealed->toBase64());
    if (!file.commit())
        return QStringLiteral("This computer could not store the key. Please try again.");
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::saveLocal(QString keyId, QString apiToken)
{
    const QString id = keyId.trimmed();
    const QString token = apiToken.trimmed();
    if (std::optional<QString> failure = writeKeyFile(id, token))
        co_return failure;
    dropIce();
    setState(_publicMode, id, token, _savedInAccount);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::saveToAccount()
{
    if (!hasKey())
        co_return QStringLiteral("Add a key first.");
    Json body{{"key_id", _keyId.toStdString()},
              {"api_token", _apiToken.toStdString()},
              {"consent", true},
              {"consent_version", kConsentVersion}};
    Json answer;
    try {
        auto posting = ApiService::instance().post(QStringLiteral("turn_keys/save"), std::move(body));
        answer = co_await posting;
    } catch (const std::exception&) {
        co_return QStringLiteral("The key could not be saved to your account. Check the internet and try again.");
    }
    if (answer.is_object() && answer.value("status", Json()) == Json(true)) {
        _savedInAccount = true;
        auto saving = savePrefs();
        co_await saving;
        emit changed();
        co_return std::nullopt;
    }
    const QString message = answer.is_object() ? turnText(answer, "message") : QString();
    co_return message.isEmpty() ? QStringLiteral("The key could not be saved to your account.") : message;
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::deleteFromAccount()
{
    try {
        auto posting = ApiService::instance().post(QStringLiteral("turn_keys/delete"), Json::object());
        co_await posting;
    } catch (const std::exception&) {
        AppLogger::warn(QStringLiteral("PublicMode"), QStringLiteral("the account copy could not be deleted"));
    }
    _savedInAccount = false;
    auto saving = savePrefs();
    co_await saving;
    emit changed();
    co_return std::nullopt;
}

QCoro::Task<bool> CloudflareTurnKey::loadFromAccount()
{
    Json answer;
    try {
        auto getting = ApiService::instance().get(QStringLiteral("turn_keys/get"));
        answer = co_await getting;
    } catch (const std::exception&) {
        co_return false;
    }
    if (!answer.is_object() || answer.value("status", Json()) != Json(true) || answer.value("saved", Json()) != Json(true))
        co_return false;
    const QString id = turnText(answer, "key_id");
    const QString token = turnText(answer, "api_token");
    if (id.isEmpty() || token.isEmpty())
        co_return false;
    auto storing = saveLocal(id, token);
    const std::optional<QString> failed = co_await storing;
    if (failed)
        co_return false;
    _savedInAccount = true;
    auto saving = savePrefs();
    co_await saving;
    emit changed();
    co_return true;
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::removeKey(bool alsoFromAccount)
{
    // A key file that stays on disk keeps the key loaded: saying "removed" would leave
    // the sealed secret behind without the user knowing.
    if (QFile::exists(keyFile()) && !QFile::remove(keyFile()))
        co_return QStringLiteral("This computer could not remove the key. Please try again.");
    dropIce();
    _keyId.clear();
    _apiToken.clear();
    if (alsoFromAccount) {
        auto deleting = deleteFromAccount();
        co_await deleting;
    }
    emit changed();
    co_return std::nullopt;
}
