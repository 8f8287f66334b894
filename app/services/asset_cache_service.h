#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

// The disk cache of template assets: downloaded thumbnails under
// "<files>/cache/thumbnail" and graphics (GFX) files under "<files>/cache/gfxfolder".
// The folders are known only after init(); until then the getters give nothing.
class AssetCacheService {
public:
    // Creates both folders when missing, logs their paths ("AssetCache") and moves
    // graphics files of the older "<files>/cache/gfxdecodefolder" layout into the new
    // folder. Never fails.
    static QCoro::Task<void> init();

    static std::optional<QString> thumbnailDir();
    static std::optional<QString> gfxDir();
    // The older graphics decode folder of earlier versions (the storage page empties it).
    static QString gfxdecodefolder();

    static void resetForTesting();
};
