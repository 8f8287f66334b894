// The secure relay on loopback (run by hand): throughput from a plain sender through the
// relay into a TLS terminator, and the relay's held bytes and the process's memory while
// the server stops reading. Certificates are made with openssl in a temporary folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <optional>

#include "app/services/live/rtmps_relay_service.h"

namespace {

// Runs a sender, the relay under test and a TLS server in one process, and measures first the
// throughput and then the memory held when the server stops taking data. Certificates come first:
// a throwaway authority signs a certificate for localhost, and the relay is given that authority
// before it starts. Each scenario then opens a server on a free port, starts the relay towards it,
// connects a plain socket to the relay's local port and pushes bytes. Data moves only while push
// or wait turns the event loop.
bool openssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the authority, then the server's key and request, then signs the request. Each step uses
// files of the one before, and the chain stops at the first failure.
bool makeCertificates(const QString& dir)
{
    QFile ext(dir + "/leaf.ext");
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // The alternative name has to match the host in the rtmps address used below, which is
    // localhost.
    ext.write("basicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\nsubjectAltName = DNS:localhost\n");
    // Closing writes the buffered text out before openssl reads the file.
    ext.close();
    return openssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                         "ca.key", "-out", "ca.pem", "-days", "1", "-subj", "/CN=Bench Authority", "-addext",
                         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"}) &&
           openssl(dir, {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                         "leaf.key", "-out", "leaf.csr", "-subj", "/CN=localhost"}) &&
           openssl(dir, {"x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                         "leaf.pem", "-days", "1", "-extfile", "leaf.ext"});
}

// Reads one KiB figure of this process by its label, colon included. For "VmRSS:   1234 kB" the
// label is cut off, the rest trimmed, and the first word gives 1234. Returns -1 when the file or
// the label is missing.
long residentKib(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs a task to its end by turning the event loop, so sockets in this thread go on working
// meanwhile.
template <typename T>
T wait(QCoro::Task<T> task)
{
    std::optional<T> out;
    // The closure is kept in a variable because the coroutine reaches its captures through it
    // after being suspended.
    auto runner = [&]() -> QCoro::Task<void> { out = co_await task; };
    auto running = runner();
    // Filled means finished, even if T is itself an optional that came back empty.
    while (!out)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return *out;
}

// Pushes `total` bytes, keeping at most 1 MiB queued in the sender; stops when `done` says so.
void push(QTcpSocket& sender, qint64 total, const std::function<bool()>& done, qint64 timeoutMs)
{
    const QByteArray chunk(256 * 1024, 'x');
    qint64 queued = 0;
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        // The limit keeps the sender's own buffer from growing in place of the relay's. From an
        // empty queue, four chunks of 256 KiB reach it.
        while (queued < total && sender.bytesToWrite() < 1024 * 1024) {
            sender.write(chunk);
            queued += chunk.size();
        }
        // Sender and server share this thread, so without this turn nothing would be sent or
        // received and done could not change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

quint16 relayPort(const QString& local) { return quint16(local.section(':', 2).section('/', 0, 0).toUInt()); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!makeCertificates(dir.path())) {
        std::fprintf(stderr, "openssl failed\n");
        return 1;
    }
    RtmpsRelayService::setExtraCaCertificatesPem(readAll(dir.path() + "/ca.pem"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readAll(dir.path() + "/leaf.pem"), QSsl::Pem));
    tls.setPrivateKey(QSslKey(readAll(dir.path() + "/leaf.key"), QSsl::Ec, QSsl::Pem));
    // On the server's side this means that no certificate is asked of the connecting client.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    // Throughput into a server that reads everything.
    {
        QSslServer server;
        server.setSslConfiguration(tls);
        qint64 received = 0;
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
            while (server.hasPendingConnections()) {
                auto* s = static_cast<QSslSocket*>(server.nextPendingConnection());
                // Reading at once keeps the server from slowing the stream, so the result is the
                // speed of the path before it.
                QObject::connect(s, &QSslSocket::readyRead, s, [s, &received] { received += s->readAll().size(); });
            }
        });
        // Port 0 lets the system pick a free one, so serverPort is only meaningful after this
        // call.
        server.listen(QHostAddress::LocalHost, 0);
        const auto local = wait(RtmpsRelayService::start(QStringLiteral("rtmps://localhost:%1/app/key").arg(server.serverPort())));
        if (!local)
            return 1;
        QTcpSocket sender;
        sender.connectToHost(QHostAddress::LocalHost, relayPort(*local));
        sender.waitForConnected(5000);
        const qint64 total = 512LL * 1024 * 1024;
        QElapsedTimer clock;
        clock.start();
        push(sender, total, [&] { return received >= total; }, 120000);
        const double seconds = clock.elapsed() / 1000.0;
        // Uses the bytes that arrived, so a run cut off after 120 s still shows its real rate. 512
        // MiB in 4 s would be 128 MiB/s or 1074 Mbit/s.
        std::printf("throughput: %.0f MiB in %.2f s = %.1f MiB/s (%.0f Mbit/s)\n", received / 1048576.0, seconds,
                    received / 1048576.0 / seconds, received * 8 / 1e6 / seconds);
        RtmpsRelayService::stop();
    }

    // A server that stops reading after the handshake.
    {
        QSslServer server;
        server.setSslConfiguration(tls);
        // Nothing reads these sockets, so once the 16 KiB buffer is full the server takes no more
        // and the pressure travels back to the relay.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
            while (server.hasPendingConnections())
                static_cast<QSslSocket*>(server.nextPendingConnection())->setReadBufferSize(16 * 1024);
        });
        server.listen(QHostAddress::LocalHost, 0);
        const auto local = wait(RtmpsRelayService::start(QStringLiteral("rtmps://localhost:%1/app/key").arg(server.serverPort())));
        if (!local)
            return 1;
        // Taken with the relay running but before the sender exists, so the difference shows what
        // the pushing adds.
        const long before = residentKib("VmRSS:");
        // Clears the peak left by the throughput run.
        RtmpsRelayService::resetPendingPeak();
        QTcpSocket sender;
        sender.connectToHost(QHostAddress::LocalHost, relayPort(*local));
        sender.waitForConnected(5000);
        // The condition never holds, so pushing lasts the full 8 s however little gets through.
        push(sender, 1024LL * 1024 * 1024, [] { return false; }, 8000);
        // The resident figure is a signed change since the baseline, while VmHWM is the peak of
        // the whole process, the first scenario included.
        std::printf("stalled server, 8 s of pushing: relay held at most %.2f MiB; resident memory %+.1f MiB (peak %.1f MiB)\n",
                    RtmpsRelayService::pendingPeakBytes() / 1048576.0, (residentKib("VmRSS:") - before) / 1024.0,
                    residentKib("VmHWM:") / 1024.0);
        RtmpsRelayService::stop();
    }
    return 0;
}
