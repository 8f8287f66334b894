/*
 * Cuts a display name out of the path text alone: "/a/b.tar.gz" gives "b.tar" and ".profile" stays
 * whole.
 */
#include "app/utils/path_display_name.h"

#include <algorithm>

QString pathDisplayName(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString segment = path.mid(cut + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? segment.left(dot) : segment;
}
