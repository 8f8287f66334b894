#include "app/services/asset_lookup.h"

#include <qcoro/qcorotask.h>

#include "app/services/asset_cache_service.h"

namespace {
CacheType typeOf(AssetLookup::Kind kind)
{
    return kind == AssetLookup::Kind::gfx ? CacheType::gfx : CacheType::thumbnail;
}

AssetLookup assetCache()
{
    AssetLookup lookup;
    lookup.cachedPath = [](const QString& url, AssetLookup::Kind kind) {
        return AssetCacheService::getCachedPath(url, typeOf(kind));
    };
    lookup.preCache = [](const QString& url, AssetLookup::Kind kind) { AssetCacheService::preCache(url, typeOf(kind)); };
    lookup.fetch = [](const QString& url, AssetLookup::Kind kind) { return AssetCacheService::getFile(url, typeOf(kind)); };
    return lookup;
}
} // namespace

AssetLookup& AssetLookup::current()
{
    static AssetLookup lookup = assetCache();
    return lookup;
}
