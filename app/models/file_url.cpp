/*
 * Resolves a stored path against a base URL: emptiness is tested first, then a case-sensitive http
 * or https prefix, then both are concatenated.
 */
#include "app/models/file_url.h"

namespace fileurl {

bool isAbsoluteUrl(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

QString joinFileUrl(const QString& base, const QString& path)
{
    if (path.isEmpty())
        return QString();
    if (isAbsoluteUrl(path))
        return path;
    return base + path;
}

} // namespace fileurl
