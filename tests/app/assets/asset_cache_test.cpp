// The asset cache against the fake backend: one download per URL, containers that
// open to the served bytes, and failures that leave nothing under the cache name.
#include <QDir>

#include <filesystem>
#include <QFileInfo>

#include "app/utils/app_dirs.h"
#include "app/services/network_failure.h"
#include "assets_test_support.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>
#include "support/test_paths.h"

using namespace assetstest;
using testsupport::run;

namespace {

class AssetCache : public AssetsFixture {
protected:
    // 8000 bytes in pieces of 1000 that stop for seconds after `stallAt` bytes.
    QString serveStalling(const std::string& path, long long stallAt)
    {
        FakeResponse served = FakeResponse::bytes(std::string(8000, 's'));
        served.chunkBytes = 1000;
        served.stallAfterBytes = stallAt;
        served.stallMs = 4000;
        backend.on("GET", path, served);
        return url(path);
    }
};

QString gfxPath(const QString& url)
{
    return *AssetCacheService::gfxDir() + QLatin1Char('/') + AssetCacheService::cacheFileName(url, CacheType::gfx);
}

TEST(AssetCacheNames, HashExtensionsAndCopies)
{
    // FNV-1a 32-bit reference values.
    EXPECT_EQ(AssetCacheService::urlHash(QString()), QStringLiteral("811c9dc5"));
    EXPECT_EQ(AssetCacheService::urlHash(QStringLiteral("a")), QStringLiteral("e40c292c"));
    EXPECT_EQ(AssetCacheService::urlHash(QStringLiteral("foobar")), QStringLiteral("bf9cf968"));

    struct Case {
        const char* url;
        CacheType type;
        const char* suffix; // after the hash
    };
    const Case cases[] = {
        {"https://h.test/a/Pic.JPG", CacheType::thumbnail, ".JPG"},
        {"https://h.test/a/clip.MP4", CacheType::gfx, ".mp4.tkegfx"},
        {"https://h.test/a/clip.webm?v=2", CacheType::gfx, ".webm.tkegfx"},
        {"https://h.test/a/noext", CacheType::gfx, ".tkegfx"},
        {"https://h.test/a/noext", CacheType::thumbnail, ""},
    };
    for (const Case& c : cases) {
        const QString url = QString::fromLatin1(c.url);
        EXPECT_EQ(AssetCacheService::cacheFileName(url, c.type),
                  AssetCacheService::urlHash(url) + QString::fromLatin1(c.suffix))
            << c.url;
    }
    EXPECT_EQ(AssetCacheService::tempCopyPath(QStringLiteral("/x/0a1b2c3d.mp4.tkegfx")),
              AppDirs::cache() + QStringLiteral("/gfx_tmp_0a1b2c3d.mp4"));
    EXPECT_EQ(AssetCacheService::tempCopyPath(QStringLiteral("/x/5e6f7a8b.tkegfx")),
              AppDirs::cache() + QStringLiteral("/gfx_tmp_5e6f7a8b.mp4"));
    EXPECT_EQ(AssetCacheService::oldGfxFileName(QStringLiteral("https://h.test/a/clip.MP4")), QStringLiteral("clip.MP4"));
}

TEST_F(AssetCache, ClipIsFetchedOnceAndOpensToTheServedBytes)
{
    const QByteArray& clip = lavfiClip();
    ASSERT_GT(clip.size(), 1000);
    FakeResponse served = FakeResponse::bytes(clip.toStdString(), "video/mp4");
    served.chunkBytes = 4096;
    served.chunkPauseMs = 5;
    backend.on("GET", "/media/clip.MP4", served);
    const QString clipUrl = url("/media/clip.MP4");

    // Two overlapping requests share one download.
    auto first = AssetCacheService::getFile(clipUrl, CacheType::gfx);
    auto second = AssetCacheService::getFileWithProgress(clipUrl, nullptr, CacheType::gfx);
    const QString a = run(std::move(first));
    const QString b = run(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(backend.requestsTo("/media/clip.MP4").size(), 1u);

    EXPECT_EQ(QFileInfo(a).fileName(), AssetCacheService::urlHash(clipUrl) + QStringLiteral(".mp4.tkegfx"));
    const QByteArray container = readFile(a);
    EXPECT_EQ(container.size(), clip.size());
    EXPECT_NE(container, clip);

    const QString copy = run(AssetCacheService::decryptGfxToTemp(a));
    EXPECT_EQ(copy, AppDirs::cache() + QStringLiteral("/gfx_tmp_") + AssetCacheService::urlHash(clipUrl) +
                        QStringLiteral(".mp4"));
    EXPECT_EQ(sha256(readFile(copy)), sha256(clip));
    const auto mode = std::filesystem::status(AppDirs::cache().toStdString()).permissions();
    EXPECT_EQ(mode, std::filesystem::perms::owner_all) << "the private temporary folder is 0700";

    // Answered from disk afterwards; a zero-byte cache file counts as missing.
    EXPECT_EQ(run(AssetCacheService::getFile(clipUrl, CacheType::gfx)), a);
    EXPECT_EQ(AssetCacheService::getCachedPath(clipUrl, CacheType::gfx), a);
    EXPECT_EQ(backend.requestsTo("/media/clip.MP4").size(), 1u);
    QFile(a).resize(0);
    EXPECT_FALSE(AssetCacheService::getCachedPath(clipUrl, CacheType::gfx));
    EXPECT_EQ(run(AssetCacheService::getFile(clipUrl, CacheType::gfx)), a);
    EXPECT_EQ(backend.requestsTo("/media/clip.MP4").size(), 2u);
    EXPECT_EQ(readFile(a), container);
}

TEST_F(AssetCache, FailedDownloadsLeaveNoCacheFile)
{
    const std::string body(3000, 'x');
    auto make = [&](auto change) {
        FakeResponse r = FakeResponse::bytes(body);
        change(r);
        return r;
    };
    struct Case {
        const char* name;
        FakeResponse response;
        bool streamed;
        const char* message; // part of the failure text
        NetworkFailure::Kind kind;
    };
    AssetCacheService::Limits limits = AssetCacheService::limits();
    limits.maxGfxBytes = 10000;
    AssetCacheService::setLimitsForTesting(limits);
    const Case cases[] = {
        {"short", make([](FakeResponse& r) { r.announcedLength = 6000; }), true, "Download incomplete", NetworkFailure::Kind::Network},
        {"status500", FakeResponse::text("oops", 500), true, "(HTTP 500)", NetworkFailure::Kind::Http},
        {"empty200", FakeResponse::bytes(""), false, "(HTTP 200)", NetworkFailure::Kind::Http},
        {"empty200streamed", FakeResponse::bytes(""), true, "Downloaded empty file", NetworkFailure::Kind::Http},
        {"stall", make([](FakeResponse& r) { r.chunkBytes = 500; r.stallAfterBytes = 1000; r.stallMs = 1500; }), true, "", NetworkFailure::Kind::Timeout},
        {"overCapAnnounced", FakeResponse::bytes(std::string(20000, 'y')), true, "Download too large", NetworkFailure::Kind::Http},
        {"overCapUnannounced", make([](FakeResponse& r) { r.body.assign(20000, 'z'); r.chunkBytes = 4000; r.unannounced = true; }), true, "Download too large", NetworkFailure::Kind::Http},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/f/") + c.name + ".mp4";
        backend.on("GET", path, c.response);
        const QString u = url(path);
        try {
            if (c.streamed)
                run(AssetCacheService::getFileWithProgress(u, nullptr, CacheType::gfx));
            else
                run(AssetCacheService::getFile(u, CacheType::gfx));
            ADD_FAILURE() << "no failure";
        } catch (const NetworkFailure& f) {
            EXPECT_EQ(f.kind(), c.kind) << f.what();
            EXPECT_TRUE(f.message().contains(QString::fromLatin1(c.message))) << f.what();
        }
        EXPECT_FALSE(QFileInfo::exists(gfxPath(u)));
        EXPECT_FALSE(AssetCacheService::getCachedPath(u, CacheType::gfx));
    }
    EXPECT_THROW(run(AssetCacheService::getFile(QString())), std::invalid_argument);
    // Nothing but completed cache files in the folder.
    EXPECT_TRUE(QDir(*AssetCacheService::gfxDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(AssetCache, ProgressRisesToOneOnlyWithAnAnnouncedLength)
{
    FakeResponse served = FakeResponse::bytes(std::string(10000, 'p'));
    served.chunkBytes = 2500;
    served.chunkPauseMs = 20;
    backend.on("GET", "/p/a.png", served);
    std::vector<double> seen;
    run(AssetCacheService::getFileWithProgress(url("/p/a.png"), [&](double f) { seen.push_back(f); }));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    seen.clear();
    run(AssetCacheService::getFileWithProgress(url("/p/a.png"), [&](double f) { seen.push_back(f); }));
    EXPECT_EQ(seen, std::vector<double>{1.0}) << "cached: 1.0 at once";
}

TEST_F(AssetCache, CancelledDownloadStoresNothing)
{
    const QString u = serveStalling("/c/clip.mp4", 1000);
    bool started = false;
    auto task = AssetCacheService::getFileWithProgress(u, [&](double) { started = true; }, CacheType::gfx);
    ASSERT_TRUE(waitUntil([&] { return started; }));
    AssetCacheService::cancelDownload(u, CacheType::gfx);
    EXPECT_THROW(run(std::move(task)), NetworkFailure);
    EXPECT_FALSE(QFileInfo::exists(gfxPath(u)));
}

TEST_F(AssetCache, ProcessKilledMidWriteLeavesNoCacheFile)
{
    const QString u = serveStalling("/k/clip.mp4", 2000);

    QProcess helper;
    helper.start(QString::fromStdString(testsupport::builtProgram(ASSET_CACHE_KILL_HELPER)), {u});
    ASSERT_TRUE(waitUntil([&] { return helper.canReadLine() || helper.state() == QProcess::NotRunning; }));
    EXPECT_EQ(helper.readLine().trimmed(), QByteArray("piece"));
    helper.kill();
    helper.waitForFinished();

    run(AssetCacheService::init());
    EXPECT_FALSE(QFileInfo::exists(gfxPath(u)));
    EXPECT_FALSE(AssetCacheService::getCachedPath(u, CacheType::gfx));
}

TEST_F(AssetCache, OlderPlainFilesBecomeContainers)
{
    run(AssetCacheService::init());
    const QString gfx = *AssetCacheService::gfxDir();
    const QByteArray plain("plain graphics bytes");
    auto put = [&](const QString& name) {
        QFile f(gfx + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plain);
    };

    // A plain file under a URL's old name is found at once and converted by getFile.
    const QString u = url("/old/intro.webm");
    put(QStringLiteral("intro.webm"));
    EXPECT_EQ(AssetCacheService::getCachedPath(u, CacheType::gfx), gfx + QStringLiteral("/intro.webm"));
    const QString converted = run(AssetCacheService::getFile(u, CacheType::gfx));
    EXPECT_EQ(converted, gfxPath(u));
    EXPECT_FALSE(QFileInfo::exists(gfx + QStringLiteral("/intro.webm")));
    EXPECT_EQ(readFile(run(AssetCacheService::decryptGfxToTemp(converted))), plain);
    EXPECT_EQ(backend.requestCount(), 0u);

    // The start-up pass turns clip.mp4 into clip.tkegfx.
    put(QStringLiteral("clip.mp4"));
    AssetCacheService::resetForTesting();
    run(AssetCacheService::init());
    EXPECT_FALSE(QFileInfo::exists(gfx + QStringLiteral("/clip.mp4")));
    EXPECT_EQ(readFile(gfx + QStringLiteral("/clip.tkegfx")), AssetCacheService::xorBytes(plain));
}

TEST_F(AssetCache, CleanupKeepsHeldCopiesAndEmptyCopiesAreRewritten)
{
    run(AssetCacheService::init());
    const QString gfx = *AssetCacheService::gfxDir();
    auto container = [&](const QString& name, const QByteArray& plain) {
        QFile f(gfx + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(AssetCacheService::xorBytes(plain));
        f.close();
        return f.fileName();
    };
    const QString held = run(AssetCacheService::decryptGfxToTemp(container(QStringLiteral("aaaa0001.mp4.tkegfx"), "one")));
    const QString loose = run(AssetCacheService::decryptGfxToTemp(container(QStringLiteral("aaaa0002.tkegfx"), "two")));
    AssetCacheService::holdTempGfx(held);
    AssetCacheService::cleanupTempGfx();
    EXPECT_TRUE(QFileInfo::exists(held));
    EXPECT_FALSE(QFileInfo::exists(loose));
    AssetCacheService::releaseTempGfx(held);

    QFile(held).resize(0);
    EXPECT_EQ(readFile(run(AssetCacheService::decryptGfxToTemp(gfx + QStringLiteral("/aaaa0001.mp4.tkegfx")))), "one");
    AssetCacheService::cleanupTempGfx();
    EXPECT_FALSE(QFileInfo::exists(held));

    EXPECT_EQ(run(AssetCacheService::decryptGfxToTemp(QStringLiteral("/no/such.mp4"))), QStringLiteral("/no/such.mp4"));
    EXPECT_THROW(run(AssetCacheService::decryptGfxToTemp(gfx + QStringLiteral("/missing.tkegfx"))), NetworkFailure);
}

} // namespace
