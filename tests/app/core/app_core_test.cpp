#include <QString>
#include <QTime>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/config/env.h"
#include "app/config/reseller_registry.h"
#include "app/services/app_dirs.h"
#include "app/services/app_logger.h"
#include "app/services/secret_store.h"
#include "app/utils/tolerant_clamp.h"
#include "core_test_env.h"
#include "platform/edition.h"

namespace fs = std::filesystem;

namespace {

// ---- folders --------------------------------------------------------------------------------

class AppDirsTest : public CoreEnvTest {};

TEST_F(AppDirsTest, DataRootFollowsXdgDataHome)
{
    const QString expected = QString::fromStdString((tmp / "data" / platform::kEditionKey / "files").string());
    EXPECT_EQ(AppDirs::files(), expected);
    EXPECT_TRUE(AppDirs::cache().startsWith(QString::fromStdString((tmp / "cache").string())));
    EXPECT_FALSE(AppDirs::hasLegacyLocation());
}

TEST_F(AppDirsTest, DataRootDefaultsBelowHomeAndNeverUnderTheRootFolder)
{
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(AppDirs::files(), QString::fromStdString((tmp / "home" / ".local/share" / platform::kEditionKey / "files").string()));
    EXPECT_EQ(AppDirs::cache(), QString::fromStdString((tmp / "home" / ".cache" / platform::kEditionKey / "tmp").string()));

    setenv("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_TRUE(AppDirs::files().startsWith(QString::fromStdString((tmp / "home").string())));
    EXPECT_NE(AppDirs::files(), QStringLiteral("/") + QString::fromLatin1(platform::kEditionKey) + QStringLiteral("/files"));
    EXPECT_FALSE(AppDirs::files().startsWith(QStringLiteral("/files")));
}

TEST_F(AppDirsTest, InitAndSubFoldersCreateWhatIsMissing)
{
    auto init = AppDirs::init();
    QCoro::waitFor(init);
    EXPECT_TRUE(fs::is_directory(AppDirs::files().toStdString()));

    auto sub = AppDirs::filesSubDir(QStringLiteral("cache/thumbnail"));
    const QString dir = QCoro::waitFor(sub);
    EXPECT_EQ(dir, AppDirs::files() + QStringLiteral("/cache/thumbnail"));
    EXPECT_TRUE(fs::is_directory(dir.toStdString()));

    auto tmpSub = AppDirs::cacheSubDir(QStringLiteral("uploads"));
    const QString t = QCoro::waitFor(tmpSub);
    EXPECT_TRUE(fs::is_directory(t.toStdString()));
    struct stat st {};
    ASSERT_EQ(::stat(AppDirs::cache().toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the private temporary folder is the user's alone";
}

TEST_F(AppDirsTest, SubFolderNamesThatLeaveTheRootAreRefused)
{
    for (const char* bad : {"../escape", "/etc", "a/../../b", ""}) {
        EXPECT_TRUE(raisesOnAwait<std::system_error>(AppDirs::filesSubDir(QString::fromLatin1(bad)))) << bad;
        EXPECT_TRUE(AppDirs::filesSubDirSync(QString::fromLatin1(bad)).isEmpty()) << bad;
    }
    EXPECT_FALSE(fs::exists(tmp / "data" / "escape"));
}

// ---- edition table ----------------------------------------------------------------------------

TEST(ResellerRegistryTest, TableLookupAndUnknownKey)
{
    ASSERT_EQ(ResellerRegistry::all().size(), 5u);
    EXPECT_EQ(ResellerRegistry::all().front().key, "MASTER");
    const auto& brisquel = ResellerRegistry::lookup("BRISQUEL");
    EXPECT_EQ(brisquel.logoAsset, "assets/resellers/Brisquel/logo.png");
    EXPECT_EQ(ResellerRegistry::lookup("LARKSPUR_PRO").primaryColor, 0xFFD32F2Fu);
    EXPECT_EQ(ResellerRegistry::lookup("DEMOKEY").logoAsset, ResellerRegistry::lookup("DEMOKEY").splashAsset);
    const auto& unknown = ResellerRegistry::lookup("NO_SUCH_EDITION");
    EXPECT_EQ(unknown.key, "MASTER");
    EXPECT_EQ(unknown.displayName, "Tarnwick Editor");
    EXPECT_EQ(ResellerRegistry::current().key, ResellerRegistry::lookup(platform::kEditionKey).key);
    EXPECT_EQ(ResellerRegistry::isBrisquel(), std::string_view(platform::kEditionKey) == "BRISQUEL");
}

// ---- environment ------------------------------------------------------------------------------

TEST(EnvTest, FileUrlsAndConfiguration)
{
    Env::setOverrides(QStringLiteral("https://backend.test/"), QStringLiteral("s3cr3t"));
    EXPECT_EQ(Env::baseUrl(), "https://backend.test");
    EXPECT_EQ(Env::apiBase(), "https://backend.test/v19");
    EXPECT_EQ(Env::appSecret(), "s3cr3t");
    EXPECT_EQ(Env::fileUrl(QStringLiteral("uploads/a.png")).value_or("<none>"), "https://backend.test/uploads/a.png");
    EXPECT_EQ(Env::fileUrl(QStringLiteral("https://cdn.test/x.png")).value_or("<none>"), "https://cdn.test/x.png");
    EXPECT_EQ(Env::fileUrl(QStringLiteral("http://cdn.test/x.png")).value_or("<none>"), "http://cdn.test/x.png");
    EXPECT_FALSE(Env::fileUrl(QString()).has_value());
    EXPECT_EQ(Env::joinFileUrl(QStringLiteral("https://h/base"), QStringLiteral("file.png")), "https://h/basefile.png");
    EXPECT_EQ(Env::joinFileUrl(QStringLiteral("https://h"), QString()), "");
    EXPECT_EQ(Env::localFileUrl(QStringLiteral("/home/u/My Clip #1.mp4")), "file:///home/u/My%20Clip%20%231.mp4");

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
    AppLogger::instance().removeListener(id);
    AppLogger::warn(QStringLiteral("Test"), QStringLiteral("after"));
    EXPECT_EQ(calls, 250);
    const auto& entries = AppLogger::instance().entries();
    ASSERT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries[0].message, "51"); // 250 + 1 added, the first 51 are gone
    EXPECT_EQ(entries[198].message, "249");
    EXPECT_EQ(entries.back().level, LogLevel::warn);
}

TEST(AppLoggerTest, TextFormUses24HourStampAndUpperCaseLevel)
{
    LogEntry e{LogLevel::error, QStringLiteral("GfxCache"), QStringLiteral("boom"), QDateTime(QDate(2025, 1, 2), QTime(7, 9, 5))};
    EXPECT_EQ(e.toString(), "[07:09:05] ERROR GfxCache: boom");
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
    EXPECT_EQ(tolerantClamp(5, 10, 0), 10);
    EXPECT_TRUE(std::isnan(tolerantClamp(std::nan(""), 0.0, 1.0)));
}

// ---- secrets at rest -------------------------------------------------------------------------

class SecretStoreTest : public CoreEnvTest {};

TEST_F(SecretStoreTest, SealsWithAPrivateKeyFileAndDetectsTampering)
{
    auto sealed = SecretStore::seal(QStringLiteral("hunter2 ✓"));
    ASSERT_TRUE(sealed.has_value());
    EXPECT_FALSE(sealed->contains(QStringLiteral("hunter2")));
    EXPECT_NE(*sealed, *SecretStore::seal(QStringLiteral("hunter2 ✓"))) << "fresh nonce per seal";
    EXPECT_EQ(SecretStore::unseal(*sealed).value_or("<none>"), QStringLiteral("hunter2 ✓"));
    EXPECT_TRUE(SecretStore::looksSealed(*sealed));

    struct stat st {};
    ASSERT_EQ(::stat(SecretStore::keyFilePath().toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(SecretStore::keyFilePath().startsWith(QString::fromStdString((tmp / "config").string())));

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
