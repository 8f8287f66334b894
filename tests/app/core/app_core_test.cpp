/*
 * Exercises the application's non-visual core: folder layout, edition lookup, backend addresses,
 * log, sealed secrets, migration of an older data root, TLS trust, encoder detection and file
 * hashing. Tests on the CoreEnvTest fixture work below its temporary folder `tmp`, where data,
 * cache, config and home are expected to resolve, so results are checked as real files and
 * permission bits. Coroutine results are driven to completion with QCoro::waitFor before they are
 * checked. Log, edition key, address overrides and encoder detector are process-wide state, so
 * what one test leaves there is visible to the next. Unnamed namespaces reopened further down are
 * the same namespace, which is why later sections can still use the fixtures declared near the
 * top.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/config/env.h"
#include "app/config/reseller_registry.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/file_sha256.h"
#include "app/services/secret_store.h"
#include "app/utils/tolerant_clamp.h"
#include "core_test_env.h"
#include "platform/edition_table.h"

namespace fs = std::filesystem;

namespace {

// ---- folders --------------------------------------------------------------------------------

class AppDirsTest : public CoreEnvTest {};

TEST_F(AppDirsTest, DataRootFollowsXdgDataHome)
{
    const QString expected = QString::fromStdString((tmp / "data" / platform::editionKey() / "files").string());
    EXPECT_EQ(AppDirs::files(), expected);
    EXPECT_TRUE(AppDirs::cache().startsWith(QString::fromStdString((tmp / "cache").string())));
    EXPECT_FALSE(AppDirs::hasLegacyLocation());
}

TEST_F(AppDirsTest, DataRootDefaultsBelowHomeAndNeverUnderTheRootFolder)
{
    // With both variables gone the paths must come from the home folder, in the XDG default places
    // .local/share and .cache.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(AppDirs::files(), QString::fromStdString((tmp / "home" / ".local/share" / platform::editionKey() / "files").string()));
    EXPECT_EQ(AppDirs::cache(), QString::fromStdString((tmp / "home" / ".cache" / platform::editionKey() / "tmp").string()));

    setenv("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_TRUE(AppDirs::files().startsWith(QString::fromStdString((tmp / "home").string())));
    // This and the next check catch an empty base: joining "" with "/KEY/files" would give a path
    // directly under the file system root.
    EXPECT_NE(AppDirs::files(), QStringLiteral("/") + QString::fromStdString(platform::editionKey()) + QStringLiteral("/files"));
    EXPECT_FALSE(AppDirs::files().startsWith(QStringLiteral("/files")));
}

TEST_F(AppDirsTest, ABuildKeyTheEditionTableLacksUsesTheMasterDataFolder)
{
    // The override is process-wide, so every value is read while it is active and the real key is
    // put back before the checks. `edition` is a reference used after that reset, so it has to
    // refer to a table entry that the reset does not alter.
    platform::setBuildEditionKeyForTesting(std::string("NO_SUCH_EDITION"));
    const QString files = AppDirs::files();
    const QString cache = AppDirs::cache();
    const auto& edition = ResellerRegistry::current();
    platform::setBuildEditionKeyForTesting(std::nullopt);
    EXPECT_EQ(files, QString::fromStdString((tmp / "data" / "MASTER" / "files").string()));
    EXPECT_EQ(cache, QString::fromStdString((tmp / "cache" / "MASTER" / "tmp").string()));
    EXPECT_EQ(edition.key, "MASTER");
    EXPECT_EQ(edition.displayName, "Tarnwick Editor");
    EXPECT_EQ(edition.primaryColor, 0xFF1976D2u);
}

TEST_F(AppDirsTest, InitAndSubFoldersCreateWhatIsMissing)
{
    auto init = AppDirs::init();
    QCoro::waitFor(init);
    EXPECT_TRUE(fs::is_directory(AppDirs::files().toStdString()));

    // The name has two levels, so the call must create the missing parent "cache" as well as
    // "thumbnail". It resolves to the full path, not to the relative name it was given.
    auto sub = AppDirs::filesSubDir(QStringLiteral("cache/thumbnail"));
    const QString dir = QCoro::waitFor(sub);
    EXPECT_EQ(dir, AppDirs::files() + QStringLiteral("/cache/thumbnail"));
    EXPECT_TRUE(fs::is_directory(dir.toStdString()));

    auto tmpSub = AppDirs::cacheSubDir(QStringLiteral("uploads"));
    const QString t = QCoro::waitFor(tmpSub);
    EXPECT_TRUE(fs::is_directory(t.toStdString()));
    struct stat st {};
    ASSERT_EQ(::stat(AppDirs::cache().toUtf8().constData(), &st), 0);
    // st_mode also carries the file type, so the mask 0777 keeps just the permission bits. 0700
    // means read, write and enter for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the private temporary folder is the user's alone";
}

TEST_F(AppDirsTest, SubFolderNamesThatLeaveTheRootAreRefused)
{
    // Each name fails for its own reason: "../escape" climbs out at once, "/etc" is absolute, and
    // "" names no subfolder. "a/../../b" looks harmless at its start, but "a" goes one level down,
    // the first ".." returns to the root and the second leaves it. The awaited form reports
    // refusal with std::system_error, the synchronous form with an empty string.
    for (const char* bad : {"../escape", "/etc", "a/../../b", ""}) {
        EXPECT_TRUE(raisesOnAwait<std::system_error>(AppDirs::filesSubDir(QString::fromLatin1(bad)))) << bad;
        EXPECT_TRUE(AppDirs::filesSubDirSync(QString::fromLatin1(bad)).isEmpty()) << bad;
    }
    EXPECT_FALSE(fs::exists(tmp / "data" / "escape"));
}

// ---- edition table ----------------------------------------------------------------------------

TEST(ResellerRegistryTest, TableLookupAndUnknownKey)
{
    // An assertion that stops the test, because front() on an empty table would be undefined.
    ASSERT_EQ(ResellerRegistry::all().size(), 5u);
    EXPECT_EQ(ResellerRegistry::all().front().key, "MASTER");
    const auto& brisquel = ResellerRegistry::lookup("BRISQUEL");
    EXPECT_EQ(brisquel.logoAsset, "assets/resellers/Brisquel/logo.png");
    EXPECT_EQ(ResellerRegistry::lookup("LARKSPUR_PRO").primaryColor, 0xFFD32F2Fu);
    EXPECT_EQ(ResellerRegistry::lookup("DEMOKEY").logoAsset, ResellerRegistry::lookup("DEMOKEY").splashAsset);
    // An unknown key is not an error: lookup falls back to the MASTER entry, so callers get a
    // usable edition back and must compare the key if they need to tell the difference.
    const auto& unknown = ResellerRegistry::lookup("NO_SUCH_EDITION");
    EXPECT_EQ(unknown.key, "MASTER");
    EXPECT_EQ(unknown.displayName, "Tarnwick Editor");
    EXPECT_EQ(ResellerRegistry::current().key, ResellerRegistry::lookup(platform::buildEditionKey()).key);
    EXPECT_EQ(ResellerRegistry::isBrisquel(), platform::editionKey() == "BRISQUEL");
}

// ---- environment ------------------------------------------------------------------------------

TEST(EnvTest, FileUrlsAndConfiguration)
{
    Env::setOverrides(QStringLiteral("https://backend.test/"), QStringLiteral("s3cr3t"));
    EXPECT_EQ(Env::baseUrl(), "https://backend.test");
    EXPECT_EQ(Env::apiBase(), "https://backend.test/v19");
    EXPECT_EQ(Env::appSecret(), "s3cr3t");
    EXPECT_EQ(Env::fileUrl(QStringLiteral("uploads/a.png")).value_or("<none>"), "https://backend.test/uploads/a.png");
    // A value that already has an http or https scheme is passed through unchanged, even though
    // its host differs from the backend.
    EXPECT_EQ(Env::fileUrl(QStringLiteral("https://cdn.test/x.png")).value_or("<none>"), "https://cdn.test/x.png");
    EXPECT_EQ(Env::fileUrl(QStringLiteral("http://cdn.test/x.png")).value_or("<none>"), "http://cdn.test/x.png");
    EXPECT_FALSE(Env::fileUrl(QString()).has_value());
    EXPECT_EQ(Env::joinFileUrl(QStringLiteral("https://h/base"), QStringLiteral("file.png")), "https://h/basefile.png");
    EXPECT_EQ(Env::joinFileUrl(QStringLiteral("https://h"), QString()), "");
    // The space becomes %20 and "#" becomes %23, since a bare "#" would start the URL fragment and
    // cut the file name short. The slashes stay as they are.
    EXPECT_EQ(Env::localFileUrl(QStringLiteral("/home/u/My Clip #1.mp4")), "file:///home/u/My%20Clip%20%231.mp4");

    // The overrides are cleared first so that the environment variable decides. The address
    // follows the variable when it is set and again when it is removed, so it must not be cached
    // between calls; with neither source the built-in https address remains.
    Env::clearOverrides();
    setenv("TARNWICK_BACKEND_URL", "http://127.0.0.1:5555", 1);
    EXPECT_EQ(Env::apiBase(), "http://127.0.0.1:5555/v19");
    unsetenv("TARNWICK_BACKEND_URL");
    EXPECT_TRUE(Env::baseUrl().startsWith(QStringLiteral("https://")));
}

// ---- in-memory log ----------------------------------------------------------------------------

TEST(AppLoggerTest, KeepsTheNewest200InOrderAndTellsListeners)
{
    int calls = 0;
    const int id = AppLogger::instance().addListener([&calls] { ++calls; });
    for (int i = 0; i < 250; ++i)
        AppLogger::info(QStringLiteral("Test"), QString::number(i));
    // The listener holds a reference to the local `calls`, so it has to be removed before the test
    // returns. The "after" entry logged next must not be counted, which leaves 250. The count is
    // read without running an event loop, so listeners must be called directly from the logging
    // call.
    AppLogger::instance().removeListener(id);
    AppLogger::warn(QStringLiteral("Test"), QStringLiteral("after"));
    EXPECT_EQ(calls, 250);
    const auto& entries = AppLogger::instance().entries();
    ASSERT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries[0].message, "51"); // 250 + 1 added, the first 51 are gone
    // Positions run 0 to 199: "51" at 0, "249" at 51 less, 198, and the "after" warning last at
    // 199. Entries logged by earlier tests do not matter, because 251 new ones push them all out.
    EXPECT_EQ(entries[198].message, "249");
    EXPECT_EQ(entries.back().level, LogLevel::warn);
}

TEST(AppLoggerTest, TextFormUses24HourStampAndUpperCaseLevel)
{
    LogEntry e{LogLevel::error, QStringLiteral("GfxCache"), QStringLiteral("boom"), QDateTime(QDate(2025, 1, 2), QTime(7, 9, 5))};
    EXPECT_EQ(e.toString(), "[07:09:05] ERROR GfxCache: boom");
    // The 999 milliseconds are cut off, not rounded up to the next second. Empty tag and message
    // still leave the separators, hence the odd-looking "INFO : ".
    e.time = QDateTime(QDate(2025, 1, 2), QTime(23, 59, 59, 999));
    e.level = LogLevel::info;
    e.tag.clear();
    e.message.clear();
    EXPECT_EQ(e.toString(), "[23:59:59] INFO : ");
    EXPECT_EQ(logLevelName(LogLevel::warn), "WARN");
}

// ---- clamp ----------------------------------------------------------------------------------

TEST(TolerantClampTest, CrossedBoundsAreDefined)
{
    EXPECT_EQ(tolerantClamp(5, 0, 10), 5);
    EXPECT_EQ(tolerantClamp(-5, 0, 10), 0);
    EXPECT_EQ(tolerantClamp(50, 0, 10), 10);
    // With the bounds crossed, 5 is both below 10 and above 0; the lower bound, the second
    // argument, wins. std::clamp leaves this case undefined.
    EXPECT_EQ(tolerantClamp(5, 10, 0), 10);
    // NaN compares false with both bounds, and it must come back as NaN instead of being turned
    // into a bound.
    EXPECT_TRUE(std::isnan(tolerantClamp(std::nan(""), 0.0, 1.0)));
}

// ---- secrets at rest -------------------------------------------------------------------------

class SecretStoreTest : public CoreEnvTest {};

TEST_F(SecretStoreTest, SealsWithAPrivateKeyFileAndDetectsTampering)
{
    // The check mark is outside Latin-1, so the round trip also shows that the text encoding loses
    // nothing.
    auto sealed = SecretStore::seal(QStringLiteral("hunter2 ✓"));
    ASSERT_TRUE(sealed.has_value());
    EXPECT_FALSE(sealed->contains(QStringLiteral("hunter2")));
    EXPECT_NE(*sealed, *SecretStore::seal(QStringLiteral("hunter2 ✓"))) << "fresh nonce per seal";
    EXPECT_EQ(SecretStore::unseal(*sealed).value_or("<none>"), QStringLiteral("hunter2 ✓"));
    EXPECT_TRUE(SecretStore::looksSealed(*sealed));

    struct stat st {};
    // The seals above come first, because stat needs a key file already on disk. Its mode must be
    // exactly 0600: the owner reads and writes, nobody else has access.
    ASSERT_EQ(::stat(SecretStore::keyFilePath().toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(SecretStore::keyFilePath().startsWith(QString::fromStdString((tmp / "config").string())));

    // Flips the lowest bit of one byte near the end and encodes the result again. It is still
    // well-formed Base64 of the same length, so unseal can refuse it only by checking the
    // contents.
    QByteArray raw = QByteArray::fromBase64(sealed->toLatin1());
    raw[raw.size() - 20] = char(raw[raw.size() - 20] ^ 1);
    EXPECT_FALSE(SecretStore::unseal(QString::fromLatin1(raw.toBase64())).has_value());
    EXPECT_FALSE(SecretStore::unseal(QStringLiteral("plain-value")).has_value());
    EXPECT_FALSE(SecretStore::unseal(QStringLiteral("YWJjZA==")).has_value()); // Base64, but not ours
    EXPECT_FALSE(SecretStore::looksSealed(QStringLiteral("YWJjZA==")));
}

TEST_F(SecretStoreTest, EmptyValueRoundTrips)
{
    auto sealed = SecretStore::seal(QString());
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(SecretStore::unseal(*sealed).value_or(QStringLiteral("<none>")), QString());
}

} // namespace

// ---- older data root ---------------------------------------------------------------------------

#include "app/services/storage_migration_service.h"

namespace {

// One layout to migrate and the expected outcome. Old and new entries describe what lies in each
// root before the call.
struct MigrationCase {
    const char* name;
    std::vector<std::string> oldEntries; // files to create in the old root ("dir/" for a folder)
    // Empty means that the new root is not created at all, which differs from a root that exists
    // but is empty.
    std::vector<std::string> newEntries;
    const char* userCache;               // content of tarnwick_user_cache.json in the old root, or null
    // Serves both as the folder name in the new root's path and as the edition passed to migrate.
    const char* edition;
    // Expected return value; it also decides whether the old root must be gone or still there.
    bool moved;
};

class StorageMigrationTest : public CoreEnvTest, public ::testing::WithParamInterface<MigrationCase> {
protected:
    // Builds a root from the entry list. An entry ending in "/" becomes a folder, the others
    // become files holding "x". Entries must not be empty strings, because back() needs at least
    // one character.
    void make(const fs::path& root, const std::vector<std::string>& entries)
    {
        fs::create_directories(root);
        for (const auto& e : entries) {
            if (e.back() == '/')
                fs::create_directories(root / e);
            else
                spit(root / e, "x");
        }
    }
};

TEST_P(StorageMigrationTest, MovesOnlyRealDataOfThisEdition)
{
    const auto& c = GetParam();
    const fs::path oldRoot = tmp / "old" / "files";
    const fs::path newRoot = tmp / "new" / c.edition / "files";
    make(oldRoot, c.oldEntries);
    // Written after make, which has created the old root. A null pointer means no cache file,
    // which is a different case from a cache that cannot be parsed.
    if (c.userCache)
        spit(oldRoot / "tarnwick_user_cache.json", c.userCache);
    if (!c.newEntries.empty())
        make(newRoot, c.newEntries);

    const bool moved = StorageMigrationService::migrate(QString::fromStdString(oldRoot.string()),
                                                        QString::fromStdString(newRoot.string()), c.edition);
    EXPECT_EQ(moved, c.moved);
    // A move must remove the old root, and a refusal must leave it in place, so its existence is
    // always the opposite of `moved`.
    EXPECT_EQ(fs::exists(oldRoot), !c.moved);
    if (c.moved) {
        for (const auto& e : c.oldEntries)
            EXPECT_TRUE(fs::exists(newRoot / e)) << e;
    }
}

// The rows pin down the decision. Crash reports alone do not count as data: in the old root there
// is nothing to move, in the new root they do not block a move. Without a cached key, MASTER takes
// the data and BRISQUEL leaves it. A cached reseller_key must equal the edition; an empty one
// counts as absent and the number 42 matches "42". A new root already holding settings is left
// alone. The lambda turns each row's name into the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StorageMigrationTest,
    ::testing::Values(
        MigrationCase{"OldHoldsOnlyCrashReports", {"crash_reports/"}, {}, nullptr, "MASTER", false},
        MigrationCase{"NewHoldsOnlyCrashReports", {"tarnwick_settings.json"}, {"crash_reports/"}, nullptr, "MASTER", true},
        MigrationCase{"NoCacheMasterTakesIt", {"tarnwick_projects/", "tarnwick_settings.json"}, {}, nullptr, "MASTER", true},
        MigrationCase{"NoCacheOtherEditionLeavesIt", {"tarnwick_settings.json"}, {}, nullptr, "BRISQUEL", false},
        MigrationCase{"CachedUserNamesThisEdition", {"a.json"}, {}, R"({"user":{"reseller_key":"BRISQUEL"}})", "BRISQUEL", true},
        MigrationCase{"CachedUserNamesAnotherEdition", {"a.json"}, {}, R"({"user":{"reseller_key":"DEMOKEY"}})", "MASTER", false},
        MigrationCase{"EmptyKeyCountsAsNone", {"a.json"}, {}, R"({"user":{"reseller_key":""}})", "MASTER", true},
        MigrationCase{"NumericKeyComparedAsText", {"a.json"}, {}, R"({"user":{"reseller_key":42}})", "42", true},
        MigrationCase{"UnreadableCache", {"a.json"}, {}, "{not json", "BRISQUEL", false},
        MigrationCase{"NewRootInUse", {"a.json", "b.json"}, {"tarnwick_settings.json"}, nullptr, "MASTER", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDirsTest, NoOlderLayoutOnThisPlatformSoRunChangesNothing)
{
    auto run = StorageMigrationService::run();
    QCoro::waitFor(run);
    // Even the new data folder must not appear, so run has to stop before it creates any target.
    EXPECT_FALSE(fs::exists(tmp / "data"));
}

} // namespace

// ---- trust overrides ----------------------------------------------------------------------------

#include <QSslConfiguration>
#include <QSslCertificate>

#include "app/services/app_trust_overrides.h"
#include "app/services/network_failure.h"
#include "app/services/vc_trust.h"

namespace {

TEST(VcTrustTest, WidensThePlatformRootsWithTheBuiltInAnchors)
{
    const auto& ctx = VcTrust::context();
    ASSERT_TRUE(ctx.has_value());
    const auto systemRoots = QSslConfiguration::systemCaCertificates();
    const auto roots = ctx->caCertificates();
    // Only a lower limit is checked, because an added anchor may already be among the platform's
    // roots.
    EXPECT_GE(roots.size(), systemRoots.size()) << "never fewer roots than the platform trusts";
    bool hasX1 = false;
    for (const auto& c : roots)
        hasX1 = hasX1 || c.subjectInfo(QSslCertificate::CommonName).contains(QStringLiteral("ISRG Root X1"));
    EXPECT_TRUE(hasX1);
    // AutoVerifyPeer makes client sockets verify the server's certificate, so adding anchors must
    // not loosen verification.
    EXPECT_EQ(ctx->peerVerifyMode(), QSslSocket::AutoVerifyPeer);

    // The log keeps 200 entries, so the message is found only while fewer than 200 others have
    // followed it.
    bool logged = false;
    for (const auto& e : AppLogger::instance().entries())
        logged = logged || (e.tag == "VideoCall" && e.message.startsWith(QStringLiteral("trust anchors added: ")));
    EXPECT_TRUE(logged);
}

TEST(VcTrustTest, OwnConfigurationWinsOverTheOverride)
{
    QSslConfiguration own;
    // An explicitly empty root list is still a choice by the caller. It must stay empty and not be
    // mistaken for "not set" and filled with the widened roots.
    own.setCaCertificates({});
    AppTrustOverrides::install();
    EXPECT_TRUE(AppTrustOverrides::installed());
    EXPECT_TRUE(AppTrustOverrides::configurationFor(own).caCertificates().isEmpty());
    // Without a configuration of its own, a caller gets the widened roots. install also changes
    // Qt's process-wide default, which the next check reads.
    EXPECT_EQ(AppTrustOverrides::configurationFor(std::nullopt).caCertificates().size(), VcTrust::context()->caCertificates().size());
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates().size(), VcTrust::context()->caCertificates().size());
}

TEST(VcTrustTest, TrustFailureRecognition)
{
    // Recognition works on structured SSL errors and also on the message text of a plain
    // exception. A timeout must not count, or an ordinary connection problem would be reported as
    // a certificate problem.
    EXPECT_TRUE(VcTrust::isTrustFailure(NetworkFailure::fromSslErrors({QSslError(QSslError::SelfSignedCertificate)})));
    EXPECT_TRUE(VcTrust::isTrustFailure(std::runtime_error("OS Error: unable to get local issuer certificate")));
    EXPECT_FALSE(VcTrust::isTrustFailure(NetworkFailure::timeout()));
}

} // namespace

// ---- media capabilities -------------------------------------------------------------------------

#include <nlohmann/json.hpp>

#include "app/services/media_capabilities_service.h"

namespace {

TEST(MediaCapabilitiesTest, DetectsOncePerProcessUntilCleared)
{
    int calls = 0;
    MediaCapabilitiesService::clearCache();
    // The detector counts its runs through a reference to the local `calls`, so it must be taken
    // out again before the test ends.
    MediaCapabilitiesService::setDetector([&calls]() -> QCoro::Task<std::optional<nlohmann::ordered_json>> {
        ++calls;
        // The data is deliberately uneven: a number sits among the encoder names, and the second
        // adapter lacks a vendor and gives its memory as text. Detection must keep both adapters
        // and fall back to "Other" and 0 for the second.
        co_return nlohmann::ordered_json{{"encoders", {"h264_qsv", 7}},
                                         {"adapters", {{{"name", "Intel UHD"}, {"vendor", "Intel"}, {"vramMB", 512}}, {{"vramMB", "big"}}}}};
    });
    auto a = MediaCapabilitiesService::detectedAdapters();
    const auto adapters = QCoro::waitFor(a);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].vramMB, 512);
    EXPECT_EQ(adapters[1].vendor, "Other");
    EXPECT_EQ(adapters[1].vramMB, 0);
    auto h = MediaCapabilitiesService::hasHardwareEncoder();
    EXPECT_TRUE(QCoro::waitFor(h));
    // The adapter list and the encoder question share one cached detection, so two calls run the
    // detector once.
    EXPECT_EQ(calls, 1);
    // Clearing the cache is what lets the new detector run; the count then goes from 1 to 2. A
    // detector that returns nothing means no hardware encoder, not an error.
    MediaCapabilitiesService::clearCache();
    MediaCapabilitiesService::setDetector([&calls]() -> QCoro::Task<std::optional<nlohmann::ordered_json>> {
        ++calls;
        co_return std::nullopt;
    });
    auto h2 = MediaCapabilitiesService::hasHardwareEncoder();
    EXPECT_FALSE(QCoro::waitFor(h2));
    EXPECT_EQ(calls, 2);
    MediaCapabilitiesService::setDetector(nullptr);
    MediaCapabilitiesService::clearCache();

    // Labels are available although the detector has been removed and the cache is empty. An
    // encoder without an entry gives no value instead of a made-up label.
    EXPECT_EQ(MediaCapabilitiesService::meta(QStringLiteral("h264_amf"))->label, "AMD AMF");
    EXPECT_FALSE(MediaCapabilitiesService::meta(QStringLiteral("h264_vaapi")).has_value());
}

} // namespace

namespace {

// Across file systems the rename fails and the tree is copied. A copy that had to skip
// an entry keeps the old root, which still holds the only copy of it.
TEST_F(CoreEnvTest, MoveAcrossFileSystemsCopiesAndKeepsTheOldRootWhenSomethingWasSkipped)
{
    const fs::path shm = "/dev/shm";
    // Needs /dev/shm with at least 1 MiB (1u << 20 bytes) free; elsewhere the test is skipped, not
    // failed.
    if (!fs::is_directory(shm) || fs::space(shm).available < (1u << 20))
        GTEST_SKIP() << "no second file system";
    testsupport::TempDir dummy; // unique name below /dev/shm
    const fs::path base = shm / dummy.path().filename();
    // Removes the shared memory folder on every way out, including the early return of a failed
    // assertion. The error_code overload reports failure without throwing, which matters in a
    // destructor.
    struct Cleanup {
        fs::path p;
        ~Cleanup() { std::error_code ec; fs::remove_all(p, ec); }
    } cleanup{base};

    const fs::path complete = base / "complete" / "files";
    spit(complete / "tarnwick_settings.json", "{}");
    spit(complete / "tarnwick_projects" / "p1" / "project.json", "{\"id\":1}");
    const fs::path target1 = tmp / "new1" / "MASTER" / "files";
    ASSERT_TRUE(StorageMigrationService::migrate(QString::fromStdString(complete.string()),
                                                 QString::fromStdString(target1.string()), "MASTER"));
    // The file lies two folders deep and its content is compared, so a copy that makes only the
    // top level or empty files would fail.
    EXPECT_EQ(slurp(target1 / "tarnwick_projects" / "p1" / "project.json"), "{\"id\":1}");
    EXPECT_FALSE(fs::exists(complete)) << "everything arrived, so the old root is gone";

    const fs::path partial = base / "partial" / "files";
    spit(partial / "tarnwick_settings.json", "{}");
    // The symbolic link is the entry the copy has to skip, while the settings file beside it is
    // still copied.
    fs::create_symlink("/etc/hostname", partial / "linked");
    const fs::path target2 = tmp / "new2" / "MASTER" / "files";
    StorageMigrationService::migrate(QString::fromStdString(partial.string()), QString::fromStdString(target2.string()), "MASTER");
    EXPECT_TRUE(fs::exists(target2 / "tarnwick_settings.json"));
    // is_symlink examines the link itself and does not follow it, so the result does not depend on
    // whether /etc/hostname exists.
    EXPECT_TRUE(fs::is_symlink(partial / "linked")) << "the old root keeps what could not be copied";
}

} // namespace

TEST(FileSha256Test, HashesInPiecesAndTellsEachWholePercent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("installer.bin"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // 5 MiB plus 17 bytes is 5,242,897, an odd length, so reading in even-sized pieces ends with a
    // short one that must be hashed too.
    const QByteArray bytes(5 * 1024 * 1024 + 17, 'r');
    out.write(bytes);
    // Closing flushes QFile's buffer; without it the hash could be taken over a shorter file.
    out.close();
    std::vector<std::int64_t> told;
    const std::optional<QString> digest = FileSha256::of(path, [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, bytes.size());
        told.push_back(done);
    });
    ASSERT_TRUE(digest);
    // The digest built piece by piece must equal a one-shot hash of the same bytes, written as
    // lower-case hex.
    EXPECT_EQ(*digest, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), bytes.size());
    // Whole percents run from 0 to 100, so at most 101 reports, however many pieces are read. The
    // last one must equal the full size.
    EXPECT_LE(told.size(), 101u);
    EXPECT_FALSE(FileSha256::of(dir.filePath(QStringLiteral("missing.bin"))));
    // The flag is already set before the call, so hashing must give up although the file is
    // readable. The empty callback shows that progress reports are optional.
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(FileSha256::of(path, {}, &stop)) << "a stopped check gives no digest";
}
