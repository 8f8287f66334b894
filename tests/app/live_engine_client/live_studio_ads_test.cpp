// The studio's advertisements against the fake live engines: the stored settings filling
// the studio state and every scene's engine map, the desk's ads slot, and an ad's trial
// on the stage with its timing on the injected clock. Picture:
// <build>/screenshots/live_desk_ads_panel.png.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/desk/studio_preview.h"
#include "app/screens/live_studio/graphics/live_ads_slot.h"
#include "app/screens/live_studio/graphics/live_studio_ads.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_ads_store.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/widgets/desk/live_ads_panel.h"
#include "app/widgets/desk/zq_button.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "studio_mode_on_fakes.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using engine::EncodableMap;
using testsupport::run;
using testsupport::waitUntil;
using Answer = testsupport::FakeLiveChannel::Answer;

namespace {

std::int64_t adsArg(const EncodableMap& m, const char* key)
{
    const engine::EncodableValue* v = engine::findValue(m, key);
    return v && (v->is<int32_t>() || v->is<int64_t>()) ? v->longValue() : -1;
}

class LiveStudioAdsTest : public enginefixtures::StudioModeOnFakes {
protected:
    void SetUp() override
    {
        enginefixtures::StudioModeOnFakes::SetUp();
        picture = home.path("promo.png");
        QImage image(320, 90, QImage::Format_RGB32);
        image.fill(QColor(0x2E7D32));
        ASSERT_TRUE(image.save(picture));
    }
    // Two ads stored, the second hidden in the second scene.
    LiveStudioAds& open()
    {
        LiveAdsConfig stored;
        for (const char* id : {"ad_1", "ad_2"}) {
            LBandItem a;
            a.id = QString::fromLatin1(id);
            a.filePath = picture;
            a.name = a.id;
            a.type = QStringLiteral("banner");
            stored.items.push_back(a);
        }
        run(LiveAdsStore::save(stored));
        SceneBook book;
        LiveScene street(QStringLiteral("b"), QStringLiteral("Street"));
        street.hiddenAds = {QStringLiteral("ad_2")};
        book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio")), street}, 0);
        const int asked = fake.count("currentMic");
        project = run(LiveProjectService::create(QStringLiteral("Ads"), book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks());
        ads = LiveStudioAds::of(screen.get());
        EXPECT_TRUE(ads);
        EXPECT_TRUE(waitUntil([&] { return screen->opened() && st().previewOn && ads->loaded(); }));
        waitStudioStarted(asked);
        fake.clear();
        previewFake.clear();
        return *ads;
    }

    LiveStudioAds* ads = nullptr;
    QString picture;
};

} // namespace

TEST_F(LiveStudioAdsTest, TheStoredAdsFillTheStudioStateAndEachScenesEngineMap)
{
    LiveStudioAds& a = open();
    EXPECT_TRUE(st().graphics.adsEnabled);
    EXPECT_EQ(st().graphics.adsItems, 2);
    ScenePresets presets(*screen);
    EXPECT_TRUE(presets.masterOn(QStringLiteral("ads")));
    EXPECT_TRUE(presets.ready(QStringLiteral("ads")));

    // The engine map of each scene leaves out what that scene hides.
    const auto itemsOf = [&](const LiveScene& scene) {
        QStringList ids;
        const Json layer = a.enginePayload(scene);
        for (const Json& e : layer["items"])
            ids << QString::fromStdString(e["id"].get<std::string>());
        return ids;
    };
    EXPECT_EQ(itemsOf(st().scenes().scenes[0]), (QStringList{"ad_1", "ad_2"}));
    EXPECT_EQ(itemsOf(st().scenes().scenes[1]), (QStringList{"ad_1"}));
    const Json program = Json::parse(screen->activeNativePayload().toStdString());
    EXPECT_EQ(program["ads"]["items"].size(), 2u);

    // The graphics list's master switch turns the ads off, stores and publishes it.
    presets.setMaster(QStringLiteral("ads"), false);
    EXPECT_FALSE(st().graphics.adsEnabled);
    EXPECT_FALSE(presets.masterOn(QStringLiteral("ads")));
    EXPECT_TRUE(waitUntil([] { return !run(LiveAdsStore::load()).enabled; }));
    EXPECT_TRUE(Json::parse(screen->activeNativePayload().toStdString())["ads"]["items"].empty());
}

TEST_F(LiveStudioAdsTest, ATrialLastsHalfASecondAtLeastAndEndsAfterItsTail)
{
    LiveStudioAds& a = open();
    enterStudio(0);   // the stage shows the program scene: the preview must be brought to it
    const std::int64_t t0 = clock.nowMs;
    a.pcPreviewAd(1, 200);
    ASSERT_TRUE(a.trialEndMs());
    EXPECT_EQ(*a.trialEndMs() - t0, 500 + 2500);
    EXPECT_EQ(a.pendingTrial(), std::make_pair(1, 500));
    EXPECT_TRUE(a.pcAdTrying());
    // The sync takes the trial to the preview engine once.
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("previewAd") == 1; }));
    const EncodableMap sent = *previewFake.lastArgs("previewAd").getIf<EncodableMap>();
    EXPECT_EQ(adsArg(sent, "index"), 1);
    EXPECT_EQ(adsArg(sent, "durMs"), 500);
    EXPECT_FALSE(a.pendingTrial());
    EXPECT_TRUE(screen->hooks().desk.adTrying());

    clock.advance(2999);
    EXPECT_TRUE(a.pcAdTrying());
    clock.advance(1);
    EXPECT_FALSE(a.pcAdTrying()) << "over at its end";
    EXPECT_TRUE(a.trialEndMs());
    clock.advance(49);
    EXPECT_TRUE(a.trialEndMs());
    clock.advance(1);
    EXPECT_FALSE(a.trialEndMs()) << "cleared 50 ms after the end";
    testsupport::spin(10);
    EXPECT_FALSE(a.trialTimerRunning());

    // On a preview that already shows its own scene the tail is 300 ms.
    enterStudio(1);
    const std::int64_t t1 = clock.nowMs;
    a.pcPreviewAd(0, 200);
    EXPECT_EQ(*a.trialEndMs() - t1, 800);
}

// The stage shows the program scene from the program engine; a trial plays on the preview
// engine, so for its length the stage shows that engine's picture (the ad is drawn there).
TEST_F(LiveStudioAdsTest, TheStageShowsThePreviewEngineDuringATrial)
{
    LiveStudioAds& a = open();
    enterStudio(0);
    const auto stagePicture = [&]() -> qint64 {
        QWidget* stage = screen->findChild<QWidget*>(QStringLiteral("deskStage"));
        PcPreviewSurface* surface = stage ? stage->findChild<PcPreviewSurface*>() : nullptr;
        return surface && !surface->picture()->isHidden() ? surface->picture()->textureId() : -1;
    };
    ASSERT_EQ(stagePicture(), 7) << "the program engine's picture";
    a.pcPreviewAd(0, 200);
    EXPECT_TRUE(waitUntil([&] { return stagePicture() == 9; })) << stagePicture();
    clock.advance(3050);
    EXPECT_FALSE(a.trialEndMs());
    EXPECT_TRUE(waitUntil([&] { return stagePicture() == 7; })) << "back after the trial: " << stagePicture();
}

TEST_F(LiveStudioAdsTest, ASecondTrialCancelsTheFirst)
{
    LiveStudioAds& a = open();
    enterStudio(1);
    const std::int64_t t0 = clock.nowMs;
    a.pcPreviewAd(0, 1000);   // ends at +1300, cleared at +1350
    clock.advance(500);
    a.pcPreviewAd(0, 3000);   // ends at +500 +3300
    EXPECT_EQ(*a.trialEndMs() - t0, 3800);
    clock.advance(1000);      // past the first trial's clearing
    EXPECT_TRUE(a.trialEndMs()) << "the first trial's timer was cancelled";
    EXPECT_TRUE(a.pcAdTrying());
    clock.advance(2350);
    EXPECT_FALSE(a.trialEndMs());
}

TEST_F(LiveStudioAdsTest, TheTrialNeedsThePreviewAndGoesToTheProgramOutsideStudioMode)
{
    LiveStudioAds& a = open();
    if (st().desk.studioMode)
        screen->desk()->toggleStudio();
    ASSERT_TRUE(waitUntil([&] { return !st().desk.studioMode; }));
    fake.clear();
    a.onTrial(0, 3000);
    EXPECT_EQ(screen->lastToast(), "");
    ASSERT_TRUE(waitUntil([&] { return fake.count("previewAd") == 1; }, 3000)) << [&] {
        std::string names;
        for (const std::string& m : fake.methods())
            names += m + " ";
        return names;
    }();
    const EncodableMap sent = *fake.lastArgs("previewAd").getIf<EncodableMap>();
    EXPECT_EQ(adsArg(sent, "index"), 0);
    EXPECT_EQ(adsArg(sent, "durMs"), 3000);
    EXPECT_FALSE(a.trialEndMs()) << "no trial on the stage outside studio mode";

    st().previewOn = false;
    fake.clear();
    a.onTrial(0, 3000);
    EXPECT_EQ(screen->lastToast(), "Start the preview to see the ad.");
    testsupport::spin(20);
    EXPECT_EQ(fake.count("previewAd"), 0);
    EXPECT_FALSE(a.trialEndMs());
}

TEST_F(LiveStudioAdsTest, TheDeskSlotLocksThePanelOnAirAndFollowsTheEditedScene)
{
    open();
    auto* slot = qobject_cast<LiveAdsSlot*>(screen->hooks().desk.fillSlot(QStringLiteral("mAds"), nullptr));
    ASSERT_TRUE(slot);
    std::unique_ptr<QWidget> owner(slot);
    slot->resize(360, 640);
    slot->show();
    ASSERT_TRUE(slot->panel());
    EXPECT_EQ(slot->panelKey().section(QLatin1Char('|'), 0, 0), "ads_a_false");
    EXPECT_TRUE(slot->panel()->chip(0, QStringLiteral("preview"))->isEnabled());
    // The graphics list's master switch reaches the open panel.
    ScenePresets(*screen).setMaster(QStringLiteral("ads"), false);
    testsupport::spin(10);
    EXPECT_FALSE(slot->panel()->chip(0, QStringLiteral("preview"))->isEnabled());
    ScenePresets(*screen).setMaster(QStringLiteral("ads"), true);
    testsupport::spin(10);
    // So does the scene's own switch of the graphics list: the same panel draws again.
    const QPointer<LiveAdsPanel> same = slot->panel();
    ScenePresets(*screen).setScene(QStringLiteral("a"), QStringLiteral("ads"), false);
    testsupport::spin(10);
    EXPECT_EQ(slot->panel(), same.data());
    EXPECT_FALSE(slot->panel()->chip(0, QStringLiteral("preview"))->isEnabled()) << "ads off in this scene";
    ScenePresets(*screen).setScene(QStringLiteral("a"), QStringLiteral("ads"), true);
    testsupport::spin(10);
    EXPECT_TRUE(slot->panel()->chip(0, QStringLiteral("preview"))->isEnabled()) << "ads on again in this scene";
    // On air the panel is made again, locked: the trial chip has no action.
    st().onAir = true;
    slot->follow();
    ASSERT_TRUE(slot->panel()->locked());
    EXPECT_FALSE(slot->panel()->chip(0, QStringLiteral("preview"))->isEnabled());
    st().onAir = false;
    // Another edited scene gets its own panel, with that scene's hidden ad.
    st().editIdx = 1;
    slot->follow();
    EXPECT_EQ(slot->panelKey().section(QLatin1Char('|'), 0, 0), "ads_b_false");
    EXPECT_EQ(slot->panel()->chip(1, QStringLiteral("visibility"))->text(), "Hidden here");
    EXPECT_FALSE(slot->panel()->chip(1, QStringLiteral("preview"))->isEnabled());
    // A scene switch from the panel is saved with the book and reaches the engine map.
    slot->panel()->chip(1, QStringLiteral("visibility"))->click();
    EXPECT_TRUE(st().scenes().scenes[1].hiddenAds.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !st().bookText.contains(QStringLiteral("hiddenAds")); }));
    testsupport::spin(30);
    ASSERT_TRUE(testsupport::saveShot(slot, QStringLiteral("live_desk_ads_panel")));
}
