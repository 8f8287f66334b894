#pragma once
// Keeps the studio's advertisement settings in the settings store under "live_ads".

#include "app/models/live/live_ads_config.h"

#include <qcoro/qcorofwd.h>

#include <optional>

class LiveAdsStore {
public:
    // The stored settings, or the defaults when nothing is stored. A bad item is
    // skipped and a bad value takes its default, each logged; a text that is not a JSON
    // object gives the defaults and is logged whole first, so what the next save
    // replaces can still be recovered by hand.
    static QCoro::Task<LiveAdsConfig> load();
    static QCoro::Task<void> save(LiveAdsConfig config);

    // What load() makes of the stored text.
    static LiveAdsConfig fromStored(const std::optional<QString>& text);
};
