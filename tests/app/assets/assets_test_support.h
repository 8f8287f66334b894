/*
 * Gives the asset tests their common ground: content hashes, a small real video and a fixture
 * whose cache downloads from a local fake server. A test registers replies on the backend, asks
 * the cache or a widget for an address built by the fixture, and then looks at the cached result
 * or the request count. The cache is reached through static calls, so it is shared by the whole
 * process and is reset on both sides of each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

#include <functional>

#include "app/services/asset_cache_service.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/test_files.h"

namespace assetstest {

using testsupport::FakeBackend;
using testsupport::FakeResponse;

using testsupport::waitUntil;

using testsupport::readFile;

inline QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A one-second test clip made with ffmpeg once per run.
inline const QByteArray& lavfiClip()
{
    // A static local runs its initialiser once, on the first call; later callers share the same
    // bytes.
    static const QByteArray clip = [] {
        testsupport::TempDir dir;
        const QString out = QString::fromStdString((dir / "clip.mp4").string());
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                QStringLiteral("testsrc=size=160x90:rate=10:duration=1"),
                                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), out});
        ffmpeg.waitForFinished(60000);
        // The bytes are read into memory before the temporary folder goes out of scope, so the
        // clip does not depend on that folder afterwards.
        return readFile(out);
    }();
    return clip;
}

// A fresh home, a fake backend and an asset cache with short limits.
class AssetsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(backend.start());
        AssetCacheService::resetForTesting();
        AssetCacheService::Limits limits;
        limits.wholeMs = 5000;
        limits.headMs = 5000;
        // A reply that pauses on purpose for longer than this needs a higher limit, set before its
        // download starts.
        limits.gapMs = 400;
        AssetCacheService::setLimitsForTesting(limits);
    }
    void TearDown() override { AssetCacheService::resetForTesting(); }

    QString url(const std::string& path) const { return QString::fromStdString(backend.baseUrl() + path); }

    testsupport::IsolatedHome home;
    FakeBackend backend;
};

} // namespace assetstest
