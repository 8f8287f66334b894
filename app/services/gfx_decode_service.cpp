/*
 * Answers questions about graphics decoding without decoding anything itself, and stops the
 * graphics work that belongs to this service. That work is kept in two places: child processes
 * listed in processes_ by track(), and ffmpeg runs started under runGroup(). cancelActiveDecodes()
 * kills the children first and then cancels the group; clearGfxStates() awaits it before it emits
 * statesCleared.
 */
#include "app/services/gfx_decode_service.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <qcoro/qcorotask.h>

#include <sys/statvfs.h>

#include <algorithm>

#include "app/utils/app_dirs.h"
#include "app/services/asset_cache_service.h"
#include "app/services/ffmpeg_service.h"

GfxDecodeService& GfxDecodeService::instance()
{
    // Created on the first call and never deleted, so no destructor runs at exit.
    static GfxDecodeService* service = new GfxDecodeService();
    return *service;
}

GfxDecodeState GfxDecodeService::getState(const QString&) const
{
    return {};
}

QString GfxDecodeService::gfxKeyFromUrl(const QString& url)
{
    // "a/clip.v2.webm?x=1" becomes "clip.v2.webm?x=1", then "clip.v2.webm", then "clip.v2".
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole text.
    QString part = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    part = part.left(part.indexOf(QLatin1Char('?')) < 0 ? part.size() : part.indexOf(QLatin1Char('?')));
    // Only the last extension goes. A name such as ".mp4" is left empty and falls through to the
    // hash.
    if (const qsizetype dot = part.lastIndexOf(QLatin1Char('.')); dot >= 0)
        part.truncate(dot);
    if (!part.isEmpty())
        return part;
    bool ok = false;
    // Read as hexadecimal and printed in decimal: "ff" gives "gfx_255".
    const quint32 hash = AssetCacheService::urlHash(url).toUInt(&ok, 16);
    return QStringLiteral("gfx_") + QString::number(hash);
}

quint64 GfxDecodeService::runGroup()
{
    static const FFmpegService::Group group = FFmpegService::newGroup();
    return group;
}

void GfxDecodeService::track(QProcess* process)
{
    if (!process)
        return;
    processes_.push_back(process);
    // Runs for finished and again for destroyed; the second run finds nothing to erase. The
    // pointer is only compared, never dereferenced, which is what allows its use during
    // destruction.
    auto forget = [this, process] {
        processes_.erase(std::remove(processes_.begin(), processes_.end(), process), processes_.end());
    };
    connect(process, &QProcess::finished, this, forget);
    connect(process, &QObject::destroyed, this, forget);
}

int GfxDecodeService::runningCount() const
{
    return int(std::count_if(processes_.begin(), processes_.end(),
                             [](QProcess* p) { return p->state() != QProcess::NotRunning; }));
}

void GfxDecodeService::stopOwnWork()
{
    // A copy, because waitForFinished() can emit finished, whose handler erases from processes_
    // and would invalidate this loop.
    const std::vector<QProcess*> running = processes_;
    for (QProcess* p : running) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            // Blocks the calling thread for up to 2 seconds per child.
            p->waitForFinished(2000);
        }
    }
}

QCoro::Task<void> GfxDecodeService::clearGfxStates()
{
    co_await cancelActiveDecodes();
    emit instance().statesCleared();
}

QCoro::Task<void> GfxDecodeService::cancelActiveDecodes()
{
    instance().stopOwnWork();
    try {
        // A failure is swallowed here so that clearGfxStates() still gets to its signal.
        co_await FFmpegService::cancelAll(runGroup());
    } catch (...) {
    }
}

qint64 GfxDecodeService::getFreeSpaceMB()
{
    QString path = AppDirs::files();
    // statvfs needs an existing path, so this climbs until a folder exists. The root is its own
    // parent, which ends the climb.
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    struct statvfs info {};
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Widened to 64 bits before multiplying: 262144 available blocks of 4096 bytes give 1024.
    return qint64((static_cast<unsigned long long>(info.f_bavail) * info.f_frsize) / (1024ULL * 1024ULL));
}

QString GfxDecodeService::legacyCacheRoot()
{
    return AssetCacheService::gfxdecodefolder();
}
