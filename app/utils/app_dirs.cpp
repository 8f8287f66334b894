/*
 * Joins folder names to the roots reported by the platform layer and returns the results as Qt
 * strings. Every named subfolder passes through makeSub, which checks the name before it touches
 * the disk. The coroutine forms let its std::system_error reach the awaiting caller, while the
 * Sync forms turn any exception into empty text.
 */
#include "app/utils/app_dirs.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

QString toQt(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

bool validSubName(const QString& name)
{
    // An embedded null would end the path early in the system call, so a different folder would be
    // created.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    // Empty parts are dropped, so "a//b/" is checked as "a" and "b".
    const auto parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const auto& part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

// Creates root/name; throws std::system_error on a refused name or failure.
QString makeSub(const fs::path& root, const QString& name)
{
    // With an empty root the joined path would be relative and land in the working directory.
    if (root.empty())
        throw std::system_error(ENOENT, std::generic_category(), "no home folder for the data root");
    if (!validSubName(name))
        throw std::system_error(EINVAL, std::generic_category(), "invalid folder name: " + name.toStdString());
    fs::path dir = root / name.toStdString();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The folder itself decides, not ec: one that already exists counts as success.
    if (!fs::is_directory(dir)) {
        if (!ec)
            ec = std::make_error_code(std::errc::not_a_directory);
        throw std::system_error(ec, "cannot create " + dir.string());
    }
    return toQt(dir);
}

fs::path privateTemp()
{
    std::string why;
    fs::path tmp = platform::privateTempDir(platform::editionKey(), &why);
    if (tmp.empty())
        throw std::system_error(EACCES, std::generic_category(), why);
    return tmp;
}

} // namespace

QString AppDirs::files()
{
    return toQt(platform::filesDir());
}

QString AppDirs::cache()
{
    // An empty root is passed on as empty text, since a bare "tmp" would be a relative path.
    fs::path root = platform::cacheRoot();
    return root.empty() ? QString() : toQt(root / "tmp");
}

QString AppDirs::legacyFiles()
{
    return QString();
}

bool AppDirs::hasLegacyLocation()
{
    const QString legacy = legacyFiles();
    return !legacy.isEmpty() && legacy != files();
}

QCoro::Task<QString> AppDirs::filesSubDir(const QString& name)
{
    co_return makeSub(platform::filesDir(), name);
}

QCoro::Task<QString> AppDirs::cacheSubDir(const QString& name)
{
    co_return makeSub(privateTemp(), name);
}

QString AppDirs::filesSubDirSync(const QString& name)
{
    try {
        return makeSub(platform::filesDir(), name);
    } catch (...) {
        return QString();
    }
}

QString AppDirs::cacheSubDirSync(const QString& name)
{
    try {
        return makeSub(privateTemp(), name);
    } catch (...) {
        return QString();
    }
}

QString AppDirs::cacheSync()
{
    try {
        return QString::fromStdString(privateTemp().string());
    } catch (...) {
        return QString();
    }
}

QCoro::Task<void> AppDirs::init()
{
    // A failure here is not final, because makeSub creates missing parents on later calls.
    try {
        platform::ensureDir(platform::filesDir());
    } catch (...) {
    }
    co_return;
}
