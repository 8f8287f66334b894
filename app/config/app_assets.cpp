/*
 * Lists the possible places of an asset in order and takes the first that exists, asking the file
 * system anew on each call.
 */
#include "app/config/app_assets.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdlib>

namespace {

// Looks up its own address, so the result is the folder of the library holding this code, not the
// host program's.
QString moduleDir()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDir), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return {};
}

// Candidate full paths of one asset, best first.
QStringList candidates(const QString& assetPath)
{
    QStringList out;
    // "assets/a.png" becomes "a.png" here, because the variable names the assets folder itself.
    const QString inside = assetPath.startsWith(QLatin1String("assets/")) ? assetPath.mid(7) : assetPath;
    if (const char* env = std::getenv("TARNWICK_ASSETS_DIR"); env && *env)
        out << QDir(QString::fromLocal8Bit(env)).filePath(inside);
    if (const QString dir = moduleDir(); !dir.isEmpty())
        out << QDir(dir).filePath(assetPath);
    return out;
}

} // namespace

QString AppAssets::path(const QString& assetPath)
{
    const QStringList all = candidates(assetPath);
    for (const QString& c : all)
        if (QFileInfo::exists(c))
            return c;
    // Nothing exists: the last candidate is the least preferred one.
    return all.isEmpty() ? assetPath : all.back();
}

bool AppAssets::exists(const QString& assetPath)
{
    return QFileInfo::exists(path(assetPath));
}
