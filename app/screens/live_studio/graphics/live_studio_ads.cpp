/*
 * Connects the ads settings to the studio screen. attach() gives a screen one child object, puts
 * callbacks into the screen's hooks and starts reading the stored settings. Panel edits end in
 * onAdsChanged() or onSceneAdsChanged(), which save, clear the remembered scene payload and push
 * the scene again if the preview is on. A trial goes to the stream service or, in studio mode,
 * waits in pendingTrial_ beside an end time until the takeAdTrial hook fetches it; trialTimer_
 * clears both soon after that end.
 */
#include "app/screens/live_studio/graphics/live_studio_ads.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/graphics/live_ads_slot.h"
#include "app/screens/live_studio/base/live_graphics_state.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_ads_store.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/logged_task.h"

#include <qcoro/qcorotask.h>

#include <QTimer>

#include <algorithm>


LiveStudioAds::LiveStudioAds(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
{
    setObjectName(QStringLiteral("liveStudioAds"));
}

// A load() still waiting on the store holds its own reference to this flag, so it can see that the
// object is gone.
LiveStudioAds::~LiveStudioAds()
{
    *alive_ = false;
}

LiveStudioAds* LiveStudioAds::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<LiveStudioAds*>(QStringLiteral("liveStudioAds"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

LiveStudioAds* LiveStudioAds::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    if (LiveStudioAds* existing = of(screen))
        return existing;
    auto* ads = new LiveStudioAds(screen);
    // The hooks stay with the screen, so they capture a QPointer and give an empty answer once the
    // ads object is gone.
    QPointer<LiveStudioAds> self(ads);
    StudioHooks& h = screen->hooks();
    h.adsPayload = [self](const LiveScene& scene) -> std::optional<Json> {
        if (!self)
            return std::nullopt;
        return self->enginePayload(scene);
    };
    h.loadAds = [self] {
        if (self) {
            // A QCoro task starts when it is called, and dropping its handle does not stop it.
            auto loading = self->load();
            Q_UNUSED(loading);
        }
    };
    // The filler set earlier is kept and called for other slot names; overwriting it without this
    // copy would empty those slots.
    auto previousSlot = h.desk.fillSlot;
    h.desk.fillSlot = [self, previousSlot](const QString& slot, QWidget* parent) -> QWidget* {
        if (self && slot == QLatin1String("mAds"))
            return self->makeSlot(parent);
        return previousSlot ? previousSlot(slot, parent) : nullptr;
    };
    h.desk.takeAdTrial = [self]() -> std::optional<std::pair<int, int>> {
        return self ? self->takeTrial() : std::nullopt;
    };
    h.desk.adTrying = [self] { return self && self->pcAdTrying(); };
    ads->publishState();
    runLogged(ads->load(), "LiveStudioAds.load");
    return ads;
}

LiveStudioState& LiveStudioAds::state() const
{
    return screen_->state();
}

QCoro::Task<void> LiveStudioAds::load()
{
    // This copy lives in the coroutine's frame, so it can be read after the object itself has been
    // destroyed.
    auto alive = alive_;
    auto reading = LiveAdsStore::load();
    LiveAdsConfig stored = co_await reading;
    // The flag is tested first because screen_ is a member and must not be read on a destroyed
    // object.
    if (!*alive || !screen_)
        co_return;
    config = std::move(stored);
    loaded_ = true;
    publishState();
    // The scenes already sent went without the stored ads.
    state().lastScenePayload.clear();
    pushIfPreviewing();
    emit changed();
}

Json LiveStudioAds::enginePayload(const LiveScene& scene) const
{
    const LiveStudioState& s = screen_->state();
    // The output height is passed before the width.
    return config.toEngine(s.outH(), s.outW(), scene.hiddenAds, scene.adsOff);
}

void LiveStudioAds::publishState()
{
    if (!screen_)
        return;
    LiveGraphicsState& g = state().graphics;
    g.adsEnabled = config.enabled;
    g.adsItems = int(config.items.size());
}

void LiveStudioAds::pushIfPreviewing()
{
    if (!screen_ || !state().previewOn)
        return;
    runLogged(screen_->pushActiveScene(), "LiveStudioAds.pushActiveScene");
}

// ---- Panel callbacks ----

void LiveStudioAds::onAdsChanged()
{
    if (!screen_)
        return;
    // The save is started but not awaited; the steps below work from the config in memory.
    runLogged(LiveAdsStore::save(config), "LiveStudioAds.save");
    publishState();
    // Cleared before the push, so that the push is not measured against the payload sent with the
    // old ads.
    state().lastScenePayload.clear();
    pushIfPreviewing();
    if (const auto& sync = screen_->hooks().requestPreviewSync)
        sync();
    emit changed();
}

void LiveStudioAds::onSceneAdsChanged()
{
    if (!screen_)
        return;
    // A scene's ad switches are kept in the scene, so the scenes are saved here and not the ads
    // store.
    screen_->saveScenes();
    state().lastScenePayload.clear();
    pushIfPreviewing();
    emit changed();
}

void LiveStudioAds::setMaster(bool on)
{
    config.enabled = on;
    onAdsChanged();
}

void LiveStudioAds::onTrial(int index, int durMs)
{
    if (!screen_)
        return;
    if (!state().previewOn) {
        screen_->toast(tr("Start the preview to see the ad."));
        return;
    }
    if (state().desk.studioMode) {
        pcPreviewAd(index, durMs);
        return;
    }
    // The index refers to the engine's list of ads, so a push of the current scene is started
    // ahead of the trial.
    state().lastScenePayload.clear();
    runLogged(screen_->pushActiveScene(), "LiveStudioAds.pushActiveScene");
    runLogged(LiveStreamService::previewAd(index, durMs), "LiveStudioAds.previewAd");
}

// ---- The trial on the stage ----

void LiveStudioAds::pcPreviewAd(int index, int durMs)
{
    if (!screen_)
        return;
    LiveStudioState& s = state();
    const int duration = std::max(durMs, kTrialMinMs);
    // The preview engine already shows a scene of its own: the ad can start at once.
    const bool separate = LivePreviewSession::instance().textureId().has_value() && !s.isProgramScene(s.stageIdx());
    const std::int64_t now = LivePollClock::now();
    // For a 5000 ms ad this gives now + 5300 on a separate preview and now + 7500 on a shared one;
    // the timer below fires 50 ms later still.
    const std::int64_t end = now + duration + (separate ? kSeparateTailMs : kSharedTailMs);
    trialEndMs_ = end;
    pendingTrial_ = std::make_pair(index, duration);
    // The sync sends the stage scene again, with the ads as they are now.
    s.desk.previewSentScene.clear();
    // A trial started during another one replaces it; the older timer must go or it would clear
    // the new trial early.
    trialTimer_.reset();
    QPointer<LiveStudioAds> self(this);
    trialTimer_ = LivePollClock::every(int(end - now) + kClearAfterMs, [self] {
        if (self)
            self->clearTrial();
    });
    if (const auto& sync = screen_->hooks().requestPreviewSync)
        sync();
    // The stage shows the preview engine's picture while the trial runs.
    emit screen_->studioChanged();
    emit changed();
}

void LiveStudioAds::clearTrial()
{
    trialEndMs_.reset();
    pendingTrial_.reset();
    // One shot: the handle goes once its tick has returned.
    std::shared_ptr<LivePollClock::Ticker> done(trialTimer_.release());
    // The ticker is still running its own callback here, so the lambda keeps it alive until the
    // event loop runs again. trialTimer_ is already empty by then.
    QTimer::singleShot(0, this, [done] {});
    if (screen_) {
        if (const auto& sync = screen_->hooks().requestPreviewSync)
            sync();
        emit screen_->studioChanged();
    }
    emit changed();
}

bool LiveStudioAds::pcAdTrying() const
{
    // False from the end moment on, even before the timer has cleared the fields.
    return trialEndMs_ && LivePollClock::now() < *trialEndMs_;
}

QWidget* LiveStudioAds::makeSlot(QWidget* parent)
{
    return new LiveAdsSlot(this, screen_, parent);
}
