// The TURN key store against the credential service of the fake video-call server (TLS on
// 127.0.0.1, a test authority made at test time): every sentence of `test`
// and what the request carries, the sealed key file (and the older plain form sealed at
// once), the ICE list kept for its time and minted again after a change, and the public
// mode card's Test and Save through the real store.

#include "app/config/env.h"
#include "app/services/cloudflare_turn_key.h"
#include "app/services/settings_service.h"
#include "app/widgets/server_public_mode_card.h"

#include "phone_screens_support.h"
#include "support/fake_backend.h"
#include "support/fake_video_call_server.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

using namespace phonescreens;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// A file that cannot be opened reads as empty, so a missing file makes the startsWith and contains
// checks below fail instead of stopping the test.
QByteArray turnRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kTurnId = QStringLiteral("4fd1a7c0b9e2d3f4a5b6");
const QString kTurnToken = QStringLiteral("tok_0123456789abcdefXYZ");
// A full answer in the form of a single object and not a list. Of its four addresses, the last
// names a relay on another host than the one set in SetUp, so it must not reach a minted list.
const QByteArray kTurnGood =
    R"({"iceServers":{"urls":["stun:stun.test:3478","turn:relay.test:3478?transport=udp","turns:relay.test:443?transport=tcp",)"
    R"("turn:evil.test:3478?transport=udp"],"username":"u1","credential":"c1"}})";

// Each test gets its own home, server and settings. The service is a reference into the server, so
// the server must be declared before it; the tests use it to script replies and to look at what
// was asked.
class TurnKeyStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The service checks the token itself, so a well-formed but wrong token is refused even
        // when a good reply is scripted.
        service.expectBearer(kTurnToken.toStdString());
        // These settings point the store at the local server and name the STUN and relay hosts it
        // may use. Without the first one it asks nobody.
        run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kServiceBaseKey), server.base()));
        run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kStunHostKey), QStringLiteral("stun.test")));
        run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kRelayHostKey), QStringLiteral("relay.test")));
    }
    // The reply stays in force for later requests until it is scripted again, so one call can
    // cover several mints.
    void script(int status, const QByteArray& body) { service.script(status, body.toStdString()); }

    testsupport::IsolatedHome home;
    testsupport::FakeVideoCallServer server{testsupport::TestPki::trusted()};
    testsupport::TurnDesk& service = server.turn();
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
        // No sentence means that the key works.
        std::optional<QString> sentence;
        // False for input that is refused by its form alone, before any request goes out.
        bool asks;
    };
    const QString notAccepted = "Cloudflare did not accept this key. Check the Turn Token ID and the API Token.";
    const QString improper = "Cloudflare did not answer properly. Please try again in a moment.";
    const QString noRelay = "Cloudflare did not return a relay for this key.";
    // The form is checked first: an ID of 15 characters, one with a hyphen and a token of 19
    // characters never leave the computer, while 20 and 23 pass. Then the reply decides. Status
    // 200 has three ways to fail: a body that is not JSON reads as "could not reach", JSON with a
    // wrong iceServers as "did not answer properly", and a list without a usable relay as "no
    // relay". A relay is unusable if it is on another host or if its username is missing.
    const std::vector<Case> cases = {
        {"4fd1a7c0b9e2d3f", kTurnToken, 200, kTurnGood, "The Turn Token ID does not look right. Copy it again from Cloudflare.", false},
        {"4fd1a7c0-9e2d3f4a5", kTurnToken, 200, kTurnGood, "The Turn Token ID does not look right. Copy it again from Cloudflare.", false},
        {kTurnId, "tok_0123456789abcde", 200, kTurnGood, "The API Token does not look right. Copy it again from Cloudflare.", false},
        {" " + kTurnId + " ", " " + kTurnToken + " ", 200, kTurnGood, std::nullopt, true},   // trimmed, one object
        {kTurnId, "tok_0123456789abcdefXYW", 200, kTurnGood, notAccepted, true},   // the service's bearer check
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
        script(c.status, c.reply);
        // The count runs on through all rows, so only the difference tells. Exactly 1 also shows
        // that a refused or failed request is not repeated.
        const std::size_t before = service.askedCount();
        EXPECT_EQ(run(store.test(c.id, c.token)), c.sentence) << c.status << " " << c.reply.constData();
        EXPECT_EQ(service.askedCount() - before, c.asks ? 1u : 0u) << c.reply.constData();
    }
    ASSERT_FALSE(service.asked().empty());
    // The first row that asks is the one with blanks around both texts, so the comparisons below
    // also prove that the ID and the token were trimmed before they were sent.
    const testsupport::TurnDesk::Asked first = service.asked().front();
    EXPECT_EQ(first.keyId, kTurnId.toStdString());
    EXPECT_EQ(first.authorization, "Bearer " + kTurnToken.toStdString());
    // The lifetime is 21600 seconds, which is six hours. The store keeps a list for five, so a
    // list from the cache still has time left when it is handed out.
    EXPECT_EQ(first.body, R"({"ttl":21600})");
    EXPECT_FALSE(store.hasKey());   // a test stores nothing

    // The minted list: the service's STUN host, then only its own relay addresses.
    script(200, kTurnGood);
    const auto minted = run(store.mint(kTurnId, kTurnToken));
    // mint gives either a list or something else, and get_if returns null for the latter. The
    // pointer looks into minted, which therefore needs a name and has to outlive the checks.
    const auto* ice = std::get_if<std::vector<CloudflareTurnKey::Json>>(&minted);
    ASSERT_TRUE(ice);
    ASSERT_EQ(ice->size(), 2u);
    // The comparison is on the text, so the order of the entries counts as well: urls, username,
    // credential. The STUN entry carries no login.
    EXPECT_EQ((*ice)[0].dump(), R"({"urls":["stun:stun.test:3478"]})");
    EXPECT_EQ((*ice)[1].dump(),
              R"({"urls":["turn:relay.test:3478?transport=udp","turns:relay.test:443?transport=tcp"],"username":"u1","credential":"c1"})");

    // Without a service address nothing is asked.
    run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kServiceBaseKey), std::nullopt));
    const std::size_t before = service.askedCount();
    EXPECT_EQ(run(store.test(kTurnId, kTurnToken)), "Could not reach Cloudflare. Check the internet and try again.");
    EXPECT_EQ(service.askedCount(), before);

    // A service that takes the request and never answers: the store gives up after its
    // time (shortened here; a real wait has nothing more to show).
    run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kServiceBaseKey), server.base()));
    // Held before the request starts, so the only way out for the store is its own time limit.
    // That gives a sentence of its own, different from the one for a server that cannot be
    // reached.
    service.hold(true);
    store.requestTimeoutMs = 300;
    EXPECT_EQ(run(store.test(kTurnId, kTurnToken)), "Cloudflare did not answer in time. Check the internet and try again.");
    service.release();
    // Back to the usual time, so that the next check can only end on the certificate and not on
    // the short limit.
    store.requestTimeoutMs = CloudflareTurnKey::kRequestMs;

    // A service whose certificate comes from an authority nobody trusts is never sent
    // the token.
    testsupport::FakeVideoCallServer stranger{testsupport::TestPki::make("Stranger Authority")};
    // This server has a good reply ready, so nothing but its certificate can be the cause of the
    // failure.
    stranger.turn().script(200, kTurnGood.toStdString());
    run(SettingsService::write(QString::fromLatin1(CloudflareTurnKey::kServiceBaseKey), stranger.base()));
    EXPECT_EQ(run(store.test(kTurnId, kTurnToken)), "Could not reach Cloudflare. Check the internet and try again.");
    EXPECT_TRUE(stranger.turn().asked().empty());
}

TEST_F(TurnKeyStoreTest, TheAccountCopyIsSavedFetchedAndDeletedThroughTheBackend)
{
    testsupport::FakeBackend backend;
    ASSERT_TRUE(backend.start());
    // Sends the account calls to the local backend. The override is not part of the fixture, so
    // the test has to clear it itself at the end.
    Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
    CloudflareTurnKey store;
    run(store.load());
    // These calls return an optional sentence: one that is present tells what went wrong, and none
    // means success. That is why success is checked with ASSERT_FALSE and EXPECT_FALSE.
    EXPECT_EQ(run(store.saveToAccount()), "Add a key first.");
    ASSERT_FALSE(run(store.saveLocal(kTurnId, kTurnToken)));

    // The backend answers, but with status false. The store goes by that field, so the key does
    // not count as saved in the account.
    backend.on("POST", "/v19/index.php/turn_keys/save", testsupport::FakeResponse::json({{"status", false}}));
    EXPECT_EQ(run(store.saveToAccount()), "The key could not be saved to your account.");
    EXPECT_FALSE(store.savedInAccount());
    backend.on("POST", "/v19/index.php/turn_keys/save", testsupport::FakeResponse::json({{"status", true}}));
    EXPECT_FALSE(run(store.saveToAccount()));
    EXPECT_TRUE(store.savedInAccount());
    // Two saves were sent, and the last one is the one that was accepted. The consent and its
    // version travel with the key.
    const auto sent = backend.requestsTo("/v19/index.php/turn_keys/save").back().json();
    EXPECT_EQ(sent.value("consent_version", ""), "2026-11-21");
    EXPECT_EQ(sent.value("consent", false), true);
    // The mark is written to the preferences file as well as kept in memory.
    EXPECT_TRUE(turnRead(CloudflareTurnKey::prefsFile()).contains("\"account\":true"));

    backend.on("POST", "/v19/index.php/turn_keys/delete", testsupport::FakeResponse::json({{"status", true}}));
    // True asks for the account copy to be deleted along with the local key; the single delete
    // request below is the proof. The key is gone from the store after this, so the ID read
    // further down can only come from the fetch.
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
        // The block ends this store's life, so the one created further down can know the key only
        // from the file.
        CloudflareTurnKey store;
        run(store.load());
        EXPECT_FALSE(run(store.saveLocal(" " + kTurnId + " ", kTurnToken)));
        EXPECT_EQ(store.keyId(), kTurnId);
    }
    const QByteArray stored = turnRead(CloudflareTurnKey::keyFile());
    EXPECT_TRUE(stored.startsWith("sealed:"));
    EXPECT_FALSE(stored.contains(kTurnToken.toUtf8()));
    // "sealed:" has 7 characters, and the rest is Base64. Decoding it first makes sure that the
    // token is not merely encoded in there.
    EXPECT_FALSE(QByteArray::fromBase64(stored.mid(7)).contains(kTurnToken.toUtf8()));
    // Neither the group nor others may read the file; the mask leaves out the rights of the owner.
    EXPECT_EQ(QFile::permissions(CloudflareTurnKey::keyFile()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // A new run reads it back; public mode off mints nothing.
    CloudflareTurnKey store;
    run(store.load());
    EXPECT_EQ(store.keyId(), kTurnId);
    EXPECT_EQ(store.apiToken(), kTurnToken);
    // The good reply is in place before the first question, so the empty list can only come from
    // public mode being off, and no request may have been made.
    script(200, kTurnGood);
    EXPECT_TRUE(run(store.publicIce()).empty());
    EXPECT_TRUE(service.asked().empty());
    run(store.setPublicMode(true));
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(service.askedCount(), 1u) << "the second list came from the cache";
    // The mode was on already. Setting it again still counts as a change and drops the kept list,
    // so the next question goes to the service: 1 becomes 2.
    run(store.setPublicMode(true));
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(service.askedCount(), 2u) << "a change mints again";
    EXPECT_TRUE(turnRead(CloudflareTurnKey::prefsFile()).contains("\"on\":true"));

    // Removing deletes the file; a failing service gives an empty list.
    EXPECT_FALSE(run(store.removeKey(false)));
    EXPECT_FALSE(QFile::exists(CloudflareTurnKey::keyFile()));
    EXPECT_FALSE(store.hasKey());
    EXPECT_TRUE(run(store.publicIce()).empty());
}

TEST_F(TurnKeyStoreTest, AnOlderPlainKeyFileLoadsAndIsSealedAtOnce)
{
    // Nothing has been saved yet, so the folder has to be made by hand before the file can be
    // written.
    ASSERT_TRUE(QDir().mkpath(CloudflareTurnKey::folder()));
    QFile old(CloudflareTurnKey::keyFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The older form is "raw:" and the Base64 of a JSON object. The blanks in front and the line
    // end behind check that loading trims the content before it looks at the beginning.
    old.write("  raw:" + QByteArray(R"({"key_id":"4fd1a7c0b9e2d3f4a5b6","api_token":"tok_0123456789abcdefXYZ"})").toBase64() + "\n");
    old.close();
    CloudflareTurnKey store;
    run(store.load());
    EXPECT_EQ(store.keyId(), kTurnId);
    // load itself rewrites the file; nothing was saved in between.
    EXPECT_TRUE(turnRead(CloudflareTurnKey::keyFile()).startsWith("sealed:"));

    // Another system's protection cannot be opened here: no key.
    QFile foreign(CloudflareTurnKey::keyFile());
    // Opening for writing empties the file, so the sealed key from the step before cannot be what
    // the fresh store reads.
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("dpapi:AAAA");
    foreign.close();
    CloudflareTurnKey fresh;
    run(fresh.load());
    EXPECT_FALSE(fresh.hasKey());
}

TEST_F(TurnKeyStoreTest, TheIceListIsKeptFiveHoursAndAKeyFileThatStaysKeepsTheKey)
{
    // Time stands still unless the test moves it, which makes the edge below exact to the
    // millisecond.
    testsupport::VirtualPollClock clock;
    CloudflareTurnKey store;
    run(store.load());
    EXPECT_FALSE(run(store.saveLocal(kTurnId, kTurnToken)));
    run(store.setPublicMode(true));
    script(200, kTurnGood);
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    // One millisecond short of the limit the kept list is still used. The next step adds that
    // millisecond, and at exactly five hours (18,000,000 ms) the list counts as too old.
    clock.nowMs += std::int64_t(CloudflareTurnKey::kKeepSeconds) * 1000 - 1;
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(service.askedCount(), 1u) << "still within five hours";
    clock.nowMs += 1;
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    EXPECT_EQ(service.askedCount(), 2u) << "minted again at five hours";

    // The key file cannot be deleted (a folder stands at its path; the tests run with
    // rights a read-only folder would not stop): the key stays loaded and the card says so.
    ASSERT_TRUE(QFile::remove(CloudflareTurnKey::keyFile()));
    // The inner folder makes the one at the file's path non-empty, so neither a file removal nor a
    // simple folder removal can clear it.
    ASSERT_TRUE(QDir().mkpath(CloudflareTurnKey::keyFile() + "/held"));
    EXPECT_EQ(run(store.removeKey(false)), QStringLiteral("This computer could not remove the key. Please try again."));
    EXPECT_TRUE(store.hasKey());
    // A key that could not be deleted must go on working: if the store dropped it from memory,
    // public mode would stop now, yet the key would be back after the next load.
    EXPECT_EQ(run(store.publicIce()).size(), 2u);
    ASSERT_TRUE(QDir(CloudflareTurnKey::keyFile()).removeRecursively());
}

TEST_F(TurnKeyStoreTest, TheCardTestsAndSavesThroughTheRealStore)
{
    CloudflareTurnKey store;
    ServerPublicModeCard card(&store);
    int cameraRefreshes = 0;
    // The card reaches the running servers through these hooks. They are replaced so that no
    // server is needed, and the camera one counts its calls.
    card.servers.charactersListening = [] { return false; };
    card.servers.refreshTunnelIce = []() -> QCoro::Task<void> { co_return; };
    card.servers.refreshCameraIce = [&cameraRefreshes]() -> QCoro::Task<void> {
        ++cameraRefreshes;
        co_return;
    };
    card.resize(620, 300);
    card.show();
    // The task is kept and not waited for, since the test has to work with the dialog while it is
    // open. It must stay alive until then.
    std::optional<QCoro::Task<void>> setup(card._setup());
    ASSERT_TRUE(waitUntil([&] { return card.setupDialog() != nullptr; }, 5000));
    // Valid only while the dialog is open. The save further down closes it, and d is not used
    // after that.
    ServerPublicModeCard::SetupDialog* d = card.setupDialog();
    d->keyId->setText(kTurnId);
    d->token->setText(kTurnToken);
    script(404, "{}");
    // False only tests the key. The first answer is a 404 and the second a good one, and even
    // after the good one no key file may exist.
    run(card.runTest(false));
    EXPECT_EQ(d->message->text(), "Cloudflare could not find this Turn Token ID.");
    script(200, kTurnGood);
    run(card.runTest(false));
    EXPECT_EQ(d->message->text(), "The key works.");
    EXPECT_FALSE(QFile::exists(CloudflareTurnKey::keyFile()));
    // True tests the key once more and saves it only if it works; then the dialog closes.
    run(card.runTest(true));
    EXPECT_TRUE(waitUntil([&] { return card.setupDialog() == nullptr; }));
    EXPECT_TRUE(turnRead(CloudflareTurnKey::keyFile()).startsWith("sealed:"));
    // The card shows only the last four characters of the ID, here "a5b6", and nothing of the
    // token.
    EXPECT_EQ(shown<QLabel>(&card, "keyLabel")->text(), "Added (…a5b6)");
    // The two tests without saving must not refresh the camera's ICE list; the save does so once.
    EXPECT_EQ(cameraRefreshes, 1);
    // Three requests for three runs: the 404, the good test, and the test that goes with the save.
    EXPECT_EQ(service.askedCount(), 3u);
}
