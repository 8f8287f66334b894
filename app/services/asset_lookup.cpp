#include "app/services/asset_lookup.h"

#include <qcoro/qcorotask.h>

AssetLookup& AssetLookup::current()
{
    static AssetLookup lookup;
    return lookup;
}
