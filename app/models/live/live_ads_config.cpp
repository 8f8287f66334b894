/*
 * Reads the advertisement settings from JSON, writes them back, and turns them into the layer map
 * for one scene. Both public readers run the same field-by-field routine and differ only in the
 * problem callback: the strict one throws from it, the tolerant one passes the caller's. On the
 * way out, toEngine takes its sizes from bandFor and its items from engineItems, so which ads
 * show, and in what order, is decided in one place.
 */
#include "app/models/live/live_ads_config.h"

#include <cmath>

using namespace jsonread;

namespace {

using LiveAdsProblem = std::function<void(const QString&)>;

// Runs one read; a failure goes to `problem` and leaves the default in place.
template<class F>
void liveAdsRead(const LiveAdsProblem& problem, F&& read)
{
    try {
        read();
    } catch (const JsonReadError& e) {
        // A throw from problem leaves this handler instead of being caught by it again, which is
        // how the strict reader stops.
        problem(qs(e.what()));
    }
}

LiveAdsConfig liveAdsRead(const Json& map, const LiveAdsProblem& problem)
{
    // Runs outside the per-field wrapper, so whatever it throws goes straight to the caller of
    // either reader and not to problem.
    requireMap(map, "ads");
    LiveAdsConfig c;
    liveAdsRead(problem, [&] {
        if (const Json* list = optList(map, "items")) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                const Json& e = (*list)[i];
                // An entry that is not an object is dropped without a call to problem; only a
                // failure inside an object is reported.
                if (!e.is_object())
                    continue;
                // Each item has its own wrapper, so with a callback that returns, one bad item
                // does not end the loop. The index in the message is the place in the JSON list,
                // which can run ahead of the place in c.items once an entry was skipped.
                liveAdsRead(problem,
                            [&] { c.items.push_back(within(indexed("items", i), [&] { return LBandItem::fromJson(e); })); });
            }
        }
    });
    liveAdsRead(problem, [&] { c.enabled = flag(map, "enabled", true); });
    // Only the exact text "banner" changes the default; other text or another type keeps "lband"
    // and is not reported.
    if (const Json* v = find(map, "defaultType"); v && v->is_string() && v->get_ref<const std::string&>() == "banner")
        c.defaultType = QStringLiteral("banner");
    if (const Json* v = find(map, "bannerPos"); v && v->is_string() && v->get_ref<const std::string&>() == "top")
        c.bannerPos = QStringLiteral("top");
    liveAdsRead(problem, [&] { c.advanced = flag(map, "advanced", false); });
    liveAdsRead(problem, [&] { c.gapSec = real(map, "gapSec", 5); });
    liveAdsRead(problem, [&] { c.staySec = real(map, "staySec", 3); });
    liveAdsRead(problem, [&] { c.animate = flag(map, "animate", false); });
    liveAdsRead(problem, [&] { c.shrinkLogo = flag(map, "shrinkLogo", false); });
    liveAdsRead(problem, [&] { c.shrinkStamp = flag(map, "shrinkStamp", true); });
    // The mere presence of overlayIds, even as an empty list, rules out the older flag below. That
    // branch walks c.items, so the items have to be read before this point.
    if (map.contains("overlayIds")) {
        liveAdsRead(problem, [&] {
            if (const Json* list = optList(map, "overlayIds")) {
                for (const Json& e : *list) {
                    if (e.is_string() && !c.overlayIds.contains(qs(e.get_ref<const std::string&>())))
                        c.overlayIds.push_back(qs(e.get_ref<const std::string&>()));
                }
            }
        });
    } else if (const Json* old = find(map, "bannerOverlay"); old && old->is_boolean() && old->get<bool>()) {
        // Older settings put every banner over the program picture with one flag.
        for (const LBandItem& item : c.items) {
            if (item.type == QLatin1String("banner") && !c.overlayIds.contains(item.id))
                c.overlayIds.push_back(item.id);
        }
    }
    return c;
}

int liveAdsRound(double v)
{
    return static_cast<int>(std::round(v));   // halves away from zero
}

} // namespace

LiveAdsConfig LiveAdsConfig::fromJson(const Json& map)
{
    // Throwing here ends the read at the first reported problem, so no partly filled config is
    // returned.
    return liveAdsRead(map, [](const QString& why) { throw JsonReadError("ads", ss(why)); });
}

LiveAdsConfig LiveAdsConfig::fromJsonTolerant(const Json& map, const std::function<void(const QString&)>& problem)
{
    return liveAdsRead(map, problem);
}

Json LiveAdsConfig::toJson() const
{
    Json m = Json::object();
    Json list = Json::array();
    for (const LBandItem& item : items)
        list.push_back(item.toJson());
    m["items"] = std::move(list);
    m["enabled"] = enabled;
    m["defaultType"] = ss(defaultType);
    m["bannerPos"] = ss(bannerPos);
    m["advanced"] = advanced;
    m["gapSec"] = gapSec;
    m["staySec"] = staySec;
    m["animate"] = animate;
    m["shrinkLogo"] = shrinkLogo;
    m["shrinkStamp"] = shrinkStamp;
    // When the list is left out, the reader falls back to the older flag, which this map does not
    // hold either, so the list comes back empty.
    if (!overlayIds.isEmpty()) {
        Json ids = Json::array();
        for (const QString& id : overlayIds)
            ids.push_back(ss(id));
        m["overlayIds"] = std::move(ids);
    }
    return m;
}

LiveAdsConfig::Band LiveAdsConfig::bandFor(int outputWidth, int outputHeight)
{
    // Both sizes are a fifth of the output: 1920 x 1080 gives height 216 and column 384, while
    // 1080 x 1920 gives height 384 and no column. A square output counts as landscape.
    Band b;
    b.height = liveAdsRound(outputHeight * 0.2);
    b.leftWidth = outputWidth < outputHeight ? 0 : liveAdsRound(outputWidth * 0.2);
    return b;
}

std::vector<const LBandItem*> LiveAdsConfig::engineItems(const QStringList& hiddenIds, bool adsOff) const
{
    // The pointers lead into items, so they are good only until that vector changes or the config
    // goes away.
    std::vector<const LBandItem*> out;
    if (!enabled || adsOff)
        return out;
    for (const LBandItem& item : items) {
        if (item.enabled && !hiddenIds.contains(item.id))
            out.push_back(&item);
    }
    return out;
}

Json LiveAdsConfig::toEngine(int outputHeight, int outputWidth, const QStringList& hiddenIds, bool adsOff) const
{
    // This method takes the height first and bandFor takes the width first; swapping them would
    // turn landscape into portrait.
    const Band band = bandFor(outputWidth, outputHeight);
    const bool portrait = outputWidth < outputHeight;
    Json list = Json::array();
    for (const LBandItem* shown : engineItems(hiddenIds, adsOff)) {
        const LBandItem& item = *shown;
        // On portrait output an L-band item is handled as a banner too, so it gets no left column
        // and its own stretch and overlay settings apply.
        const bool banner = portrait || item.type == QLatin1String("banner");
        Json e = Json::object();
        e["id"] = ss(item.id);
        e["path"] = ss(item.filePath);
        e["leftW"] = banner ? 0 : band.leftWidth;
        e["gapSec"] = advanced ? item.repeatTimeSec : gapSec;
        e["staySec"] = advanced ? item.stayTimeSec : staySec;
        e["stretch"] = banner ? item.stretchWidth : true;
        e["overlay"] = banner && overlayIds.contains(item.id);
        list.push_back(std::move(e));
    }
    Json m = Json::object();
    m["items"] = std::move(list);
    m["bandH"] = band.height;
    m["animate"] = animate;
    m["shrinkLogo"] = shrinkLogo;
    m["shrinkStamp"] = shrinkStamp;
    m["bannerTop"] = bannerPos == QLatin1String("top");
    // Constant, because placement over the picture is decided per item by its overlay entry above.
    m["bannerOverlay"] = false;
    return m;
}
