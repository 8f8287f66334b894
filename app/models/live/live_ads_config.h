#pragma once
// The studio's advertisements: the pictures shown over the program one after another in
// an L-band (a band along the bottom with a column on the left) or as a banner, and how
// they are scheduled and placed. One setting for the whole studio.

#include "app/models/json_read.h"
#include "app/models/lband_item.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct LiveAdsConfig {
    std::vector<LBandItem> items;   // in showing order
    bool enabled = true;
    QString defaultType = QStringLiteral("lband");   // "lband" or "banner"
    QString bannerPos = QStringLiteral("bottom");    // "bottom" or "top"
    bool advanced = false;   // each item uses its own gap and stay times
    double gapSec = 5;
    double staySec = 3;
    bool animate = false;
    bool shrinkLogo = false;
    bool shrinkStamp = true;
    QStringList overlayIds;   // banner items drawn over the program picture; no repeats

    // A present items or overlayIds that is not a list, a flag that is not a flag or a
    // time that is not a number fails the read with a JsonReadError.
    static LiveAdsConfig fromJson(const Json& map);
    // The same reading, but a bad item is skipped and a bad value takes its default;
    // each is handed to `problem` with what was wrong.
    static LiveAdsConfig fromJsonTolerant(const Json& map, const std::function<void(const QString&)>& problem);
    Json toJson() const;

    struct Band {
        int height = 0;      // band or banner height in output pixels
        int leftWidth = 0;   // the L-band's left column; 0 on portrait output
    };
    static Band bandFor(int outputWidth, int outputHeight);
    // The items the engine gets for a scene, in order: none while the ads or the scene's
    // ads are off, else the switched-on items the scene does not hide. The engine counts
    // its ads by their place in this list.
    std::vector<const LBandItem*> engineItems(const QStringList& hiddenIds, bool adsOff) const;
    // The advertisement layer map of a scene with these hidden items.
    Json toEngine(int outputHeight, int outputWidth, const QStringList& hiddenIds, bool adsOff) const;

    bool operator==(const LiveAdsConfig&) const = default;
};
