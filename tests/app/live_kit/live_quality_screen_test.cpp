// The live quality screen over a settings file in a temporary data root: what a fresh
// store shows, the readers' corrections, the slider's steps and labels, "Use
// recommended", the reset of exactly four keys, and a refused write.
#include <gtest/gtest.h>

#include "app/widgets/desk/zq_switch.h"
#include <QPixmap>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <nlohmann/json.hpp>

#include "app/models/live/live_quality.h"
#include "app/screens/live_quality_settings_screen.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/notice.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::spinUntil;
using Quality = LiveQualitySettingsScreen;

namespace {

// Drives the screen against a real settings file: a test writes the JSON document, opens a screen,
// waits for its load to end, then acts on the widgets and reads the file back. A write started by
// a widget may land after the call returns, so those tests spin until the file holds the value,
// while calls that return a task are run to their end. The home is declared before the window, so
// it outlives the window and the screens the window owns.
class LiveQualityScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(560, 900);
        window.show();
    }
    // Replaces the whole file, so a key left out of doc is absent when the screen reads. The
    // folder is made first because opening a QFile does not create it. Leaving the function closes
    // the file, so call this before opened().
    void store(const nlohmann::json& doc)
    {
        const QString path = SettingsService::settingsFile();
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(doc.dump()));
    }
    // A file that cannot be opened gives an empty object, and text that is not JSON gives a
    // discarded value, since the last argument turns parse exceptions off.
    nlohmann::json stored() const
    {
        QFile f(SettingsService::settingsFile());
        if (!f.open(QIODevice::ReadOnly))
            return nlohmann::json::object();
        return nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    }
    // The window owns the screen as its parent, so a test need not delete it. A load longer than 3
    // seconds fails the expectation but still returns the screen.
    Quality* opened(int resolution = 720)
    {
        auto* screen = new Quality(resolution, &window);
        screen->resize(window.size());
        screen->show();
        EXPECT_TRUE(spinUntil([&] { return !screen->isLoading(); }, 3000));
        return screen;
    }
    // Tells the chosen chip by the bold weight in its style sheet, so a new weight in the screen
    // has to be followed here.
    static bool marked(QPushButton* chip) { return chip->styleSheet().contains(QStringLiteral("font-weight: 700")); }

    testsupport::IsolatedHome home;
    QWidget window;
};

} // namespace

TEST(LiveQualityRules, LabelsStepsAndTheSharedRecommendation)
{
    // 999 and 1000 stand on both sides of the change from kbps to Mbps. A whole number of Mbps
    // loses its decimal: 12000 reads 12 Mbps, while 1200 keeps 1.2.
    const struct {
        int kbps;
        const char* label;
    } labels[] = {{800, "800 kbps"}, {999, "999 kbps"}, {1200, "1.2 Mbps"}, {2500, "2.5 Mbps"}, {3500, "3.5 Mbps"},
                  {12000, "12 Mbps"}, {1000, "1 Mbps"}};
    for (const auto& c : labels)
        EXPECT_EQ(LiveQuality::bitrateLabel(c.kbps), c.label) << c.kbps;
    // The pairs fit steps of 400 counted from 800: 999 is 199 above and falls back, 1000 is
    // exactly halfway and goes up to 1200, and both ends map to themselves.
    const std::pair<int, int> steps[] = {{800, 800}, {999, 800}, {1000, 1200}, {1199, 1200}, {11999, 12000}, {12000, 12000}};
    for (const auto& [in, out] : steps)
        EXPECT_EQ(LiveQuality::sliderStep(in), out) << in;
    EXPECT_EQ(LiveQuality::recommendedKbps(720), 2500);
    EXPECT_EQ(LiveQuality::recommendedKbps(1080), 3500);
}

TEST_F(LiveQualityScreen, AFreshStoreShowsAutomaticAtTheRecommendedBitrate)
{
    Quality* q = opened(720);
    EXPECT_TRUE(q->isAuto());
    EXPECT_TRUE(marked(q->fpsChip(30)));
    EXPECT_FALSE(q->fpsChip(30)->isEnabled());
    EXPECT_FALSE(q->slider()->isEnabled());
    // The slider holds 2500 as it is, although the nearest steps are 2400 and 2800; the
    // recommendation is not snapped.
    EXPECT_EQ(q->slider()->value(), 2500);
    EXPECT_TRUE(marked(q->audioChip(160000)));
    EXPECT_EQ(q->summaryText(), "Live will start at 720p · 30 fps · 2.5 Mbps");
    EXPECT_FALSE(q->useRecommendedShown());
    // The screen's switch is drawn in its fixed red, not the desk accent.
    ZqSwitch* autoSwitch = q->findChild<ZqSwitch*>();
    ASSERT_TRUE(autoSwitch);
    // The pixel has to land on the coloured part of the switch, so a new size or shape can fail
    // this line with the colour unchanged.
    EXPECT_EQ(autoSwitch->grab().toImage().pixel(4, 8), Quality::kMarkRed);
    testsupport::saveShot(&window, QStringLiteral("live_quality_auto"));
    EXPECT_EQ(opened(1080)->summaryText(), "Live will start at 1080p · 30 fps · 3.5 Mbps");
}

TEST_F(LiveQualityScreen, StoredValuesComeThroughTheReadersRules)
{
    // A frame rate of 25 is not accepted and reads as 30, and 500 kbps is raised to 800. A stored
    // 0 stays 0 in videoKbps() while the label shows the recommendation for 720p. 99999 is cut to
    // 12000.
    const struct {
        nlohmann::json doc;
        int fps, kbps;
        const char* label;
    } cases[] = {
        {{{"live_fps", "25"}, {"live_video_bitrate", "500"}, {"live_auto_quality", "0"}}, 30, 800, "800 kbps"},
        {{{"live_fps", "60"}, {"live_video_bitrate", "0"}, {"live_auto_quality", "0"}}, 60, 0, "2.5 Mbps"},
        {{{"live_fps", "24"}, {"live_video_bitrate", "99999"}, {"live_auto_quality", "0"}}, 24, 12000, "12 Mbps"},
    };
    for (const auto& c : cases) {
        store(c.doc);
        Quality* q = opened(720);
        EXPECT_EQ(q->fps(), c.fps);
        EXPECT_EQ(q->videoKbps(), c.kbps);
        EXPECT_EQ(q->bitrateText(), c.label);
        EXPECT_EQ(q->fpsNoteShown(), c.fps == 60);
        if (c.fps == 60)
            testsupport::saveShot(&window, QStringLiteral("live_quality_manual_60"));
        // Deleted at once, so the next round's screen is alone in the window.
        delete q;
    }
}

TEST_F(LiveQualityScreen, TheSliderWritesEachStepAndUseRecommendedClearsIt)
{
    store({{"live_auto_quality", "0"}});
    Quality* q = opened(720);
    EXPECT_EQ(q->summaryText(), "Live will start at 720p · 30 fps · 2.5 Mbps");
    EXPECT_FALSE(q->useRecommendedShown());
    q->slider()->setValue(1000); // a half step goes up
    // The file is polled because the write may finish after setValue() returns; the empty default
    // covers a key that is not there yet.
    ASSERT_TRUE(spinUntil([&] { return stored().value("live_video_bitrate", "") == "1200"; }, 2000));
    EXPECT_EQ(q->bitrateText(), "1.2 Mbps");
    EXPECT_EQ(q->summaryText(), "Live will start at 720p · 30 fps · 1.2 Mbps");
    EXPECT_TRUE(q->useRecommendedShown());
    q->slider()->setValue(q->slider()->maximum());
    ASSERT_TRUE(spinUntil([&] { return stored().value("live_video_bitrate", "") == "12000"; }, 2000));
    EXPECT_EQ(q->bitrateText(), "12 Mbps");
    q->slider()->setValue(q->slider()->minimum());
    ASSERT_TRUE(spinUntil([&] { return stored().value("live_video_bitrate", "") == "800"; }, 2000));
    EXPECT_EQ(q->bitrateText(), "800 kbps");

    // Going back to the recommendation stores a 0 and keeps the key, unlike the reset, which
    // removes it.
    run(q->setVideoKbps(0));
    EXPECT_EQ(stored().value("live_video_bitrate", ""), "0");
    EXPECT_FALSE(q->useRecommendedShown());
    EXPECT_EQ(q->bitrateText(), "2.5 Mbps");
    // Audio chips act whatever automatic is; frame-rate chips only while it is off.
    run(q->setAuto(true));
    q->audioChip(192000)->click();
    ASSERT_TRUE(spinUntil([&] { return stored().value("live_audio_bitrate", "") == "192000"; }, 2000));
    EXPECT_FALSE(q->fpsChip(60)->isEnabled());
}

TEST_F(LiveQualityScreen, ResetRemovesExactlyTheFourKeys)
{
    store({{"live_auto_quality", "0"}, {"live_fps", "60"}, {"live_video_bitrate", "4000"},
           {"live_audio_bitrate", "128000"}, {"live_sound_engine", "alsa"}, {"theme", "dark"}});
    Quality* q = opened(720);
    // Declining comes first and must leave all six keys, so the same screen and store can serve
    // the accepted round, which leaves two.
    for (const bool answer : {false, true}) {
        // The reset waits for the dialog's answer. Its task is therefore kept, the dialog found
        // and clicked, and the task run only afterwards; running it first would wait for a click
        // that never comes.
        auto task = q->reset();
        LiveDialog* d = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            ZqOverlay* overlay = ZqOverlay::topOf(&window);
            d = overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
            return d != nullptr;
        }, 2000));
        EXPECT_EQ(d->titleText(), "Reset settings?");
        QTest::mouseClick(d->actions()[answer ? 1 : 0], Qt::LeftButton);
        run(std::move(task));
        EXPECT_EQ(stored().size(), answer ? 2u : 6u);
    }
    EXPECT_EQ(stored()["live_sound_engine"], "alsa");
    EXPECT_EQ(stored()["theme"], "dark");
    EXPECT_TRUE(q->isAuto());
    EXPECT_EQ(q->fps(), 30);
    EXPECT_EQ(q->audioBps(), 160000);
    ASSERT_NE(Notice::current(q), nullptr);
    EXPECT_EQ(Notice::current(q)->text(), "Settings reset to default");
}

TEST_F(LiveQualityScreen, ARefusedWriteShowsTheStoredValueWithOneSnackBar)
{
    store({{"live_auto_quality", "0"}, {"live_fps", "24"}});
    Quality* q = opened(720);
    ASSERT_EQ(q->fps(), 24);
    // The settings file turns into a folder: every write fails, every read gives nothing.
    const QString path = SettingsService::settingsFile();
    // A folder at this path cannot be opened as a file by anyone, whereas taking away write
    // permission would not stop root.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    run(q->setFps(60));
    // Neither the 60 asked for nor the 24 shown before: with nothing readable in the store, the
    // screen falls back to the default of 30.
    EXPECT_EQ(q->fps(), 30);
    EXPECT_TRUE(marked(q->fpsChip(30)));
    ASSERT_NE(Notice::current(q), nullptr);
    EXPECT_TRUE(Notice::current(q)->isError());
}
