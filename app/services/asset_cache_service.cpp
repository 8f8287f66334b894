#include "app/services/asset_cache_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "app/services/app_dirs.h"
#include "app/services/app_logger.h"

namespace {
std::optional<QString> g_thumbDir;
std::optional<QString> g_gfxDir;

// Graphics files of the older layout: the decoded clips and pictures kept flat in the
// older folder.
bool isGraphicsFile(const QString& name)
{
    static const QStringList kSuffixes{QStringLiteral("webm"), QStringLiteral("mov"), QStringLiteral("mp4"),
                                       QStringLiteral("png"),  QStringLiteral("gif"), QStringLiteral("webp"),
                                       QStringLiteral("json"), QStringLiteral("zip")};
    return kSuffixes.contains(QFileInfo(name).suffix().toLower());
}
} // namespace

QString AssetCacheService::gfxdecodefolder()
{
    return AppDirs::files() + QStringLiteral("/cache/gfxdecodefolder");
}

std::optional<QString> AssetCacheService::thumbnailDir()
{
    return g_thumbDir;
}

std::optional<QString> AssetCacheService::gfxDir()
{
    return g_gfxDir;
}

QCoro::Task<void> AssetCacheService::init()
{
    try {
        // No temporaries inside co_await expressions (g++ 12 may destroy them twice).
        const QString thumbName = QStringLiteral("cache/thumbnail");
        const QString gfxName = QStringLiteral("cache/gfxfolder");
        const QString thumbs = co_await AppDirs::filesSubDir(thumbName);
        const QString gfx = co_await AppDirs::filesSubDir(gfxName);
        g_thumbDir = thumbs;
        g_gfxDir = gfx;
        AppLogger::info(QStringLiteral("AssetCache"), QStringLiteral("Thumbnail cache: ") + thumbs);
        AppLogger::info(QStringLiteral("AssetCache"), QStringLiteral("GFX cache: ") + gfx);

        // Move the graphics files of the older layout; a file already present in the
        // new folder wins and the old copy stays where it is.
        QDir old(gfxdecodefolder());
        if (old.exists()) {
            int moved = 0;
            const QStringList names = old.entryList(QDir::Files);
            for (const QString& name : names) {
                if (!isGraphicsFile(name))
                    continue;
                const QString target = gfx + QStringLiteral("/") + name;
                if (QFileInfo::exists(target))
                    continue;
                if (QFile::rename(old.filePath(name), target))
                    ++moved;
            }
            if (moved > 0)
                AppLogger::info(QStringLiteral("AssetCache"),
                                QStringLiteral("Moved %1 files from the older graphics folder").arg(moved));
        }
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("AssetCache"), QStringLiteral("init failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

void AssetCacheService::resetForTesting()
{
    g_thumbDir.reset();
    g_gfxDir.reset();
}
