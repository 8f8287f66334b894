/*
 * Keeps one ads panel in step with the studio, and on each trigger decides whether to leave it,
 * redraw it or replace it. Studio changes and show events run follow() directly, ads changes run
 * it through adsChanged(). follow() compares a freshly built key and switch text with the stored
 * pair: another key means a new panel, other switches alone mean a redraw. The callbacks handed to
 * the panel hold guarded pointers, so they do nothing once the studio or its ads are gone.
 */
#include "app/screens/live_studio/graphics/live_ads_slot.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/graphics/live_studio_ads.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/live_ads_panel.h"

#include <QVBoxLayout>

LiveAdsSlot::LiveAdsSlot(LiveStudioAds* ads, LiveStudio* screen, QWidget* parent)
    : QWidget(parent)
    , ads_(ads)
    , screen_(screen)
{
    setObjectName(QStringLiteral("mAds"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (screen)
        connect(screen, &LiveStudio::studioChanged, this, &LiveAdsSlot::follow);
    if (ads)
        connect(ads, &LiveStudioAds::changed, this, &LiveAdsSlot::adsChanged);
    follow();
}

LiveAdsPanel* LiveAdsSlot::panel() const
{
    return panel_.data();
}

// The key also carries whether the ads are loaded, so the end of loading gives a new panel. Scene
// "a" in landscape, off air and loaded gives "ads_a_false|0|1".
QString LiveAdsSlot::currentKey() const
{
    if (!screen_)
        return {};
    const LiveStudioState& s = screen_->state();
    const LiveScene* scene = s.editScene();
    return QStringLiteral("ads_%1_%2|%3|%4")
        .arg(scene ? scene->id : QString(), s.portrait() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(s.onAir ? 1 : 0)
        .arg(ads_ && ads_->loaded() ? 1 : 0);
}

QString LiveAdsSlot::sceneSwitches() const
{
    const LiveScene* scene = screen_ ? screen_->state().editScene() : nullptr;
    if (!scene)
        return {};
    return QString::number(scene->adsOff) + QLatin1Char('|') + scene->hiddenAds.join(QLatin1Char(','));
}

void LiveAdsSlot::follow()
{
    if (!ads_ || !screen_)
        return;
    const QString key = currentKey();
    const QString switches = sceneSwitches();
    if (panel_ && key == key_) {
        if (switches != switches_) {
            switches_ = switches;
            panel_->refresh();
        }
        return;
    }
    key_ = key;
    switches_ = switches;
    // The old panel lives on until the event loop deletes it, so it is hidden and taken out of the
    // layout first; otherwise both panels would share the slot.
    if (panel_) {
        panel_->hide();
        layout()->removeWidget(panel_);
        panel_->deleteLater();
    }
    const LiveStudioState& s = screen_->state();
    const QString sceneId = s.editScene() ? s.editScene()->id : QString();
    QPointer<LiveStudio> screen(screen_);
    // The scene is looked up by its id at each call, because a stored pointer could outlive a
    // change of the scene list.
    auto scene = [screen, sceneId]() -> LiveScene* {
        return screen && !sceneId.isEmpty() ? screen->state().sceneById(sceneId) : nullptr;
    };
    LiveAdsPanel::Host host;
    QPointer<LiveStudioAds> ads(ads_);
    host.onChanged = [ads] {
        if (ads)
            ads->onAdsChanged();
    };
    host.onSceneChanged = [ads] {
        if (ads)
            ads->onSceneAdsChanged();
    };
    host.onPreview = [ads](int place, int ms) {
        if (ads)
            ads->onTrial(place, ms);
    };
    panel_ = new LiveAdsPanel(ads_->config, std::move(scene), s.portrait(), s.onAir, std::move(host), this);
    layout()->addWidget(panel_);
}

void LiveAdsSlot::adsChanged()
{
    const QPointer<LiveAdsPanel> before = panel_;
    follow();
    if (panel_ && panel_ == before)
        panel_->refresh();
}

void LiveAdsSlot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}
