#pragma once

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What a cached asset is: thumbnails are kept as downloaded, graphics files only
// inside an obfuscated ".tkegfx" container.
enum class CacheType { thumbnail, gfx };

// The disk cache of template assets: downloaded thumbnails under
// "<files>/cache/thumbnail" and graphics (GFX) files under "<files>/cache/gfxfolder".
// A URL is downloaded once; every cache file is written under a temporary name and
// renamed when complete, so a cut download or a crash never leaves a file that later
// calls would serve. Overlapping requests for one URL share one download.
//
// Containers hold the graphics bytes XORed with a 19-character key. That is
// obfuscation against casual copying, not protection: the key is a setting
// ("gfx_obfuscation_key") with a built-in default.
class AssetCacheService {
public:
    using Progress = std::function<void(double fraction)>;

    // Limits of one download. The size caps refuse larger bodies (settings
    // "asset_cache_max_thumbnail_mb" / "asset_cache_max_gfx_mb").
    struct Limits {
        int wholeMs = 30000; // getFile: head and body together
        int headMs = 60000;  // getFileWithProgress: until the reply's head
        int gapMs = 45000;   // getFileWithProgress: between two pieces of the body
        qint64 maxThumbnailBytes = 64LL << 20;
        qint64 maxGfxBytes = 2048LL << 20;
    };

    // Creates both folders, logs their paths, reads the key and the caps from the
    // settings, moves graphics files of the older layouts into containers. Never fails.
    static QCoro::Task<void> init();

    // The cached file of `url`, downloaded first when missing. Fails with an
    // std::invalid_argument for an empty URL and a NetworkFailure for a failed download.
    static QCoro::Task<QString> getFile(const QString& url, CacheType type = CacheType::thumbnail);
    // The same with the progress of the body (0..1, only when the length is announced;
    // 1.0 at once for a cached file).
    static QCoro::Task<QString> getFileWithProgress(const QString& url, Progress progress,
                                                    CacheType type = CacheType::thumbnail);
    // A usable cached file (non-empty), or nothing; never downloads.
    static std::optional<QString> getCachedPath(const QString& url, CacheType type = CacheType::thumbnail);
    // Starts getFile without waiting; a failure is logged as a warning.
    static void preCache(const QString& url, CacheType type = CacheType::thumbnail);
    // Stops a running download of `url`; its waiters fail and nothing is stored.
    static void cancelDownload(const QString& url, CacheType type);

    // The playable copy of a container in the private temporary folder
    // ("gfx_tmp_<base>"); any other path is answered unchanged.
    static QCoro::Task<QString> decryptGfxToTemp(const QString& path);
    // Deletes the playable copies except those held by a running export or live job.
    static void cleanupTempGfx();
    static void holdTempGfx(const QString& copyPath);
    static void releaseTempGfx(const QString& copyPath);

    // Naming: FNV-1a (32 bit) of the URL's UTF-8 as 8 hex digits, the extension of the
    // URL's last path segment (dot included), the cache and older names, the copy path.
    static QString urlHash(const QString& url);
    static QString urlExtension(const QString& url);
    static QString cacheFileName(const QString& url, CacheType type);
    static QString oldGfxFileName(const QString& url);
    static QString tempCopyPath(const QString& containerPath);
    // XOR with the key, the first byte of `bytes` being byte `offset` of the file.
    static QByteArray xorBytes(const QByteArray& bytes, qint64 offset = 0);

    static std::optional<QString> thumbnailDir();
    static std::optional<QString> gfxDir();
    // The older graphics decode folder of earlier versions (the storage page empties it).
    static QString gfxdecodefolder();

    static Limits limits();
    static void setLimitsForTesting(const Limits& limits);
    static void resetForTesting();
};
