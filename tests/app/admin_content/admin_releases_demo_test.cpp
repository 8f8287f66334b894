// Releases, mobile versions, cloud storage and the cloud upload against the stand-in
// backend of `make demo` started in this process, with its HTTPS bucket: the update
// check end to end, and the pictures in <build>/screenshots/admin_releases_*.png.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/screens/admin_cloud_upload_screen.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_mobile_versions_screen.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_releases_screen.h"
#include "app/screens/admin_storage_screen.h"
#include "app/services/api_service.h"
#include "app/services/app_trust_overrides.h"
#include "app/services/auth_service.h"
#include "app/services/update_service.h"
#include "app/config/env.h"
#include "app/widgets/navigator.h"
#include "demo_panel_fixture.h"
#include "demo_server.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace {

using testsupport::saveShot;
using testsupport::waitUntil;

// Qt calls the message handler on whichever thread logs, so each read or change of demoLog and
// each append to its string happens under this lock.
std::mutex demoLogMutex;
// Points at a string owned by the running test, and null while nothing is captured. It must be set
// back to null before that string goes out of scope.
QString* demoLog = nullptr;

// Keeps only the text of a message, one per line, and passes nothing on to the handler it
// replaced. With demoLog null the message is dropped.
void demoLogHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard lock(demoLogMutex);
    if (demoLog)
        demoLog->append(text + QLatin1Char('\n'));
}

// Writes a repeatable pattern, so two files of one size are equal. Byte 1 is 131; byte 128 is 0x80
// ^ 1 = 0x81, where the shift keeps the pattern from repeating every 256 bytes. i * 131 fits an
// int up to about 16 million bytes; the largest size used here is 6 MiB.
QString demoInstaller(const QTemporaryDir& dir, const QString& name, int size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 7));
    file.write(bytes);
    return path;
}

// True when any file under the folder holds `needle`.
bool anyFileHolds(const QString& folder, const QByteArray& needle)
{
    // Hidden files are listed only when asked for, and a setting or cache may well be a dot file.
    // A folder that does not exist gives no entries, hence false.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

// The data, cache and config roots of the app in a fresh folder while a case runs, and as
// they were after it: the look for secrets reads what the app wrote, not every cache the
// machine holds (a compiler cache of gigabytes took it seconds).
class CaseHome {
public:
    // The values are read before home_ is built, which is why home_ is an optional filled last.
    // They are copied into strings because the pointer from getenv need not survive a later change
    // of the environment. An unset variable is kept as nullopt, distinct from one set to an empty
    // text.
    CaseHome()
    {
        for (const char* name : kRoots)
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, std::string(value));
            else
                saved_.emplace_back(name, std::nullopt);
        home_.emplace();
    }
    ~CaseHome()
    {
        // The isolated home goes first, so that the values restored below are the last word on
        // these variables. One that was unset is removed again, not left empty.
        home_.reset();
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
    }
    // A copy would put the environment back a second time, perhaps in the middle of another case.
    CaseHome(const CaseHome&) = delete;
    CaseHome& operator=(const CaseHome&) = delete;

private:
    static constexpr const char* kRoots[] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
    std::optional<testsupport::IsolatedHome> home_;
};

class ReleasesDemoBase : public DemoPanelFixture {
protected:
    // Built with the fixture, before SetUp starts the backend, and destroyed after TearDown has
    // stopped it, so both run inside the fresh folders.
    CaseHome home;
    void SetUp() override
    {
        // The order matters: the path of the bucket's certificate is asked of a started server,
        // and the panel opens only once the certificate is added and confirmations answer
        // themselves. A fatal failure in a step ends SetUp there.
        ASSERT_NO_FATAL_FAILURE(startDemo());
        AppTrustOverrides::addExtraAnchors(QString::fromStdString(server.bucketCaPath()));
        // Answers yes at once, so no confirmation waits for a click. The lambda is a coroutine and
        // captures nothing, so its frame depends on no closure that may be gone by then.
        AdminConfirm::setForTesting([](QWidget*, QString, QString, QString, bool) -> QCoro::Task<bool> { co_return true; });
        ASSERT_NO_FATAL_FAILURE(openPanelAs("admin"));
    }
    void TearDown() override
    {
        // These hooks are static and outlive a test, while the ones set below capture its locals
        // by reference. Emptying them here, which also happens after a failed assertion, keeps the
        // next test from calling into a dead frame.
        AdminReleasesScreen::setDialogHookForTesting({});
        ReleaseDialog::setFilePickerForTesting({});
        AdminConfirm::setForTesting({});
        UpdateService::resetForTesting();
        stopDemo();
    }
    // Saves the keys and passes the bucket test, as an admin does first.
    AdminStorageScreen* setUpStorage()
    {
        auto* storage = tab<AdminStorageScreen>(29);
        EXPECT_TRUE(waitUntil([&] { return !storage->loading(); }));
        storage->accessKeyField()->setText(QStringLiteral("AKDEMOKEY0000WXYZ"));
        storage->secretField()->setText(QStringLiteral("demo-Secret-Value-77"));
        storage->enabledSwitch()->setChecked(true);
        // Each call runs to its end before the next starts, so the bucket test finds the keys
        // already saved. The outcome is not checked here; a caller reads it from lastTestLine().
        testsupport::run(storage->save());
        testsupport::run(storage->test());
        return storage;
    }
    // A draft that takes its package from a file, so url stays unset. fileName is the path without
    // its folders, such as news-99.0.0.deb.
    ReleaseDraft linuxDraft(const QString& path, const QString& version) const
    {
        ReleaseDraft d;
        d.platform = QStringLiteral("linux");
        d.version = version;
        d.notes = QStringLiteral("Faster start");
        d.byFile = true;
        d.filePath = path;
        d.fileName = QFileInfo(path).fileName();
        return d;
    }
};

// Two names for one fixture make two suites, so a test filter can run the checks without the
// pictures, or the other way round.
class ReleasesDemo : public ReleasesDemoBase {};
class ReleasesDemoShots : public ReleasesDemoBase {};

// Publishes a package, fetches it through the update check, then changes the stored copy and
// fetches it again with the same checksum. The log is captured from before the keys are typed
// until both downloads are done, then searched for them.
TEST_F(ReleasesDemo, APublishedLinuxPackageIsOfferedVerifiedAndATamperedOneNeverStarts)
{
    QString captured;
    {
        std::lock_guard lock(demoLogMutex);
        demoLog = &captured;
    }
    const QtMessageHandler previous = qInstallMessageHandler(demoLogHandler);
    AdminStorageScreen* storage = setUpStorage();
    EXPECT_EQ(storage->lastTestLine().right(6), QStringLiteral("Passed"));
    EXPECT_TRUE(storage->accessKeyField()->text().isEmpty());
    // Only the first and last four characters of the key are shown: AKDEMOKEY0000WXYZ becomes
    // AKDE…WXYZ.
    EXPECT_TRUE(storage->savedKeyLine().startsWith(QStringLiteral("✔ Saved key: AKDE…WXYZ"))) << storage->savedKeyLine().toStdString();

    auto* releases = tab<AdminReleasesScreen>(6);
    ASSERT_TRUE(waitUntil([&] { return !releases->loading(); }));
    const QString package = demoInstaller(data, QStringLiteral("news-99.0.0.deb"), 200 * 1024);
    testsupport::run(releases->publish(linuxDraft(package, QStringLiteral("99.0.0"))));
    ASSERT_EQ(releases->releases().size(), 1u);

    const UpdateService::Offer offer = testsupport::run(UpdateService::checkForUpdate());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->value("version", ""), "99.0.0");
    const QString url = QString::fromStdString(offer->value("download_url", ""));
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://127.0.0.1:"))) << url.toStdString();
    const auto sha = UpdateService::checksumOf(*offer);
    ASSERT_TRUE(sha.has_value());
    QStringList started;
    // Records a launch instead of making it, and reports success. The test calls only
    // downloadPackage, so the list staying empty shows that fetching by itself starts nothing,
    // whether the package is intact or changed.
    UpdateService::setLauncherForTesting([&](const QString& program, const QStringList& args) {
        started << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return true;
    });
    const auto fetched = testsupport::run(UpdateService::downloadPackage(url, sha, {}));
    ASSERT_TRUE(fetched.path.has_value()) << fetched.error.toStdString();
    QFile got(*fetched.path);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    QFile sent(package);
    sent.open(QIODevice::ReadOnly);
    EXPECT_EQ(got.readAll(), sent.readAll());

    // One byte changed in the bucket: the checksum fails and the file is gone.
    const std::string key = url.mid(url.indexOf(QStringLiteral("/news-cloud/")) + 12).toStdString();
    {
        // The key is what follows the bucket's name in the address; 12 is the length of
        // "/news-cloud/".
        QFile object(QString::fromStdString(server.bucketObjectPath(key)));
        // ReadWrite keeps the contents, where WriteOnly alone would cut the file to nothing.
        ASSERT_TRUE(object.open(QIODevice::ReadWrite));
        // Offset 1000 lies well inside the 204800 bytes. The pattern holds 0xBF there (131000 ends
        // in 0xB8, and 0xB8 ^ 7 = 0xBF) and X is 0x58, so the byte really changes while the length
        // stays the same. The block's end closes the file, so the change is written before the
        // next download.
        object.seek(1000);
        object.write("X");
    }
    const auto tampered = testsupport::run(UpdateService::downloadPackage(url, sha, {}));
    EXPECT_FALSE(tampered.path.has_value());
    EXPECT_TRUE(started.isEmpty()) << "nothing was started";

    // The old handler is back before the pointer is cleared, and a late message on another thread
    // then finds null. After that `captured` can be read without the lock.
    qInstallMessageHandler(previous);
    {
        std::lock_guard lock(demoLogMutex);
        demoLog = nullptr;
    }
    for (const QByteArray& secret : {QByteArrayLiteral("AKDEMOKEY0000WXYZ"), QByteArrayLiteral("demo-Secret-Value-77")}) {
        EXPECT_FALSE(captured.contains(QString::fromLatin1(secret)));
        for (auto where : {QStandardPaths::AppDataLocation, QStandardPaths::GenericCacheLocation, QStandardPaths::GenericConfigLocation,
                           QStandardPaths::GenericDataLocation})
            EXPECT_FALSE(anyFileHolds(QStandardPaths::writableLocation(where), secret)) << QStandardPaths::writableLocation(where).toStdString();
    }
    EXPECT_FALSE(captured.contains(QStringLiteral("sig="))) << "the one-time address never reaches the log";
}

TEST_F(ReleasesDemoShots, TheReleasePagesAsTheAdminSeesThem)
{
    AdminStorageScreen* storage = setUpStorage();
    // Saving emptied the field, so this puts a typed key in the picture beside the saved one.
    storage->accessKeyField()->setText(QStringLiteral("AKTYPEDKEY"));
    EXPECT_TRUE(saveShot(nav.get(), QStringLiteral("admin_releases_storage")));

    auto* releases = tab<AdminReleasesScreen>(6);
    ASSERT_TRUE(waitUntil([&] { return !releases->loading(); }));
    // These two are published by address and the Linux one below by file, which makes the three
    // releases waited for later.
    for (const char* platform : {"windows", "macos"}) {
        ReleaseDraft byUrl;
        byUrl.platform = QString::fromLatin1(platform);
        byUrl.version = QStringLiteral("3.2.0");
        byUrl.notes = QStringLiteral("Studio layouts and a quicker export");
        byUrl.url = QStringLiteral("https://downloads.example.com/news-3.2.0.") + (byUrl.platform == QLatin1String("windows") ? "exe" : "dmg");
        testsupport::run(releases->publish(byUrl));
    }
    const QString package = demoInstaller(data, QStringLiteral("news-3.2.0.deb"), 6 * 1024 * 1024);
    ReleaseDialog::setFilePickerForTesting([&](QWidget*) { return package; });
    // Plays the admin's part in the dialog: it fills the fields, takes the picture while the
    // dialog is up, and presses Save so that the upload can go on.
    AdminReleasesScreen::setDialogHookForTesting([&](ReleaseDialog* dialog) {
        dialog->platformBox()->setCurrentIndex(2);
        dialog->fileSource()->setChecked(true);
        dialog->pickFile();
        dialog->versionField()->setText(QStringLiteral("3.2.0"));
        EXPECT_TRUE(saveShot(dialog, QStringLiteral("admin_releases_dialog")));
        dialog->saveButton()->click();
    });
    // The task is held, not run to its end, so the upload moves on during the waits below and can
    // be pictured midway.
    auto publishing = releases->uploadRelease();
    // The file check shows its percentage too; the shot is of the bytes on their way.
    ASSERT_TRUE(waitUntil([&] {
        return releases->statusText().contains(QLatin1Char('%')) &&
               !releases->statusText().startsWith(QStringLiteral("Checking the file"));
    }));
    EXPECT_TRUE(saveShot(nav.get(), QStringLiteral("admin_releases_uploading")));
    ASSERT_TRUE(waitUntil([&] { return !releases->uploading() && releases->releases().size() == 3u; }));
    EXPECT_TRUE(saveShot(nav.get(), QStringLiteral("admin_releases_list")));

    // A large installer: the file check says how far it got. Cancelled after the shot.
    const QString large = data.filePath(QStringLiteral("news-3.3.0.deb"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length to 805306368 bytes without writing them. The check still has to read
        // that much, which leaves time to catch it between 0% and the end.
        file.resize(qint64(768) << 20); // sparse
    }
    ReleaseDialog::setFilePickerForTesting([&](QWidget*) { return large; });
    AdminReleasesScreen::setDialogHookForTesting([&](ReleaseDialog* dialog) {
        dialog->platformBox()->setCurrentIndex(2);
        dialog->fileSource()->setChecked(true);
        dialog->pickFile();
        dialog->versionField()->setText(QStringLiteral("3.3.0"));
        dialog->saveButton()->click();
    });
    auto checking = releases->uploadRelease();
    ASSERT_TRUE(waitUntil([&] {
        const QString status = releases->statusText();
        // The space before 0% matters: "Checking the file… 10%" ends in 0% too, but not in " 0%",
        // so only the very start is passed over.
        return status.startsWith(QStringLiteral("Checking the file… ")) && !status.endsWith(QStringLiteral(" 0%"));
    }, 30000)) << releases->statusText().toStdString();
    EXPECT_TRUE(saveShot(nav.get(), QStringLiteral("admin_releases_checking")));
    releases->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !releases->uploading(); }, 5000)) << "the check stops at Cancel";
    // Still the three from before: the cancelled 3.3.0 was not published.
    EXPECT_EQ(releases->releases().size(), 3u);

    auto* mobile = tab<AdminMobileVersionsScreen>(12);
    ASSERT_TRUE(waitUntil([&] { return !mobile->loading(); }));
    // No platform is set here, so this draft goes out with the struct's default; the next one
    // names ios.
    MobileVersionDraft android;
    android.version = QStringLiteral("2.8.1");
    android.notes = QStringLiteral("Offline drafts");
    android.mandatory = true;
    testsupport::run(mobile->publish(android));
    MobileVersionDraft ios;
    ios.platform = QStringLiteral("ios");
    ios.version = QStringLiteral("2.8.0");
    ios.editionKey = QStringLiteral("DEMO");
    testsupport::run(mobile->publish(ios));
    ASSERT_TRUE(waitUntil([&] { return mobile->versions().size() == 2u; }));
    EXPECT_TRUE(saveShot(nav.get(), QStringLiteral("admin_releases_mobile")));

    auto* cloud = tab<AdminCloudUploadScreen>(30);
    ASSERT_TRUE(waitUntil([&] { return !cloud->loading(); }));
    auto sweeping = cloud->startSweep();
    // The space after the 5 keeps a count such as 50 from matching. The sweep must still be
    // running, so the picture shows it partway.
    ASSERT_TRUE(waitUntil([&] { return cloud->sweeping() && cloud->countLine().startsWith(QStringLiteral("5 ")); }));
    EXPECT_TRUE(saveShot(nav.get(), QStringLiteral("admin_releases_cloud_sweep")));
    ASSERT_TRUE(waitUntil([&] { return !cloud->sweeping() && cloud->failuresDialog(); }, 60000));
    EXPECT_TRUE(saveShot(cloud->failuresDialog(), QStringLiteral("admin_releases_cloud_failures")));
}

} // namespace
