/*
 * Answers the scene panels' questions about a graphic's master switch and carries out its changes,
 * with a short text key choosing the graphic. The "ads" key goes to the preset and ads code, and
 * the other keys work on the LiveChannelGraphics of the screen. A change is written to that shared
 * state first, then saved and sent to the live stream service. install() puts these functions
 * behind the screen's hooks.
 */
#include "app/screens/live_studio/scenes/scene_graphics_link.h"

#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_graphics_state.h"
#include "app/screens/live_studio/graphics/live_studio_ads.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_stream_service.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace {
namespace scene_graphics_link_parts {

// Starts work nobody waits for. A QCoro coroutine runs as soon as it is called and goes on after
// its task object is destroyed, so callers learn neither its result nor when it ends.
void fireLinkTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

int tickerIndex(const QString& key)
{
    if (key == QLatin1String("scroll0"))
        return 0;
    if (key == QLatin1String("scroll1"))
        return 1;
    return -1;
}

// A ticker counts as visible unless "visible" is a real false: a missing entry, or one that is not
// a boolean, reads as true.
bool tickerVisible(const Json& map)
{
    const auto it = map.find("visible");
    return it == map.end() || !it->is_boolean() || it->get<bool>();
}

} // namespace scene_graphics_link_parts
} // namespace

namespace sglp = scene_graphics_link_parts;

bool SceneGraphicsLink::masterOn(const LiveStudio& screen, const QString& key)
{
    // Answered before the graphics lookup, so this key does not depend on LiveChannelGraphics
    // being there.
    if (key == QLatin1String("ads"))
        return livePresetMasterOn(screen.state(), key);
    const LiveChannelGraphics* g = LiveChannelGraphics::of(&screen);
    if (!g)
        return false;
    if (key == QLatin1String("logo"))
        return g->logo.logoPath.has_value() && g->logo.logoVisible;
    if (key == QLatin1String("overlay"))
        return g->logo.overlayPath.has_value() && g->logo.overlayVisible;
    if (key == QLatin1String("clock"))
        return g->stamp.on && g->stamp.visible;
    if (const int i = sglp::tickerIndex(key); i >= 0)
        return sglp::tickerVisible(g->scrolls[std::size_t(i)]);
    return false;
}

// The logo and the overlay need a chosen file, whether or not they are switched on. Tickers, the
// clock and unknown keys count as ready even without channel graphics.
bool SceneGraphicsLink::ready(const LiveStudio& screen, const QString& key)
{
    const LiveChannelGraphics* g = LiveChannelGraphics::of(&screen);
    if (key == QLatin1String("logo"))
        return g && g->logo.logoPath.has_value();
    if (key == QLatin1String("overlay"))
        return g && g->logo.overlayPath.has_value();
    if (key == QLatin1String("ads"))
        return livePresetReady(screen.state(), key);
    return true;
}

void SceneGraphicsLink::setMaster(LiveStudio& screen, const QString& key, bool on)
{
    if (key == QLatin1String("ads")) {
        if (LiveStudioAds* ads = LiveStudioAds::of(&screen))
            ads->setMaster(on);
        return;
    }
    LiveChannelGraphics* g = LiveChannelGraphics::of(&screen);
    if (!g)
        return;
    if (key == QLatin1String("logo") || key == QLatin1String("overlay")) {
        const bool logo = key == QLatin1String("logo");
        (logo ? g->logo.logoVisible : g->logo.overlayVisible) = on;
        sglp::fireLinkTask(g->saveLogo());
        sglp::fireLinkTask(logo ? LiveStreamService::setLogoVisible(on) : LiveStreamService::setOverlayVisible(on));
    } else if (key == QLatin1String("clock")) {
        g->stamp.visible = on;
        // Switching on has to raise both flags, because masterOn() wants both. Switching off
        // lowers only `visible` and leaves `on` as it was.
        if (on)
            g->stamp.on = true;
        g->saveStamp();
        g->applyStamp();
        sglp::fireLinkTask(LiveStreamService::setStampVisible(on));
    } else if (const int i = sglp::tickerIndex(key); i >= 0) {
        g->scrolls[std::size_t(i)]["visible"] = on;
        // The edited ticker's working copy would write its own switch back on the next save.
        if (g->scrollIdx == i)
            g->scrollFields.visible = on;
        g->saveScrollSlot(i);
        sglp::fireLinkTask(LiveStreamService::setScrollVisible(on, i));
    }
}

void SceneGraphicsLink::install(LiveStudio& screen)
{
    ScenePanelHooks& hooks = screen.hooks().scenes;
    QPointer<LiveStudio> guard(&screen);
    // A hook that is already set answers alone and these functions serve only an empty one, so
    // hooks meant to win must be in place before this call.
    auto previousMaster = hooks.masterOn;
    hooks.masterOn = [guard, previousMaster](const QString& key) {
        if (previousMaster)
            return previousMaster(key);
        return guard && masterOn(*guard, key);
    };
    auto previousReady = hooks.ready;
    hooks.ready = [guard, previousReady](const QString& key) {
        if (previousReady)
            return previousReady(key);
        return guard && ready(*guard, key);
    };
    auto previousSet = hooks.setMaster;
    hooks.setMaster = [guard, previousSet](const QString& key, bool on) {
        if (previousSet)
            previousSet(key, on);
        else if (guard)
            setMaster(*guard, key, on);
    };
}
