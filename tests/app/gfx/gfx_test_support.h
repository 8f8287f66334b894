#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "app/services/gfx_file_cache_service.h"
#include "app/services/luma_gfx_thumb_service.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/test_paths.h"

namespace gfxtest {

using testsupport::FakeBackend;
using testsupport::FakeResponse;

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Runs a program to its end; its standard output, or empty when it failed.
inline QByteArray runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    const QByteArray out = p.readAllStandardOutput();
    return out.isEmpty() ? QByteArrayLiteral("ok") : out;
}

// A media file made by ffmpeg from lavfi sources: `args` go between "-y -v error" and
// the output path.
inline bool makeMedia(const QString& out, QStringList args)
{
    QDir().mkpath(QFileInfo(out).absolutePath());
    args.prepend(QStringLiteral("error"));
    args.prepend(QStringLiteral("-v"));
    args.prepend(QStringLiteral("-y"));
    args << out;
    return !runTool(QStringLiteral("ffmpeg"), args).isEmpty();
}

// One ffprobe entry of the first video stream ("codec_name", "pix_fmt", ...).
inline QString probeEntry(const QString& path, const QString& entry)
{
    return QString::fromUtf8(runTool(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=") + entry, QStringLiteral("-of"),
                                      QStringLiteral("default=nw=1:nk=1"), path}))
        .trimmed();
}

inline QString screenshotDir()
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    return dir;
}

inline void saveShot(QWidget* widget, const QString& name)
{
    QApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

// A fresh home and a fake backend; the download queue with short limits.
class GfxFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        GfxFileCacheService::resetForTesting();
        LumaGfxThumbService::resetForTesting();
        GfxFileCacheService::Limits limits;
        limits.watchdogMs = 50;
        limits.stallMs = 400;
        limits.wholeMs = 8000;
        GfxFileCacheService::setLimitsForTesting(limits);
    }
    void TearDown() override
    {
        GfxFileCacheService::resetForTesting();
        LumaGfxThumbService::resetForTesting();
    }

    QString url(const std::string& path) const { return QString::fromStdString(backend.baseUrl() + path); }
    QString tempPath(const std::string& name) const { return home.path(name); }

    testsupport::IsolatedHome home;
    FakeBackend backend;
};

} // namespace gfxtest
