// The audio desk against the fake live engines: what reaches the program engine of the
// extra microphones, the calls bus, the microphone rule and the guests' desk settings,
// only on change and again after a send the engine did not answer; the mute of a
// scene's own file; the preset videos placed into boxes.
#include <QLabel>

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <string>

#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/mixer_glyph.h"
#include "app/screens/live_studio/audio/audio_mixer_dock.h"
#include "app/screens/live_studio/audio/audio_source_panel.h"
#include "app/screens/live_studio/audio/desk_audio_tab.h"
#include "app/screens/live_studio/audio/preset_audio_sections.h"
#include "app/screens/live_studio/audio/mic_dialogs.h"
#include "app/screens/live_studio/desk/desk_docks.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_tile.h"
#include <QFile>
#include <QAbstractButton>
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_switch_row.h"
#include <QMenu>
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/config/zq_colors.h"
#include "app/widgets/desk/gain_control.h"
#include "on_fake_engines.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/call_desk_guests.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/services/media_service.h"
#include "engine_qt/embedding.h"
#include "support/channel_args.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/root_shot.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <qcoro/qcorotask.h>

using testsupport::run;
using testsupport::waitUntil;
using Answer = testsupport::FakeLiveChannel::Answer;

namespace {

// Studio (active: mic1, mic2 and calls), street (no mic1, a guest box, its own bed).
QString audioDeskBook()
{
    SceneBook book;
    LiveScene a(QStringLiteral("a"), QStringLiteral("Studio"), SceneLayout::dual);
    a.audios = {LiveSceneAudio::presetRef(QStringLiteral("mic1")), LiveSceneAudio::presetRef(QStringLiteral("mic2")),
                LiveSceneAudio::presetRef(QStringLiteral("calls"))};
    LiveScene b(QStringLiteral("b"), QStringLiteral("Street"), SceneLayout::dual);
    LiveSceneAudio bed;
    bed.id = QStringLiteral("bed");
    bed.path = QStringLiteral("/music/bed.mp3");
    bed.volume = 0.6;
    b.audios = {bed};
    b.windows[1] = LiveSource(LiveSourceType::guest);
    book.landscape = LiveScenes({a, b}, 0);
    LiveScene p(QStringLiteral("p"), QStringLiteral("Upright"), SceneLayout::dual);
    book.portrait = LiveScenes({p}, 0);
    book.presetAudio = Json{{"rule", 2}, {"callsRule", 1},
                            {"mics", Json::array({Json{{"device", 4}, {"label", "Desk"}}, nullptr, nullptr})}};
    return book.encode();
}

class LiveAudioDeskTest : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        LiveStreamService::forgetLayers();
        fake.script("startPreview", {Answer::of(7)});
        fake.script("availableMicsResult", {Answer::of(std::string("-1|Automatic"))});
        project = run(LiveProjectService::create(QStringLiteral("Evening show"), audioDeskBook()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks());
        desk = LiveAudioDesk::of(screen.get());
        ASSERT_TRUE(desk) << "the studio brings its audio desk";
        ASSERT_TRUE(waitUntil([&] { return screen->opened() && screen->state().previewOn; }));
        settle();
        fake.clear();
    }
    void TearDown() override
    {
        screen.reset();
        CallDeskGuests::install({});
    }

    // The channel keeps its order: once a ping is answered, every send started before
    // it has reached the fake. The ping itself is taken off the log.
    void settle()
    {
        run(LiveStreamService::ping());
        std::erase_if(fake.calls, [](const auto& c) { return c.method == "ping"; });
    }
    std::vector<std::string> sent(const char* method, const char* key) const
    {
        std::vector<std::string> out;
        for (const auto& c : fake.calls)
            if (c.method == method)
                out.push_back(testsupport::argText(c.args, key));
        return out;
    }
    LiveStudioState& state() { return screen->state(); }
    LivePresetSet& presets() { return desk->presets(); }

    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
    LiveAudioDesk* desk = nullptr;
};

} // namespace

TEST_F(LiveAudioDeskTest, OpeningRoutesTheBooksMicrophonesAndPreviewOffSendsNothing)
{
    // The book's microphone reached the desk through the book owners.
    ASSERT_TRUE(presets().extraMics[0]);
    EXPECT_EQ(presets().extraMicsSent, QStringLiteral("4/true/false/1.000;-2/false/false/1.000;-2/false/false/1.000"));
    EXPECT_EQ(presets().callsBusSent, QStringLiteral("true/true/true/1.000"));

    state().previewOn = false;
    presets().extraMicsSent = presets().callsBusSent = presets().deskPeersSent = QStringLiteral("kept");
    presets().extraMics[0]->gain = 0.5;
    desk->pcApplyExtraMics();
    desk->pcApplyCallsAudio();
    desk->pcSyncDeskPeers();
    desk->applyMicStreamRule();
    settle();
    for (const char* method : {"setExtraMic", "vcSetCallsBus", "setMicMuted", "vcSetMicToGuests"})
        EXPECT_EQ(fake.count(method), 0) << method;
    EXPECT_EQ(presets().extraMicsSent, QStringLiteral("kept"));
    EXPECT_EQ(presets().callsBusSent, QStringLiteral("kept"));
    EXPECT_EQ(presets().deskPeersSent, QStringLiteral("kept"));
}

TEST_F(LiveAudioDeskTest, ThePushSendsTheRoutingOnlyWhenItChanged)
{
    presets().extraMicsSent.clear();
    presets().callsBusSent.clear();
    run(screen->pushActiveScene());
    run(screen->pushActiveScene());
    settle();
    EXPECT_EQ(sent("setExtraMic", "slot"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(sent("setExtraMic", "device"), (std::vector<std::string>{"4", "-2", "-2"}));
    EXPECT_EQ(sent("setExtraMic", "stream"), (std::vector<std::string>{"true", "false", "false"}));
    EXPECT_EQ(sent("setExtraMic", "monitor"), (std::vector<std::string>{"false", "false", "false"}));
    EXPECT_EQ(sent("setExtraMic", "gain"), (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(fake.count("vcSetCallsBus"), 1);

    struct Step {
        double gain;
        int sends;
    } steps[] = {{1.0004, 0}, {1.001, 3}, {1.001, 0}};
    for (const Step& s : steps) {
        fake.clear();
        presets().extraMics[0]->gain = s.gain;
        desk->pcApplyExtraMics();
        settle();
        EXPECT_EQ(fake.count("setExtraMic"), s.sends) << s.gain;
    }

    // A muted calls bus stays present in the scene but leaves the stream.
    fake.clear();
    presets().setMuted(QStringLiteral("calls"), true);
    desk->pcApplyCallsAudio();
    settle();
    EXPECT_EQ(sent("vcSetCallsBus", "present"), std::vector<std::string>{"true"});
    EXPECT_EQ(sent("vcSetCallsBus", "stream"), std::vector<std::string>{"false"});
}

TEST_F(LiveAudioDeskTest, TheMicrophoneRule)
{
    struct Case {
        const char* name;
        int active;   // -1: no active scene
        bool userMute;
        const char *micMuted, *toGuests;
    } cases[] = {
        {"scene with mic1", 0, false, "false", "true"},
        {"scene without mic1", 1, false, "true", "true"},
        {"scene without mic1, user mute", 1, true, "true", "false"},
        {"scene with mic1, user mute", 0, true, "true", "false"},
        {"no active scene", -1, false, "false", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state().scenes().active = c.active < 0 ? 99 : c.active;
        if (desk->micMuted() != c.userMute)
            desk->toggleMicMute();
        settle();
        fake.clear();
        desk->applyMicStreamRule();
        settle();
        EXPECT_EQ(sent("setMicMuted", "on"), std::vector<std::string>{c.micMuted});
        EXPECT_EQ(sent("vcSetMicToGuests", "on"), std::vector<std::string>{c.toGuests});
        EXPECT_EQ(desk->audioKeyMuted(QStringLiteral("mic1")), c.userMute);
    }
    // Without an active scene the extra microphones and the calls bus are not present.
    EXPECT_FALSE(desk->pcMicOn(state().activeScene(), 0));
    fake.clear();
    desk->pcApplyCallsAudio();
    settle();
    EXPECT_EQ(sent("vcSetCallsBus", "present"), std::vector<std::string>{"false"});
}

TEST_F(LiveAudioDeskTest, ASendTheEngineDidNotAnswerIsSentAgainOnTheNextPush)
{
    // The bridge's senders tell whether the engine answered.
    fake.script("setExtraMic", {Answer::error("CHANNEL_GONE"), Answer::of({})});
    EXPECT_FALSE(run(LiveStreamService::setExtraMic(0, 4, true, false, 1)));
    EXPECT_TRUE(run(LiveStreamService::setExtraMic(0, 4, true, false, 1)));
    fake.script("vcSetCallsBus", {Answer::notImplemented(), Answer::of({})});
    EXPECT_FALSE(run(LiveStreamService::vcSetCallsBus(true, true, true, 1)));
    EXPECT_TRUE(run(LiveStreamService::vcSetCallsBus(true, true, true, 1)));
    fake.clear();

    fake.script("setExtraMic", {Answer::error("CHANNEL_GONE"), Answer::of({})});
    fake.script("vcSetCallsBus", {Answer::error("CHANNEL_GONE"), Answer::of({})});
    presets().extraMics[0]->gain = 0.7;
    presets().callsAudio.gain = 0.5;
    run(screen->pushActiveScene());
    ASSERT_TRUE(waitUntil([&] { return presets().extraMicsSent.isEmpty() && presets().callsBusSent.isEmpty(); }));
    EXPECT_EQ(fake.count("setExtraMic"), 3);

    run(screen->pushActiveScene());
    settle();
    EXPECT_EQ(sent("setExtraMic", "gain"), (std::vector<std::string>{"0.7", "1", "1", "0.7", "1", "1"}))
        << "the same three again, in the same order";
    EXPECT_EQ(sent("vcSetCallsBus", "gain"), (std::vector<std::string>{"0.5", "0.5"}));
    EXPECT_FALSE(presets().extraMicsSent.isEmpty());

    fake.clear();
    run(screen->pushActiveScene());
    settle();
    EXPECT_EQ(fake.count("setExtraMic"), 0) << "answered sends are not repeated";
    EXPECT_EQ(fake.count("vcSetCallsBus"), 0);
}

TEST_F(LiveAudioDeskTest, ARejoiningGuestGetsItsDeskAudioAgain)
{
    std::vector<CallDeskGuests::Peer> peers{{QStringLiteral("g1"), QStringLiteral("peer-a")}};
    int reapplied = 0;
    CallDeskGuests::install({[&] { return int(peers.size()); }, [&] { return peers; }, [&] { ++reapplied; }});
    EXPECT_EQ(desk->presetDetail(QStringLiteral("calls")), QStringLiteral("1 guest"));
    desk->pcSyncDeskPeers();
    desk->pcSyncDeskPeers();
    EXPECT_EQ(reapplied, 1);
    peers[0].peerId = QStringLiteral("peer-b");
    desk->pcSyncDeskPeers();
    EXPECT_EQ(reapplied, 2);
    EXPECT_EQ(presets().deskPeersSent, QStringLiteral("g1=peer-b"));
}

TEST_F(LiveAudioDeskTest, MutingASceneOwnFile)
{
    // Off air: saved, nothing sent.
    desk->toggleOwnAudioMute(QStringLiteral("b"), QStringLiteral("bed"));
    settle();
    EXPECT_EQ(fake.count("updateSceneAudio"), 0);
    EXPECT_TRUE(state().bookText.contains(QLatin1String("\"muted\":true"))) << state().bookText.toStdString();

    // On air: sent at once with gain 0, then with its volume again.
    state().scenes().active = 1;
    desk->toggleOwnAudioMute(QStringLiteral("b"), QStringLiteral("bed"));
    desk->toggleOwnAudioMute(QStringLiteral("b"), QStringLiteral("bed"));
    settle();
    EXPECT_EQ(sent("updateSceneAudio", "gain"), (std::vector<std::string>{"0.6", "0"}));
    EXPECT_EQ(sent("updateSceneAudio", "id"), (std::vector<std::string>{"bed", "bed"}));
}

TEST_F(LiveAudioDeskTest, PresetVideosInBoxes)
{
    std::optional<LiveAudioDesk::PickedMedia> next{{QStringLiteral("/pics/photo.jpg"), true}};
    desk->pickMedia = [&]() -> QCoro::Task<std::optional<LiveAudioDesk::PickedMedia>> { co_return next; };
    EXPECT_FALSE(run(desk->pcPickPresetVideo(0)));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Please pick a video."));
    EXPECT_FALSE(presets().presetVideos[0]);

    // An empty slot chosen for a box asks for its file first, then fills the box.
    next = {QStringLiteral("/clips/opener.mp4"), false};
    std::vector<LiveAudioDesk::PresetVideoRow> offered;
    desk->chooseSlot = [&](std::vector<LiveAudioDesk::PresetVideoRow> rows) -> QCoro::Task<std::optional<int>> {
        offered = rows;
        co_return 0;
    };
    state().editIdx = 0;
    run(desk->pickPresetVideoFor(0));
    const LiveScene& studio = state().book.landscape.scenes[0];
    ASSERT_TRUE(studio.windows[0]);
    EXPECT_EQ(studio.windows[0]->presetVideo, QStringLiteral("video1"));
    EXPECT_EQ(studio.windows[0]->path, QStringLiteral("/clips/opener.mp4"));
    EXPECT_EQ(offered[0].subtitle, QStringLiteral("Pick a file"));

    // The other box of that scene cannot take it again; a box of another orientation can.
    const auto rows = desk->presetVideoRows(1);
    EXPECT_TRUE(rows[0].inScene);
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("Already in this scene"));
    EXPECT_EQ(rows[1].title, QStringLiteral("Video 2"));
    state().book.portrait.scenes[0].windows[1] = studio.windows[0];

    // Replacing the file changes every linked box in both orientations.
    next = {QStringLiteral("/clips/second.mov"), false};
    EXPECT_TRUE(run(desk->pcPickPresetVideo(0)));
    EXPECT_EQ(state().book.landscape.scenes[0].windows[0]->path, QStringLiteral("/clips/second.mov"));
    EXPECT_EQ(state().book.portrait.scenes[0].windows[1]->path, QStringLiteral("/clips/second.mov"));
    EXPECT_EQ(state().book.portrait.scenes[0].windows[1]->clips, QStringList{"/clips/second.mov"});
    EXPECT_EQ(desk->presets().pcPresetVideoName(0), QStringLiteral("second"));

    // Removing it leaves the boxes on their last file, unlinked.
    presets().presetVideos[0].reset();
    desk->pcPresetVideoSync(0);
    EXPECT_FALSE(state().book.landscape.scenes[0].windows[0]->presetVideo);
    EXPECT_EQ(state().book.portrait.scenes[0].windows[1]->path, QStringLiteral("/clips/second.mov"));
    EXPECT_FALSE(state().book.portrait.scenes[0].windows[1]->presetVideo);
}

TEST_F(LiveAudioDeskTest, ThePresetVideoSheetOnAVirtualScreen)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    presets().presetVideos[1] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/weather_intro.mp4"));
    state().book.landscape.scenes[0].windows[1] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
    state().book.landscape.scenes[0].windows[1]->presetVideo = QStringLiteral("video1");
    presets().presetVideos[0] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
    state().editIdx = 0;
    screen->resize(900, 560);
    screen->show();
    bool done = false;
    auto choosingBody = [&]() -> QCoro::Task<void> {
        co_await desk->pickPresetVideoFor(0);
        done = true;
    };
    auto choosing = choosingBody();
    ZqSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!sheet)
                sheet = top->findChild<ZqSheet*>();
        return sheet && sheet->isVisible();
    }));
    testsupport::spin(300);
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("live_preset_video_sheet")));
    sheet->close(std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(state().book.landscape.scenes[0].windows[0], std::nullopt) << "closed with nothing: the box is unchanged";
}

// ---- The microphone and box sound switches ----

namespace {

// The program scene gets a video, a second video, a web page, a guest and a capture card.
void audioDeskMixedBoxes(LiveScene& scene)
{
    scene.windows.resize(5);
    scene.windows[0] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
    scene.windows[1] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/b.mp4"));
    scene.windows[2] = LiveSource(LiveSourceType::browser, QStringLiteral("https://example.org"));
    scene.windows[3] = LiveSource(LiveSourceType::guest);
    scene.windows[4] = LiveSource(LiveSourceType::decklink);
    scene.windows[0]->audioOn = true;
    scene.windows[1]->audioOn = false;
    scene.windows[2]->audioOn = true;
    scene.windows[3]->audioOn = true;
    scene.windows[4]->audioOn = true;
}

} // namespace

TEST_F(LiveAudioDeskTest, MutingTheMicrophoneOnAProgramSceneWithoutMic1)
{
    state().book.landscape.active = 1;   // "Street" has no mic1
    desk->toggleMicMute();
    settle();
    EXPECT_EQ(sent("setMicMuted", "on"), std::vector<std::string>{"true"}) << "the engine's microphone stays muted";
    EXPECT_EQ(sent("vcSetMicToGuests", "on"), std::vector<std::string>{"false"}) << "the guests stop hearing the host";
    fake.clear();
    desk->toggleMicMute();
    settle();
    EXPECT_EQ(sent("setMicMuted", "on"), std::vector<std::string>{"true"}) << "still no mic1 in the scene";
    EXPECT_EQ(sent("vcSetMicToGuests", "on"), std::vector<std::string>{"true"});
}

TEST_F(LiveAudioDeskTest, BoxSoundSwitchesSendWhatTheProgramSceneHears)
{
    LiveScene& program = state().book.landscape.scenes[0];
    audioDeskMixedBoxes(program);
    audioDeskMixedBoxes(state().book.landscape.scenes[1]);

    // A video turned on silences the other video; every audible box is resent in order.
    desk->toggleSourceMute(1, 0);
    settle();
    EXPECT_TRUE(program.windows[1]->audioOn);
    EXPECT_FALSE(program.windows[0]->audioOn);
    EXPECT_EQ(sent("setWindowAudioEnabled", "win"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(sent("setWindowAudioEnabled", "on"), (std::vector<std::string>{"false", "true", "true", "true", "true"}));
    EXPECT_EQ(sent("setMicMuted", "on").size(), 1u) << "then the microphone rule";

    // A web page turned on silences the videos and leaves pages, guests and cards alone.
    program.windows[2]->audioOn = false;
    fake.clear();
    desk->toggleSourceMute(2, 0);
    settle();
    EXPECT_TRUE(program.windows[2]->audioOn);
    EXPECT_FALSE(program.windows[1]->audioOn);
    EXPECT_TRUE(program.windows[3]->audioOn);
    EXPECT_TRUE(program.windows[4]->audioOn);

    // Another scene changes and is saved, yet sends nothing.
    state().book.landscape.scenes[1].windows[0]->audioOn = false;
    fake.clear();
    desk->toggleSourceMute(0, 1);
    settle();
    EXPECT_TRUE(state().book.landscape.scenes[1].windows[0]->audioOn);
    EXPECT_TRUE(sent("setWindowAudioEnabled", "win").empty());

    // The monitor switch sends only the box switched, without the microphone rule.
    fake.clear();
    desk->toggleSourceMonitor(3, 0);
    settle();
    EXPECT_FALSE(program.windows[3]->monitorOn);
    EXPECT_EQ(sent("setWindowMonitor", "win"), std::vector<std::string>{"3"});
    EXPECT_EQ(sent("setWindowMonitor", "on"), std::vector<std::string>{"false"});
    EXPECT_TRUE(sent("setMicMuted", "on").empty());
}

TEST_F(LiveAudioDeskTest, GuardedSwitchesChangeAndSendNothing)
{
    LiveScene& program = state().book.landscape.scenes[0];
    audioDeskMixedBoxes(program);
    program.windows.push_back(std::nullopt);   // a box without a source
    const std::string before = state().book.encode().toStdString();
    const int scenes = int(state().scenes().scenes.size());
    const int boxes = int(program.windows.size());
    const std::vector<std::pair<int, int>> cases{{0, -1}, {0, scenes}, {boxes, 0}, {boxes - 1, 0}, {-1, 0}};
    for (const auto& [box, scene] : cases) {
        desk->toggleSourceMute(box, scene);
        desk->toggleSourceMonitor(box, scene);
    }
    settle();
    EXPECT_EQ(state().book.encode().toStdString(), before);
    EXPECT_TRUE(sent("setWindowAudioEnabled", "win").empty());
    EXPECT_TRUE(sent("setWindowMonitor", "win").empty());
    EXPECT_TRUE(sent("setMicMuted", "on").empty());
}

TEST_F(LiveAudioDeskTest, TheEchoWarningAnswers)
{
    for (const bool turnOff : {true, false}) {
        SCOPED_TRACE(turnOff ? "Turn off" : "I use headphones");
        int asked = 0;
        desk->askEcho = [&asked, turnOff]() -> QCoro::Task<bool> {
            ++asked;
            co_return turnOff;
        };
        fake.clear();
        if (desk->micMonitor())
            desk->toggleMicMonitor();   // back to off: no warning
        fake.clear();
        asked = 0;
        desk->toggleMicMonitor();
        settle();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(desk->micMonitor(), !turnOff);
        EXPECT_EQ(sent("setMicMonitor", "on"),
                  turnOff ? (std::vector<std::string>{"true", "false"}) : std::vector<std::string>{"true"});
    }
}

TEST_F(LiveAudioDeskTest, TheEchoWarningShowsAHeadsetInAmber)
{
    QWidget over;
    over.resize(900, 640);
    over.show();
    auto echo = MicDialogs::echoWarning(&over);
    QWidget* badge = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        badge = over.findChild<QWidget*>(QStringLiteral("liveDialogBadge"));
        return badge && badge->isVisible();
    }));
    // The 18 px glyph sits in the middle of the 32 px badge: both ear cups of the headset
    // are solid there, where a microphone leaves the badge's faint disc.
    const QImage picture = badge->grab().toImage();
    const QColor amber = QColor::fromRgba(ZqColors::of(badge).amber);
    for (const QPoint cup : {QPoint(10, 17), QPoint(21, 17)}) {
        const QColor seen = picture.pixelColor(cup);
        EXPECT_LE(std::abs(seen.red() - amber.red()) + std::abs(seen.green() - amber.green()) +
                      std::abs(seen.blue() - amber.blue()),
                  12)
            << cup.x() << "," << cup.y() << " " << seen.name().toStdString() << " for " << amber.name().toStdString();
    }
    if (ZqOverlay* o = ZqOverlay::topOf(&over))
        o->hide();
}

TEST_F(LiveAudioDeskTest, ChoosingTheMicrophoneDevice)
{
    fake.script("currentMic", {Answer::of(std::string("USB desk mic"))});
    desk->setMicSource(3);
    settle();
    EXPECT_EQ(desk->micId(), 3);
    EXPECT_EQ(sent("setMicSource", "id"), std::vector<std::string>{"3"});
    EXPECT_TRUE(waitUntil([&] { return desk->micName() == QStringLiteral("USB desk mic"); }));
}

TEST_F(LiveAudioDeskTest, TheMicrophoneTipShowsOnceHoweverItCloses)
{
    int shown = 0;
    desk->showMicTip = [&shown]() -> QCoro::Task<void> {
        ++shown;
        co_return;
    };
    run(desk->maybeShowMicTip());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(run(SettingsService::getLiveMicTipSeen()));
    run(desk->maybeShowMicTip());
    EXPECT_EQ(shown, 1) << "a second opening shows no tip";
}

// ---- The audio mixer dock ----

namespace {

// Two connected guests, one muted on air.
std::vector<CallDeskGuests::Guest> audioDeskGuests()
{
    CallDeskGuests::Guest anna;
    anna.slot = QStringLiteral("g1");
    anna.name = QStringLiteral("Anna Field");
    anna.state = QStringLiteral("live");
    CallDeskGuests::Guest ben;
    ben.slot = QStringLiteral("g2");
    ben.label = QStringLiteral("Guest 2");
    ben.airMuted = true;
    ben.volume = 0.5;
    return {anna, ben};
}

QStringList mixerStrips(const QWidget& dock)
{
    QStringList keys;
    for (const QWidget* w : dock.findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1String("mixerStrip.")) && !w->isHidden() && w->parentWidget() &&
            w->parentWidget()->isVisibleTo(&dock))
            keys << w->objectName().mid(11);
    return keys;
}

} // namespace

TEST(AudioMixerReadout, GainReadouts)
{
    struct Case {
        double gain;
        bool onAir;
        const char* text;
    } cases[] = {{1.0, true, "0.0 dB"},   {1.0005, true, "0.0 dB"}, {0.5, true, "-6.0 dB"},
                 {2.0, true, "6.0 dB"},   {0.0001, true, "-inf dB"}, {0.9988, true, "-0.0 dB"},
                 {1.0, false, "Muted"},   {std::nan(""), true, "-inf dB"}};
    for (const Case& c : cases)
        EXPECT_EQ(AudioMixerDock::readout(c.gain, c.onAir).toStdString(), c.text) << c.gain;
}

TEST_F(LiveAudioDeskTest, TheMixerListsTheProgramScenesSound)
{
    LiveScene& program = state().book.landscape.scenes[0];
    program.audios.push_back(LiveSceneAudio::presetRef(QStringLiteral("mic1")));   // twice: one strip
    audioDeskMixedBoxes(program);
    LiveSource phone(LiveSourceType::ipcam, QStringLiteral("ip1"));
    phone.audioOn = true;
    program.windows.push_back(phone);
    AudioMixerDock dock(*screen);
    EXPECT_EQ(mixerStrips(dock), (QStringList{"mic", "mic2:0", "calls", "win:0", "win:1", "win:2", "win:4", "win:5"}))
        << "each preset key once, then the boxes with sound (a guest box has none of its own, a phone camera has)";
    {
        DeskAudioTab tab(*screen);
        EXPECT_EQ(tab.findChild<QWidget*>(QStringLiteral("audioCard.win:5")), nullptr) << "no Audio tab card for the phone";
        // The tab's card names the main microphone alone; the mixer's strip adds its device.
        auto* mic = tab.findChild<QWidget*>(QStringLiteral("audioCard.mic"));
        ASSERT_NE(mic, nullptr);
        auto* micName = mic->findChild<QLabel*>(QStringLiteral("audioCardLabel"));
        ASSERT_NE(micName, nullptr);
        EXPECT_EQ(micName->text(), QStringLiteral("Mic 1"));
        // Each window card's icon tells its source: a video, a web page, an HDMI input.
        const std::pair<const char*, MixerGlyph::Kind> icons[] = {{"audioCard.win:0", MixerGlyph::Kind::videoCamera},
                                                                  {"audioCard.win:2", MixerGlyph::Kind::globe},
                                                                  {"audioCard.win:4", MixerGlyph::Kind::hdmi}};
        for (const auto& [name, kind] : icons) {
            auto* card = tab.findChild<QWidget*>(QLatin1String(name));
            ASSERT_NE(card, nullptr) << name;
            MixerGlyph* icon = nullptr;
            for (QWidget* w : card->findChildren<QWidget*>())
                if (!icon)
                    icon = dynamic_cast<MixerGlyph*>(w);
            ASSERT_NE(icon, nullptr) << name;
            EXPECT_EQ(int(icon->kind()), int(kind)) << name;
        }
    }
    EXPECT_EQ(AudioMixerDock::winMeterTag(program, 4), QStringLiteral("card:4"));
    EXPECT_EQ(AudioMixerDock::winMeterTag(program, 0), QStringLiteral("win:0"));
    EXPECT_FALSE(dock.findChild<QWidget*>(QStringLiteral("mixerExpand"))) << "no guest: the call strip does not fold";
    EXPECT_FALSE(dock.findChild<QWidget*>(QStringLiteral("mixerGuestRows")));

    // The window strip's gain reaches the engine under "win:<i>"; the release saves.
    auto* strip = dock.findChild<QWidget*>(QStringLiteral("mixerStrip.win:1"));
    ASSERT_TRUE(strip);
    auto* gain = strip->findChild<GainControl*>(QStringLiteral("mixerGain"));
    ASSERT_TRUE(gain);
    gain->slider()->setSliderDown(true);
    gain->slider()->setValue(1500);
    gain->slider()->setSliderDown(false);
    settle();
    EXPECT_EQ(sent("setSourceGain", "tag"), std::vector<std::string>{"win:1"});
    EXPECT_DOUBLE_EQ(program.windows[1]->gain, 1.5);

    // The call strip unfolds into one row per connected guest.
    const auto guests = audioDeskGuests();
    CallDeskGuests::Backend backend;
    backend.connectedGuests = [&] { return int(guests.size()); };
    backend.guests = [&] { return guests; };
    CallDeskGuests::install(backend);
    CallDeskGuests::notify();
    auto* expand = dock.findChild<QToolButton*>(QStringLiteral("mixerExpand"));
    ASSERT_TRUE(expand);
    expand->click();
    EXPECT_TRUE(waitUntil([&] { return dock.findChild<QWidget*>(QStringLiteral("mixerGuest.g2")) != nullptr; }));
    auto* muted = dock.findChild<QWidget*>(QStringLiteral("mixerGuest.g2"));
    QStringList tips;
    for (auto* b : muted->findChildren<QToolButton*>())
        tips << b->toolTip();
    EXPECT_TRUE(tips.contains(QStringLiteral("Muted: click to put on air")));

    // No program scene: nothing listed.
    state().book.landscape.active = -1;
    emit screen->studioChanged();
    EXPECT_TRUE(waitUntil([&] { return mixerStrips(dock).isEmpty(); }));
}

TEST_F(LiveAudioDeskTest, TheMixerOnAVirtualScreen)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    LiveScene& program = state().book.landscape.scenes[0];
    presets().extraMics[1] = LiveExtraMic{6, QStringLiteral("Studio boom"), 0.8, true};
    LiveSceneAudio voice;
    voice.id = QStringLiteral("vo");
    voice.path = QStringLiteral("/audio/intro.final.mp3");
    voice.name = QStringLiteral("intro.final");
    voice.volume = 0.7;
    presets().presetAudioSlots[1] = voice;
    LiveSceneAudio bed;
    bed.id = QStringLiteral("bed");
    bed.path = QStringLiteral("/music/bed.mp3");
    bed.name = QStringLiteral("Morning bed");
    bed.volume = 0.4;
    bed.muted = true;
    program.audios = {LiveSceneAudio::presetRef(QStringLiteral("mic1")), LiveSceneAudio::presetRef(QStringLiteral("mic3")),
                      LiveSceneAudio::presetRef(QStringLiteral("audio2")), bed,
                      LiveSceneAudio::presetRef(QStringLiteral("calls"))};
    program.windows.resize(3);
    program.windows[0] = LiveSource(LiveSourceType::decklink);
    program.windows[1] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/weather.mp4"));
    program.windows[2] = LiveSource(LiveSourceType::browser, QStringLiteral("https://example.org/live"));
    const auto guests = audioDeskGuests();
    CallDeskGuests::Backend backend;
    backend.connectedGuests = [&] { return int(guests.size()); };
    backend.guests = [&] { return guests; };
    CallDeskGuests::install(backend);
    state().desk.callsExpanded = true;
    QWidget window;
    window.setObjectName(QStringLiteral("mixerWindow"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(ZqColors::of().panel));
    window.setPalette(palette);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new AudioMixerDock(*screen, &window));
    window.resize(360, 980);
    window.show();
    testsupport::spin(300);
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    EXPECT_TRUE(window.grab().save(dir + QStringLiteral("/live_audio_mixer.png")));

    // The Audio side tab and two source panels beside it.
    QWidget side;
    side.setAutoFillBackground(true);
    side.setPalette(palette);
    auto* row = new QHBoxLayout(&side);
    row->addWidget(new DeskAudioTab(*screen, &side));
    state().desk.audioKey = QStringLiteral("mic2:1");
    row->addWidget(new AudioSourcePanel(*screen, &side));
    side.resize(760, 980);
    side.show();
    testsupport::spin(300);
    EXPECT_TRUE(side.grab().save(dir + QStringLiteral("/live_audio_tab.png")));
}

// ---- The audio source panel ----

TEST_F(LiveAudioDeskTest, TheSourcePanelResolvesTheOpenKey)
{
    LiveScene& program = state().book.landscape.scenes[0];
    program.windows.resize(2);
    program.windows[0] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
    program.windows[1].reset();
    presets().extraMics[1] = LiveExtraMic{5, QStringLiteral("Boom"), 0.7, false};
    LiveSceneAudio voice;
    voice.id = QStringLiteral("vo");
    voice.path = QStringLiteral("/audio/vo.mp3");
    voice.name = QStringLiteral("vo");
    presets().presetAudioSlots[0] = voice;
    AudioSourcePanel panel(*screen);
    struct Case {
        const char* key;
        const char* kind;
        int number;
    } cases[] = {{"mic", "mic", -1},     {"mic2:1", "mic2", 1}, {"mic2:2", "", -1}, {"file:0", "file", 0},
                 {"file:3", "", -1},     {"win:0", "win", 0},   {"win:x", "", -1},  {"win:1", "", -1},
                 {"win:5", "", -1},      {"own:nope", "", -1},  {"junk", "", -1},   {"mic2:-1", "", -1}};
    for (const Case& c : cases) {
        state().desk.audioKey = QString::fromLatin1(c.key);
        const AudioSourcePanel::Resolved r = panel.resolve();
        EXPECT_EQ(r.kind.toStdString(), c.kind) << c.key;
        EXPECT_EQ(r.number, c.number) << c.key;
    }

    // Each panel's switch rows carry their icon: a microphone on air for the microphones,
    // a speaker for the other sounds, the headphones for the monitor.
    for (const char* key : {"mic", "mic2:1", "file:0", "win:0"}) {
        state().desk.audioKey = QString::fromLatin1(key);
        panel.rebuild();
        const bool isMic = QByteArray(key).startsWith("mic");
        for (const char* row : {"audioOnAir", "audioMonitor"}) {
            auto* rowView = panel.findChild<ZqSwitchRow*>(QLatin1String(row));
            if (!rowView)
                continue;   // a preset file has no monitor switch
            EXPECT_FALSE(rowView->icon().isNull()) << key << " " << row;
            EXPECT_EQ(rowView->icon().glyph() == ZqIcon::Glyph::mic, isMic && QByteArray(row) == "audioOnAir")
                << key << " " << row;
        }
    }

    // "Mic 3" toggles the muted key "mic3".
    state().desk.audioKey = QStringLiteral("mic2:1");
    panel.rebuild();
    auto* section = panel.findChild<ZqSection*>();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->title(), QStringLiteral("Mic 3"));
    auto* onAir = panel.findChild<ZqSwitchRow*>(QStringLiteral("audioOnAir"));
    ASSERT_TRUE(onAir);
    emit onAir->toggled(false);
    EXPECT_TRUE(presets().isMuted(QStringLiteral("mic3")));

    // An audio in both the stage and the program scene: the stage's is edited.
    LiveSceneAudio bed;
    bed.id = QStringLiteral("bed");
    bed.path = QStringLiteral("/music/bed.mp3");
    bed.name = QStringLiteral("Bed");
    state().book.landscape.scenes[0].audios.push_back(bed);
    state().book.landscape.scenes[1].audios = {bed};
    state().editIdx = 1;
    state().desk.audioKey = QStringLiteral("own:bed");
    const AudioSourcePanel::Resolved own = panel.resolve();
    ASSERT_EQ(own.kind, QStringLiteral("own"));
    EXPECT_EQ(own.sceneId, state().stageScene()->id);
}

TEST_F(LiveAudioDeskTest, SourcePanelVolumesAndDevices)
{
    // A muted preset slot sends gain 0 yet stores the new volume.
    LiveSceneAudio voice;
    voice.id = QStringLiteral("vo");
    voice.path = QStringLiteral("/audio/vo.mp3");
    presets().presetAudioSlots[1] = voice;
    presets().setMuted(QStringLiteral("audio2"), true);
    state().previewOn = false;   // a preset slot is told whether or not the preview runs
    desk->setPresetVolume(1, 0.4);
    settle();
    EXPECT_DOUBLE_EQ(presets().presetAudioSlots[1]->volume, 0.4);
    EXPECT_EQ(sent("updateSceneAudio", "gain"), std::vector<std::string>{"0"});

    // An own file's volume with the preview stopped sends nothing.
    fake.clear();
    desk->setOwnVolume(QStringLiteral("b"), QStringLiteral("bed"), 0.3);
    settle();
    EXPECT_TRUE(sent("updateSceneAudio", "gain").empty());
    state().previewOn = true;

    // "Remove" then a device: gain 1.0 and monitor off; another device keeps them.
    presets().extraMics[0]->gain = 1.6;
    presets().extraMics[0]->monitor = true;
    desk->pcSetMicDevice(0, LiveDevice{8, QStringLiteral("Desk two")});
    EXPECT_DOUBLE_EQ(presets().extraMics[0]->gain, 1.6);
    EXPECT_TRUE(presets().extraMics[0]->monitor);
    desk->pcSetMicDevice(0, std::nullopt);
    EXPECT_FALSE(presets().extraMics[0]);
    desk->pcSetMicDevice(0, LiveDevice{8, QString()});
    EXPECT_DOUBLE_EQ(presets().extraMics[0]->gain, 1.0);
    EXPECT_FALSE(presets().extraMics[0]->monitor);
    EXPECT_EQ(presets().extraMics[0]->label, QStringLiteral("Microphone"));

    // The input sheet marks "Automatic" when no entry has the chosen id.
    const std::vector<LiveDevice> mics{{-1, QStringLiteral("Automatic")}, {2, QStringLiteral("USB")}};
    EXPECT_TRUE(AudioSourcePanel::micMarked(mics, 7, -1));
    EXPECT_FALSE(AudioSourcePanel::micMarked(mics, 7, 2));
    EXPECT_TRUE(AudioSourcePanel::micMarked(mics, 2, 2));
    EXPECT_FALSE(AudioSourcePanel::micMarked(mics, 2, -1));

    // The device menu: "Remove" carries -9; an empty list says so.
    std::unique_ptr<QMenu> menu(AudioSourcePanel::deviceMenu(*desk, 0, nullptr));
    QStringList entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            entries << a->text();
    EXPECT_EQ(entries, (QStringList{"No microphones found", "Remove"}));
    EXPECT_EQ(menu->actions().last()->data().toInt(), AudioSourcePanel::kRemoveDevice);
}

// ---- The Audio side tab ----

TEST_F(LiveAudioDeskTest, TheAudioTabReadsInEitherStudioLook)
{
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const char* name = mode == ThemeMode::dark ? "dark" : "light";
        testsupport::AppearanceScope look(AppTheme::buildLight(), mode);
        // On the side panel's ground, as the desk shows it.
        QWidget panel;
        panel.setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(ZqColors::of(&panel).panel).name()));
        auto* column = new QVBoxLayout(&panel);
        auto* tab = new DeskAudioTab(*screen, &panel);
        column->addWidget(tab);
        panel.resize(360, 700);
        panel.show();
        testsupport::drawQueued();
        ASSERT_FALSE(tab->findChildren<GainControl*>().isEmpty()) << name;
        EXPECT_EQ(testsupport::readingFaultsOf(tab).toStdString(), "") << name;
    }
}

TEST_F(LiveAudioDeskTest, TheAudioTab)
{
    const auto guests = audioDeskGuests();
    CallDeskGuests::Backend backend;
    backend.connectedGuests = [&] { return int(guests.size()); };
    backend.guests = [&] { return guests; };
    CallDeskGuests::install(backend);
    EXPECT_EQ(DeskAudioTab::guestNote(true, QStringLiteral("live")), QStringLiteral("Muted"));
    EXPECT_EQ(DeskAudioTab::guestNote(false, QStringLiteral("live")), QStringLiteral("On air"));
    EXPECT_EQ(DeskAudioTab::guestNote(false, QStringLiteral("waiting")), QStringLiteral("Connected \u2014 not in a scene"));

    // No program scene: no scene cards, yet the guests, the monitor and the quality.
    state().book.landscape.active = -1;
    DeskAudioTab tab(*screen);
    EXPECT_TRUE(tab.findChild<QWidget*>(QStringLiteral("audioNoVideo")));
    EXPECT_TRUE(tab.findChild<QWidget*>(QStringLiteral("mmix-g1")));
    EXPECT_TRUE(tab.findChild<QWidget*>(QStringLiteral("mmix-g2")));
    EXPECT_TRUE(tab.findChild<QWidget*>(QStringLiteral("audioHearOnSpeaker")));
    EXPECT_TRUE(tab.findChild<QWidget*>(QStringLiteral("audioQuality")));
    auto* onAir = tab.findChild<QWidget*>(QStringLiteral("mmix-g1"));
    EXPECT_TRUE(onAir->property("streaming").toBool()) << "an unmuted guest on air has the red border";
    EXPECT_FALSE(tab.findChild<QWidget*>(QStringLiteral("mmix-g2"))->property("streaming").toBool());
    // The head and the meter follow the guest's microphone alone; the border needs it on air too.
    struct GuestLook {
        const char* name;
        bool micMuted;
        const char* state;
        bool heard;
        bool redBorder;
    };
    for (const GuestLook& row : {GuestLook{"open, on air", false, "live", true, true},
                                 GuestLook{"open, not in a scene", false, "waiting", true, false},
                                 GuestLook{"muted, on air", true, "live", false, false}}) {
        SCOPED_TRACE(row.name);
        std::vector<CallDeskGuests::Guest> one{guests.front()};
        one.front().micMuted = row.micMuted;
        one.front().state = QString::fromLatin1(row.state);
        CallDeskGuests::Backend shown;
        shown.connectedGuests = [] { return 1; };
        shown.guests = [one] { return one; };
        CallDeskGuests::install(shown);
        DeskAudioTab look(*screen);
        QWidget* card = look.findChild<QWidget*>(QStringLiteral("mmix-g1"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->property("heard").toBool(), row.heard) << "the head is lit exactly while the guest is heard";
        EXPECT_EQ(card->property("streaming").toBool(), row.redBorder);
    }
    CallDeskGuests::install(backend);

    // The quality choice is stored and sent.
    tab.chooseQuality(192000);
    settle();
    EXPECT_EQ(state().audioBitrate, 192000);
    EXPECT_EQ(sent("setAudioBitrate", "bps"), std::vector<std::string>{"192000"});
    EXPECT_EQ(run(SettingsService::getLiveAudioBitrate()), 192000);
}

TEST(PresetNames, TitlesAndPickedFileNames)
{
    const std::vector<std::pair<QString, QString>> titles{
        {"mic1", "Mic 1"}, {"mic3", "Mic 3"}, {"audio1", "Voice over"}, {"audio2", "Background music"},
        {"audio3", "Audio 3"}, {"calls", "Video call audio"}, {"audio9", "Audio 9"}};
    for (const auto& [key, title] : titles)
        EXPECT_EQ(LiveAudioDesk::presetTitle(key), title) << key.toStdString();
    const std::vector<std::tuple<QString, int, QString>> names{
        {"/m/intro.final.mp3", 0, "intro.final"}, {"/m/.mp3", 0, "Voice over"}, {"C:\\m\\bed.wav", 1, "bed"},
        {"/m/name.", 2, "name."}, {"/m/plain", 1, "plain"}};
    for (const auto& [path, slot, name] : names)
        EXPECT_EQ(LiveAudioDesk::presetAudioName(path, slot), name) << path.toStdString();
}

TEST_F(LiveAudioDeskTest, ThePresetSetRules)
{
    // What counts as set up: the fixture has microphone slot 0 and no preset files.
    for (const auto& [key, set] : std::vector<std::pair<QString, bool>>{
             {"mic1", true}, {"calls", true}, {"mic2", true}, {"mic3", false}, {"audio1", false}, {"video1", false}})
        EXPECT_EQ(desk->presetSet(key), set) << key.toStdString();

    // "audio2" on an empty slot asks for a file first; abandoning adds nothing.
    std::vector<std::function<void(QString)>> asked;
    desk->pickAudio = [&](std::function<void(QString)> done) { asked.push_back(std::move(done)); };
    state().bookText = QStringLiteral("untouched");
    desk->pcAddAudioKey(QStringLiteral("a"), QStringLiteral("audio2"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(LivePresetSet::sceneHasAudio(*state().sceneById("a"), "audio2"));
    EXPECT_EQ(state().bookText, QStringLiteral("untouched"));
    asked.front()(QStringLiteral("  "));   // a blank path changes nothing either
    EXPECT_FALSE(presets().presetAudioSlots[1]);

    // A file chosen: the slot is filled (music loops), then the key added and saved.
    desk->pcAddAudioKey(QStringLiteral("a"), QStringLiteral("audio2"));
    asked.back()(QStringLiteral("/music/bed.final.mp3"));
    ASSERT_TRUE(presets().presetAudioSlots[1]);
    EXPECT_EQ(presets().presetAudioSlots[1]->id, QStringLiteral("preset-audio-2"));
    EXPECT_EQ(presets().presetAudioSlots[1]->name, QStringLiteral("bed.final"));
    EXPECT_TRUE(presets().presetAudioSlots[1]->loop);
    EXPECT_TRUE(LivePresetSet::sceneHasAudio(*state().sceneById("a"), "audio2"));
    EXPECT_NE(state().bookText, QStringLiteral("untouched"));

    // A key the scene holds already: unchanged, nothing saved.
    const std::size_t held = state().sceneById("a")->audios.size();
    state().bookText = QStringLiteral("untouched");
    desk->addPresetToScene(QStringLiteral("a"), QStringLiteral("mic2"));
    desk->pcAddAudioKey(QStringLiteral("a"), QStringLiteral("audio2"));
    EXPECT_EQ(state().sceneById("a")->audios.size(), held);
    EXPECT_EQ(state().bookText, QStringLiteral("untouched"));
    EXPECT_EQ(asked.size(), 2u) << "a filled slot is not asked for again";

    // A first voice over plays once; replacing keeps volume, loop and monitor.
    desk->pcPickPresetAudio(0);
    asked.back()(QStringLiteral("/voice/take1.wav"));
    ASSERT_TRUE(presets().presetAudioSlots[0]);
    EXPECT_FALSE(presets().presetAudioSlots[0]->loop);
    presets().presetAudioSlots[0]->volume = 0.4;
    presets().presetAudioSlots[0]->loop = true;
    presets().presetAudioSlots[0]->monitor = false;
    bool then = false;
    desk->pcPickPresetAudio(0, [&] { then = true; });
    asked.back()(QStringLiteral("/voice/take2.wav"));
    EXPECT_TRUE(then);
    const LiveSceneAudio& replaced = *presets().presetAudioSlots[0];
    EXPECT_EQ(replaced.path, QStringLiteral("/voice/take2.wav"));
    EXPECT_EQ(replaced.name, QStringLiteral("take2"));
    EXPECT_DOUBLE_EQ(replaced.volume, 0.4);
    EXPECT_TRUE(replaced.loop);
    EXPECT_FALSE(replaced.monitor);

    // Removing a slot keeps the scenes' references to its key.
    desk->pcRemovePresetAudio(1);
    EXPECT_FALSE(presets().presetAudioSlots[1]);
    EXPECT_TRUE(LivePresetSet::sceneHasAudio(*state().sceneById("a"), "audio2"));
    EXPECT_FALSE(desk->presetSet(QStringLiteral("audio2")));
}

TEST_F(LiveAudioDeskTest, ThePresetsTabSections)
{
    presets().presetAudioSlots[1] = LiveSceneAudio();
    presets().presetAudioSlots[1]->id = QStringLiteral("preset-audio-2");
    presets().presetAudioSlots[1]->path = home.path("gone.mp3");
    presets().presetAudioSlots[1]->name = QStringLiteral("gone");
    presets().presetVideos[0] = LiveSource(LiveSourceType::video, home.path("gone.mp4"));
    PresetAudioSections sections(*screen);
    // The rows of the latest build: an earlier one is hidden until it is deleted.
    auto shown = [&]<typename W>(W*, const char* name) -> W* {
        for (W* w : sections.findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(&sections))
                return w;
        return nullptr;
    };
    auto tile = [&](const char* name) { return shown(static_cast<ZqTile*>(nullptr), name); };
    for (const char* name : {"presetMic.mic1", "presetMic.mic2", "presetMic.mic3", "presetFile.audio1",
                             "presetFile.audio2", "presetCalls", "presetVideo.video1", "presetVideo.video2"})
        EXPECT_TRUE(tile(name)) << name;
    EXPECT_EQ(tile("presetMic.mic3")->subtitle(), QStringLiteral("Not set yet"));
    EXPECT_EQ(tile("presetFile.audio2")->subtitle(), QStringLiteral("File missing"));
    EXPECT_EQ(tile("presetVideo.video1")->subtitle(), QStringLiteral("File missing"));
    EXPECT_EQ(tile("presetCalls")->subtitle(), QStringLiteral("Every guest"));
    // A set microphone slot: its chooser box leads with the voice-settings icon.
    LiveExtraMic boom;
    boom.device = 2;
    boom.label = QStringLiteral("Boom");
    presets().extraMics[0] = boom;
    sections.rebuild();
    ZqTile* chooser = tile("presetMicChooser");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->title(), QStringLiteral("Boom"));
    EXPECT_EQ(chooser->icon().glyph(), ZqIcon::Glyph::voiceSettings);

    // The muted preset file shows "Muted" once its file exists; "Remove" empties it.
    QFile file(presets().presetAudioSlots[1]->path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    desk->toggleAudioKeyMute(QStringLiteral("audio2"));
    ASSERT_TRUE(waitUntil([&] { return tile("presetFile.audio2") && tile("presetFile.audio2")->subtitle() == "Muted"; }));
    auto* remove = shown(static_cast<QAbstractButton*>(nullptr), "presetFile.audio2.remove");
    ASSERT_TRUE(remove);
    remove->click();
    EXPECT_FALSE(presets().presetAudioSlots[1]);
    ASSERT_TRUE(waitUntil([&] { return tile("presetFile.audio2") && tile("presetFile.audio2")->subtitle() == "Not set yet"; }));

    // "Remove" on a preset video lets its boxes go.
    state().sceneById("a")->windows[0] = LiveSource(LiveSourceType::video, QStringLiteral("/v/old.mp4"));
    state().sceneById("a")->windows[0]->presetVideo = QStringLiteral("video1");
    auto* removeVideo = shown(static_cast<QAbstractButton*>(nullptr), "presetVideo.video1.remove");
    ASSERT_TRUE(removeVideo);
    removeVideo->click();
    EXPECT_FALSE(presets().presetVideos[0]);
    EXPECT_FALSE(state().sceneById("a")->windows[0]->presetVideo);
}

TEST_F(LiveAudioDeskTest, AnEmptyMicSlotsFirstMenuListsTheMicrophones)
{
    fake.script("availableMicsResult", {Answer::of(std::string("-1|Automatic\n2|Boom\n5|Lapel"))});
    QWidget window;
    window.resize(360, 900);
    auto* sections = new PresetAudioSections(*screen, &window);
    sections->resize(360, 900);
    window.show();
    settle();
    ASSERT_FALSE(desk->deskMics().has_value()) << "building the section asks the engine nothing";
    ZqTile* empty = nullptr;
    for (ZqTile* t : sections->findChildren<ZqTile*>(QStringLiteral("presetMic.mic3")))
        if (t->isVisibleTo(sections))
            empty = t;
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->subtitle(), QStringLiteral("Not set yet"));
    // The first click opens the menu at once; the list the click asks for fills it.
    testsupport::clickThroughWindow(empty);
    QPointer<QMenu> menu;
    const auto entries = [&] {
        QStringList out;
        for (QMenu* m : window.findChildren<QMenu*>(QStringLiteral("audioDeviceMenu")))
            if (m->isVisible())
                menu = m;
        if (menu)
            for (const QAction* action : menu->actions())
                out << action->text();
        return out.join(QLatin1Char('|'));
    };
    EXPECT_TRUE(waitUntil([&] { return entries() == QStringLiteral("Boom|Lapel"); }, 3000)) << entries().toStdString();
    if (menu)
        menu->close();
}

namespace {

int presetChooserAsks = 0;

QCoro::Task<QStringList> givingUpChooser(MediaService::FileChoice)
{
    ++presetChooserAsks;
    co_return QStringList{};
}

} // namespace

TEST_F(LiveAudioDeskTest, AnEmptyPresetVideoSlotPicksThroughTheStudiosMediaPicker)
{
    // The studio's picker sheet asks for the file once it is drawn; a plain file dialog
    // would let a picked video skip the normalising flow.
    presetChooserAsks = 0;
    MediaService::setFileChooserForTesting(givingUpChooser);
    screen->resize(1280, 800);
    screen->show();
    QWidget window;
    window.resize(360, 900);
    auto* sections = new PresetAudioSections(*screen, &window);
    sections->resize(360, 900);
    window.show();
    settle();
    ZqTile* empty = nullptr;
    for (ZqTile* t : sections->findChildren<ZqTile*>(QStringLiteral("presetVideo.video1")))
        if (t->isVisibleTo(sections))
            empty = t;
    ASSERT_NE(empty, nullptr);
    bool plainDialog = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&plainDialog] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                plainDialog = true;
                dialog->reject();
            }
    });
    closer.start(50);
    testsupport::clickThroughWindow(empty);
    EXPECT_TRUE(waitUntil([&] { return presetChooserAsks == 1 || plainDialog; }, 5000));
    EXPECT_EQ(presetChooserAsks, 1);
    EXPECT_FALSE(plainDialog);
    // Given up: the sheet goes and the slot stays empty.
    EXPECT_TRUE(waitUntil([&] { return screen->findChildren<UnifiedPickerSheet*>().isEmpty() ||
                                       !screen->findChild<UnifiedPickerSheet*>()->isVisible(); }, 5000));
    EXPECT_FALSE(presets().presetVideos[0]);
    MediaService::setFileChooserForTesting({});
}

TEST_F(LiveAudioDeskTest, TheDeskSoundPicturesOnAVirtualScreen)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor::fromRgba(ZqColors::of().panel));
    auto shoot = [&](QWidget& w, const char* name) {
        w.setAutoFillBackground(true);
        w.setPalette(palette);
        w.show();
        testsupport::spin(300);
        EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"))) << name;
    };
    LiveScene& program = state().book.landscape.scenes[0];
    program.audios.push_back(LiveSceneAudio::presetRef(QStringLiteral("audio2")));
    presets().extraMics[1] = LiveExtraMic{6, QStringLiteral("Studio boom"), 1.5, true};
    const QString bed = home.path("morning bed.mp3");
    QFile bedFile(bed);
    ASSERT_TRUE(bedFile.open(QIODevice::WriteOnly));
    bedFile.close();
    desk->pickAudio = [bed](std::function<void(QString)> done) { done(bed); };
    desk->pcPickPresetAudio(1);
    desk->toggleAudioKeyMute(QStringLiteral("mic3"));
    presets().presetVideos[1] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/moved away.mp4"));

    // The desk's dock row at 919 px: controls, scenes, sources and the mixer.
    ASSERT_TRUE(screen->desk() && screen->desk()->docks());
    QWidget row;
    auto* rowColumn = new QVBoxLayout(&row);
    rowColumn->setContentsMargins(4, 4, 4, 4);
    rowColumn->addWidget(new DeskDocks(*screen->desk(), &row));
    row.resize(919, 300);
    shoot(row, "live_audio_dock_row");

    // The Presets tab's sound sections.
    QWidget presetsTab;
    auto* presetsColumn = new QVBoxLayout(&presetsTab);
    auto* sections = new PresetAudioSections(*screen, &presetsTab);
    presetsColumn->addWidget(sections);
    presetsColumn->addStretch(1);
    presetsTab.resize(320, 1180);
    for (ZqSection* s : sections->findChildren<ZqSection*>())
        if (s->isFolded())
            s->tapHeader();
    shoot(presetsTab, "live_presets_audio_video");

    // The Audio tab while the engine reports the microphone stopped.
    fake.script("sourceLevels", {Answer::of(std::string("micdead=1|mic=0|mic3=0.4|guest:g1=0.6"))});
    QWidget audioTab;
    auto* tabColumn = new QVBoxLayout(&audioTab);
    auto* tab = new DeskAudioTab(*screen, &audioTab);
    tabColumn->addWidget(tab);
    audioTab.resize(340, 900);
    audioTab.show();
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(130);
        return tab->findChild<QWidget*>(QStringLiteral("micDeadNotice")) != nullptr;
    }));
    shoot(audioTab, "live_audio_tab_notice");

    // Each source panel the mixer opens, and the empty state.
    LiveSceneAudio own;
    own.id = QStringLiteral("bed");
    own.path = bed;
    own.name = QStringLiteral("Morning bed");
    own.volume = 0.4;
    program.audios.push_back(own);
    program.windows[1] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/weather.mp4"));
    for (const char* key : {"mic", "mic2:1", "file:1", "own:bed", "win:1", "win:x"}) {
        state().desk.audioKey = QString::fromLatin1(key);
        QWidget host;
        auto* hostColumn = new QVBoxLayout(&host);
        hostColumn->addWidget(new AudioSourcePanel(*screen, &host));
        host.resize(300, 420);
        shoot(host, ("live_audio_source_" + QString::fromLatin1(key).replace(QLatin1Char(':'), QLatin1Char('_')))
                        .toLatin1().constData());
    }

    // The microphone tip and the echo warning over a studio-sized window.
    QWidget over;
    over.resize(900, 640);
    over.show();
    auto tip = MicDialogs::micTip(&over);
    shoot(over, "live_mic_tip");
    if (ZqOverlay* o = ZqOverlay::topOf(&over))
        o->hide();
    QWidget overEcho;
    overEcho.resize(900, 640);
    overEcho.show();
    auto echo = MicDialogs::echoWarning(&overEcho);
    shoot(overEcho, "live_echo_warning");
}

TEST_F(LiveAudioDeskTest, TheGuestsPanelsAudioRow)
{
    const auto guests = audioDeskGuests();
    std::vector<std::pair<QString, bool>> airMuted, listen;
    CallDeskGuests::Backend backend;
    backend.connectedGuests = [&] { return int(guests.size()); };
    backend.guests = [&] { return guests; };
    backend.setAirMuted = [&](const QString& slot, bool on) { airMuted.emplace_back(slot, on); };
    backend.setListen = [&](const QString& slot, bool on) { listen.emplace_back(slot, on); };
    CallDeskGuests::install(backend);
    const auto& rowFor = screen->hooks().scenes.guestAudioRow;
    ASSERT_TRUE(rowFor) << "the desk gives the guests panel its audio rows";
    QWidget host;
    EXPECT_EQ(rowFor(QStringLiteral("invited-only"), &host), nullptr) << "a guest not connected has no row";

    // The muted guest: its on-air button offers to put it back, each tap asks the opposite.
    QWidget* row = rowFor(QStringLiteral("g2"), &host);
    ASSERT_TRUE(row);
    auto* air = row->findChild<QToolButton*>(QStringLiteral("guestOnAir"));
    auto* ears = row->findChild<QToolButton*>(QStringLiteral("guestListen"));
    ASSERT_TRUE(air && ears);
    EXPECT_EQ(air->toolTip(), QStringLiteral("Muted: click to put on air"));
    EXPECT_EQ(ears->toolTip(), QStringLiteral("Listen on"));
    EXPECT_EQ(air->size(), QSize(28, 26));
    air->click();
    ears->click();
    EXPECT_EQ(airMuted, (std::vector<std::pair<QString, bool>>{{"g2", false}}));
    EXPECT_EQ(listen, (std::vector<std::pair<QString, bool>>{{"g2", false}}));
    EXPECT_EQ(rowFor(QStringLiteral("g1"), &host)->findChild<QToolButton*>(QStringLiteral("guestOnAir"))->toolTip(),
              QStringLiteral("On air: click to mute"));

    // The volume reaches the engine as the guest's source gain.
    auto* volume = row->findChild<GainControl*>(QStringLiteral("guestVolume"));
    ASSERT_TRUE(volume);
    volume->slider()->setSliderDown(true);
    volume->slider()->setValue(1500);
    volume->slider()->setSliderDown(false);
    settle();
    EXPECT_EQ(sent("setSourceGain", "tag"), std::vector<std::string>{"guest:g2"});
}
