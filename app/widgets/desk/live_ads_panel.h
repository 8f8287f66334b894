#pragma once
// The studio's editor of its advertisement images: a card per ad with its switch and a
// row of chips (type, stretch, over the picture, own times, preview, shown in this
// scene, order, delete), adding from picked images, hiding ads in the edited scene, a
// preview countdown and the ad settings dialog. It edits the host's settings and scene
// in place and tells the host after every change; the host saves and decides what a
// preview does. On air, type, look, times, order, preview and the settings are locked;
// the master switch, Add, each ad's switch, the scene's visibility and delete are not.

#include "app/models/live/live_ads_config.h"
#include "app/services/live/live_poll_clock.h"

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LiveDialog;
class LiveScene;
class QVBoxLayout;
class ZqButton;

class LiveAdsPanel : public QWidget {
    Q_OBJECT
public:
    // At least this wide the header is one row.
    static constexpr int kOneRowFrom = 320;
    static constexpr double kMinSeconds = 1;
    static constexpr double kMaxSeconds = 600;
    static constexpr double kPreviewFallbackSec = 5;

    struct Host {
        std::function<void()> onChanged;
        std::function<void()> onSceneChanged;
        // The ad's place in the engine's list and the length in milliseconds.
        std::function<void(int place, int ms)> onPreview;
        // The picked images' paths; empty when dismissed. Without it the media sheet.
        std::function<QCoro::Task<QStringList>(QWidget* context)> pickImages;
    };

    // The edited scene, looked up at each use (a scene list may move its scenes); none
    // without an edited scene.
    using SceneRef = std::function<LiveScene*()>;
    static SceneRef fixedScene(LiveScene* scene)
    {
        return [scene] { return scene; };
    }

    // `config` must outlive the panel.
    LiveAdsPanel(LiveAdsConfig& config, SceneRef scene, bool portrait, bool locked, Host host,
                 QWidget* parent = nullptr);
    ~LiveAdsPanel() override;

    bool portrait() const { return portrait_; }
    bool locked() const { return locked_; }
    bool oneRowHeader() const { return oneRow_; }
    // The ad being previewed and its whole seconds left; none / 0 without a preview.
    std::optional<QString> previewing() const { return previewId_; }
    int secondsLeft() const { return secondsLeft_; }
    // The chip of the ad at `place` ("type", "stretch", "over", "gap", "show", "preview",
    // "visibility", "up", "down", "delete"), or null when the card does not show it.
    ZqButton* chip(int place, const QString& name) const;
    // The open settings dialog, or null.
    LiveDialog* settingsDialog() const;

    // ---- Steps (public for the desk and tests) ----
    QCoro::Task<void> _add();
    QCoro::Task<std::optional<QString>> _typeChoice();
    QCoro::Task<void> _changeType(QString id);
    // The seconds typed, clamped to 1..600; none for nothing, a text that is no finite
    // number, or one of 0 or less.
    QCoro::Task<std::optional<double>> _promptSeconds(QString title, double current);
    static std::optional<double> secondsFrom(const QString& typed);
    QCoro::Task<void> _askTime(QString id, bool gap);
    void _move(const QString& id, int by);
    QCoro::Task<void> _delete(QString id);
    void _toggleHiddenHere(const QString& id);
    bool _hiddenHere(const QString& id) const;
    // The engine's list for the edited scene (the one the engine map is made from).
    std::vector<const LBandItem*> _engineList() const;
    void _preview(const QString& id);
    QCoro::Task<void> _openSettings();
    void setMaster(bool on);
    void setAdEnabled(const QString& id, bool on);
    // Draws the settings again after a change made elsewhere (the graphics list's switch).
    void refresh() { rebuild(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The settings dialog is drawn again too unless `cardsOnly` (the countdown's ticks,
    // which must not take a slider from under a drag).
    void rebuild(bool cardsOnly = false);
    QWidget* header();
    QWidget* notice();
    QWidget* adCard(int place);
    QWidget* settingsBody();
    void refillSettings();
    LBandItem* item(const QString& id);
    int placeOf(const QString& id) const;
    bool dimmed(const LBandItem& ad) const;
    bool showsAsBanner(const LBandItem& ad) const;
    bool adsOffHere() const;
    LiveScene* scene() const { return scene_ ? scene_() : nullptr; }
    void changed();
    void sceneChanged();
    void tick();

    LiveAdsConfig& config_;
    SceneRef scene_;
    bool portrait_;
    bool locked_;
    Host host_;
    bool oneRow_ = true;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    std::optional<QString> previewId_;
    int secondsLeft_ = 0;
    std::unique_ptr<LivePollClock::Ticker> countdown_;
    QPointer<LiveDialog> settings_;
    QPointer<QWidget> settingsHolder_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
