/*
 * Drives the admin screens for desktop releases and mobile versions, and the upload code under
 * them, against a fake backend and a fake storage bucket running in the same process. The fixture
 * points the real service singletons at those fakes and logs in; tests then script replies, act
 * through a screen, a dialog hook or a service call, and read back the requests and objects the
 * fakes recorded. A file publish runs in three steps: ask the backend for a signed address, PUT
 * the file to the bucket, save the entry with its key, size and digest. Services, theme, dialog
 * hooks and the log handler belong to the whole process, so whatever a test changes there has to
 * be put back. The last tests include plain checks of the version and edition rules, which need no
 * fixture.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtEndian>

#include "app/widgets/edition_scope.h"

#include "app/config/env.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_mobile_versions_screen.h"
#include "app/screens/admin_releases/release_dialog.h"
#include "app/screens/admin_releases_screen.h"
#include "app/services/api_service.h"
#include "app/services/app_trust_overrides.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/utils/next_version.h"
#include "app/widgets/edition_chips.h"
#include "app/widgets/notice.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/fake_bucket.h"
#include "support/dark_look.h"
#include "support/real_input.h"
#include "support/run_task.h"

#include <memory>
#include <mutex>

namespace {

using Json = nlohmann::ordered_json;
using testsupport::FakeBucket;
using testsupport::FakeResponse;

std::string releasesApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// Guards the pointer below and the string it leads to, because Qt calls a message handler on
// whichever thread logs.
std::mutex releaseLogMutex;
QString* releaseLog = nullptr;

// Qt takes a plain function here, with no user data, so the target string is reached through the
// global pointer. Lines are not passed on to the previous handler, so they don't reach the usual
// output during a capture.
void releaseLogHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard lock(releaseLogMutex);
    if (releaseLog)
        releaseLog->append(text + QLatin1Char('\n'));
}

// Every log line written while it lives.
class ReleaseLogCapture {
public:
    // The target is set before the handler goes in, so the first line logged already has somewhere
    // to go. Only one capture can be active at a time, since there is a single global pointer.
    ReleaseLogCapture()
    {
        std::lock_guard lock(releaseLogMutex);
        releaseLog = &text;
        previous_ = qInstallMessageHandler(releaseLogHandler);
    }
    // Undone in the opposite order: the handler is taken out first, then the pointer is cleared
    // under the lock. A call still running on another thread either finishes its append before
    // that or finds null and drops its line, so it can't write into a string that is being
    // destroyed.
    ~ReleaseLogCapture()
    {
        qInstallMessageHandler(previous_);
        std::lock_guard lock(releaseLogMutex);
        releaseLog = nullptr;
    }
    QString text;

private:
    QtMessageHandler previous_ = nullptr;
};

// A file of `size` bytes that differ along it, so a digest catches a lost piece.
QString writeInstaller(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Written in 64 KiB blocks so that a large file needs little memory.
    QByteArray block(64 * 1024, '\0');
    // `written` counts whole blocks, while the last write is cut to what is left. For 3 MiB + 17
    // bytes that gives 48 full blocks and then one write of 17 bytes.
    for (qint64 written = 0; written < size; written += block.size()) {
        // Each four-byte word is computed from its own offset in the file. The multiplier is odd,
        // so two different offsets below 4 GiB give different words, and a block that is lost,
        // repeated or swapped changes the digest. Little-endian storage gives the same bytes on
        // every host.
        for (int i = 0; i < block.size(); i += 4)
            qToLittleEndian<quint32>(quint32((written + i) * 2654435761u), block.data() + i);
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
    return path;
}

std::string sha256Of(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end. The result is 64 lower-case hex digits, the same spelling the
    // tests expect in the saved `sha256` field.
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

std::string sigOf(const std::string& url)
{
    // Takes everything after `sig=` up to the end of the address, so the address must contain that
    // parameter and have it last.
    return url.substr(url.find("sig=") + 4);
}

// Shared fixture: one bucket, one backend, a logged-in admin and at most one screen of each kind.
// A screen lives in a member rather than in the test body so that TearDown can destroy it before
// the services are reset.
class Releases : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bucket = std::make_unique<FakeBucket>(dir.filePath(QStringLiteral("bucket")).toStdString(), "releases", "bucket-secret");
        // A fatal failure here keeps the test body from running against a bucket that never came
        // up.
        ASSERT_TRUE(bucket->start());
        // The uploads go over TLS, so the client has to accept the authority behind the bucket's
        // certificate. Without this anchor a PUT to the bucket would fail before any of the
        // behaviour under test.
        AppTrustOverrides::addExtraAnchors(QString::fromStdString(bucket->caPath()));
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        backend.on("POST", releasesApi("auth/login"),
                   FakeResponse::json({{"status", true}, {"token", "t0k"}, {"user", {{"id", 1}, {"name", "A"}, {"role", "admin"}}}}));
        // The login reply has to be scripted before this call, and the services must already point
        // at the fake. The header test relies on the session: it shows that the credentials of a
        // logged-in admin stay out of the PUT.
        testsupport::run(AuthService::instance().login(QStringLiteral("a@example.com"), QStringLiteral("pw")));
        // The lower-case "master" and the mixed-case names are deliberate input for the edition
        // chips, which should show MASTER, ZED and ALP in that order.
        backend.on("GET", releasesApi("admin/resellers"),
                   FakeResponse::json({{"status", true},
                                       {"resellers", {{{"reseller_key", "master"}, {"name", "Lower"}},
                                                      {{"reseller_key", "ZED"}, {"name", "Zeta"}},
                                                      {{"reseller_key", "ALP"}, {"name", "alpha"}}}}}));
        // Defaults for a plain run: an empty list and a save that succeeds. A test that needs
        // something else registers the same route again.
        backend.on("GET", releasesApi("admin/releases"), FakeResponse::json({{"status", true}, {"releases", Json::array()}}));
        backend.on("POST", releasesApi("admin/release_upload"), FakeResponse::json({{"status", true}}));
        // Forgets the login, so that the request counts in the tests start from zero.
        backend.clearRequests();
    }
    void TearDown() override
    {
        // The screens go first, while the services they use are still set up.
        releases.reset();
        mobile.reset();
        // Both hooks are static and hold lambdas that capture locals of the finished test by
        // reference. Left in place, they would be called by a later test with dangling references.
        AdminReleasesScreen::setDialogHookForTesting({});
        AdminConfirm::setForTesting({});
        // Lets events still queued by the destroyed screens run before the session and the backend
        // address are taken away.
        QApplication::processEvents();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    AdminReleasesScreen* openReleases()
    {
        // A second call destroys the earlier screen, so a pointer from the first call must not be
        // used afterwards. The fixture keeps ownership of the one returned.
        releases = std::make_unique<AdminReleasesScreen>();
        releases->resize(900, 700);
        releases->show();
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void. The wait ends once the first list request is done, which is why that
        // request counts in later totals.
        EXPECT_TRUE(testsupport::waitUntil([this] { return !releases->loading(); }));
        return releases.get();
    }
    QString snack(QWidget* on) const
    {
        Notice* n = Notice::current(on);
        // An empty string means that no notice is showing, so a comparison with an expected
        // sentence fails cleanly instead of reading through null.
        return n ? n->text() : QString();
    }
    ReleaseDraft fileDraft(const QString& path) const
    {
        ReleaseDraft d;
        d.platform = QStringLiteral("linux");
        // The blanks around the version are there on purpose: the saved entry must read "2.4.0".
        // The edition is left at its default, which is sent as MASTER.
        d.version = QStringLiteral(" 2.4.0 ");
        d.notes = QStringLiteral("Fixes");
        d.byFile = true;
        d.filePath = path;
        d.fileName = QFileInfo(path).fileName();
        return d;
    }
    void offerUploadUrl(const std::string& key, bool withKey = true)
    {
        // The address is signed for this method and key only. With `withKey` false the reply still
        // has an address but no key, which is the case where a publish must not use the bucket and
        // sends the file in the save call.
        Json reply = {{"status", true}, {"upload_url", bucket->signedUrl("PUT", key)}};
        if (withKey)
            reply["key"] = key;
        backend.on("POST", releasesApi("admin/release_upload_url"), FakeResponse::json(reply));
    }

    // Declared first and therefore destroyed last, so the directory outlives the bucket and the
    // backend that come after it.
    QTemporaryDir dir;
    std::unique_ptr<FakeBucket> bucket;
    testsupport::FakeBackend backend;
    std::unique_ptr<AdminReleasesScreen> releases;
    std::unique_ptr<AdminMobileVersionsScreen> mobile;
};

TEST_F(Releases, TheStreamedPutCarriesOnlyItsContentTypeAndLandsWhole)
{
    // Only an authority widens trust: the bucket's own server certificate is no anchor.
    EXPECT_EQ(AppTrustOverrides::addExtraAnchors(dir.filePath(QStringLiteral("bucket/server.pem"))), 0);
    // 3,145,745 bytes: large enough to need many reads, and not a multiple of the block size, so a
    // dropped tail would show in the digest.
    const QString path = writeInstaller(dir, QStringLiteral("app.deb"), 3 * 1024 * 1024 + 17);
    qint64 lastSent = 0, lastTotal = 0;
    // The returned optional holds a failure sentence; no value means success. The progress
    // callback keeps just its latest numbers, which the end of the test compares with the file
    // size.
    const auto failure = testsupport::run(AuthService::instance().putToCloud(
        QString::fromStdString(bucket->signedUrl("PUT", "builds/app.deb")), path,
        [&](qint64 sent, qint64 total) { lastSent = sent, lastTotal = total; }));
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    const auto puts = bucket->puts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].headers.at("content-type"), "application/octet-stream");
    // These headers belong to requests to the application's own backend. The storage service is a
    // different party, authorised by the signature in the address, so neither the session nor the
    // app's identity may travel with the PUT.
    for (const char* header : {"authorization", "x-app-secret", "x-app-version", "x-reseller-id", "x-op-code"})
        EXPECT_EQ(puts[0].headers.count(header), 0u) << header;
    EXPECT_EQ(bucket->objectSha256("builds/app.deb").value_or(""), sha256Of(path));
    // The final report has to reach the full size, otherwise a progress display would stop short
    // of 100 %.
    EXPECT_EQ(lastSent, QFileInfo(path).size());
    EXPECT_EQ(lastTotal, QFileInfo(path).size());
}

TEST_F(Releases, RefusedAndUntrustedAddressesSendNothingAndNeverLogTheSignature)
{
    const QString path = writeInstaller(dir, QStringLiteral("app.exe"), 256 * 1024);
    // A second bucket whose authority is not added to the anchors, so its certificate can't be
    // verified although its address is properly signed.
    FakeBucket stranger(dir.filePath(QStringLiteral("stranger")).toStdString(), "releases", "other");
    ASSERT_TRUE(stranger.start());
    const std::string signedUrl = bucket->signedUrl("PUT", "a.exe");
    std::string forged = signedUrl;
    // Overwrites the tail of the signature and keeps its length, so the address stays well formed
    // and fails on the signature check alone.
    forged.replace(forged.size() - 4, 4, "0000");
    // Same host, port, path and valid signature; only the scheme differs. The refusal can
    // therefore come from nothing but the missing TLS.
    const std::string plain = "http://127.0.0.1:" + std::to_string(bucket->port()) + "/releases/a.exe" + signedUrl.substr(signedUrl.find('?'));
    const std::string otherCa = stranger.signedUrl("PUT", "a.exe");
    struct Case {
        const char* name;
        std::string url;
        bool scripted403;
        QString expected; // empty: any failure sentence
    };
    const QString refused = QStringLiteral("Upload was refused by cloud storage (403).");
    // The first two cases do reach the bucket and are answered with 403, once by script and once
    // because the signature doesn't match. The other three must end on the client's side, before
    // any of the request is sent.
    const std::vector<Case> cases = {
        {"scripted 403", signedUrl, true, refused},
        {"forged signature", forged, false, refused},
        {"plain http", plain, false, NetworkErrorHandler::secureFailureSentence()},
        {"file address", "file://" + path.toStdString(), false, NetworkErrorHandler::secureFailureSentence()},
        {"certificate of another authority", otherCa, false, QString()},
    };
    ReleaseLogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted fault is used up by the next request, so it doesn't carry over into the
        // forged case, which has to earn its own 403.
        if (c.scripted403)
            bucket->failNext({403});
        const std::uint64_t before = bucket->bytesReceived();
        const auto failure = testsupport::run(AuthService::instance().putToCloud(QString::fromStdString(c.url), path));
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(failure.has_value());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(*failure, c.expected);
        }
        // Only the two 403 cases may add to the bucket's byte count, since their requests really
        // arrive. For the rest the count has to stay where it was.
        if (c.expected != refused) {
            EXPECT_EQ(bucket->bytesReceived(), before) << "refused before a byte";
        }
        EXPECT_FALSE(bucket->hasObject("a.exe"));
    }
    // The byte check in the loop watches the first bucket; this one covers the case that was aimed
    // at the stranger.
    EXPECT_EQ(stranger.bytesReceived(), 0u);
    // Whoever holds the signature can use the address, so it must not end up in a log. The plain
    // http address needs no entry of its own, as it carries the same signature as `signedUrl`.
    for (const std::string& url : {signedUrl, forged, otherCa})
        EXPECT_FALSE(log.text.contains(QString::fromStdString(sigOf(url)))) << log.text.toStdString();
    // The log still has to be useful: status, host and the start of the bucket's answer, without
    // the path or query.
    EXPECT_TRUE(log.text.contains(QStringLiteral("[Release] cloud PUT failed 403 from 127.0.0.1: <Error>")));
}

TEST_F(Releases, AFilePublishPutsTheInstallerThenSavesKeySizeAndDigestInOrder)
{
    const QString path = writeInstaller(dir, QStringLiteral("news-2.4.0.deb"), 200 * 1024);
    offerUploadUrl("releases/news-2.4.0.deb");
    AdminReleasesScreen* screen = openReleases();
    testsupport::run(screen->publish(fileDraft(path)));
    EXPECT_EQ(snack(screen), QStringLiteral("Release uploaded successfully"));
    ASSERT_EQ(bucket->objectSha256("releases/news-2.4.0.deb").value_or(""), sha256Of(path));
    const auto saves = backend.requestsTo(releasesApi("admin/release_upload"));
    ASSERT_EQ(saves.size(), 1u);
    std::vector<std::pair<std::string, std::string>> fields;
    // Collected as an ordered list of pairs, so the comparison covers the names, the values, their
    // order and the absence of further parts.
    for (const auto& part : saves[0].parts)
        fields.emplace_back(part.name, part.content);
    // The size is 200 * 1024 = 204800, sent as text like the other fields. The digest is that of
    // the local file, and the check above has shown that the bucket holds the same bytes.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"platform", "linux"},        {"version", "2.4.0"},
        {"release_notes", "Fixes"},   {"reseller_key", "MASTER"},
        {"is_mandatory", "0"},        {"cloud_key", "releases/news-2.4.0.deb"},
        {"cloud_size", "204800"},     {"sha256", sha256Of(path)}};
    EXPECT_EQ(fields, expected) << "no file part once the bucket holds it";
    EXPECT_FALSE(screen->uploading());
    // One request from opening the screen and one from the reload.
    EXPECT_EQ(backend.requestsTo(releasesApi("admin/releases")).size(), 2u) << "the list reloads after a publish";
}

TEST_F(Releases, ARefusedPutACancelAndAKeylessAddressEachEndWithoutAStrayEntry)
{
    // At 8 MiB the file is far larger than the 64 KiB after which the bucket stalls below, so the
    // upload is still unfinished when Cancel is clicked.
    const QString path = writeInstaller(dir, QStringLiteral("big.AppImage"), 8 * 1024 * 1024);
    AdminReleasesScreen* screen = openReleases();

    // Refused by the bucket: no entry is saved.
    offerUploadUrl("releases/big.AppImage");
    bucket->failNext({403});
    testsupport::run(screen->publish(fileDraft(path)));
    EXPECT_EQ(snack(screen), QStringLiteral("Upload was refused by cloud storage (403)."));
    EXPECT_TRUE(backend.requestsTo(releasesApi("admin/release_upload")).empty());

    // Cancelled while the bytes flow: the header offers Cancel beside the percentage.
    offerUploadUrl("releases/big.AppImage");
    FakeBucket::Fault stall;
    // The bucket takes 64 KiB and then pauses for up to ten seconds, which gives the test a
    // dependable moment for cancelling.
    stall.stallAfter = 64 * 1024;
    stall.stallMs = 10000;
    bucket->failNext(stall);
    // The task is held but not waited for, so the test can act on the screen while the upload is
    // under way.
    auto publishing = screen->publish(fileDraft(path));
    // Waits for the sending text and not just for `uploading()`, so that the cancel falls in the
    // PUT itself and not in the request for the address before it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->statusText().startsWith(QStringLiteral("Sending to cloud storage… ")); }));
    EXPECT_TRUE(screen->cancelButton()->isVisible());
    EXPECT_FALSE(screen->uploadButton()->isVisible());
    screen->cancelButton()->click();
    // Cancelling is not finished when the click returns; the notice and the stored state are
    // checked after the upload has wound up.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->uploading(); }));
    EXPECT_EQ(snack(screen), QStringLiteral("Upload cancelled"));
    EXPECT_FALSE(bucket->hasObject("releases/big.AppImage"));
    EXPECT_TRUE(backend.requestsTo(releasesApi("admin/release_upload")).empty());

    // No key in the reply: no PUT; the file travels once, in the save call, streamed.
    const size_t putsBefore = bucket->puts().size();
    offerUploadUrl("releases/big.AppImage", false);
    testsupport::run(screen->publish(fileDraft(path)));
    EXPECT_EQ(bucket->puts().size(), putsBefore);
    const auto saves = backend.requestsTo(releasesApi("admin/release_upload"));
    ASSERT_EQ(saves.size(), 1u);
    // The file comes after all the text fields. Its digest proves that the whole 8 MiB arrived
    // through the save call.
    const auto& last = saves[0].parts.back();
    EXPECT_EQ(last.name, "file");
    EXPECT_EQ(last.filename, "big.AppImage");
    EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(last.content), QCryptographicHash::Sha256).toHex().toStdString(),
              sha256Of(path));
    for (const auto& part : saves[0].parts)
        EXPECT_NE(part.name, "cloud_key");
}

TEST_F(Releases, TheDialogKeepsWhatWasTypedOnAFailedCheckAndAUrlSaveIsRemembered)
{
    backend.on("GET", releasesApi("admin/releases"),
               FakeResponse::json({{"status", true},
                                   {"releases", {{{"id", 4}, {"platform", "windows"}, {"version", "1.4.9"}, {"reseller_key", "MASTER"},
                                                  {"is_active", "1"}}}}}));
    AdminReleasesScreen* screen = openReleases();
    std::vector<QString> problems;
    // The hook stands in for the user: it gets the open form, fills it and clicks Save. A click
    // that fails a check leaves the form open, so one call can go through several attempts.
    AdminReleasesScreen::setDialogHookForTesting([&](ReleaseDialog* dialog) {
        // The suggestion follows from the listed 1.4.9: the last part goes up as a number, giving
        // 1.4.10 and not 1.5.0.
        EXPECT_EQ(dialog->versionField()->text(), QStringLiteral("1.4.10"));
        dialog->versionField()->setText(QStringLiteral("1.5.0"));
        // The scheme is compared case-sensitively, so upper-case HTTPS is refused.
        dialog->urlField()->setText(QStringLiteral("HTTPS://dl.example/app.exe"));
        dialog->saveButton()->click();
        problems.push_back(dialog->lastProblem());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->versionField()->text(), QStringLiteral("1.5.0"));
        // Blanks around the address are trimmed before the check, so this one passes and the form
        // moves on to the digest, where "abc" is too short.
        dialog->urlField()->setText(QStringLiteral("  https://dl.example/app.exe "));
        dialog->shaField()->setText(QStringLiteral("abc"));
        dialog->saveButton()->click();
        problems.push_back(dialog->lastProblem());
        // Upper-case hex digits are accepted; the save sends them in lower case, as checked below.
        dialog->shaField()->setText(QString(64, QLatin1Char('A')));
        dialog->saveButton()->click();
    });
    testsupport::run(screen->uploadRelease());
    EXPECT_EQ(problems, (std::vector<QString>{QStringLiteral("URL must start with http:// or https://"),
                                              QStringLiteral("SHA-256 must be 64 hex digits")}));
    const auto saves = backend.requestsTo(releasesApi("admin/release_upload"));
    ASSERT_EQ(saves.size(), 1u);
    // An address takes the sixth place, where a file publish puts `cloud_key`.
    EXPECT_EQ(saves[0].parts[5].name, "download_url");
    EXPECT_EQ(saves[0].parts[5].content, "https://dl.example/app.exe");
    EXPECT_EQ(saves[0].parts.back().content, std::string(64, 'a'));
    EXPECT_EQ(screen->rememberedUrl(), QStringLiteral("https://dl.example/app.exe"));
    EXPECT_EQ(snack(screen), QStringLiteral("Release URL saved successfully"));
}

TEST_F(Releases, AFailedSaveOpensTheFormAgainAsItWasSentAndItsProblemsStandAboveTheButtons)
{
    backend.on("GET", releasesApi("admin/releases"), FakeResponse::json({{"status", true}, {"releases", Json::array()}}));
    backend.on("POST", releasesApi("admin/release_upload"), FakeResponse::json({{"status", false}, {"message", "Disk full"}}));
    AdminReleasesScreen* screen = openReleases();
    // Counts the openings, so the one hook can play a different part in each: first fill and send,
    // then inspect what came back.
    int shown = 0;
    AdminReleasesScreen::setDialogHookForTesting([&](ReleaseDialog* dialog) {
        ++shown;
        auto* problem = dialog->findChild<QLabel*>(QStringLiteral("dialogProblem"));
        ASSERT_TRUE(problem);
        if (shown == 1) {
            dialog->versionField()->setText(QStringLiteral("2.0.0"));
            dialog->urlField()->setText(QStringLiteral("ftp://dl.example/app.exe"));
            dialog->saveButton()->click();
            // `isVisibleTo` asks about the label's own state relative to the form, so the result
            // doesn't depend on whether the form itself is on screen.
            EXPECT_TRUE(problem->isVisibleTo(dialog));
            EXPECT_EQ(problem->text(), QStringLiteral("URL must start with http:// or https://"));
            EXPECT_LE(problem->geometry().bottom(), dialog->saveButton()->geometry().top()) << "said above the buttons, not over them";
            dialog->urlField()->setText(QStringLiteral("https://dl.example/app.exe"));
            dialog->saveButton()->click();
            // Without this return the first opening would run on into the checks meant for the
            // second.
            return;
        }
        EXPECT_EQ(dialog->versionField()->text(), QStringLiteral("2.0.0")) << "the form as it was sent";
        EXPECT_EQ(dialog->urlField()->text(), QStringLiteral("https://dl.example/app.exe"));
        EXPECT_FALSE(problem->isVisibleTo(dialog));
        // Ends the exchange. Saving again would meet the same "Disk full" reply and bring the form
        // up once more.
        dialog->reject();
    });
    testsupport::run(screen->uploadRelease());
    EXPECT_EQ(shown, 2);
    // Only the valid form was sent: the ftp address was stopped in the form, and rejecting the
    // second opening sends nothing.
    EXPECT_EQ(backend.requestsTo(releasesApi("admin/release_upload")).size(), 1u);
}

TEST_F(Releases, ADeleteReadsItsReplyAndTheListReloads)
{
    backend.on("GET", releasesApi("admin/releases"),
               FakeResponse::json({{"status", true}, {"releases", {{{"id", "7"}, {"platform", "linux"}, {"version", "2.0"}}}}}));
    backend.on("GET", releasesApi("admin/release_delete/7"), FakeResponse::json({{"status", false}, {"message", "In use"}}));
    QString asked;
    // Replaces the real question with an immediate yes and keeps its title and text for the check
    // below.
    AdminConfirm::setForTesting([&](QWidget*, QString title, QString text, QString, bool) -> QCoro::Task<bool> {
        asked = title + QLatin1Char('|') + text;
        co_return true;
    });
    AdminReleasesScreen* screen = openReleases();
    ASSERT_EQ(screen->releases().size(), 1u);
    testsupport::run(screen->deleteRelease(screen->releases()[0]));
    EXPECT_EQ(asked, QStringLiteral("Delete Release?|Delete MASTER · linux v2.0?"));
    EXPECT_EQ(snack(screen), QStringLiteral("In use"));
    // The list is loaded again even though the backend refused the delete. The reload may still be
    // under way when the delete returns, hence the wait: one request from opening, one from the
    // reload.
    EXPECT_TRUE(testsupport::waitUntil([&] { return backend.requestsTo(releasesApi("admin/releases")).size() == 2u; }));
}

// The chip of the filter in force is filled with the theme's primary colour, its label
// bold, in both appearances; a click on another chip asks for that edition's releases.
TEST_F(Releases, TheChosenEditionChipIsFilledWithThePrimaryColourAndBold)
{
    const auto clickAndLook = [this](const char* look, const QString& key) {
        SCOPED_TRACE(look);
        AdminReleasesScreen* screen = openReleases();
        // Drops the requests made while opening, so that index 0 below is the one caused by the
        // click.
        backend.clearRequests();
        QPushButton* chosen = screen->chips()->chip(key);
        ASSERT_NE(chosen, nullptr);
        testsupport::clickOn(chosen);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !backend.requestsTo(releasesApi("admin/releases")).empty(); }));
        EXPECT_EQ(backend.requestsTo(releasesApi("admin/releases"))[0].param("reseller_key"), key.toStdString());
        QApplication::processEvents();
        // Looked up again after the events have run, so the test doesn't depend on the button from
        // before the click still being the one shown.
        chosen = screen->chips()->chip(key);
        // The empty key stands for "All", the chip that was in force until the click.
        QPushButton* other = screen->chips()->chip(QString());
        ASSERT_TRUE(chosen && other);
        const ThemeColors& c = AppTheme::current().colors;
        const QImage on = chosen->grab().toImage();
        const QImage off = other->grab().toImage();
        // A point six logical pixels from the left edge at half height: past the border and left
        // of the label. The grabbed image is in device pixels, so the offset is scaled by the
        // ratio.
        const QPoint inside(6 * on.devicePixelRatio(), on.height() / 2);
        EXPECT_EQ(on.pixelColor(inside).name(), c.primary.name());
        EXPECT_NE(off.pixelColor(inside).name(), c.primary.name());
        // The label's ink against the same word set in the regular and the bold weight.
        // Inside the border and its rounded corners only; each pixel weighs by how far it
        // stands from the fill.
        const auto inkOf = [](const QImage& image, const QColor& ground) {
            const int inset = int(5 * image.devicePixelRatio());
            double ink = 0;
            for (int y = inset; y < image.height() - inset; ++y)
                for (int x = inset; x < image.width() - inset; ++x)
                    ink += std::abs(qGray(image.pixel(x, y)) - qGray(ground.rgb()));
            return ink;
        };
        // Draws the same word with the same font, size, colours and pixel ratio as the chip, so
        // that the weight is the only thing that differs between the references.
        const auto wordInk = [&](QFont::Weight weight) {
            QImage word(on.size(), QImage::Format_RGB32);
            word.setDevicePixelRatio(on.devicePixelRatio());
            word.fill(c.primary);
            QFont font = chosen->font();
            font.setWeight(weight);
            QPainter painter(&word);
            painter.setFont(font);
            painter.setPen(c.onPrimary);
            painter.drawText(QRect(QPoint(), chosen->size()), Qt::AlignCenter, key);
            // Painting has to be finished before the pixels are read.
            painter.end();
            return inkOf(word, c.primary);
        };
        // The chip must lie nearer to bold than to medium: with sums of 1000 and 1200 it would
        // need more than 1100. If the font drew both weights alike, the midpoint would prove
        // nothing, so that is ruled out first.
        const double regular = wordInk(QFont::Medium), bold = wordInk(QFont::Bold);
        ASSERT_LT(regular, bold);
        EXPECT_GT(inkOf(on, c.primary), (regular + bold) / 2) << regular << " " << bold;
    };
    {
        // The theme, palette and style sheet belong to the whole application. All three are saved
        // and put back, so the dark run starts from the earlier state and later tests don't
        // inherit the light look.
        const QString sheetBefore = qApp->styleSheet();
        const QPalette paletteBefore = QApplication::palette();
        const ThemeData themeBefore = AppTheme::current();
        AppTheme::apply(AppTheme::buildLight());
        clickAndLook("light", QStringLiteral("ZED"));
        AppTheme::setCurrent(themeBefore);
        QApplication::setPalette(paletteBefore);
        qApp->setStyleSheet(sheetBefore);
    }
    // Stays in force until the end of the test, so the screen opened on the next line is built and
    // grabbed in the dark look.
    testsupport::DarkAppearance dark;
    clickAndLook("dark", QStringLiteral("ALP"));
}

// The publish controls carry their icons in the theme's colours: the upload button, the
// two release sources, the link in front of the address and the paper clip on the
// outlined file button.
TEST_F(Releases, ThePublishControlsCarryTheirIcons)
{
    const QString sheetBefore = qApp->styleSheet();
    const QPalette paletteBefore = QApplication::palette();
    const ThemeData themeBefore = AppTheme::current();
    AppTheme::apply(AppTheme::buildLight());
    AdminReleasesScreen* screen = openReleases();
    const ThemeColors& c = AppTheme::current().colors;
    // How many of the icon's pixels are drawn in `ink`.
    const auto inked = [](const QIcon& icon, const QColor& ink) {
        const QImage image = icon.pixmap(QSize(24, 24)).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                // Counts a pixel only if it is mostly opaque and matches the colour exactly. Faint
                // edge pixels drop out, and an icon in another colour scores close to zero.
                count += px.alpha() > 128 && px.red() == ink.red() && px.green() == ink.green() && px.blue() == ink.blue();
            }
        return count;
    };
    auto* upload = screen->findChild<QPushButton*>(QStringLiteral("uploadRelease"));
    ASSERT_TRUE(upload);
    EXPECT_GT(inked(upload->icon(), c.onPrimary), 10);
    bool opened = false;
    AdminReleasesScreen::setDialogHookForTesting([&](ReleaseDialog* dialog) {
        opened = true;
        struct Case {
            const char* what;
            QIcon icon;
            QColor ink;
        };
        QRadioButton* byUrl = nullptr;
        QRadioButton* byFile = nullptr;
        // Any radio button that isn't "Download URL" is taken for the file source, so a third one
        // in the form would make this choice ambiguous.
        for (QRadioButton* r : dialog->findChildren<QRadioButton*>())
            (r->text() == QLatin1String("Download URL") ? byUrl : byFile) = r;
        auto* pick = dialog->findChild<QPushButton*>(QStringLiteral("pickInstaller"));
        ASSERT_TRUE(byUrl && byFile && pick);
        // Stays a null icon if the field has no action; that yields no inked pixels, so the check
        // below fails and names the address field.
        QIcon leading;
        for (QAction* a : dialog->urlField()->actions())
            leading = a->icon();
        const Case cases[] = {
            {"Download URL source", byUrl->icon(), c.onSurfaceVariant},
            {"Upload File source", byFile->icon(), c.onSurfaceVariant},
            {"address field", leading, c.onSurfaceVariant},
            {"installer button", pick->icon(), c.primary},
        };
        for (const Case& k : cases)
            EXPECT_GT(inked(k.icon, k.ink), 10) << k.what;
        EXPECT_EQ(pick->property("variant").toString(), QStringLiteral("outlined"));
        dialog->reject();
    });
    // A real click on the button, so the test also covers the connection from the button to the
    // form.
    testsupport::clickOn(upload);
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened; }));
    AppTheme::setCurrent(themeBefore);
    QApplication::setPalette(paletteBefore);
    qApp->setStyleSheet(sheetBefore);
}

// The question before a delete holds the whole window until it is answered: a click on a
// filter chip behind it changes nothing, and "Cancel" deletes nothing.
TEST_F(Releases, TheDeleteQuestionHoldsTheWindowUntilAnswered)
{
    backend.on("GET", releasesApi("admin/mobile_versions"),
               FakeResponse::json({{"status", true}, {"versions", {{{"id", 3}, {"platform", "android"}, {"version", "1.3.0"}}}}}));
    mobile = std::make_unique<AdminMobileVersionsScreen>();
    mobile->resize(900, 700);
    mobile->show();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !mobile->loading(); }));
    auto* remove = mobile->findChild<QAbstractButton*>(QStringLiteral("deleteVersion"));
    ASSERT_TRUE(remove);
    testsupport::clickOn(remove);
    QWidget* question = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The question is a window of its own and not a child to be found under the screen, so it
        // is searched for among the top-level widgets by name and visibility.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("confirmDialog") && w->isVisible())
                question = w;
        return question != nullptr;
    }));
    // From here on, a request for the list could only come from the chip behind the question.
    backend.clearRequests();
    testsupport::clickThroughWindow(mobile->chips()->chip(QStringLiteral("ZED")));
    // Gives a click that did get through the chance to act before the checks look for its effects.
    QApplication::processEvents();
    EXPECT_EQ(mobile->chips()->filterKey(), QString()) << "the chip behind the question took the click";
    EXPECT_TRUE(backend.requestsTo(releasesApi("admin/mobile_versions")).empty());
    QAbstractButton* cancel = testsupport::shownButton(question, QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    testsupport::clickOn(cancel);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !question->isVisible(); }));
    QApplication::processEvents();
    EXPECT_TRUE(backend.requestsTo(releasesApi("admin/mobile_version_delete/3")).empty());
    // Answered, the window takes the same click again.
    testsupport::clickThroughWindow(mobile->chips()->chip(QStringLiteral("ZED")));
    // The counterpart of the first attempt: the same click works now, so it was the question that
    // held it back and not a click that missed the chip.
    EXPECT_EQ(mobile->chips()->filterKey(), QStringLiteral("ZED"));
}

TEST(ReleaseRules, NextVersionFollowsTheNewestEntryOfThePlatformAndEdition)
{
    const std::vector<std::pair<QString, QString>> steps = {
        {"1.4.9", "1.4.10"}, {"2.0", "2.0.1"},     {"7", "7.1"},         {"1.2.3.4", "1.2.4"}, {"1a.2.3", "1.2.4"},
        {"1.2.x", "1.2.1"},  {"01.02.03", "1.2.4"}, {"1.3.0", "1.3.1"},   {"2.9", "2.9.1"},     {"5", "5.1"},
        {"1.2.beta", "1.2.1"}, {"", "1.0.1"}};
    for (const auto& [from, to] : steps)
        EXPECT_EQ(NextVersion::after(from), to) << from.toStdString();
    const std::vector<Json> list = {
        {{"platform", "windows"}, {"version", "3.0.0"}, {"reseller_key", "ACME"}},
        {{"platform", "windows"}, {"version", "1.4.9"}},
        {{"platform", "windows"}, {"version", "1.0.0"}, {"reseller_key", "MASTER"}},
    };
    // The entry without a key counts as MASTER and stands before the 1.0.0 entry, so the answer
    // builds on 1.4.9. The edition is matched without regard to case, and ACME's higher 3.0.0
    // plays no part.
    EXPECT_EQ(NextVersion::forPlatform(list, QStringLiteral("windows"), QStringLiteral("master")), QStringLiteral("1.4.10"));
    EXPECT_EQ(NextVersion::forPlatform(list, QStringLiteral("windows"), QStringLiteral("acme")), QStringLiteral("3.0.1"));
    // With no entry for the platform, or none for the edition, numbering starts at 1.0.0 itself
    // and nothing is raised.
    EXPECT_EQ(NextVersion::forPlatform(list, QStringLiteral("macos"), QStringLiteral("MASTER")), QStringLiteral("1.0.0"));
    EXPECT_EQ(NextVersion::forPlatform(list, QStringLiteral("windows"), QStringLiteral("OTHER")), QStringLiteral("1.0.0"));
}

TEST(ReleaseRules, EditionChipsDropEverySpellingOfMasterAndKeepTheBackendsOrder)
{
    // The entry named "Lower" must vanish in favour of the built-in MASTER at the front. An entry
    // without a key stays and is labelled as MASTER under its own name; one without a name shows
    // its key instead.
    const Json resellers = {{{"reseller_key", "master"}, {"name", "Lower"}},
                            {{"reseller_key", "ZED"}, {"name", "Zeta"}},
                            {{"name", "No key"}},
                            {{"reseller_key", "ALP"}}};
    std::vector<QString> labels;
    for (const auto& entry : EditionChips::chipEntries(resellers))
        labels.push_back(ReleaseDialog::editionLabel(entry) + QStringLiteral(" / ") + MobileVersionDialog::editionLabel(entry));
    EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("MASTER  ·  MASTER (default) / MASTER (default)"),
                                            QStringLiteral("ZED  ·  Zeta / Zeta (ZED)"),
                                            QStringLiteral("MASTER  ·  No key / No key"),
                                            QStringLiteral("ALP  ·  ALP / ALP (ALP)")}));
    // The chooser form sorts by code unit: Zeta before alpha, only the exact MASTER first.
    std::vector<QString> sorted;
    // "Zeta" precedes "alpha" because Z (0x5A) has a lower code than a (0x61). The lower-case
    // "master" comes first merely through its name "Aaa", not through its key.
    for (const auto& e : EditionScope::sortedEditions(Json{{{"reseller_key", "a"}, {"name", "alpha"}},
                                                            {{"reseller_key", "z"}, {"name", "Zeta"}},
                                                            {{"reseller_key", "master"}, {"name", "Aaa"}}}))
        sorted.push_back(e.key);
    EXPECT_EQ(sorted, (std::vector<QString>{QStringLiteral("master"), QStringLiteral("z"), QStringLiteral("a")}));
}

TEST_F(Releases, MobileVersionsPublishInOrderAndFilterByChip)
{
    backend.on("GET", releasesApi("admin/mobile_versions"),
               FakeResponse::json({{"status", true},
                                   {"versions", {{{"id", 3}, {"platform", "android"}, {"version", "1.3.0"}, {"reseller_key", "master"},
                                                  {"is_active", 1}, {"is_mandatory", "1"}}}}}));
    // The save is refused on purpose, so the notice must show the backend's own message.
    backend.on("POST", releasesApi("admin/mobile_version_save"), FakeResponse::json({{"status", false}, {"message", "Duplicate"}}));
    mobile = std::make_unique<AdminMobileVersionsScreen>();
    mobile->show();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !mobile->loading(); }));
    EXPECT_EQ(mobile->chips()->chipLabels(), (QStringList{"All", "MASTER", "ZED", "ALP"}));
    // The entry is keyed "master" in lower case and still counts for MASTER, which takes 1.3.0 to
    // 1.3.1.
    EXPECT_EQ(mobile->nextVersionFor(QStringLiteral("android"), QStringLiteral("MASTER")), QStringLiteral("1.3.1"));
    MobileVersionDraft draft;
    draft.platform = QStringLiteral("ios");
    draft.version = QStringLiteral(" 2.0.0 ");
    draft.notes = QStringLiteral(" n ");
    draft.editionKey = QStringLiteral("ZED");
    testsupport::run(mobile->publish(draft));
    EXPECT_EQ(snack(mobile.get()), QStringLiteral("Duplicate"));
    const auto saves = backend.requestsTo(releasesApi("admin/mobile_version_save"));
    ASSERT_EQ(saves.size(), 1u);
    // Comparing the dumped text makes the order of the fields count as well as their values.
    // Version and notes arrive trimmed, and the store address that was never set is sent as an
    // empty string.
    EXPECT_EQ(saves[0].json().dump(), Json({{"platform", "ios"}, {"version", "2.0.0"}, {"is_mandatory", "0"}, {"store_url", ""},
                                            {"release_notes", "n"}, {"reseller_key", "ZED"}})
                                          .dump());
    backend.clearRequests();
    mobile->chips()->select(QStringLiteral("ZED"));
    // Selecting the chip already in force must do nothing, so the two calls together may cause one
    // request.
    mobile->chips()->select(QStringLiteral("ZED"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !backend.requestsTo(releasesApi("admin/mobile_versions")).empty(); }));
    // Lets a second request, if there were one, show up before the count is taken.
    QApplication::processEvents();
    const auto lists = backend.requestsTo(releasesApi("admin/mobile_versions"));
    ASSERT_EQ(lists.size(), 1u) << "the selected chip sends nothing";
    EXPECT_EQ(lists[0].param("reseller_key"), "ZED");
}

} // namespace
