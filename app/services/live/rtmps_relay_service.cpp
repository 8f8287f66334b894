#include "app/services/live/rtmps_relay_service.h"

#include "app/services/app_trust_overrides.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHostAddress>
#include <QPromise>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <chrono>

#include <map>
#include <memory>

namespace {

// Bytes held for a slow side before the other side stops being read (the kernel then
// slows the sender down).
constexpr qint64 kRelayBacklogBytes = RtmpsRelayService::kBacklogBytes;
constexpr qint64 kRelayChunkBytes = 64 * 1024;
constexpr int kRelayCloseGraceMs = 10000;
constexpr qint64 kRelayReportMs = 8000;
constexpr int kRelayConnectMs = 12000;

// The most bytes any relay connection held unsent for one side (tests read it).
std::atomic<qint64>& relayPendingPeak()
{
    static std::atomic<qint64> peak{0};
    return peak;
}

void notePending(qint64 bytes)
{
    qint64 seen = relayPendingPeak().load();
    while (bytes > seen && !relayPendingPeak().compare_exchange_weak(seen, bytes)) {
    }
}

struct RelayTarget {
    QString host;
    quint16 port = 443;
    QString path;
};

std::optional<RelayTarget> parseRelayTarget(const QString& url)
{
    const QString trimmed = url.trimmed();
    const QLatin1String scheme("rtmps://");
    if (!trimmed.startsWith(scheme, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = trimmed.mid(scheme.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? rest : rest.left(slash);
    RelayTarget target;
    target.path = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    // Host and port only: user information would send a name where the host should be.
    // A bracketed address literal is not a host name the certificate could be checked against.
    if (authority.isEmpty() || authority.contains(QLatin1Char('@')) || authority.startsWith(QLatin1Char('[')))
        return std::nullopt;
    QUrl parsed;
    parsed.setScheme(QStringLiteral("rtmps"));
    parsed.setAuthority(authority, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    const int colon = int(authority.lastIndexOf(QLatin1Char(':')));
    if (colon >= 0 && !authority.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        const uint port = authority.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        target.port = quint16(port);
    }
    target.host = parsed.host();
    return target;
}

QList<QSslCertificate>& relayExtraCas()
{
    static QList<QSslCertificate> cas;
    return cas;
}

// One accepted connection and its TLS leg. Nothing goes to the server before its
// certificate was verified; when either side ends, the other is flushed and closed.
class RelayPipe : public QObject {
public:
    RelayPipe(QTcpSocket* local, const RelayTarget& target, const QSslConfiguration& tls,
              std::atomic<bool>* certificateRefused, QObject* parent)
        : QObject(parent), local_(local), remote_(new QSslSocket(this))
    {
        connect(remote_, &QSslSocket::sslErrors, this,
                [certificateRefused](const QList<QSslError>&) { certificateRefused->store(true); });
        local_->setParent(this);
        local_->setReadBufferSize(kRelayBacklogBytes);
        remote_->setReadBufferSize(kRelayBacklogBytes);
        remote_->setSslConfiguration(tls);
        remote_->setPeerVerifyName(target.host);
        local_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(remote_, &QSslSocket::connected, this,
                [this] { remote_->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        // A server that never completes the handshake does not hold the encoder's connection.
        QTimer::singleShot(kRelayConnectMs, this, [this] {
            if (!remote_->isEncrypted())
                finish();
        });
        connect(remote_, &QSslSocket::encrypted, this, [this] { pump(); });
        connect(local_, &QTcpSocket::readyRead, this, [this] { pump(); });
        connect(remote_, &QSslSocket::readyRead, this, [this] { pump(); });
        connect(local_, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(remote_, &QSslSocket::encryptedBytesWritten, this, [this] { pump(); });
        connect(remote_, &QSslSocket::errorOccurred, this, [this] { finish(); });
        connect(remote_, &QSslSocket::disconnected, this, [this] { finish(); });
        connect(local_, &QTcpSocket::errorOccurred, this, [this] { finish(); });
        connect(local_, &QTcpSocket::disconnected, this, [this] { finish(); });
        remote_->connectToHostEncrypted(target.host, target.port);
    }

private:
    void pump()
    {
        if (finished_ || !remote_->isEncrypted())
            return;
        // The TLS socket encrypts at once, so what waits for a slow server sits in its
        // encrypted queue rather than in bytesToWrite().
        const auto remotePending = [this] { return remote_->bytesToWrite() + remote_->encryptedBytesToWrite(); };
        while (local_->bytesAvailable() > 0 && remotePending() < kRelayBacklogBytes)
            remote_->write(local_->read(kRelayChunkBytes));
        while (remote_->bytesAvailable() > 0 && local_->bytesToWrite() < kRelayBacklogBytes)
            local_->write(remote_->read(kRelayChunkBytes));
        notePending(qMax(remotePending(), local_->bytesToWrite()));
    }

    void finish()
    {
        if (!finished_) {
            finished_ = true;
            if (remote_->isEncrypted()) {
                // What one side sent before it left still reaches the other.
                if (remote_->bytesAvailable() > 0 && local_->state() == QAbstractSocket::ConnectedState)
                    local_->write(remote_->readAll());
                if (local_->bytesAvailable() > 0 && remote_->state() == QAbstractSocket::ConnectedState)
                    remote_->write(local_->readAll());
                local_->disconnectFromHost();
                remote_->disconnectFromHost();
                // A peer that never confirms the close does not keep the pipe.
                QTimer::singleShot(kRelayCloseGraceMs, this, [this] {
                    local_->abort();
                    remote_->abort();
                    deleteLater();
                });
            } else {
                local_->abort();
                remote_->abort();
            }
        }
        if (local_->state() == QAbstractSocket::UnconnectedState && remote_->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    }

    QTcpSocket* local_;
    QSslSocket* remote_;
    bool finished_ = false;
};

class RtmpsRelay : public QObject {
public:
    explicit RtmpsRelay(RelayTarget target) : target_(std::move(target))
    {
        // The app's one trust list (the system's roots, the built-in anchors and the
        // authorities it was given), so a server the app trusts elsewhere is reached here too.
        tls_ = AppTrustOverrides::configurationFor(std::nullopt);
        QList<QSslCertificate> roots = tls_.caCertificates();
        if (roots.isEmpty())
            roots = QSslConfiguration::systemCaCertificates();
        for (const QSslCertificate& cert : relayExtraCas())
            if (!roots.contains(cert))
                roots << cert;
        tls_.setCaCertificates(roots);
        tls_.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls_.setProtocol(QSsl::TlsV1_2OrLater);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* local = server_.nextPendingConnection())
                new RelayPipe(local, target_, tls_, &certificateRefused, this);
        });
    }

    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }

    // A connection was closed because the server's certificate was not trusted.
    std::atomic<bool> certificateRefused{false};

    QString localUrl() const
    {
        return QStringLiteral("rtmp://127.0.0.1:%1%2").arg(server_.serverPort()).arg(target_.path);
    }

private:
    RelayTarget target_;
    QSslConfiguration tls_;
    QTcpServer server_{this}; // a child, so it moves to the relay's thread with it
};

// One relay on a thread of its own, so a busy interface never holds a live stream
// back. `ready` gives the local URL once the relay listens (empty when it cannot).
class RelayHost {
public:
    RelayHost(const RelayTarget& target, const QString& threadName)
        : serial(nextSerial()), relay_(new RtmpsRelay(target))
    {
        thread_.setObjectName(threadName);
        relay_->moveToThread(&thread_);
        thread_.start();
        promise_.start();
        ready = promise_.future();
        RtmpsRelay* relay = relay_;
        QPromise<QString>* promise = &promise_;
        QMetaObject::invokeMethod(
            relay_,
            [relay, promise] {
                promise->addResult(relay->listen() ? relay->localUrl() : QString());
                promise->finish();
            },
            Qt::QueuedConnection);
    }
    ~RelayHost()
    {
        // Closes the listener and every connection on the relay's own thread.
        QMetaObject::invokeMethod(relay_, [relay = relay_] { delete relay; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    RelayHost(const RelayHost&) = delete;
    RelayHost& operator=(const RelayHost&) = delete;

    bool certificateRefused() const { return relay_->certificateRefused.load(); }

    // Numbers every relay in the order started, single and keyed alike.
    static quint64& lastSerial()
    {
        static quint64 last = 0;
        return last;
    }

    const quint64 serial;
    QFuture<QString> ready;

private:
    static quint64 nextSerial() { return ++lastSerial(); }

    QThread thread_;
    RtmpsRelay* relay_;
    QPromise<QString> promise_;
};

std::unique_ptr<RelayHost>& singleRelay()
{
    static std::unique_ptr<RelayHost> relay;
    return relay;
}

std::map<QString, std::unique_ptr<RelayHost>>& keyedRelays()
{
    static std::map<QString, std::unique_ptr<RelayHost>> relays;
    return relays;
}

std::unique_ptr<RelayHost> openRelay(const QString& url, const QString& threadName)
{
    const std::optional<RelayTarget> target = parseRelayTarget(url);
    if (!target || !QSslSocket::supportsSsl())
        return nullptr;
    return std::make_unique<RelayHost>(*target, threadName);
}

// The relay's local URL once it reports, nothing when it fails or stays silent.
QCoro::Task<std::optional<QString>> relayReport(QFuture<QString> ready)
{
    QElapsedTimer waited;
    waited.start();
    while (!ready.isFinished() && waited.elapsed() < kRelayReportMs) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await pause;
    }
    if (!ready.isFinished() || ready.resultCount() == 0 || ready.result().isEmpty())
        co_return std::nullopt;
    co_return ready.result();
}

} // namespace

bool RtmpsRelayService::needsRelay(const QString& url)
{
    return url.trimmed().toLower().startsWith(QStringLiteral("rtmps://"));
}

QCoro::Task<std::optional<QString>> RtmpsRelayService::start(QString url)
{
    stop();
    std::unique_ptr<RelayHost> relay = openRelay(url, QStringLiteral("rtmps-relay"));
    if (!relay)
        co_return std::nullopt;
    const quint64 serial = relay->serial;
    const QFuture<QString> ready = relay->ready;
    singleRelay() = std::move(relay);
    auto reporting = relayReport(ready);
    const std::optional<QString> local = co_await reporting;
    // A stop or a newer start while it was coming up wins.
    const bool current = singleRelay() && singleRelay()->serial == serial;
    if (!local && current)
        singleRelay().reset();
    co_return current ? local : std::nullopt;
}

QCoro::Task<std::optional<QString>> RtmpsRelayService::startFor(QString id, QString url)
{
    keyedRelays().erase(id);
    std::unique_ptr<RelayHost> relay = openRelay(url, QStringLiteral("rtmps-relay-") + id);
    if (!relay)
        co_return std::nullopt;
    const quint64 serial = relay->serial;
    const QFuture<QString> ready = relay->ready;
    keyedRelays()[id] = std::move(relay);
    auto reporting = relayReport(ready);
    const std::optional<QString> local = co_await reporting;
    const auto it = keyedRelays().find(id);
    const bool current = it != keyedRelays().end() && it->second->serial == serial;
    if (!local && current)
        keyedRelays().erase(it);
    co_return current ? local : std::nullopt;
}

bool RtmpsRelayService::certificateRefused()
{
    return singleRelay() && singleRelay()->certificateRefused();
}

void RtmpsRelayService::stop()
{
    singleRelay().reset();
    stopKeyed();
}

void RtmpsRelayService::stopKeyed() { keyedRelays().clear(); }

quint64 RtmpsRelayService::generation() { return RelayHost::lastSerial(); }

void RtmpsRelayService::stopStartedBy(quint64 generation)
{
    if (singleRelay() && singleRelay()->serial <= generation)
        singleRelay().reset();
    std::erase_if(keyedRelays(), [generation](const auto& keyed) { return keyed.second->serial <= generation; });
}

qint64 RtmpsRelayService::pendingPeakBytes() { return relayPendingPeak().load(); }

void RtmpsRelayService::resetPendingPeak() { relayPendingPeak().store(0); }

void RtmpsRelayService::setExtraCaCertificatesPem(const QByteArray& pem)
{
    relayExtraCas() = QSslCertificate::fromData(pem, QSsl::Pem);
}
