#include "app/services/asset_cache_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/cache_download_support.h"
#include "app/services/network_failure.h"
#include "app/services/settings_service.h"

namespace {

const QString kTag = QStringLiteral("AssetCache");
const QString kContainerSuffix = QStringLiteral(".tkegfx");
const QString kCopyPrefix = QStringLiteral("gfx_tmp_");
constexpr int kKeyLength = 19;
// Default obfuscation key of the containers; deployments may set their own.
const QByteArray kDefaultKey = QByteArrayLiteral("Tk3gfx-Obfusc8-Key!");

std::optional<QString> g_thumbDir;
std::optional<QString> g_gfxDir;
QByteArray g_key = kDefaultKey;
AssetCacheService::Limits g_limits;
std::map<QString, int> g_heldCopies; // copy path -> holds

// One download in progress, shared by every request for the same cache file.
struct Download {
    QString url;
    QString path;
    CacheType type = CacheType::thumbnail;
    bool streamed = false;
    QPromise<void> promise;
    QFuture<void> finished;
    QPointer<QNetworkReply> reply;
    std::vector<AssetCacheService::Progress> listeners;
    std::exception_ptr error;
    bool cancelled = false;
};
std::map<QString, std::shared_ptr<Download>> g_running; // cache path -> download

LazyNetworkManager g_assetNetwork;

QString lastSegment(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Writes `bytes` under a temporary name beside `path` and renames it into place.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw NetworkFailure::fromErrno(EIO, QStringLiteral("write"), path);
}

QByteArray readWhole(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw NetworkFailure::fromErrno(ENOENT, QStringLiteral("read"), path);
    return in.readAll();
}

void ensureDirs()
{
    if (g_thumbDir && g_gfxDir)
        return;
    const QString thumbs = AppDirs::filesSubDirSync(QStringLiteral("cache/thumbnail"));
    const QString gfx = AppDirs::filesSubDirSync(QStringLiteral("cache/gfxfolder"));
    if (thumbs.isEmpty() || gfx.isEmpty())
        throw NetworkFailure::fromErrno(EACCES, QStringLiteral("mkdir"), AppDirs::files() + QStringLiteral("/cache"));
    g_thumbDir = thumbs;
    g_gfxDir = gfx;
}

QString folderOf(CacheType type)
{
    return type == CacheType::gfx ? *g_gfxDir : *g_thumbDir;
}

QString ownerOnlyCacheDir()
{
    const QString dir = AppDirs::cache();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

void validateUrl(const QString& url)
{
    if (url.isEmpty())
        throw std::invalid_argument("URL cannot be empty");
}

NetworkFailure failure(NetworkFailure::Kind kind, const QString& text)
{
    AppLogger::error(kTag, text);
    return NetworkFailure(kind, text);
}

// Graphics files of the older decode folder: the decoded clips and pictures kept flat.
bool isGraphicsFile(const QString& name)
{
    static const QStringList kSuffixes{QStringLiteral("webm"), QStringLiteral("mov"), QStringLiteral("mp4"),
                                       QStringLiteral("png"),  QStringLiteral("gif"), QStringLiteral("webp"),
                                       QStringLiteral("json"), QStringLiteral("zip")};
    return kSuffixes.contains(QFileInfo(name).suffix().toLower());
}

// Moves the graphics files of the older decode folder into the graphics folder; a file
// already present there wins and the old copy stays where it is.
void moveDecodeFolderFiles(const QString& gfx)
{
    QDir old(AssetCacheService::gfxdecodefolder());
    if (!old.exists())
        return;
    int moved = 0;
    const QStringList names = old.entryList(QDir::Files);
    for (const QString& name : names) {
        const QString target = gfx + QLatin1Char('/') + name;
        if (isGraphicsFile(name) && !QFileInfo::exists(target) && QFile::rename(old.filePath(name), target))
            ++moved;
    }
    if (moved > 0)
        AppLogger::info(kTag, QStringLiteral("Moved %1 files from the older graphics folder").arg(moved));
}

// Plain graphics files of the older layout become containers named after their stem.
void migrateOldGfxFiles()
{
    if (!g_gfxDir || !QDir(*g_gfxDir).exists())
        return;
    try {
        const QStringList names = QDir(*g_gfxDir).entryList(QDir::Files);
        for (const QString& name : names) {
            if (name.endsWith(kContainerSuffix) ||
                !(name.endsWith(QLatin1String(".mp4")) || name.endsWith(QLatin1String(".png")) ||
                  name.endsWith(QLatin1String(".webp"))))
                continue;
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString stem = dot > 0 ? name.left(dot) : name;
            const QString source = *g_gfxDir + QLatin1Char('/') + name;
            const QString target = *g_gfxDir + QLatin1Char('/') + stem + kContainerSuffix;
            if (!QFileInfo::exists(target))
                writeWhole(target, AssetCacheService::xorBytes(readWhole(source)));
            QFile::remove(source);
            AppLogger::info(kTag, QStringLiteral("Migrated GFX: ") + name + QStringLiteral(" → ") + stem + kContainerSuffix);
        }
    } catch (const std::exception& e) {
        AppLogger::warn(kTag, QStringLiteral("GFX migration error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> readSettings()
{
    const QString keyName = QStringLiteral("gfx_obfuscation_key");
    const QString thumbCapName = QStringLiteral("asset_cache_max_thumbnail_mb");
    const QString gfxCapName = QStringLiteral("asset_cache_max_gfx_mb");
    const std::optional<QString> key = co_await SettingsService::readRaw(keyName);
    if (key && key->size() == kKeyLength && key->toLatin1() == key->toUtf8())
        g_key = key->toLatin1();
    const std::optional<QString> thumbCap = co_await SettingsService::readRaw(thumbCapName);
    const std::optional<QString> gfxCap = co_await SettingsService::readRaw(gfxCapName);
    bool ok = false;
    if (thumbCap && thumbCap->toLongLong(&ok) > 0 && ok)
        g_limits.maxThumbnailBytes = thumbCap->toLongLong() << 20;
    if (gfxCap && gfxCap->toLongLong(&ok) > 0 && ok)
        g_limits.maxGfxBytes = gfxCap->toLongLong() << 20;
}

// The transfer of one download into its cache file. Every way out that is not a
// complete body leaves no file under the cache name.
class Transfer {
public:
    explicit Transfer(Download& d) : d_(d), out_(d.path) {}

    QCoro::Task<void> run()
    {
        if (!out_.open(QIODevice::WriteOnly))
            throw NetworkFailure::fromErrno(EACCES, QStringLiteral("write"), d_.path);
        QNetworkRequest request{QUrl(d_.url)};
        QNetworkReply* reply = g_assetNetwork.manager()->get(request);
        d_.reply = reply;
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
        watch(reply);
        if (!reply->isFinished())
            co_await qCoro(reply).waitForFinished();
        timer_.stop();
        finish(*reply);
    }

private:
    enum class Stop { none, timeout, tooLarge, writeFailed };

    qint64 cap() const { return d_.type == CacheType::gfx ? g_limits.maxGfxBytes : g_limits.maxThumbnailBytes; }

    void stop(QNetworkReply* reply, Stop why)
    {
        if (stop_ != Stop::none)
            return;
        stop_ = why;
        // Aborting finishes the reply at once; never do it inside the signal being handled.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    void watch(QNetworkReply* reply)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, reply, [this, reply] { stop(reply, Stop::timeout); });
        timer_.start(d_.streamed ? g_limits.headMs : g_limits.wholeMs);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] { onHead(reply); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { onBody(reply); });
    }

    void onHead(QNetworkReply* reply)
    {
        status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        total_ = length.isValid() ? length.toLongLong() : -1;
        if (status_ == 200 && total_ > cap())
            stop(reply, Stop::tooLarge);
        if (d_.streamed)
            timer_.start(g_limits.gapMs);
    }

    void onBody(QNetworkReply* reply)
    {
        const QByteArray piece = reply->readAll();
        if (status_ != 200 || stop_ != Stop::none)
            return;
        if (received_ + piece.size() > cap()) {
            stop(reply, Stop::tooLarge);
            return;
        }
        const QByteArray stored = d_.type == CacheType::gfx ? AssetCacheService::xorBytes(piece, received_) : piece;
        if (out_.write(stored) != stored.size()) {
            stop(reply, Stop::writeFailed);
            return;
        }
        received_ += piece.size();
        if (d_.streamed) {
            timer_.start(g_limits.gapMs);
            if (total_ >= 1)
                for (const auto& listener : d_.listeners)
                    listener(static_cast<double>(received_) / static_cast<double>(total_));
        }
    }

    void finish(QNetworkReply& reply)
    {
        onBody(&reply); // what arrived together with the end
        if (d_.cancelled)
            throw NetworkFailure(NetworkFailure::Kind::Other, QStringLiteral("Download cancelled: ") + d_.url);
        if (stop_ == Stop::timeout)
            throw NetworkFailure::timeout(d_.url);
        if (stop_ == Stop::tooLarge)
            throw failure(NetworkFailure::Kind::Http, QStringLiteral("Download too large: %1 (limit %2 bytes)")
                                                          .arg(d_.url)
                                                          .arg(cap()));
        if (stop_ == Stop::writeFailed)
            throw NetworkFailure::fromErrno(EIO, QStringLiteral("write"), d_.path);
        if (status_ == 0 && reply.error() != QNetworkReply::NoError) {
            if (reply.error() == QNetworkReply::OperationCanceledError)
                throw NetworkFailure::timeout(d_.url);
            throw NetworkFailure::fromReply(reply);
        }
        if (status_ != 200 || (received_ == 0 && !d_.streamed))
            throw failure(NetworkFailure::Kind::Http,
                          QStringLiteral("Download failed: %1 (HTTP %2)").arg(d_.url).arg(status_));
        if (total_ >= 0 && received_ < total_)
            throw failure(NetworkFailure::Kind::Network, QStringLiteral("Download incomplete: %1 (%2 of %3 bytes)")
                                                             .arg(d_.url)
                                                             .arg(received_)
                                                             .arg(total_));
        if (reply.error() != QNetworkReply::NoError)
            throw NetworkFailure::fromReply(reply);
        if (received_ == 0)
            throw failure(NetworkFailure::Kind::Http, QStringLiteral("Downloaded empty file: ") + d_.url);
        if (!out_.commit())
            throw NetworkFailure::fromErrno(EIO, QStringLiteral("rename"), d_.path);
        AppLogger::info(kTag, QStringLiteral("Cached: %1 (%2 bytes)").arg(d_.path).arg(received_));
    }

    Download& d_;
    QSaveFile out_;
    QTimer timer_;
    Stop stop_ = Stop::none;
    int status_ = 0;
    qint64 total_ = -1;
    qint64 received_ = 0;
};

QCoro::Task<void> runDownload(std::shared_ptr<Download> d)
{
    AppLogger::info(kTag, (d->streamed ? QStringLiteral("Downloading (streamed): ") : QStringLiteral("Downloading: ")) +
                              d->url);
    try {
        Transfer transfer(*d);
        co_await transfer.run();
    } catch (...) {
        d->error = std::current_exception();
    }
    g_running.erase(d->path);
    d->promise.finish();
}

// Joins the running download of the cache file or starts one; answers the path.
QCoro::Task<QString> fetch(QString url, QString path, CacheType type, AssetCacheService::Progress progress,
                           bool streamed)
{
    std::shared_ptr<Download> d;
    if (auto it = g_running.find(path); it != g_running.end()) {
        d = it->second;
    } else {
        d = std::make_shared<Download>();
        d->url = url;
        d->path = path;
        d->type = type;
        d->streamed = streamed;
        d->finished = d->promise.future();
        d->promise.start();
        g_running.emplace(path, d);
        runDownload(d); // finishes the promise itself and never fails
    }
    if (progress)
        d->listeners.push_back(std::move(progress));
    QFuture<void> finished = d->finished;
    if (!finished.isFinished())
        co_await finished;
    if (d->error)
        std::rethrow_exception(d->error);
    co_return path;
}

} // namespace

QString AssetCacheService::urlHash(const QString& url)
{
    std::uint32_t hash = 2166136261u;
    const QByteArray bytes = url.toUtf8();
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

QString AssetCacheService::urlExtension(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QString();
    const QString segment = lastSegment(parsed.path());
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : segment.mid(dot);
}

QString AssetCacheService::cacheFileName(const QString& url, CacheType type)
{
    const QString ext = urlExtension(url);
    if (type == CacheType::gfx)
        return urlHash(url) + ext.toLower() + kContainerSuffix;
    return urlHash(url) + ext;
}

QString AssetCacheService::oldGfxFileName(const QString& url)
{
    const QString segment = lastSegment(QUrl(url).path());
    if (!segment.isEmpty() && segment.contains(QLatin1Char('.')))
        return segment;
    return urlHash(url) + urlExtension(url);
}

QString AssetCacheService::tempCopyPath(const QString& containerPath)
{
    QString base = lastSegment(containerPath);
    base.chop(kContainerSuffix.size());
    if (!base.contains(QLatin1Char('.')))
        base += QStringLiteral(".mp4");
    return AppDirs::cache() + QLatin1Char('/') + kCopyPrefix + base;
}

QByteArray AssetCacheService::xorBytes(const QByteArray& bytes, qint64 offset)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    const qsizetype keyLength = g_key.size();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char>(bytes[i] ^ g_key[(offset + i) % keyLength]);
    return out;
}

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
        co_await readSettings();
        ensureDirs();
        AppLogger::info(kTag, QStringLiteral("Thumbnail dir: ") + *g_thumbDir);
        AppLogger::info(kTag, QStringLiteral("GFX dir: ") + *g_gfxDir);
        moveDecodeFolderFiles(*g_gfxDir);
        migrateOldGfxFiles();
    } catch (const std::exception& e) {
        AppLogger::warn(kTag, QStringLiteral("init failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

QCoro::Task<QString> AssetCacheService::getFile(const QString& url, CacheType type)
{
    validateUrl(url);
    ensureDirs();
    const QString path = folderOf(type) + QLatin1Char('/') + cacheFileName(url, type);
    if (isUsableCacheFile(path))
        co_return path;
    if (type == CacheType::gfx) {
        const QString oldName = oldGfxFileName(url);
        const QString old = *g_gfxDir + QLatin1Char('/') + oldName;
        if (isUsableCacheFile(old)) {
            writeWhole(path, xorBytes(readWhole(old)));
            QFile::remove(old);
            AppLogger::info(kTag, QStringLiteral("Migrated GFX: ") + oldName + QStringLiteral(" → ") + lastSegment(path));
            co_return path;
        }
    }
    QString answer = co_await fetch(url, path, type, nullptr, false);
    co_return answer;
}

QCoro::Task<QString> AssetCacheService::getFileWithProgress(const QString& url, Progress progress, CacheType type)
{
    validateUrl(url);
    ensureDirs();
    const QString path = folderOf(type) + QLatin1Char('/') + cacheFileName(url, type);
    if (isUsableCacheFile(path)) {
        if (progress)
            progress(1.0);
        co_return path;
    }
    QString answer = co_await fetch(url, path, type, std::move(progress), true);
    co_return answer;
}

std::optional<QString> AssetCacheService::getCachedPath(const QString& url, CacheType type)
{
    if (url.isEmpty() || !g_thumbDir || !g_gfxDir)
        return std::nullopt;
    const QString path = folderOf(type) + QLatin1Char('/') + cacheFileName(url, type);
    if (isUsableCacheFile(path))
        return path;
    if (type == CacheType::gfx) {
        const QString old = *g_gfxDir + QLatin1Char('/') + oldGfxFileName(url);
        if (isUsableCacheFile(old))
            return old;
    }
    return std::nullopt;
}

void AssetCacheService::preCache(const QString& url, CacheType type)
{
    if (url.isEmpty())
        return;
    [](QString url, CacheType type) -> QCoro::Task<void> {
        try {
            co_await getFile(url, type);
        } catch (const std::exception& e) {
            AppLogger::warn(kTag, QStringLiteral("Pre-cache failed for ") + url + QStringLiteral(": ") +
                                      QString::fromUtf8(e.what()));
        }
    }(url, type);
}

void AssetCacheService::cancelDownload(const QString& url, CacheType type)
{
    if (!g_thumbDir || !g_gfxDir)
        return;
    const auto it = g_running.find(folderOf(type) + QLatin1Char('/') + cacheFileName(url, type));
    if (it == g_running.end())
        return;
    it->second->cancelled = true;
    if (QNetworkReply* reply = it->second->reply)
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

QCoro::Task<QString> AssetCacheService::decryptGfxToTemp(const QString& path)
{
    if (!path.endsWith(kContainerSuffix))
        co_return path;
    if (!QFileInfo::exists(path))
        throw NetworkFailure(NetworkFailure::Kind::File, QStringLiteral("Encrypted GFX not found: ") + path);
    ownerOnlyCacheDir();
    const QString copy = tempCopyPath(path);
    if (!isUsableCacheFile(copy))
        writeWhole(copy, xorBytes(readWhole(path)));
    co_return copy;
}

void AssetCacheService::holdTempGfx(const QString& copyPath)
{
    ++g_heldCopies[QFileInfo(copyPath).absoluteFilePath()];
}

void AssetCacheService::releaseTempGfx(const QString& copyPath)
{
    const auto it = g_heldCopies.find(QFileInfo(copyPath).absoluteFilePath());
    if (it != g_heldCopies.end() && --it->second <= 0)
        g_heldCopies.erase(it);
}

void AssetCacheService::cleanupTempGfx()
{
    const QDir dir(AppDirs::cache());
    const QStringList names = dir.entryList({kCopyPrefix + QLatin1Char('*')}, QDir::Files);
    for (const QString& name : names) {
        const QString path = dir.absoluteFilePath(name);
        if (!g_heldCopies.count(path))
            QFile::remove(path);
    }
}

AssetCacheService::Limits AssetCacheService::limits()
{
    return g_limits;
}

void AssetCacheService::setLimitsForTesting(const Limits& limits)
{
    g_limits = limits;
}

void AssetCacheService::resetForTesting()
{
    g_thumbDir.reset();
    g_gfxDir.reset();
    g_key = kDefaultKey;
    g_limits = Limits{};
    g_heldCopies.clear();
}
