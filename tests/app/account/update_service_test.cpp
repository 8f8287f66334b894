// The update check against the fake backend, the verified download and the hand-off
// to the installer, and the update dialog's states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include "account_test_support.h"
#include "app/config/env.h"
#include "app/utils/app_dirs.h"
#include "app/services/update_service.h"
#include "app/startup/app_fixture.h"
#include "app/widgets/update_dialog.h"
#include "support/fake_backend.h"

using namespace accounttest;
using Json = nlohmann::ordered_json;
using startuptest::waitUntil;
using testsupport::FakeBackend;
using testsupport::FakeResponse;

namespace {

// The address of the version check. Package downloads use other paths, so the two kinds of request
// can be counted apart.
constexpr char kCheck[] = "/v19/index.php/app_version";

// A fixed pattern: byte i is i * 7 + 3 cut to eight bits, so 3, 10, 17 and on. Equal sizes give
// equal bytes and checksums, and a size one larger gives a different checksum.
QByteArray payload(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

// Lower-case hex, the form the offers and downloads in these tests carry.
std::string sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// Points the update service at a local backend and replaces its two irreversible acts, starting a
// program and leaving the app, with recorders. Tests then read launches, exitCodes and fractions
// to see what would have happened and in what state the files were left.
class Update : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend has to be running before its address is read on the next line.
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("app-secret"));
        UpdateService::resetForTesting();
        // The fake backend speaks plain http, which the service refuses without this exception.
        UpdateService::setAllowLoopbackHttpForTesting(true);
        // The flag is read at each call, so a test can make the system refuse a start midway. The
        // hooks capture this fixture and must not outlive it.
        UpdateService::setLauncherForTesting([this](const QString& program, const QStringList& args) {
            launches.push_back({program, args});
            return launcherAccepts;
        });
        // Recorded instead of carried out, or the first successful installation would end the test
        // run.
        UpdateService::setExitForTesting([this](int code) { exitCodes.push_back(code); });
    }
    void TearDown() override
    {
        UpdateService::resetForTesting();
        Env::clearOverrides();
    }

    QString url(const std::string& path) const { return QString::fromStdString(backend.baseUrl() + path); }
    // The body goes out as binary data. A status other than 200 lets a large body arrive with an
    // error.
    void serve(const std::string& path, const QByteArray& body, int status = 200)
    {
        backend.on("GET", path, FakeResponse::text(body.toStdString(), status, "application/octet-stream"));
    }
    // Waits for the whole download and adds its progress to fractions, which is not cleared
    // between calls.
    UpdateService::Download download(const std::string& path, std::optional<QString> sum)
    {
        return run(UpdateService::downloadPackage(url(path), std::move(sum), [this](double f) { fractions.push_back(f); }));
    }
    QString packageDir() const { return AppDirs::cache(); }
    // Lists plain files directly in the cache folder, so it also shows a partial download left
    // behind.
    QStringList leftInCache() const { return QDir(packageDir()).entryList(QDir::Files); }

    IsolatedHome home;
    FakeBackend backend;
    std::vector<std::pair<QString, QStringList>> launches;
    std::vector<int> exitCodes;
    std::vector<double> fractions;
    bool launcherAccepts = true;
};

TEST(UpdateVersions, OnlyTheFirstThreeNumbersCount)
{
    struct Case {
        const char* offered;
        bool newer;
    } cases[] = {{"6.1.30", true}, {"6.2", true},       {"7.x.0", true},  {"6.2.0-beta", true}, {"6.1.29", false},
                 {"6.1.29.1", false}, {"5.9.99", false}, {"", false},     {"6.1.28", false}};
    for (const Case& c : cases)
        EXPECT_EQ(UpdateService::isNewer(QString::fromUtf8(c.offered)), c.newer) << c.offered;
}

TEST_F(Update, CheckSendsOnlyTheEditionHeaderAndYieldsANewerOffer)
{
    // The check hands the offer on with whatever address it holds; the address is judged at the
    // download.
    backend.on("GET", kCheck, FakeResponse::json({{"has_update", true}, {"version", "6.1.30"}, {"download_url", "x"}}));
    const UpdateService::Offer offer = run(UpdateService::checkForUpdate());
    ASSERT_TRUE(offer);
    EXPECT_EQ((*offer)["version"], "6.1.30");
    const auto sent = backend.requestsTo(kCheck);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("platform"), "linux");
    // The edition header must be there, while the loop below makes sure that the session, version
    // and secret headers are not.
    EXPECT_FALSE(sent[0].header("x-reseller-id").empty());
    for (const char* h : {"authorization", "x-app-version", "x-app-secret", "x-op-code"})
        EXPECT_FALSE(sent[0].hasHeader(h)) << h;
}

// Each failing answer must look the same to the caller: no offer and no error.
TEST_F(Update, CheckOffersNothingForAnyOtherAnswer)
{
    UpdateService::setCheckTimeoutForTesting(400); // the reply below comes after the limit
    struct Case {
        const char* name;
        // Apart from the "same version" row the replies that carry a version name 9.0.0, so the
        // version cannot be why they are turned down.
        FakeResponse reply;
    } cases[] = {
        {"no update", FakeResponse::json({{"has_update", false}, {"version", "9.0.0"}})},
        {"same version", FakeResponse::json({{"has_update", true}, {"version", "6.1.29"}})},
        {"status 500", FakeResponse::json({{"has_update", true}, {"version", "9.0.0"}}, 500)},
        {"a list", FakeResponse::text(R"([{"has_update": true, "version": "9.0.0"}])", 200, "application/json")},
        {"not JSON", FakeResponse::text("<html>", 200, "text/html")},
    };
    for (const Case& c : cases) {
        backend.on("GET", kCheck, c.reply);
        EXPECT_FALSE(run(UpdateService::checkForUpdate())) << c.name;
    }
    FakeResponse late = FakeResponse::json({{"has_update", true}, {"version", "9.0.0"}});
    // 1100 ms against a limit of 400 ms: a valid offer that comes too late is dropped.
    late.delayMs = 1100;
    backend.on("GET", kCheck, late);
    EXPECT_FALSE(run(UpdateService::checkForUpdate())) << "too late";
    // Nothing is expected to listen on this port, so the connection itself fails.
    Env::setOverrides(QStringLiteral("http://127.0.0.1:1"), std::nullopt);
    EXPECT_FALSE(run(UpdateService::checkForUpdate())) << "no connection";
}

// Follows one package from the download to the exit: file in place, progress complete, installer
// started, exit code zero.
TEST_F(Update, AVerifiedDebIsHandedToPkexecAptGetAndTheAppExits)
{
    const QByteArray body = payload(60'000);
    serve("/pkg/release.deb", body);
    const auto d = download("/pkg/release.deb", QString::fromStdString(sha256(body)));
    ASSERT_TRUE(d.path) << d.error.toStdString();
    // The saved name is fixed and does not come from the address, so a server cannot choose it.
    EXPECT_EQ(*d.path, packageDir() + QStringLiteral("/Brisquel_Setup.deb"));
    EXPECT_EQ(readFile(*d.path), body);
    EXPECT_EQ(leftInCache(), QStringList{QStringLiteral("Brisquel_Setup.deb")}) << "no .part left";
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    EXPECT_TRUE(UpdateService::launchInstallerAndExit(*d.path));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].first, QStringLiteral("pkexec"));
    // Program and arguments are handed over separately, so the path stays one argument even if it
    // has spaces.
    EXPECT_EQ(launches[0].second,
              (QStringList{QStringLiteral("apt-get"), QStringLiteral("install"), QStringLiteral("-y"), *d.path}));
    EXPECT_EQ(exitCodes, std::vector<int>{0});

    // A release address that redirects (to a mirror, say) is followed.
    FakeResponse moved = FakeResponse::text("", 302);
    // The redirect target is a full address, and the checksum is applied to the bytes that come
    // from there.
    moved.headers["Location"] = url("/pkg/release.deb").toStdString();
    backend.on("GET", "/pkg/latest.deb", moved);
    EXPECT_TRUE(download("/pkg/latest.deb", QString::fromStdString(sha256(body))).path);
}

TEST_F(Update, AnAppImageIsMadeExecutableAndStartedItself)
{
    // Just above the size that is accepted: 40,000 bytes are refused in the next test.
    const QByteArray body = payload(50'001);
    serve("/pkg/Release.AppImage", body);
    const auto d = download("/pkg/Release.AppImage", QString::fromStdString(sha256(body)));
    ASSERT_TRUE(d.path);
    EXPECT_TRUE(UpdateService::launchInstallerAndExit(*d.path));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].first, *d.path);
    EXPECT_TRUE(launches[0].second.isEmpty());
    // A downloaded file is not executable by itself, and this one is started directly, without an
    // installer in front of it.
    EXPECT_TRUE(QFileInfo(*d.path).permissions().testFlag(QFileDevice::ExeOwner));
}

// The rows fail for different reasons but must end alike: no path, one general sentence and an
// empty cache folder.
TEST_F(Update, AFailedDownloadLeavesNoFile)
{
    const QByteArray big = payload(60'000);
    serve("/pkg/small.deb", payload(40'000));
    // The body is large enough to pass for a package, so only the status can turn it down.
    serve("/pkg/missing.deb", big, 404);
    serve("/pkg/tampered.deb", big);
    struct Case {
        const char* name;
        std::string path;
        // The mismatch row uses the checksum of a body one byte longer, so it is well formed but
        // wrong.
        std::optional<QString> sum;
    } cases[] = {
        {"40,000 bytes", "/pkg/small.deb", std::nullopt},
        {"404 with a large body", "/pkg/missing.deb", std::nullopt},
        {"checksum mismatch", "/pkg/tampered.deb", QString::fromStdString(sha256(payload(60'001)))},
        {"no server", "/pkg/none.deb", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A package left by an earlier download under the same name goes too.
        ASSERT_TRUE(writeFile(packageDir() + QStringLiteral("/Brisquel_Setup.deb"), "old"));
        const auto d = download(c.path, c.sum);
        EXPECT_FALSE(d.path);
        EXPECT_EQ(d.error, QStringLiteral("Download failed. Try again."));
        EXPECT_TRUE(leftInCache().isEmpty()) << leftInCache().join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_TRUE(launches.empty());
}

TEST_F(Update, AddressesThatCannotBeTrustedOrInstalledAreRefusedBeforeAnyRequest)
{
    // The file is really served, so the refusal comes from its type and not from a missing
    // package.
    serve("/pkg/setup.exe", payload(60'000));
    auto d = download("/pkg/setup.exe", std::nullopt);
    EXPECT_EQ(d.error, QStringLiteral("This update cannot be installed on this computer."));

    // Takes the loopback exception away again, so the same kind of address that worked above is
    // now refused.
    UpdateService::setAllowLoopbackHttpForTesting(false);
    serve("/pkg/release.deb", payload(60'000));
    d = download("/pkg/release.deb", std::nullopt);
    EXPECT_FALSE(d.path);
    EXPECT_EQ(d.error, QStringLiteral("Download failed. Try again."));
    EXPECT_TRUE(backend.requestsTo("/pkg/release.deb").empty()) << "plain http is never fetched";
    EXPECT_TRUE(backend.requestsTo("/pkg/setup.exe").empty());
}

// ---- the dialog ----

class UpdateDialogTest : public Update {
protected:
    // The dialog shares the offer as constant data. Each test can open several, since they write
    // into the same fixture lists.
    std::unique_ptr<UpdateDialog> open(Json offer)
    {
        auto d = std::make_unique<UpdateDialog>(std::make_shared<const Json>(std::move(offer)));
        d->show();
        return d;
    }
    // Sends the key straight to the widget, so the result does not depend on which window has the
    // focus. The event is handled before the call returns.
    static void press(QWidget* w, int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Returns false if the download is still running after ten seconds. The limit is generous
    // because real bytes pass through the fake backend.
    bool waitIdle(UpdateDialog* d)
    {
        return waitUntil([d] { return !d->isDownloading(); }, 10000);
    }
};

TEST_F(UpdateDialogTest, OptionalAndMandatoryOffers)
{
    auto optional = open({{"version", "6.1.30"}, {"release_notes", "Faster export"}});
    EXPECT_EQ(optional->title(), QStringLiteral("Update Available"));
    EXPECT_TRUE(optional->cancelButton()->isVisibleTo(optional.get()));
    // Escape takes the same way as a dismissal by the user; the mandatory offer below gets it too
    // and must ignore it.
    press(optional.get(), Qt::Key_Escape);
    EXPECT_FALSE(optional->isVisible()) << "an optional offer closes with Escape";

    auto mandatory = open({{"version", "7.0.0"}, {"is_mandatory", true}});
    EXPECT_EQ(mandatory->title(), QStringLiteral("Update Required"));
    EXPECT_FALSE(mandatory->cancelButton()->isVisibleTo(mandatory.get()));
    press(mandatory.get(), Qt::Key_Escape);
    mandatory->reject();
    // close() answers false when the widget refuses the close event, so this covers the window's
    // own close button.
    EXPECT_FALSE(mandatory->close());
    EXPECT_TRUE(mandatory->isVisible()) << "a mandatory offer stays";
    const QString message = mandatory->findChild<QLabel*>(QStringLiteral("updateMessage"))->text();
    EXPECT_EQ(message, QStringLiteral("Version 7.0.0 is required to continue using the app."));
}

TEST_F(UpdateDialogTest, WithoutAnAddressTheDialogSaysSoAtOnce)
{
    auto d = open({{"version", "6.1.30"}});
    // The offer has no address, so the error must be there right after the click, without a
    // download being started.
    d->installButton()->click();
    EXPECT_FALSE(d->isDownloading());
    EXPECT_EQ(d->errorText(), QStringLiteral("Download URL not found"));
}

TEST_F(UpdateDialogTest, AMatchingChecksumStartsTheInstaller)
{
    const QByteArray body = payload(70'000);
    serve("/pkg/release.deb", body);
    auto d = open({{"version", "6.1.30"}, {"download_url", url("/pkg/release.deb").toStdString()}, {"sha256", sha256(body)}});
    d->installButton()->click();
    // The checks up to the hidden button run before the event loop turns again, so they see the
    // state the click sets, at zero percent.
    EXPECT_TRUE(d->isDownloading());
    EXPECT_EQ(d->title(), QStringLiteral("Downloading Update..."));
    EXPECT_EQ(d->percentLabel()->text(), QStringLiteral("0%"));
    EXPECT_FALSE(d->installButton()->isVisibleTo(d.get()));
    // Waits for the exit because it comes after the start of the installer, so launches is filled
    // by then.
    ASSERT_TRUE(waitUntil([this] { return !exitCodes.empty(); }, 10000));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].first, QStringLiteral("pkexec"));
}

TEST_F(UpdateDialogTest, FailuresBringTheActionsBackWithTheirSentence)
{
    const QByteArray body = payload(70'000);
    serve("/pkg/release.deb", body);
    serve("/pkg/small.deb", payload(40'000));
    const std::string good = url("/pkg/release.deb").toStdString();

    // Too small to be a package, so it fails on size as well as on the checksum.
    auto small = open({{"version", "6.1.30"}, {"download_url", url("/pkg/small.deb").toStdString()}, {"sha256", sha256(body)}});
    small->installButton()->click();
    ASSERT_TRUE(waitIdle(small.get()));
    EXPECT_EQ(small->errorText(), QStringLiteral("Download failed. Try again."));
    EXPECT_TRUE(small->installButton()->isVisibleTo(small.get()));

    // Without a checksum the package is kept but never started.
    auto unverified = open({{"version", "6.1.30"}, {"download_url", good}});
    unverified->installButton()->click();
    ASSERT_TRUE(waitIdle(unverified.get()));
    const QString saved = packageDir() + QStringLiteral("/Brisquel_Setup.deb");
    EXPECT_TRUE(unverified->errorText().contains(saved)) << unverified->errorText().toStdString();
    EXPECT_TRUE(unverified->errorText().contains(QStringLiteral("could not be verified")));
    EXPECT_TRUE(exists(saved));

    // A start the system refuses.
    launcherAccepts = false;
    auto refused = open({{"version", "6.1.30"}, {"download_url", good}, {"sha256", sha256(body)}});
    refused->installButton()->click();
    ASSERT_TRUE(waitIdle(refused.get()));
    EXPECT_FALSE(refused->errorText().isEmpty());
    EXPECT_TRUE(refused->installButton()->isVisibleTo(refused.get()));
    EXPECT_TRUE(refused->cancelButton()->isVisibleTo(refused.get()));
    // The list covers all three dialogs, so this also proves that the unverified package was not
    // started.
    EXPECT_EQ(launches.size(), 1u) << "only the refused start was tried";
    // A refused start must leave the app running, or the user would be left with neither version.
    EXPECT_TRUE(exitCodes.empty());
}

// ---- at start ----

class UpdateAtStart : public startuptest::AppFixture {};

TEST_F(UpdateAtStart, TheSplashOffersANewerVersionOverTheFirstScreen)
{
    // Set before startApp(), because the check is made during the start.
    backend.on("GET", kCheck, FakeResponse::json({{"has_update", true}, {"version", "6.2.0"}, {"is_mandatory", true}}));
    startApp();
    waitForFirstScreen();
    UpdateDialog* shown = nullptr;
    // The splash creates the dialog itself and gives the test no handle, so the visible one is
    // searched among the top-level windows.
    ASSERT_TRUE(waitUntil([&shown] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<UpdateDialog*>(w); d && d->isVisible())
                shown = d;
        return shown != nullptr;
    }, 5000));
    EXPECT_TRUE(shown->isMandatory());
    EXPECT_TRUE(shown->isModal());
    // A mandatory dialog refuses to close, so the test deletes it. With delete-on-close off, the
    // delete below is the only one.
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    delete shown;
}

} // namespace
