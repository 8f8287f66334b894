#include "app/services/live_package_paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString livePackageResolved(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

bool LivePackagePaths::looksLikePath(const QString& text)
{
    if (text.size() < 4 || text.size() > 1023 || text.contains(QLatin1Char('\n')))
        return false;
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("\\\\")))
        return true;
    const QChar drive = text.at(0);
    const bool letter = (drive >= u'a' && drive <= u'z') || (drive >= u'A' && drive <= u'Z');
    return letter && text.at(1) == u':' && (text.at(2) == u'\\' || text.at(2) == u'/');
}

QString LivePackagePaths::extOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString segment = path.mid(cut + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    return segment.mid(dot + 1).toLower();
}

bool LivePackagePaths::isVideoExt(const QString& ext)
{
    static const QStringList kinds = {QStringLiteral("mp4"), QStringLiteral("mov"),  QStringLiteral("mkv"),
                                      QStringLiteral("avi"), QStringLiteral("webm"), QStringLiteral("m4v"),
                                      QStringLiteral("mts"), QStringLiteral("m2ts"), QStringLiteral("ts"),
                                      QStringLiteral("wmv"), QStringLiteral("flv"),  QStringLiteral("3gp"),
                                      QStringLiteral("mpg"), QStringLiteral("mpeg")};
    return kinds.contains(ext);
}

bool LivePackagePaths::looksLikeRelativePath(const QString& text)
{
    if (text.size() < 2 || text.size() > 1023 || text.contains(QLatin1Char('\n')) || looksLikePath(text) ||
        text.contains(QLatin1String("://")))
        return false;
    QString slashed = text;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed == QLatin1String("..") || slashed.startsWith(QLatin1String("../")) ||
        slashed.endsWith(QLatin1String("/..")) || slashed.contains(QLatin1String("/../")))
        return true;
    if (!slashed.contains(QLatin1Char('/')))
        return false;
    static const QStringList media = {QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                      QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp"),
                                      QStringLiteral("svg"),  QStringLiteral("tif"),  QStringLiteral("tiff"),
                                      QStringLiteral("ico"),  QStringLiteral("mp3"),  QStringLiteral("wav"),
                                      QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("ogg"),
                                      QStringLiteral("flac"), QStringLiteral("ttf"),  QStringLiteral("otf"),
                                      QStringLiteral("glb"),  QStringLiteral("gltf"), QStringLiteral("obj")};
    const QString ext = extOf(slashed);
    return isVideoExt(ext) || media.contains(ext);
}

QString LivePackagePaths::resolvedWithin(const QString& relative, const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    QString slashed = relative;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString resolved = QDir::cleanPath(folder + QLatin1Char('/') + slashed);
    return isWithin(resolved, folder) ? resolved : QString();
}

bool LivePackagePaths::isWithin(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString p = livePackageResolved(path);
    QString f = livePackageResolved(folder);
    if (p == f)
        return true;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return p.startsWith(f);
}

bool LivePackagePaths::isWithinAny(const QString& path, const QStringList& folders)
{
    for (const QString& folder : folders)
        if (isWithin(path, folder))
            return true;
    return false;
}
