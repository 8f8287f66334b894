#pragma once
// The studio's advertisements: it owns the ads settings (setting "live_ads"), puts the
// advertisement layer into every scene's engine map, fills the studio state's ads
// switch and count, shows the ads panel in the desk's "mAds" slot and runs an ad's
// trial on the stage. A trial in studio mode plays on the Preview monitor: the studio
// preview sync takes the pending trial to the preview engine and keeps that engine
// working until the trial's end; outside studio mode the program engine plays it.

#include "app/models/live/live_ads_config.h"
#include "app/services/live/live_poll_clock.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class LiveScene;
class LiveStudio;
class QWidget;
struct LiveStudioState;

class LiveStudioAds : public QObject {
    Q_OBJECT
public:
    static constexpr int kTrialMinMs = 500;
    // How long a trial keeps the Preview monitor past the ad: on a preview that already
    // shows its own scene, and on one that must first be brought to the stage scene.
    static constexpr int kSeparateTailMs = 300;
    static constexpr int kSharedTailMs = 2500;
    static constexpr int kClearAfterMs = 50;

    // Creates the ads as a child of the screen (the existing one when there is one),
    // fills the shell's hooks and starts loading the stored settings.
    static LiveStudioAds* attach(LiveStudio* screen);
    static LiveStudioAds* of(const LiveStudio* screen);
    ~LiveStudioAds() override;

    LiveAdsConfig config;
    bool loaded() const { return loaded_; }
    QCoro::Task<void> load();

    // The advertisement layer of a scene's engine map.
    Json enginePayload(const LiveScene& scene) const;
    // Copies the ads switch and count into the studio state.
    void publishState();

    // ---- Panel callbacks ----
    // The settings changed: stored, the next push goes in full, the program gets it.
    void onAdsChanged();
    // The edited scene's own ad switches changed: the book is saved and pushed.
    void onSceneAdsChanged();
    // An ad's trial (its place in the engine's list, its length in ms).
    void onTrial(int index, int durMs);
    void setMaster(bool on);

    // ---- The trial on the stage ----
    void pcPreviewAd(int index, int durMs);
    bool pcAdTrying() const;
    std::optional<std::int64_t> trialEndMs() const { return trialEndMs_; }
    std::optional<std::pair<int, int>> pendingTrial() const { return pendingTrial_; }
    // The pending trial, handed over once.
    std::optional<std::pair<int, int>> takeTrial() { return std::exchange(pendingTrial_, std::nullopt); }
    bool trialTimerRunning() const { return bool(trialTimer_); }

    // The desk's ads slot: it shows a fresh panel for each scene, orientation and air state.
    QWidget* makeSlot(QWidget* parent);

signals:
    void changed();

private:
    explicit LiveStudioAds(LiveStudio* screen);
    LiveStudioState& state() const;
    void pushIfPreviewing();
    void clearTrial();

    QPointer<LiveStudio> screen_;
    bool loaded_ = false;
    std::optional<std::int64_t> trialEndMs_;
    std::optional<std::pair<int, int>> pendingTrial_;
    std::unique_ptr<LivePollClock::Ticker> trialTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
