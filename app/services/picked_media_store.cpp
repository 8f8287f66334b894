/*
 * Turns a picked picture's path or content address into a path that stays usable, copying the
 * picture into the app's picked_images folder where it might vanish. keepImage drives the work: a
 * content address first becomes a cache file through readableCopy, then a kept copy, and a plain
 * path is copied only after isInside and inCache have judged its folder. A copy that fails falls
 * back to the best path still at hand, so callers get a path and not an error.
 */
#include "app/services/picked_media_store.h"

#include "app/utils/app_dirs.h"
#include "app/services/saf_picker_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace {

// The absolute path with symbolic links resolved where the file (or its nearest
// existing parent) exists, and "." / ".." folded.
QString resolvedForPickedStore(const QString& path)
{
    QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Not there (yet): resolve the parent folder and keep the name.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!parent.isEmpty())
        return parent + QLatin1Char('/') + info.fileName();
    // With the parent missing too, links stay unresolved and only the dots are folded, by text
    // alone.
    return QDir::cleanPath(info.absoluteFilePath());
}

QString safeNameForPickedStore(const QString& name)
{
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.\\-]")), QStringLiteral("_"));
    return safe.isEmpty() ? QStringLiteral("image.png") : safe;
}

// Copies `from` to a new kept-picture name; the kept path, or nothing.
std::optional<QString> copyToKept(const QString& from, const QString& prefix)
{
    const QString to = PickedMediaStore::target(prefix, PickedMediaStore::extOf(from));
    // QFile::copy refuses to overwrite, so a name that is already taken gives nothing and the
    // older picture stays as it was.
    if (to.isEmpty() || !QFile::copy(from, to))
        return std::nullopt;
    return QFileInfo::exists(to) ? std::optional<QString>(to) : std::nullopt;
}

} // namespace

bool PickedMediaStore::isContentUri(const QString& text)
{
    return text.startsWith(QLatin1String("content://"));
}

// Takes the lower-cased ending of the last path segment, or png when it has none that fits:
// "a/Photo.JPEG" gives jpeg, while ".gif", "photo." and "x.tar-gz" give png.
QString PickedMediaStore::extOf(const QString& path)
{
    const QString segment = path.split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == segment.size() - 1)
        return QStringLiteral("png");
    const QString ext = segment.mid(dot + 1).toLower();
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,5}$"));
    return pattern.match(ext).hasMatch() ? ext : QStringLiteral("png");
}

bool PickedMediaStore::isInside(const QString& path, const QString& root)
{
    if (path.isEmpty() || root.isEmpty())
        return false;
    const QString p = resolvedForPickedStore(path);
    QString r = resolvedForPickedStore(root);
    if (p == r)
        return true;
    // The closing slash keeps siblings out: "/data/files2/x" starts with "/data/files" but not
    // with "/data/files/".
    if (!r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    return p.startsWith(r);
}

bool PickedMediaStore::inCache(const QString& path)
{
    return isInside(path, AppDirs::cache()) || resolvedForPickedStore(path).contains(QLatin1String("/saf_images/"));
}

QString PickedMediaStore::target(const QString& prefix, const QString& extension)
{
    const QString dir = AppDirs::filesSubDirSync(QStringLiteral("picked_images"));
    if (dir.isEmpty())
        return {};
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return QStringLiteral("%1/%2_%3.%4").arg(dir, prefix).arg(qint64(us)).arg(extension);
}

QCoro::Task<std::optional<QString>> PickedMediaStore::readableCopy(QString path)
{
    // A plain path is handed back unchecked, even when no such file exists.
    if (!isContentUri(path))
        co_return path;
    auto meta = SafPickerService::metadata(path);
    (void)co_await meta;
    auto copy = SafPickerService::copyUriToCache(path, safeNameForPickedStore(QStringLiteral("image")));
    co_return co_await copy;
}

QCoro::Task<QString> PickedMediaStore::keepImage(QString path, QString prefix, bool alwaysCopy)
{
    if (path.isEmpty())
        co_return path;
    if (isContentUri(path)) {
        auto readable = readableCopy(path);
        const std::optional<QString> local = co_await readable;
        if (!local)
            co_return path;
        const std::optional<QString> kept = copyToKept(*local, prefix);
        if (!kept)
            co_return *local; // the only readable copy stays
        QFile::remove(*local);
        co_return *kept;
    }
    // A file already in the app's folder is not copied again, even with alwaysCopy; elsewhere a
    // copy needs alwaysCopy or a cache path.
    if (isInside(path, AppDirs::files()) || !(alwaysCopy || inCache(path)))
        co_return path;
    co_return copyToKept(path, prefix).value_or(path);
}

QCoro::Task<bool> PickedMediaStore::isGif(QString path, QString displayName)
{
    if (path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)
        || displayName.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        co_return true;
    // A local file is judged by name alone; only a content address is asked for its MIME type, and
    // a failed query counts as no GIF.
    if (!isContentUri(path))
        co_return false;
    auto meta = SafPickerService::metadata(path);
    const auto info = co_await meta;
    co_return info && info->mimeType == QLatin1String("image/gif");
}
