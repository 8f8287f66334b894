// The secure relay on loopback: a test certificate authority and server certificates
// made at test time, a TLS terminator in front of an RTMP listener, and a stream pushed
// into the relay's local URL.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "app/services/live/rtmps_relay_service.h"
#include "support/channel_client.h"
#include "support/ffmpeg_tool.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;
using testsupport::spinUntil;

namespace {

// True only when the tool started, ended by itself within 30 seconds and returned 0; a machine
// without openssl gives false as well. The working directory is `dir`, so the bare file names in
// the arguments of TestPki are read and written there.
bool runOpenssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Replaces an existing file. The QFile closes and flushes when it goes out of scope on return, so
// an openssl run chained after this call with && reads the complete text.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Whether this process holds a socket listening on 127.0.0.1:`port`: the kernel's table
// of TCP sockets, matched against our own descriptors. A connection probe cannot tell a
// relay still open from another program that took the freed port in the meantime.
bool weListenOn(quint16 port)
{
    // The inode numbers of the sockets this process has open, kept as text because the kernel's
    // table is compared as text too.
    QSet<QString> ours;
    // The descriptor links of sockets point at names that are not real files, and QDir lists such
    // dangling links only with the System filter.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        // Qt returns the target as an absolute path, so the marker is looked for inside the text
        // and not at its start. A target ending in "socket:[12345]" is cut at the bracket to
        // "12345]" and then loses its last character, leaving "12345".
        if (target.contains(QStringLiteral("socket:[")))
            ours.insert(target.section(QLatin1Char('['), 1).chopped(1));
    }
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QString local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray& line : table.readAll().split('\n')) {
        // The rows are padded with runs of spaces. Without simplified() the split would yield
        // empty fields and the indices below would point at other columns.
        const QStringList f = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        // sl local remote st tx:rx tr:when retrnsmt uid timeout inode; 0A is LISTEN
        if (f.size() > 9 && f[1] == local && f[3] == QLatin1String("0A") && ours.contains(f[9]))
            return true;
    }
    return false;
}

// Two certificate authorities and server certificates issued by them.
class TestPki {
public:
    explicit TestPki(const QString& dir) : dir_(dir) {}

    // Leaves `name`.key and `name`.pem in the directory, the pair makeServer needs to sign with.
    // The -x509 option makes the certificate self-signed, ca_ext marks it as one that may sign
    // others, and -nodes keeps the key without a passphrase so that nothing has to be typed in.
    bool makeAuthority(const QString& name)
    {
        const QString cnf = name + QStringLiteral(".cnf");
        return writeText(dir_ + QLatin1Char('/') + cnf,
                         "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = " + name.toUtf8() +
                             " Test Authority\n[ca_ext]\nbasicConstraints = critical,CA:TRUE\n"
                             "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n") &&
               runOpenssl(dir_, {"req", "-x509", "-config", cnf, "-extensions", "ca_ext", "-newkey", "ec", "-pkeyopt",
                                 "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", name + ".key", "-out",
                                 name + ".pem", "-days", "2"});
    }
    // A server certificate for `host`, issued by `authority`.
    bool makeServer(const QString& name, const QString& host, const QString& authority)
    {
        // The authority's files must exist already. The first openssl run makes a key and a
        // signing request, the second signs the request into `name`.pem; the && chain stops at the
        // first step that fails.
        const QString ext = name + QStringLiteral(".ext");
        // The host goes into subjectAltName, the entry that a TLS client compares with the name it
        // dialled. The extensions are handed to the signing step in a file because openssl x509
        // does not take them over from the request by default.
        return writeText(dir_ + QLatin1Char('/') + ext,
                         "basicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
                         "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:" + host.toUtf8() + "\n") &&
               runOpenssl(dir_, {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                 "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + host}) &&
               runOpenssl(dir_, {"x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey",
                                 authority + ".key", "-CAcreateserial", "-out", name + ".pem", "-days", "2",
                                 "-extfile", ext});
    }
    // A file that cannot be opened reads as empty, the same as an empty file.
    QByteArray read(const QString& file) const
    {
        QFile f(dir_ + QLatin1Char('/') + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString dir_;
};

// A TLS listener on 127.0.0.1 that counts the application bytes it receives and, when
// given a back-end port, forwards them there (and the answers back).
class TlsTerminator {
public:
    // The constructor already listens, on a port the system picks, so a test checks `listening`
    // before it uses port(). Without a back-end port the object is only a counter.
    TlsTerminator(const QByteArray& certPem, const QByteArray& keyPem, quint16 backendPort = 0)
        : backendPort_(backendPort)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certPem, QSsl::Pem));
        tls.setPrivateKey(QSslKey(keyPem, QSsl::Ec, QSsl::Pem));
        // The server side asks the client for no certificate; the verification under test is the
        // relay's check of this server.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(tls);
        // Counts handshakes that begin, not those that succeed, so a relay that refuses the
        // certificate still leaves a trace here.
        QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [this](QSslSocket*) { ++handshakes; });
        // QSslServer queues a connection only once its encryption is established, so a peer that
        // breaks off the handshake never reaches accept(). The loop empties the queue, since one
        // signal may find several connections waiting.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (server.hasPendingConnections())
                accept(static_cast<QSslSocket*>(server.nextPendingConnection()));
        });
        listening = server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server.serverPort(); }

    QSslServer server;
    bool listening = false;
    int handshakes = 0;
    qint64 applicationBytes = 0;

private:
    // Wires up one encrypted connection: its decrypted bytes are counted and, with a back end,
    // passed on through toBackend, while answers are written straight back. The back-end socket
    // and the bytes waiting for it hang on the TLS socket as properties, so each connection keeps
    // its own.
    void accept(QSslSocket* tlsSide)
    {
        QObject::connect(tlsSide, &QSslSocket::readyRead, tlsSide, [this, tlsSide] {
            const QByteArray bytes = tlsSide->readAll();
            applicationBytes += bytes.size();
            if (backendPort_)
                toBackend(tlsSide, bytes);
        });
        if (!backendPort_)
            return;
        // As a child of the TLS socket, the back-end socket is deleted together with it.
        auto* backend = new QTcpSocket(tlsSide);
        tlsSide->setProperty("backend", QVariant::fromValue(static_cast<QObject*>(backend)));
        // Whatever arrived before the back end was connected goes out first. The store is emptied
        // afterwards, because a later reconnect would otherwise send the same bytes again.
        QObject::connect(backend, &QTcpSocket::connected, tlsSide, [tlsSide, backend] {
            backend->write(tlsSide->property("pending").toByteArray());
            tlsSide->setProperty("pending", QByteArray());
        });
        QObject::connect(backend, &QTcpSocket::readyRead, tlsSide, [tlsSide, backend] { tlsSide->write(backend->readAll()); });
        // Passes the end of the stream on: when the relay hangs up, the RTMP listener behind sees
        // its own connection close.
        QObject::connect(tlsSide, &QSslSocket::disconnected, backend, [backend] { backend->disconnectFromHost(); });
        // The listener behind may still be starting: try again for a while.
        auto attempts = std::make_shared<int>(0);
        // The counter is shared because the handler outlives this call. Retries follow for counts
        // 1 to 99, one every 100 ms, which gives the listener about ten seconds to open its port.
        // The timer is bound to the back-end socket, so no retry fires after that socket is gone.
        QObject::connect(backend, &QTcpSocket::errorOccurred, tlsSide, [this, backend, attempts] {
            if (backend->state() == QAbstractSocket::UnconnectedState && ++*attempts < 100)
                QTimer::singleShot(100, backend, [this, backend] { backend->connectToHost(QHostAddress::LocalHost, backendPort_); });
        });
        backend->connectToHost(QHostAddress::LocalHost, backendPort_);
    }
    // Until the back end is connected the bytes are appended to "pending" in order of arrival; the
    // connected handler in accept() sends them. The RTMP handshake from the relay would be lost
    // without this, as it can arrive during the retries.
    void toBackend(QSslSocket* tlsSide, const QByteArray& bytes)
    {
        auto* backend = qobject_cast<QTcpSocket*>(tlsSide->property("backend").value<QObject*>());
        if (backend && backend->state() == QAbstractSocket::ConnectedState)
            backend->write(bytes);
        else
            tlsSide->setProperty("pending", tlsSide->property("pending").toByteArray() + bytes);
    }

    // Zero means that there is no back end and the bytes are only counted.
    quint16 backendPort_;
};

// Port 0 lets the system choose. The number is read before the probe is destroyed, and its
// destruction frees the port for the program that is to listen there.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Each test gets its own authorities and certificates in a temporary directory, while the relay
// service is static and shared by all of them. SetUp therefore gives the service the "trusted"
// authority, and TearDown takes it away again.
class RtmpsRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        pki = std::make_unique<TestPki>(QString::fromStdString(dir.path().string()));
        ASSERT_TRUE(pki->makeAuthority(QStringLiteral("trusted")));
        ASSERT_TRUE(pki->makeAuthority(QStringLiteral("unknown")));
        // Both authorities come first because signing needs their keys. "good" should pass
        // verification for localhost, "stranger" has the right name but an authority the relay was
        // not given, and "elsewhere" has the known authority but another name.
        ASSERT_TRUE(pki->makeServer(QStringLiteral("good"), QStringLiteral("localhost"), QStringLiteral("trusted")));
        ASSERT_TRUE(pki->makeServer(QStringLiteral("stranger"), QStringLiteral("localhost"), QStringLiteral("unknown")));
        ASSERT_TRUE(pki->makeServer(QStringLiteral("elsewhere"), QStringLiteral("other.example"), QStringLiteral("trusted")));
        RtmpsRelayService::setExtraCaCertificatesPem(pki->read(QStringLiteral("trusted.pem")));
    }
    void TearDown() override
    {
        // The relay and the extra authority live in static state that outlasts the fixture, so
        // both are reset here before the next test.
        RtmpsRelayService::stop();
        RtmpsRelayService::setExtraCaCertificatesPem({});
    }

    static quint16 portOf(const QString& localUrl)
    {
        return quint16(localUrl.section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0).toUInt());
    }

    // Sends a few bytes through a relay to `terminator`; true when the relay closed the
    // local connection.
    bool pushBytes(TlsTerminator& terminator)
    {
        const auto local = run(RtmpsRelayService::start(QStringLiteral("rtmps://localhost:%1/app/key").arg(terminator.port())));
        EXPECT_TRUE(local.has_value());
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // bool, so the failure is recorded above and the function left by hand.
        if (!local)
            return false;
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, portOf(*local));
        EXPECT_TRUE(client.waitForConnected(5000));
        client.write("RTMP handshake bytes");
        // Waits for whichever comes first, the close or a byte reaching the server. The second
        // check tells them apart: a byte that got through while the client is still connected
        // gives false, and so does a timeout.
        return spinUntil([&] { return client.state() == QAbstractSocket::UnconnectedState || terminator.applicationBytes > 0; },
                         10000) &&
               client.state() == QAbstractSocket::UnconnectedState;
    }

    testsupport::TempDir dir;
    std::unique_ptr<TestPki> pki;
};

TEST_F(RtmpsRelay, ParsesOnlySecureUrlsAndListensOnLoopback)
{
    // Blanks in front and an upper-case scheme must not hide a secure address.
    EXPECT_TRUE(RtmpsRelayService::needsRelay(QStringLiteral("  RTMPS://a.example/live")));
    EXPECT_FALSE(RtmpsRelayService::needsRelay(QStringLiteral("rtmp://a.example/live")));

    const auto local = run(RtmpsRelayService::start(QStringLiteral("rtmps://a.example")));
    ASSERT_TRUE(local.has_value());
    EXPECT_TRUE(local->startsWith(QStringLiteral("rtmp://127.0.0.1:")));
    // An address without a path still gets a local URL with a closing slash.
    EXPECT_TRUE(local->endsWith(QStringLiteral("/")));
    EXPECT_GT(portOf(*local), 0);
    // In order: a plain scheme, no host at all, a host missing before the path, a port of 0, a
    // port above 65535, a user name, an IPv6 literal and a foreign scheme. Each must give no local
    // URL.
    for (const char* bad : {"rtmp://a.example/x", "rtmps://", "rtmps:///x", "rtmps://a.example:0/x",
                            "rtmps://a.example:70000/x", "rtmps://user@a.example/x", "rtmps://[::1]/x",
                            "https://a.example/x"})
        EXPECT_EQ(run(RtmpsRelayService::start(QString::fromLatin1(bad))), std::nullopt) << bad;

    // A keyed relay replaces the one under its id; stopKeyed closes them all.
    const auto first = run(RtmpsRelayService::startFor(QStringLiteral("yt"), QStringLiteral("rtmps://a.example/1")));
    const auto second = run(RtmpsRelayService::startFor(QStringLiteral("yt"), QStringLiteral("rtmps://a.example/2")));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(weListenOn(portOf(*second)));
    EXPECT_FALSE(weListenOn(portOf(*first)));
    RtmpsRelayService::stopKeyed();
    EXPECT_FALSE(weListenOn(portOf(*second)));
}

TEST_F(RtmpsRelay, AServerThatFailsVerificationGetsNoApplicationByte)
{
    struct Row {
        const char* label;
        const char* cert;
    };
    for (const Row& row : {Row{"unknown authority", "stranger"}, Row{"certificate for another name", "elsewhere"}}) {
        SCOPED_TRACE(row.label);
        TlsTerminator terminator(pki->read(QString::fromLatin1(row.cert) + ".pem"),
                                 pki->read(QString::fromLatin1(row.cert) + ".key"));
        ASSERT_TRUE(terminator.listening);
        EXPECT_TRUE(pushBytes(terminator)) << "the relay must close the local connection";
        // Shows that the relay did reach the TLS server. Without it, a relay that never connected
        // would pass the check for zero bytes too.
        EXPECT_GE(terminator.handshakes, 1);
        EXPECT_EQ(terminator.applicationBytes, 0);
    }
    // The same bytes pass to a server the relay can verify, until the relay is stopped.
    TlsTerminator verified(pki->read(QStringLiteral("good.pem")), pki->read(QStringLiteral("good.key")));
    const auto local = run(RtmpsRelayService::start(QStringLiteral("rtmps://localhost:%1/app").arg(verified.port())));
    ASSERT_TRUE(local.has_value());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, portOf(*local));
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("RTMP handshake bytes");
    // The text is 20 bytes long, and the exact comparison also catches bytes that are added or
    // sent twice.
    EXPECT_TRUE(spinUntil([&] { return verified.applicationBytes == qint64(qstrlen("RTMP handshake bytes")); }, 10000));
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
    RtmpsRelayService::stop();
    EXPECT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 5000));
}

TEST_F(RtmpsRelay, AStreamPushedIntoTheRelayArrivesAtTheSecureServer)
{
    const QString out = QString::fromStdString((dir.path() / "out.flv").string());
    const quint16 rtmpPort = freeLoopbackPort();
    QProcess listener;
    // With -listen 1 ffmpeg acts as the RTMP server, takes one stream and copies it into out.flv
    // without encoding it again.
    listener.start(QStringLiteral("ffmpeg"),
                   {"-hide_banner", "-loglevel", "error", "-y", "-listen", "1", "-f", "flv", "-i",
                    QStringLiteral("rtmp://127.0.0.1:%1/app/key").arg(rtmpPort), "-c", "copy", out});
    // This only says that the process runs, not that its port is open yet; the terminator's
    // retries bridge the gap.
    ASSERT_TRUE(listener.waitForStarted(10000));

    TlsTerminator terminator(pki->read(QStringLiteral("good.pem")), pki->read(QStringLiteral("good.key")), rtmpPort);
    ASSERT_TRUE(terminator.listening);
    const auto local = run(RtmpsRelayService::start(QStringLiteral("rtmps://localhost:%1/app/key").arg(terminator.port())));
    ASSERT_TRUE(local.has_value());
    EXPECT_TRUE(local->endsWith(QStringLiteral("/app/key")));

    QProcess pusher;
    // -re sends at playing speed, and one second at 25 frames per second makes 25 frames.
    pusher.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                            "testsrc2=size=320x180:rate=25", "-t", "1", "-c:v", "libx264",
                                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "flv", *local});
    ASSERT_TRUE(pusher.waitForStarted(10000));
    // The terminator lives on this thread's event loop, so the wait has to keep that loop turning.
    // A blocking waitForFinished would stall the very stream it waits for.
    EXPECT_TRUE(spinUntil([&] { return pusher.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(pusher.exitCode(), 0) << pusher.readAllStandardError().toStdString();
    EXPECT_TRUE(spinUntil([&] { return listener.state() == QProcess::NotRunning; }, 30000));
    if (listener.state() != QProcess::NotRunning) {
        listener.kill();
        listener.waitForFinished(5000);
    }
    const QString frames = testsupport::ffprobe({"-count_frames", "-select_streams", "v:0", "-show_entries",
                                                  "stream=nb_read_frames", "-of", "csv=p=0", out});
    // The frames are counted by decoding, and more than 10 of the 25 sent are enough. Output that
    // is not a number converts to 0 and fails.
    EXPECT_GT(frames.toInt(), 10) << listener.readAllStandardError().toStdString();
}

TEST_F(RtmpsRelay, AServerThatStopsReadingKeepsTheRelayNearItsBound)
{
    // A verified server that takes the handshake and then reads nothing more.
    QSslServer stalled;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(pki->read(QStringLiteral("good.pem")), QSsl::Pem));
    tls.setPrivateKey(QSslKey(pki->read(QStringLiteral("good.key")), QSsl::Ec, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    stalled.setSslConfiguration(tls);
    QObject::connect(&stalled, &QTcpServer::pendingConnectionAvailable, [&] {
        // TlsTerminator would not do here, as it reads all that arrives. With a 16 KiB read buffer
        // that nobody empties, this socket soon stops taking data and the relay's writes back up.
        while (stalled.hasPendingConnections())
            static_cast<QSslSocket*>(stalled.nextPendingConnection())->setReadBufferSize(16 * 1024);
    });
    ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost, 0));
    // The peak is kept by the static service, so a value from earlier traffic must be cleared
    // before this relay starts.
    RtmpsRelayService::resetPendingPeak();
    const auto local = run(RtmpsRelayService::start(QStringLiteral("rtmps://localhost:%1/app").arg(stalled.serverPort())));
    ASSERT_TRUE(local.has_value());

    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, portOf(*local));
    ASSERT_TRUE(sender.waitForConnected(5000));
    const qint64 total = 48 * 1024 * 1024;
    const QByteArray chunk(1024 * 1024, 'x');
    // Each write only queues data in the sender's own buffer, so the loop ends at once; the 48
    // chunks of 1 MiB go out while the event loop runs below.
    for (qint64 sent = 0; sent < total; sent += chunk.size())
        sender.write(chunk);
    const qint64 bound = RtmpsRelayService::kBacklogBytes;
    // Reaching the bound less 256 KiB proves that the backlog really filled up. Together with the
    // upper check at the end, the peak has to lie between 256 KiB under and 512 KiB over it.
    ASSERT_TRUE(spinUntil([&] { return RtmpsRelayService::pendingPeakBytes() >= bound - 256 * 1024; }, 30000));
    // The sender is held back by the relay instead of the relay's memory taking it all.
    EXPECT_GT(sender.bytesToWrite(), total / 2);
    EXPECT_LT(RtmpsRelayService::pendingPeakBytes(), bound + 512 * 1024);
}

TEST_F(RtmpsRelay, TwoKeyedRelaysCarryTheirOwnConnectionsAtOnce)
{
    TlsTerminator first(pki->read(QStringLiteral("good.pem")), pki->read(QStringLiteral("good.key")));
    TlsTerminator second(pki->read(QStringLiteral("good.pem")), pki->read(QStringLiteral("good.key")));
    const auto a = run(RtmpsRelayService::startFor(QStringLiteral("a"), QStringLiteral("rtmps://localhost:%1/a").arg(first.port())));
    const auto b = run(RtmpsRelayService::startFor(QStringLiteral("b"), QStringLiteral("rtmps://localhost:%1/b").arg(second.port())));
    ASSERT_TRUE(a && b);
    QTcpSocket toA;
    QTcpSocket toB;
    toA.connectToHost(QHostAddress::LocalHost, portOf(*a));
    toB.connectToHost(QHostAddress::LocalHost, portOf(*b));
    ASSERT_TRUE(toA.waitForConnected(5000) && toB.waitForConnected(5000));
    // The texts differ in length, 12 and 17 bytes, so streams that were swapped or mixed would
    // give other counts than the ones expected below.
    toA.write("first stream");
    toB.write("the second stream");
    EXPECT_TRUE(spinUntil([&] { return first.applicationBytes == 12 && second.applicationBytes == 17; }, 10000));
    // A single relay's start ends the keyed ones and their connections.
    const auto single = run(RtmpsRelayService::start(QStringLiteral("rtmps://localhost:%1/s").arg(first.port())));
    ASSERT_TRUE(single.has_value());
    EXPECT_TRUE(spinUntil([&] {
        return toA.state() == QAbstractSocket::UnconnectedState && toB.state() == QAbstractSocket::UnconnectedState;
    }, 5000));
}

} // namespace
