/*
 * Loads and saves one JSON design file and looks after the picture files in a folder beside it.
 * New files are named by the clock in milliseconds, counting upward past names already taken.
 * inSafeStore() decides by resolved parent folder whether a path belongs to that folder; copying
 * uses it to skip pictures already there, and discarding uses it to refuse files elsewhere.
 */
#include "app/services/watermark_prefs_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "app/models/json_read.h"
#include "app/models/watermark_prefs.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {

const QString& wmSafeDirName()
{
    static const QString name = QStringLiteral("watermarks");
    return name;
}

// The folder a path names as its parent, resolved (symbolic links and "..").
QString wmResolvedParent(const QString& path)
{
    // Only the parent is resolved, not the file itself, so a link lying in the folder counts by
    // where it lies, not by its target.
    const QFileInfo info(QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist; the cleaned text of the path
    // then has to do.
    return dir.isEmpty() ? QDir::cleanPath(info.absolutePath()) : dir;
}

} // namespace

QString WatermarkPrefsService::prefsFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_watermark_prefs.json");
}

QString WatermarkPrefsService::safeDirPath()
{
    return AppDirs::files() + QLatin1Char('/') + wmSafeDirName();
}

QCoro::Task<std::optional<WatermarkPrefs>> WatermarkPrefsService::load()
{
    try {
        auto read = AtomicJsonFile::read(prefsFile(), AtomicJsonFile::Shape::Object);
        const Json j = co_await read;
        if (!j.is_object())
            co_return std::nullopt;
        WatermarkPrefs p = WatermarkPrefs::fromJson(j);
        const auto present = [](const std::optional<QString>& path) {
            return path && QFileInfo(*path).isFile() ? path : std::nullopt;
        };
        co_return p.copyWith(present(p.imagePath), present(p.pngPath));
    } catch (const std::exception& e) {
        // Failures of the read and of fromJson both end here as "no design".
        qWarning().noquote() << "[watermark] prefs unreadable:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<bool> WatermarkPrefsService::save(WatermarkPrefs prefs)
{
    auto write = AtomicJsonFile::write(prefsFile(), prefs.toJson());
    const bool ok = co_await write;
    co_return ok;
}

QCoro::Task<QString> WatermarkPrefsService::newPngPath()
{
    auto made = AppDirs::filesSubDir(wmSafeDirName());
    const QString dir = co_await made;
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // With 5000 taken the next try is 5001, for up to 1000 names.
    for (int attempt = 0; attempt < 1000; ++attempt, ++ms) {
        const QString path = dir + QStringLiteral("/wm_%1.png").arg(ms);
        QFile file(path);
        // NewOnly makes the test for an existing file and its creation one step, so two callers
        // cannot get the same name. The empty file stays behind to hold it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            co_return path;
        // The open failed though the name is free, so the cause is something else, such as a
        // folder without write access, and further names would not help.
        if (!file.exists())
            throw std::runtime_error("Could not create " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    throw std::runtime_error("No free watermark file name in " + dir.toStdString());
}

bool WatermarkPrefsService::inSafeStore(const QString& path)
{
    // Empty while the folder does not exist, and then no path counts as inside. The comparison is
    // exact, so files in subfolders are outside as well.
    const QString dir = QFileInfo(safeDirPath()).canonicalFilePath();
    return !dir.isEmpty() && wmResolvedParent(path) == dir;
}

QCoro::Task<std::optional<QString>> WatermarkPrefsService::copyImageToSafeStore(QString path)
{
    try {
        auto made = AppDirs::filesSubDir(wmSafeDirName());
        const QString dir = co_await made;
        if (inSafeStore(path))
            co_return path;
        if (!QFileInfo(path).isFile())
            co_return std::nullopt;
        qint64 ms = QDateTime::currentMSecsSinceEpoch();
        const QString ext = extensionOf(path);
        for (int attempt = 0; attempt < 1000; ++attempt, ++ms) {
            const QString target = dir + QStringLiteral("/source_%1").arg(ms) + ext;
            if (QFileInfo::exists(target))
                continue;
            if (QFile::copy(path, target))
                co_return target;
            // The name was free, so a failed copy is not a clash; it ends the search and gives an
            // empty result.
            break;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[watermark] could not keep the picture:" << e.what();
    }
    co_return std::nullopt;
}

bool WatermarkPrefsService::discardRender(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Name and place must both fit, which spares the "source_" copies in the same folder.
    if (!name.startsWith(QStringLiteral("wm_")) || !name.endsWith(QStringLiteral(".png")) || !inSafeStore(path))
        return false;
    return QFile::remove(path);
}

QString WatermarkPrefsService::extensionOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A name without a dot, or ending in one, has no extension.
    if (dot < 0 || dot == path.size() - 1)
        return {};
    const QString ext = path.mid(dot).toLower();
    // The dot counts: "photo.JPEG" gives ".jpeg" with 5 characters, while ".backup" has 7 and
    // gives "".
    return ext.size() < 7 ? ext : QString();
}
