#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/services/luma_gfx_thumb_service.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace gfxtest {

using testsupport::FakeBackend;
using testsupport::FakeResponse;

using testsupport::waitUntil;

inline QByteArray fileBytes(const QString& path) { return testsupport::readFile(path); }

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

// The colour (r, g, b) at (x, y) of the first frame of a video or picture.
inline QColor pixelAt(const QString& path, int x, int y)
{
    const QByteArray rgb = runTool(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                    QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                                    QStringLiteral("crop=2:2:%1:%2").arg(x).arg(y), QStringLiteral("-f"),
                                    QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                    QStringLiteral("-")});
    return rgb.size() >= 3 ? QColor(uchar(rgb[0]), uchar(rgb[1]), uchar(rgb[2])) : QColor();
}

// Each channel within `tolerance` (video colours pass through 4:2:0 and back).
inline bool near(const QColor& a, const QColor& b, int tolerance = 16)
{
    return a.isValid() && std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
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
    const QString suffix = qEnvironmentVariable("TARNWICK_SHOT_SUFFIX");
    // In a real window the screen is grabbed, so a playing video shows as well.
    const bool onScreen = QGuiApplication::platformName() == QLatin1String("xcb") && widget->isVisible();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    const QPixmap shot = onScreen ? widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
                                  : widget->grab();
    EXPECT_TRUE(shot.save(screenshotDir() + QLatin1Char('/') + name + suffix + QStringLiteral(".png")))
        << name.toStdString();
}

// Takes the URLs the desktop would open (QDesktopServices::setUrlHandler).
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The visible top-level widget of a type (a dialog), or null.
template <typename T>
T* visibleTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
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
        limits.stallMs = 3000; // the stall test sets its own, shorter one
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

// The same with the backend's address pointing at the fake backend (screens calling it).
class ScreenFixture : public GfxFixture {
protected:
    void SetUp() override
    {
        GfxFixture::SetUp();
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
    }
    void TearDown() override
    {
        Env::clearOverrides();
        ApiService::instance().closeConnections();
        GfxFixture::TearDown();
    }
};

} // namespace gfxtest
