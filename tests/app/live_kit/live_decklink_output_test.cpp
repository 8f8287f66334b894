// The capture card's output dialog against the fake program engine, over a settings file
// in a temporary data root: the mode it picks, what it saves and when, the restart of a
// running output, the status line, the status poll on a slow engine, and auto start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "app/services/settings_service.h"
#include "app/widgets/live_decklink_output_dialog.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/desk/zq_overlay.h"
#include "engine_qt/embedding.h"
#include "support/channel_args.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using testsupport::argText;
using testsupport::run;
using testsupport::spinUntil;
using Answer = testsupport::FakeLiveChannel::Answer;
using OutputDialog = LiveDeckLinkOutputDialog;

namespace {

const char* const kTwoOutputCards = R"([
  {"key":"dl0","name":"DeckLink Mini","internalKey":true,"externalKey":false,"modes":[
     {"id":11,"name":"1080i59.94","w":1920,"h":1080,"fps":29.97},
     {"id":12,"name":"1080p29.97","w":1920,"h":1080,"fps":29.97},
     {"id":13,"name":"720p60","w":1280,"h":720,"fps":60}]},
  {"key":"dl1","name":"DeckLink Duo","internalKey":true,"externalKey":true,"modes":[
     {"id":21,"name":"720p59.94","w":1280,"h":720,"fps":59.94},
     {"id":22,"name":"1080p30","w":1920,"h":1080,"fps":30}]}])";

class DeckLinkOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.script("deckLinkOutputDevices", {Answer::of(kTwoOutputCards)});
        fake.script("deckLinkOutputStatus", {Answer::of("{}")});
    }
    std::unique_ptr<OutputDialog> opened(int w = 1920, int h = 1080, int fps = 30)
    {
        auto d = std::make_unique<OutputDialog>(w, h, fps);
        run(d->load());
        return d;
    }
    static void save(const nlohmann::ordered_json& map) { run(SettingsService::setDeckLinkOutput(map)); }
    static nlohmann::ordered_json saved() { return run(SettingsService::getDeckLinkOutput()); }
    void playing() { fake.script("deckLinkOutputStatus", {Answer::of(R"({"running":true,"mode":"1080p29.97"})")}); }
    // The frame shown over `window` once its dialog is `ready`; null when it never gets there.
    static LiveDialog* shownFrame(QWidget& window, const std::function<bool(OutputDialog&)>& ready)
    {
        LiveDialog* frame = nullptr;
        const bool shown = spinUntil([&] {
            ZqOverlay* overlay = ZqOverlay::topOf(&window);
            frame = overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
            auto* body = frame ? frame->findChild<OutputDialog*>() : nullptr;
            return body && ready(*body);
        }, 3000);
        return shown ? frame : nullptr;
    }

    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
};

} // namespace

TEST(DeckLinkOutputModes, FixUpPicksProgressiveAtTheShorterSideThenFallsBack)
{
    const nlohmann::json interlacedFirst = nlohmann::json::parse(R"([
        {"id":1,"name":"1080i59.94","h":1080,"fps":29.97},
        {"id":2,"name":"1080p29.97","h":1080,"fps":29.97}])");
    const nlohmann::json onlyInterlaced1080 = nlohmann::json::parse(R"([
        {"id":5,"name":"720p25","h":720,"fps":25},
        {"id":6,"name":"1080i59.94","h":1080,"fps":29.97}])");
    const nlohmann::json noRate = nlohmann::json::parse(R"([
        {"id":7,"name":"PAL","h":576,"fps":25},
        {"id":8,"name":"1080p25","h":1080,"fps":25}])");
    const nlohmann::json noId = nlohmann::json::parse(R"([{"name":"nameless","h":1080,"fps":30}])");
    struct Case {
        const char* what;
        nlohmann::json modes;
        std::int64_t current;
        int w, h, fps;
        std::int64_t picked;
    };
    const Case cases[] = {
        {"landscape 29.97 skips the i", interlacedFirst, 0, 1920, 1080, 30, 2},
        {"portrait has the same target", interlacedFirst, 0, 1080, 1920, 30, 2},
        {"a listed mode stays", interlacedFirst, 1, 1920, 1080, 30, 1},
        {"720 output, only 1080i at the rate", onlyInterlaced1080, 0, 1280, 720, 30, 6},
        {"no rate match gives the first", noRate, 0, 1920, 1080, 30, 7},
        {"a mode without id gives 0", noId, 0, 1920, 1080, 60, 0},
        {"no modes gives 0", nlohmann::json::array(), 3, 1920, 1080, 30, 0},
        {"not a list gives 0", nlohmann::json("x"), 3, 1920, 1080, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputDialog::pickMode(c.modes, c.current, c.w, c.h, c.fps), c.picked) << c.what;
}

TEST(DeckLinkOutputModes, StatusLineShowsPlayingCountsAndErrors)
{
    const struct {
        const char* status;
        const char* line;
    } cases[] = {
        {R"({})", ""},
        {R"({"running":false,"mode":"1080p30"})", ""},
        {R"({"running":true,"mode":"1080p30","late":0,"dropped":0})", "Playing 1080p30"},
        {R"({"running":true})", "Playing "},
        {R"({"running":true,"mode":"1080p30","late":2,"dropped":0})", "Playing 1080p30  ·  late 2, dropped 0"},
        {R"({"running":true,"mode":"1080p30","late":0,"dropped":5})", "Playing 1080p30  ·  late 0, dropped 5"},
        {R"({"running":true,"mode":"1080p30","error":"Card unplugged"})", "Card unplugged"},
        {R"({"running":false,"error":"No signal <b>"})", "No signal <b>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputDialog::statusLine(nlohmann::json::parse(c.status)), QString::fromUtf8(c.line)) << c.status;
}

TEST_F(DeckLinkOutput, FreshShowsTheFirstDeviceWithSdrTickedAndSavesNothing)
{
    auto d = opened();
    EXPECT_EQ(d->deviceBox()->currentText(), "DeckLink Mini");
    EXPECT_EQ(d->modeBox()->currentText(), "1080p29.97");
    EXPECT_TRUE(d->forceSdrBox()->isChecked());
    EXPECT_FALSE(d->autoStartBox()->isChecked());
    EXPECT_EQ(d->keyerBox()->currentText(), "Disabled");
    EXPECT_EQ(d->keyerBox()->count(), 2); // Disabled, Internal
    EXPECT_EQ(d->startButton()->text(), "Start");
    EXPECT_TRUE(d->startButton()->isEnabled());
    EXPECT_TRUE(saved().empty());
}

TEST_F(DeckLinkOutput, AGoneDeviceIsReplacedAndSavedOnlyOnAChange)
{
    save({{"device", "unplugged"}, {"mode", 99}, {"keyer", 1}, {"extra", "kept"}});
    auto d = opened();
    EXPECT_EQ(d->working()["device"], "dl0");
    EXPECT_EQ(d->working()["mode"], 12);
    EXPECT_EQ(saved()["device"], "unplugged");

    d->autoStartBox()->click();
    const auto now = saved();
    EXPECT_EQ(now["device"], "dl0");
    EXPECT_EQ(now["mode"], 12);
    EXPECT_EQ(now["autoStart"], true);
    EXPECT_EQ(now["extra"], "kept");
}

TEST_F(DeckLinkOutput, ChangingTheDeviceResetsTheKeyerAndPicksItsMode)
{
    save({{"device", "dl0"}, {"mode", 12}, {"keyer", 1}});
    auto d = opened();
    ASSERT_EQ(d->keyerBox()->currentText(), "Internal");
    emit d->deviceBox()->activated(1);
    EXPECT_EQ(d->working()["device"], "dl1");
    EXPECT_EQ(d->working()["keyer"], 0);
    EXPECT_EQ(d->working()["mode"], 22);
    EXPECT_EQ(d->keyerBox()->currentText(), "Disabled");
    EXPECT_EQ(d->keyerBox()->count(), 3);
    EXPECT_EQ(saved()["device"], "dl1");
    // Choosing the entry already shown reports nothing.
    emit d->deviceBox()->activated(1);
    EXPECT_EQ(fake.count("deckLinkOutputStart"), 0);
}

TEST_F(DeckLinkOutput, AChangeWhilePlayingRestartsButAutoStartOnlySaves)
{
    const struct {
        const char* what;
        std::function<void(OutputDialog&)> change;
        int starts;
    } cases[] = {
        {"mode", [](OutputDialog& d) { emit d.modeBox()->activated(2); }, 1},
        {"keyer", [](OutputDialog& d) { emit d.keyerBox()->activated(1); }, 1},
        {"device", [](OutputDialog& d) { emit d.deviceBox()->activated(1); }, 1},
        {"force sdr", [](OutputDialog& d) { d.forceSdrBox()->click(); }, 1},
        {"auto start", [](OutputDialog& d) { d.autoStartBox()->click(); }, 0},
    };
    for (const auto& c : cases) {
        playing();
        auto d = opened();
        ASSERT_EQ(d->startButton()->text(), "Stop") << c.what;
        fake.clear();
        c.change(*d);
        EXPECT_TRUE(spinUntil([&] { return fake.count("deckLinkOutputStatus") >= c.starts; }, 2000)) << c.what;
        EXPECT_EQ(fake.count("deckLinkOutputStart"), c.starts) << c.what;
        if (c.starts) {
            EXPECT_EQ(argText(fake.lastArgs("deckLinkOutputStart"), "device"),
                      d->working()["device"].get<std::string>())
                << c.what;
        }
    }
}

TEST_F(DeckLinkOutput, QuickChangesRestartInTurnAndTheEngineGetsTheLastMap)
{
    playing();
    auto d = opened();
    fake.clear();
    fake.script("deckLinkOutputStart", {Answer::held(), Answer::of({})});
    emit d->modeBox()->activated(2); // 720p60
    ASSERT_TRUE(spinUntil([&] { return fake.heldCount() == 1; }, 2000));
    emit d->modeBox()->activated(0); // 1080i
    emit d->modeBox()->activated(1); // 1080p
    testsupport::spin(20);
    EXPECT_EQ(fake.count("deckLinkOutputStart"), 1);
    ASSERT_TRUE(fake.release("deckLinkOutputStart"));
    ASSERT_TRUE(spinUntil([&] { return fake.count("deckLinkOutputStart") == 2; }, 2000));
    EXPECT_EQ(argText(fake.lastArgs("deckLinkOutputStart"), "mode"), "12");
    testsupport::spin(20);
    EXPECT_EQ(fake.count("deckLinkOutputStart"), 2);
}

TEST_F(DeckLinkOutput, StartSavesSendsWaitsAndPollsThenStopStops)
{
    auto d = opened();
    fake.clear();
    playing();
    d->startButton()->click();
    ASSERT_TRUE(spinUntil([&] { return d->startButton()->text() == "Stop"; }, 2000));
    EXPECT_EQ(saved()["device"], "dl0");
    EXPECT_EQ(argText(fake.lastArgs("deckLinkOutputStart"), "mode"), "12");
    EXPECT_EQ(argText(fake.lastArgs("deckLinkOutputStart"), "forceSdr"), "true");
    EXPECT_EQ(d->statusText(), "Playing 1080p29.97");

    fake.script("deckLinkOutputStatus", {Answer::of("{}")});
    d->startButton()->click();
    ASSERT_TRUE(spinUntil([&] { return d->startButton()->text() == "Start"; }, 2000));
    EXPECT_EQ(fake.count("deckLinkOutputStop"), 1);
    EXPECT_EQ(d->statusText(), "");
}

TEST_F(DeckLinkOutput, ASlowStatusReplyKeepsASecondPollFromStarting)
{
    fake.script("deckLinkOutputStatus", {Answer::of("{}"), Answer::held(), Answer::of(R"({"running":true})")});
    auto d = opened();
    ASSERT_EQ(fake.count("deckLinkOutputStatus"), 1);
    clock.advance(500);
    ASSERT_TRUE(spinUntil([&] { return fake.heldCount() == 1; }, 2000));
    clock.advance(2000);
    testsupport::spin(20);
    EXPECT_EQ(fake.count("deckLinkOutputStatus"), 2);
    int redraws = 0;
    QObject::connect(d.get(), &OutputDialog::redrawn, [&] { ++redraws; });
    ASSERT_TRUE(fake.release("deckLinkOutputStatus", std::string("{}")));
    ASSERT_TRUE(spinUntil([&] { return redraws == 1; }, 2000));
    clock.advance(500);
    ASSERT_TRUE(spinUntil([&] { return fake.count("deckLinkOutputStatus") == 3; }, 2000));
    EXPECT_TRUE(spinUntil([&] { return d->startButton()->text() == "Stop"; }, 2000));
}

TEST_F(DeckLinkOutput, NoDeviceAndADriverProblemShowTheirMessages)
{
    fake.script("deckLinkOutputDevices", {Answer::of("[]")});
    EXPECT_EQ(opened()->messageText(), "No Blackmagic device with an output found.");
    fake.script("deckLinkOutputDevices", {Answer::error("boom")});
    EXPECT_EQ(opened()->messageText(), "No Blackmagic device with an output found.");
    fake.script("deckLinkDriverIssue", {Answer::of("Desktop Video 12.4 or newer is needed.")});
    fake.clear();
    EXPECT_EQ(opened()->messageText(), "Desktop Video 12.4 or newer is needed.");
    EXPECT_EQ(fake.count("deckLinkOutputDevices"), 0);
}

TEST_F(DeckLinkOutput, AutoStartStartsOnlyASavedDeviceAndModeSetToStart)
{
    const struct {
        const char* what;
        nlohmann::ordered_json map;
        int starts;
    } cases[] = {
        {"all set", {{"device", "dl0"}, {"mode", 12}, {"autoStart", true}}, 1},
        {"auto start off", {{"device", "dl0"}, {"mode", 12}, {"autoStart", false}}, 0},
        {"no device", {{"device", ""}, {"mode", 12}, {"autoStart", true}}, 0},
        {"mode 0", {{"device", "dl0"}, {"mode", 0}, {"autoStart", true}}, 0},
        {"no mode", {{"device", "dl0"}, {"autoStart", true}}, 0},
        {"nothing saved", nlohmann::ordered_json::object(), 0},
    };
    for (const auto& c : cases) {
        save(c.map);
        fake.clear();
        run(deckLinkOutputAutoStart());
        EXPECT_EQ(fake.count("deckLinkOutputStart"), c.starts) << c.what;
    }
}

TEST_F(DeckLinkOutput, TheDialogClosesLeavingTheOutputRunning)
{
    playing();
    QWidget window;
    window.resize(900, 640);
    window.show();
    auto task = showDeckLinkOutputDialog(&window, 1920, 1080, 30);
    LiveDialog* frame = shownFrame(window, [](OutputDialog& body) { return body.startButton()->text() == "Stop"; });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->titleText(), "Decklink Output");
    testsupport::saveShot(&window, QStringLiteral("live_decklink_output_form"));
    fake.clear();
    frame->close(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 2000));
    clock.advance(2000);
    EXPECT_EQ(fake.count("deckLinkOutputStop"), 0);
    EXPECT_EQ(fake.count("deckLinkOutputStatus"), 0);
}

TEST_F(DeckLinkOutput, WithoutACardTheFrameShowsTheNoDeviceMessage)
{
    fake.script("deckLinkOutputDevices", {Answer::of("[]")});
    QWidget window;
    window.resize(900, 640);
    window.show();
    auto task = showDeckLinkOutputDialog(&window, 1920, 1080, 30);
    LiveDialog* frame = shownFrame(window, [](OutputDialog& body) { return !body.messageText().isEmpty(); });
    ASSERT_TRUE(frame);
    testsupport::saveShot(&window, QStringLiteral("live_decklink_output_no_device"));
    frame->close(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 2000));
}
