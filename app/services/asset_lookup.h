#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

// How browsing views and the project store reach the template asset cache: a cached
// copy at once, a detached pre-cache, or a download. By default these are the asset
// cache's own operations; tests put their own in place. Unset functions mean "nothing
// cached" and "cannot download".
struct AssetLookup {
    enum class Kind { thumbnail, gfx };
    std::function<std::optional<QString>(const QString& url, Kind kind)> cachedPath;
    std::function<void(const QString& url, Kind kind)> preCache;
    std::function<QCoro::Task<QString>(const QString& url, Kind kind)> fetch;

    static AssetLookup& current();
};
