// The TURN key store against a fake credential service on a loopback TLS listener whose
// certificate comes from a test authority made at test time: every sentence of `test`
// and what the request carries, the sealed key file (and the older plain form sealed at
// once), the ICE list kept for its time and minted again after a change, and the public
// mode card's Test and Save through the real store.

#include "app/config/env.h"
#include "app/services/cloudflare_turn_key.h"
#include "app/services/settings_service.h"
#include "app/widgets/server_public_mode_card.h"

#include "phone_screens_support.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

using namespace phonescreens;
using testsupport::run;
using testsupport::waitUntil;

namespace {

bool turnOpenssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray turnRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The credential service: answers each request with the scripted status and body and
// keeps what it was asked.
class FakeTurnService {
public:
    struct Asked {
        QByteArray requestLine;
        QByteArray authorization;
        QByteArray body;
    };

    bool start(const QString& dir)
    {
        QFile cnf(dir + "/ca.cnf");
        if (!cnf.open(QIODevice::WriteOnly))
            return false;
        cnf.write("[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = Turn Test Authority\n[ca_ext]\n"
                  "basicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n");
        cnf.close();
        QFile ext(dir + "/srv.ext");
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("basicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\nsubjectAltName = IP:127.0.0.1\n");
        ext.close();
        const bool made =
            turnOpenssl(dir, {"req", "-x509", "-config", "ca.cnf", "-extensions", "ca_ext", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2"})
            && turnOpenssl(dir, {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                 "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"})
            && turnOpenssl(dir, {"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                                 "-out", "srv.pem", "-days", "2", "-extfile", "srv.ext"});
        if (!made)
            return false;
        authority = QSslCertificate(turnRead(dir + "/ca.pem"), QSsl::Pem);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(turnRead(dir + "/srv.pem"), QSsl::Pem));
        tls.setPrivateKey(QSslKey(turnRead(dir + "/srv.key"), QSsl::Ec, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(tls);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (server.hasPendingConnections())
                serve(static_cast<QSslSocket*>(server.nextPendingConnection()));
        });
        return server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()); }

    int status = 200;
    QByteArray reply;
    bool silent = false;
    QList<Asked> asked;
    QSslCertificate authority;
    QSslServer server;

private:
    void serve(QSslSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            int length = 0;
            QByteArray authorization;
            for (const QByteArray& line : head.split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.toLower().startsWith("content-length:"))
                    length = l.mid(15).trimmed().toInt();
                if (l.toLower().startsWith("authorization:"))
                    authorization = l.mid(14).trimmed();
            }
            if (buffer->size() < end + 4 + length)
                return;
            if (silent)
                return;   // holds the request without an answer
            asked.append({head.left(head.indexOf('\r')), authorization, buffer->mid(end + 4, length)});
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
};

const QString kTurnId = QStringLiteral("4fd1a7c0b9e2d3f4a5b6");
const QString kTurnToken = QStringLiteral("tok_0123456789abcdefXYZ");
const QByteArray kTurnGood =
    R"({"iceServers":{"urls":["stun:stun.test:3478","turn:relay.test:3478?transport=udp","turns:relay.test:443?transport=tcp",)"
    R"("turn:evil.test:3478?transport=udp"],"username":"u1","credential":"c1"}})";

class TurnKeyStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pki.isValid());
        ASSERT_TRUE(service.start(pki.path()));
        previous = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusted = previous;
        trusted.addCaCertificate(service.authority);
        QSslConfiguration::setDefaultConfiguration(trusted);
        run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kServiceBaseKey), service.base()));
        run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kStunHostKey), QStringLiteral("stun.test")));
        run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kRelayHostKey), QStringLiteral("relay.test")));
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(previous); }

    testsupport::IsolatedHome home;
    QTemporaryDir pki;
    FakeTurnService service;
    QSslConfiguration previous;
};

} // namespace

TEST_F(TurnKeyStoreTest, EverySentenceOfTheTestAndWhatTheRequestCarries)
{
    CloudflareTurnKey store;
    struct Case {
        QString id;
        QString token;
        int status;
        QByteArray reply;
        std::optional<QString> sentence;
        bool asks;
    };
    const QString notAccepted = "Cloudflare did not accept this key. Check the Turn Token ID and the API Token.";
    const QString improper = "Cloudflare did not answer properly. Please try again in a moment.";
    const QString noRelay = "Cloudflare did not return a relay for this key.";
    const std::vector<Case> cases = {
        {"4fd1a7c0b9e2d3f", kTurnToken, 200, kTurnGood, "The Turn Token ID does not look right. Copy it again from Cloudflare.", false},
        {"4fd1a7c0-9e2d3f4a5", kTurnToken, 200, kTurnGood, "The Turn Token ID does not look right. Copy it again from Cloudflare.", false},
        {kTurnId, "tok_0123456789abcde", 200, kTurnGood, "The API Token does not look right. Copy it again from Cloudflare.", false},
        {" " + kTurnId + " ", " " + kTurnToken + " ", 200, kTurnGood, std::nullopt, true},   // trimmed, one object
        {kTurnId, kTurnToken, 401, "{}", notAccepted, true},
        {kTurnId, kTurnToken, 403, "{}", notAccepted, true},
        {kTurnId, kTurnToken, 404, "{}", "Cloudflare could not find this Turn Token ID.", true},
        {kTurnId, kTurnToken, 500, "{}", improper, true},
        {kTurnId, kTurnToken, 200, R"({"iceServers":"x"})", improper, true},
        {kTurnId, kTurnToken, 200, "not json", "Could not reach Cloudflare. Check the internet and try again.", true},
        {kTurnId, kTurnToken, 200, R"({"iceServers":[{"urls":"turn:evil.test:3478?transport=udp","username":"u","credential":"c"}]})",
         noRelay, true},
        {kTurnId, kTurnToken, 200, R"({"iceServers":[{"urls":["turn:relay.test:3478?transport=tcp"],"credential":"c"}]})", noRelay,
         true},
    };
    for (const Case& c : cases) {
        service.status = c.status;
        service.reply = c.reply;
        const qsizetype before = service.asked.size();
        EXPECT_EQ(run(store.test(c.id, c.token)), c.sentence) << c.status << " " << c.reply.constData();
        EXPECT_EQ(service.asked.size() - before, c.asks ? 1 : 0) << c.reply.constData();
    }
    ASSERT_FALSE(service.asked.isEmpty());
    const FakeTurnService::Asked& first = service.asked.front();
    EXPECT_EQ(first.requestLine, "POST /v1/turn/keys/" + kTurnId.toUtf8() + "/credentials/generate-ice-servers HTTP/1.1");
    EXPECT_EQ(first.authorization, "Bearer " + kTurnToken.toUtf8());
    EXPECT_EQ(first.body, R"({"ttl":21600})");
    EXPECT_FALSE(store.hasKey());   // a test stores nothing

    // The minted list: the service's STUN host, then only its own relay addresses.
    service.status = 200;
    service.reply = kTurnGood;
    const auto minted = run(store.mint(kTurnId, kTurnToken));
    const auto* ice = std::get_if<std::vector<CloudflareTurnKey::Json>>(&minted);
    ASSERT_TRUE(ice);
    ASSERT_EQ(ice->size(), 2u);
    EXPECT_EQ((*ice)[0].dump(), R"({"urls":["stun:stun.test:3478"]})");
    EXPECT_EQ((*ice)[1].dump(),
              R"({"urls":["turn:relay.test:3478?transport=udp","turns:relay.test:443?transport=tcp"],"username":"u1","credential":"c1"})");

    // Without a service address nothing is asked.
    run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kServiceBaseKey), std::nullopt));
    const qsizetype before = service.asked.size();
    EXPECT_EQ(run(store.test(kTurnId, kTurnToken)), "Could not reach Cloudflare. Check the internet and try again.");
    EXPECT_EQ(service.asked.size(), before);

    // A service that takes the request and never answers.
    run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kServiceBaseKey), service.base()));
    service.silent = true;
    EXPECT_EQ(run(store.test(kTurnId, kTurnToken)), "Cloudflare did not answer in time. Check the internet and try again.");
    service.silent = false;

    // A service whose certificate comes from an authority nobody trusts is never sent
    // the token.
    QTemporaryDir otherPki;
    FakeTurnService stranger;
    ASSERT_TRUE(stranger.start(otherPki.path()));
    stranger.reply = kTurnGood;
    run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kServiceBaseKey), stranger.base()));
    EXPECT_EQ(run(store.test(kTurnId, kTurnToken)), "Could not reach Cloudflare. Check the internet and try again.");
    EXPECT_TRUE(stranger.asked.isEmpty());
}

TEST_F(TurnKeyStoreTest, TheAccountCopyIsSavedFetchedAndDeletedThroughTheBackend)
{
    testsupport::FakeBackend backend;
    ASSERT_TRUE(backend.start());
    Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
    CloudflareTurnKey store;
    run(store.load());
    EXPECT_EQ(run(store.saveToAccount()), "Add a key first.");
    ASSERT_FALSE(run(store.saveLocal(kTurnId, kTurnToken)));

    backend.on("POST", "/v19/index.php/turn_keys/save", testsupport::FakeResponse::json({{"status", false}}));
    EXPECT_EQ(run(store.saveToAccount()), "The key could not be saved to your account.");
    EXPECT_FALSE(store.savedInAccount());
    backend.on("POST", "/v19/index.php/turn_keys/save", testsupport::FakeResponse::json({{"status", true}}));
    EXPECT_FALSE(run(store.saveToAccount()));
    EXPECT_TRUE(store.savedInAccount());
    const auto sent = backend.requestsTo("/v19/index.php/turn_keys/save").back().json();
    EXPECT_EQ(sent.value("consent_version", ""), "2026-11-21");
    EXPECT_EQ(sent.value("consent", false), true);
    EXPECT_TRUE(turnRead(CloudflareTurnKey::prefsFile()).contains("\"account\":true"));

    backend.on("POST", "/v19/index.php/turn_keys/delete", testsupport::FakeResponse::json({{"status", true}}));
    EXPECT_FALSE(run(store.removeKey(true)));
    EXPECT_FALSE(store.savedInAccount());
    EXPECT_EQ(backend.requestsTo("/v19/index.php/turn_keys/delete").size(), 1u);

    // Fetching: only a saved pair with both texts is taken, and then sealed here.
    backend.on("GET", "/v19/index.php/turn_keys/get", testsupport::FakeResponse::json({{"status", true}, {"saved", true}, {"key_id", ""}}));
    EXPECT_FALSE(run(store.loadFromAccount()));
    backend.on("GET", "/v19/index.php/turn_keys/get",
               testsupport::FakeResponse::json({{"status", true}, {"saved", true}, {"key_id", kTurnId.toStdString()},
                                                {"api_token", kTurnToken.toStdString()}}));
    EXPECT_TRUE(run(store.loadFromAccount()));
    EXPECT_EQ(store.keyId(), kTurnId);
    EXPECT_TRUE(store.savedInAccount());
    EXPECT_TRUE(turnRead(CloudflareTurnKey::keyFile()).startsWith("sealed:"));
    Env::clearOverrides();
}

TEST_F(TurnKeyStoreTest, TheKeyIsSealedOnDiskAndTheIceListIsKeptUntilAChange)
{
    {
        CloudflareTurnKey store;
        run(store.load());
        EXPECT_FALSE(run(store.saveLocal(" " + kTurnId + " ", kTurnToken)));
        EXPECT_EQ(store.keyId(), kTurnId);
    }
    const QByteArray stored = turnRead(CloudflareTurnKey::keyFile());
    EXPECT_TRUE(stored.startsWith("sealed:"));
    EXPECT_FALSE(stored.contains(kTurnToken.toUtf8()));
    EXPECT_FALSE(QByteArray::fromBase64(stored.mid(7)).contains(kTurnToken.toUtf8()));
    EXPECT_EQ(QFile::permissions(CloudflareTurnKey::keyFile()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // A new run reads it back; public mode off mints nothing.
    CloudflareTurnKey store;
    run(store.load());
    EXPECT_EQ(store.keyId(), kTurnId);
    EXPECT_EQ(store.apiToken(), kTurnToken);
    service.reply = kTurnGood;
    EXPECT_TRUE(run(store.publicIce()).empty());
    EXPECT_TRUE(service.asked.isEmpty());
    run(store.setPublicMode(true));
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(service.asked.size(), 1) << "the second list came from the cache";
    run(store.setPublicMode(true));
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(service.asked.size(), 2) << "a change mints again";
    EXPECT_TRUE(turnRead(CloudflareTurnKey::prefsFile()).contains("\"on\":true"));

    // Removing deletes the file; a failing service gives an empty list.
    EXPECT_FALSE(run(store.removeKey(false)));
    EXPECT_FALSE(QFile::exists(CloudflareTurnKey::keyFile()));
    EXPECT_FALSE(store.hasKey());
    EXPECT_TRUE(run(store.publicIce()).empty());
}

TEST_F(TurnKeyStoreTest, AnOlderPlainKeyFileLoadsAndIsSealedAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(CloudflareTurnKey::folder()));
    QFile old(CloudflareTurnKey::keyFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("  raw:" + QByteArray(R"({"key_id":"4fd1a7c0b9e2d3f4a5b6","api_token":"tok_0123456789abcdefXYZ"})").toBase64() + "\n");
    old.close();
    CloudflareTurnKey store;
    run(store.load());
    EXPECT_EQ(store.keyId(), kTurnId);
    EXPECT_TRUE(turnRead(CloudflareTurnKey::keyFile()).startsWith("sealed:"));

    // Another system's protection cannot be opened here: no key.
    QFile foreign(CloudflareTurnKey::keyFile());
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("dpapi:AAAA");
    foreign.close();
    CloudflareTurnKey fresh;
    run(fresh.load());
    EXPECT_FALSE(fresh.hasKey());
}

TEST_F(TurnKeyStoreTest, TheIceListIsKeptFiveHoursAndAKeyFileThatStaysKeepsTheKey)
{
    testsupport::VirtualPollClock clock;
    CloudflareTurnKey store;
    run(store.load());
    EXPECT_FALSE(run(store.saveLocal(kTurnId, kTurnToken)));
    run(store.setPublicMode(true));
    service.reply = kTurnGood;
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    clock.nowMs += std::int64_t(CloudflareTurnKey::kKeepSeconds) * 1000 - 1;
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(service.asked.size(), 1) << "still within five hours";
    clock.nowMs += 1;
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(service.asked.size(), 2) << "minted again at five hours";

    // The key file cannot be deleted (a folder stands at its path; the tests run with
    // rights a read-only folder would not stop): the key stays loaded and the card says so.
    ASSERT_TRUE(QFile::remove(CloudflareTurnKey::keyFile()));
    ASSERT_TRUE(QDir().mkpath(CloudflareTurnKey::keyFile() + "/held"));
    EXPECT_EQ(run(store.removeKey(false)), QStringLiteral("This computer could not remove the key. Please try again."));
    EXPECT_TRUE(store.hasKey());
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    ASSERT_TRUE(QDir(CloudflareTurnKey::keyFile()).removeRecursively());
}

TEST_F(TurnKeyStoreTest, TheCardTestsAndSavesThroughTheRealStore)
{
    CloudflareTurnKey store;
    ServerPublicModeCard card(&store);
    int cameraRefreshes = 0;
    card.servers.charactersListening = [] { return false; };
    card.servers.refreshTunnelIce = []() -> QCoro::Task<void> { co_return; };
    card.servers.refreshCameraIce = [&cameraRefreshes]() -> QCoro::Task<void> {
        ++cameraRefreshes;
        co_return;
    };
    card.resize(620, 300);
    card.show();
    std::optional<QCoro::Task<void>> setup(card._setup());
    ASSERT_TRUE(waitUntil([&] { return card.setupDialog() != nullptr; }, 5000));
    ServerPublicModeCard::SetupDialog* d = card.setupDialog();
    d->keyId->setText(kTurnId);
    d->token->setText(kTurnToken);
    service.status = 404;
    service.reply = "{}";
    run(card.runTest(false));
    EXPECT_EQ(d->message->text(), "Cloudflare could not find this Turn Token ID.");
    service.status = 200;
    service.reply = kTurnGood;
    run(card.runTest(false));
    EXPECT_EQ(d->message->text(), "The key works.");
    EXPECT_FALSE(QFile::exists(CloudflareTurnKey::keyFile()));
    run(card.runTest(true));
    EXPECT_TRUE(waitUntil([&] { return card.setupDialog() == nullptr; }));
    EXPECT_TRUE(turnRead(CloudflareTurnKey::keyFile()).startsWith("sealed:"));
    EXPECT_EQ(shown<QLabel>(&card, "keyLabel")->text(), "Added (…a5b6)");
    EXPECT_EQ(cameraRefreshes, 1);
    EXPECT_EQ(service.asked.size(), 3);
}
