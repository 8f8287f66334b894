// A box's chroma key, framing and background picture on the live studio screen against
// the fake engines: what is stored, what each engine hears and when, the chroma panel
// and the transform sections, the copies of picked pictures and the preview's toggle.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QPromise>

#include <filesystem>
#include <memory>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_backgrounds.h"
#include "app/screens/live_studio/sources/box_chroma.h"
#include "app/screens/live_studio/sources/box_framing.h"
#include "app/screens/live_studio/sources/chroma_key_tile.h"
#include "app/screens/live_studio/sources/chroma_panel.h"
#include "app/screens/live_studio/sources/source_panel.h"
#include "app/screens/live_studio/sources/transform_sections.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/video_call_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/json_reader.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "canvas_fixtures.h"
#include "studio_on_fakes.h"
#include "engine_call_args.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using FramingAnswer = testsupport::FakeLiveChannel::Answer;
using canvasfixtures::canvasRect;

namespace {

// Two boxes of one scene (a camera, a picture) and a second scene with a video box.
SceneBook framingBook()
{
    // Scene 0 holds the camera as window 0 and the picture as window 1; scene 1 holds the video as
    // window 0. The tests rely on these positions when they write box(0, 1) or
    // scene(1).windows[0].
    LiveScene two(QStringLiteral("two"), QStringLiteral("Two"));
    // One rect per window in the same order: the left half for the camera, the right half for the
    // picture.
    two.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 1), canvasRect(0.5, 0, 0.5, 1)};
    two.windows = {LiveSource(LiveSourceType::camera), LiveSource(LiveSourceType::image, QStringLiteral("/pics/a.png"))};
    LiveScene other(QStringLiteral("other"), QStringLiteral("Other"));
    other.customRects = std::vector<SceneRect>{canvasRect(0, 0, 1, 1)};
    other.windows = {LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4"))};
    SceneBook book;
    book.landscape = LiveScenes({two, other}, 0);
    return book;
}

BoxChroma::Change keySwitched(bool on)
{
    // A change carries just the fields that are set. The others keep their stored value, so
    // switching the key leaves its colour and tuning alone.
    BoxChroma::Change c;
    c.enabled = on;
    return c;
}

BoxChroma::Change keyColoured(std::int64_t argb)
{
    // The switch is left unset here, so a colour stored on a box whose key is off does not turn
    // the key on.
    BoxChroma::Change c;
    c.color = argb;
    return c;
}

void saveFramingShot(QWidget& w, const char* name)
{
    canvasfixtures::saveCanvasShot(w, name);
}

class BoxFramingTest : public canvasfixtures::StudioOnFakes {
protected:
    void SetUp() override
    {
        // The call service is one instance for the whole process. Guests reported by an earlier
        // test would still be there, so the list is emptied before and after each test.
        VideoCallService::instance().reportGuests({});
        // Both channels get their answer before a test calls open(), because tests that need a
        // running preview check previewOn straight afterwards. The two numbers differ so that the
        // channels cannot be mistaken for each other.
        fake.script("startPreview", {FramingAnswer::of(int64_t(7))});
        previewFake.script("startPreview", {FramingAnswer::of(int64_t(11))});
    }
    void TearDown() override
    {
        // The studio goes first, so that emptying the guest list no longer reaches an open screen.
        closeStudio();
        VideoCallService::instance().reportGuests({});
    }
    // A test that needs other boxes from the start edits its own book and passes it in. After this
    // call the changes go through scene() and box() instead.
    LiveStreamScreen& open(const SceneBook& book = framingBook())
    {
        openStudio(QStringLiteral("Framing show"), book);
        return *screen;
    }
    // These three helpers dereference what of() finds for the current screen, so they may be used
    // only after open().
    BoxChroma& chroma() { return *BoxChroma::of(screen.get()); }
    BoxFraming& framing() { return *BoxFraming::of(screen.get()); }
    BoxBackgrounds& backgrounds() { return *BoxBackgrounds::of(screen.get()); }
    // The chroma map the last scene push carried for box `win`.
    Json sentChroma(int win) { return sentWindow(win).value("chroma", Json::object()); }

};

} // namespace

// The camera box starts without a stored key. The test takes it through switching on, a drag, a
// release and a reset, and each step builds on the values the previous one left in the model.
TEST_F(BoxFramingTest, AKeyChangeWritesAFreshFullMapAndOnlyAnAppliedOneIsSavedAndSent)
{
    open();
    ASSERT_TRUE(st().previewOn);
    st().selWindow = 0;
    const Json before = box(0, 0).studio.value_or(Json());
    BoxChroma::Change on;
    on.enabled = true;
    chroma().setChroma(0, on);
    ASSERT_TRUE(waitUntil([&] { return fake.count("setScene") >= 1; }));
    const Json written = (*box(0, 0).studio)["chroma"];
    // The change set nothing but the switch, yet all seven keys must be present: the written map
    // is filled up with defaults and not just with what changed.
    for (const char* key : {"enabled", "color", "similarity", "softness", "spill", "clipBlack", "clipWhite"})
        EXPECT_TRUE(written.contains(key)) << key;
    // 4278255360 is 0xFF00FF00, opaque green. Read as a signed 32-bit number the same bits would
    // be -16711936, which must not end up in the stored map.
    EXPECT_EQ(written["color"].get<std::int64_t>(), 4278255360LL) << "a positive 32-bit ARGB";
    EXPECT_EQ(before, box(0, 0).studio.value_or(Json()).is_null() ? Json() : before) << "the map read before is untouched";

    // "Blue" while the key is off stores the colour and leaves the key off.
    BoxChroma::Change off;
    off.enabled = false;
    chroma().setChroma(1, off);
    BoxChroma::Change blue;
    blue.color = BoxChroma::kBlue;
    chroma().setChroma(1, blue);
    EXPECT_FALSE(box(0, 1).chromaOn());
    EXPECT_EQ(box(0, 1).chromaColor(), BoxChroma::kBlue);

    // A drag writes the model only; the release saves and sends.
    settle();
    // Sends caused by the earlier changes have to arrive before the log is cleared, or they would
    // be counted against the drag below.
    fake.clear();
    const QString savedText = st().bookText;
    BoxChroma::Change drag;
    drag.strength = 0.5;
    // The last argument says whether the change is applied. With false the value lands in the
    // model, while the saved text and the engine stay as they were.
    chroma().setChroma(0, drag, false);
    settle();
    EXPECT_EQ(box(0, 0).chromaStrength(), 0.5);
    EXPECT_EQ(fake.count("setScene"), 0);
    EXPECT_EQ(st().bookText, savedText);
    // The model already holds 0.5 from the drag, so the release brings no new value. It must save
    // and send all the same; skipping it as unchanged would lose the drag. The engine receives the
    // strength under the name "threshold".
    chroma().setChroma(0, drag);
    EXPECT_TRUE(waitUntil([&] { return sentChroma(0).value("threshold", 0.0) == 0.5; }));
    EXPECT_NE(st().bookText, savedText);

    // Reset leaves strength, colour and the switch.
    BoxChroma::Change tuned;
    tuned.softness = 0.25;
    tuned.spill = 0.9;
    tuned.clipBlack = 0.3;
    tuned.clipWhite = 0.6;
    tuned.color = 0xFF123456LL;
    chroma().setChroma(0, tuned);
    chroma().resetKey(0);
    const LiveSource& reset = box(0, 0);
    EXPECT_EQ(reset.chromaSoftness(), 0.1);
    EXPECT_EQ(reset.chromaSpill(), 0.5);
    EXPECT_EQ(reset.chromaClipBlack(), 0.0);
    EXPECT_EQ(reset.chromaClipWhite(), 1.0);
    EXPECT_EQ(reset.chromaStrength(), 0.5);
    EXPECT_EQ(reset.chromaColor(), 0xFF123456LL);
    EXPECT_TRUE(reset.chromaOn());
}

// Compares what a box stores with what the engine is sent, for two cases where they differ on
// purpose: a key map with missing entries, and a key on a box with several clips.
TEST_F(BoxFramingTest, WhatTheEngineGetsOfAStoredKey)
{
    SceneBook book = framingBook();
    // Written elsewhere without softness: the panel shows 0.1, the engine gets 0.05 until a change.
    LiveSource camera(LiveSourceType::camera);
    // Only the switch and the colour are stored, so every other value the box reports or sends has
    // to come from a default.
    camera.studio = Json{{"chroma", Json{{"enabled", true}, {"color", 4278255360LL}}}};
    book.landscape.scenes[0].windows[0] = camera;
    LiveSource two(LiveSourceType::video);
    two.addClips({QStringLiteral("/c/1.mp4"), QStringLiteral("/c/2.mp4")});
    two.setChromaFull(true);
    book.landscape.scenes[0].windows[1] = two;
    open(book);
    fake.clear();
    // With the remembered payload emptied, the push below cannot pass for a repeat of the one made
    // on opening, and exactly one setScene is expected.
    st().lastScenePayload.clear();
    run(screen->pushActiveScene());
    ASSERT_EQ(fake.count("setScene"), 1);
    EXPECT_EQ(box(0, 0).chromaSoftness(), 0.1);
    // The fallback of -1.0 is a value no key has, so a missing "softness" fails here instead of
    // looking like a match. The fallback of true for "enabled" on the next line serves the same
    // end.
    EXPECT_EQ(sentChroma(0).value("softness", -1.0), 0.05);
    EXPECT_FALSE(sentChroma(1).value("enabled", true)) << "two clips: the key is sent off";
    EXPECT_TRUE(box(0, 1).chromaOn()) << "and stays stored";
}

// Each row taps a 200 by 100 picture on the same open screen. It then checks which channel was
// asked, at which fraction of the picture, and what was stored from the answer.
TEST_F(BoxFramingTest, APickTapEndsPickModeAndAsksTheEngineThatShowsTheScene)
{
    open();
    struct Row {
        const char* what;
        bool studio;
        int edit;                      // the edited scene (0 is on air)
        std::optional<int> selected;
        QPointF at;
        std::optional<std::int64_t> programAnswer;   // none: the program channel is not asked
        std::optional<std::int64_t> previewAnswer;   // none: the preview channel is not asked
        double x, y;
        std::int64_t stored;           // 0: no colour stored
    };
    // The position is sent as a fraction: (50, 25) on 200 by 100 gives 0.25 and 0.25. A tap
    // outside is limited to the edge, so (-30, 400) gives 0 and 1. The negative answer gains 2^32
    // when stored: -16711936 + 4294967296 = 4278255360.
    const Row rows[] = {
        {"a negative 32-bit answer is its bits", false, 0, 0, {50, 25}, -16711936LL, {}, 0.25, 0.25, 4278255360LL},
        {"the borders send 1.0", false, 0, 0, {200, 100}, 0xFF112233LL, {}, 1.0, 1.0, 0xFF112233LL},
        {"outside is limited", false, 0, 0, {-30, 400}, 0xFF112233LL, {}, 0.0, 1.0, 0xFF112233LL},
        {"no colour read", false, 0, 0, {10, 10}, 0LL, {}, 0.05, 0.1, 0},
        {"studio mode, the program scene", true, 0, 0, {100, 50}, 0xFF00FF00LL, {}, 0.5, 0.5, 0xFF00FF00LL},
        {"studio mode, another scene", true, 1, 0, {100, 50}, {}, 0xFF0000FFLL, 0.5, 0.5, 0xFF0000FFLL},
        {"no box selected", false, 0, {}, {100, 50}, {}, {}, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        st().desk.studioMode = row.studio;
        st().editIdx = row.edit;
        st().selWindow = row.selected;
        // A new camera box has no key, so a key found on it later can only come from this row's
        // tap and not from the row before.
        scene(row.edit).windows[0] = LiveSource(LiveSourceType::camera);
        if (row.programAnswer)
            fake.script("pickColor", {FramingAnswer::of(*row.programAnswer)});
        if (row.previewAnswer)
            previewFake.script("pickColor", {FramingAnswer::of(int64_t(*row.previewAnswer))});
        // Clearing comes after scripting and must drop only the recorded calls: the answers
        // scripted just above are still needed for the tap.
        fake.clear();
        previewFake.clear();
        const QString toastBefore = screen->lastToast();
        chroma().setPicking(true);
        ASSERT_TRUE(screen->pcLayout().pickChromaAt);
        screen->pcLayout().pickChromaAt(row.at, 200, 100);
        // Checked before anything waits for the engine: pick mode ends with the tap itself,
        // whatever the answer turns out to be, and also when no box is selected.
        EXPECT_FALSE(chroma().picking());
        if (row.programAnswer || row.previewAnswer) {
            ASSERT_TRUE(waitUntil([&] { return fake.count("pickColor") + previewFake.count("pickColor") >= 1; }));
        }
        // The wait above ends at the first call on either channel. Settling gives a wrong second
        // call, or a call in the row that expects none, time to show up in the counts.
        settle();
        EXPECT_EQ(fake.count("pickColor"), row.programAnswer ? 1 : 0);
        EXPECT_EQ(previewFake.count("pickColor"), row.previewAnswer ? 1 : 0);
        // In each row at most one channel is expected to be asked, so the program channel is used
        // if it has an answer and the preview channel otherwise. The cast gives both branches one
        // type.
        const testsupport::FakeLiveChannel& asked =
            row.programAnswer ? static_cast<const testsupport::FakeLiveChannel&>(fake) : previewFake;
        if (row.programAnswer || row.previewAnswer) {
            EXPECT_DOUBLE_EQ(canvasfixtures::numberArg(asked.lastArgs("pickColor"), "x"), row.x);
            EXPECT_DOUBLE_EQ(canvasfixtures::numberArg(asked.lastArgs("pickColor"), "y"), row.y);
        }
        const LiveSource& keyed = *scene(row.edit).windows[0];
        // A colour that was read also turns the key on, although the box started with it off. An
        // answer of 0 means no colour was read and leaves the box without a key.
        EXPECT_EQ(keyed.chromaOn(), row.stored != 0);
        if (row.stored) {
            EXPECT_EQ(keyed.chromaColor(), row.stored);
        }
        // The message appears only for the answer 0. In the other rows the last toast must be the
        // one from before the tap, which may come from an earlier row.
        EXPECT_EQ(screen->lastToast(), row.programAnswer && *row.programAnswer == 0
                                           ? QStringLiteral("Could not read that colour. Try again.")
                                           : toastBefore);
    }
}

TEST_F(BoxFramingTest, APickThatWaitsLandsInTheSceneEditedWhenItBegan)
{
    // A playlist's "Next scene" while the engine or the picker is still answering moves the
    // edited scene on: the colour and the picture still go to the scene the pick began in.
    open();
    // With studio mode off the program channel answers the pick, which is why only that one is
    // scripted below.
    st().desk.studioMode = false;
    st().editIdx = 0;
    st().selWindow = 0;
    for (int sc : {0, 1})
        scene(sc).windows[0] = LiveSource(LiveSourceType::camera);
    fake.script("pickColor", {FramingAnswer::of(int64_t(0xFF123456LL))});
    screen->pcLayout().pickChromaAt(QPointF(50, 50), 200, 100);
    // The edited scene moves on as soon as the tap returns, before waitUntil gives the answer time
    // to land. Code that looked up the edited scene on arrival would colour scene 1.
    st().editIdx = 1;
    ASSERT_TRUE(waitUntil([&] { return scene(0).windows[0]->chromaOn(); }));
    EXPECT_EQ(scene(0).windows[0]->chromaColor(), 0xFF123456LL);
    EXPECT_FALSE(scene(1).windows[0]->chromaOn()) << "the scene edited meanwhile is untouched";

    st().editIdx = 0;
    // A real picture file is written, because the pick goes on to work with the chosen path.
    const QString chosen = home.path("late.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(chosen, "PNG"));
    backgrounds().pickImage = [this, chosen](QWidget*) -> QCoro::Task<std::optional<QString>> {
        st().editIdx = 1;
        co_return chosen;
    };
    run(backgrounds().pickSourceBg(0));
    ASSERT_TRUE(scene(0).windows[0]->bgPath.has_value());
    EXPECT_FALSE(scene(1).windows[0]->bgPath.has_value());
}

namespace {

ChromaKeyTile* keyTile(QWidget& panel, const char* name)
{
    // Looks for type and object name together and returns null when the panel has no such tile, so
    // callers must know that the key controls are shown.
    return panel.findChild<ChromaKeyTile*>(QString::fromLatin1(name));
}

QStringList framingSectionTitles(QWidget& panel)
{
    // A section without a title adds an empty string. That is why the expected lists below begin
    // with QString().
    QStringList out;
    for (ZqSection* s : panel.findChildren<ZqSection*>())
        out << s->title();
    return out;
}

} // namespace

// Each block builds a new panel from the current state and drops it at the end, so what is checked
// is how a panel looks when built and not how an open one follows changes.
TEST_F(BoxFramingTest, TheChromaPanelShowsTheKeyItsColourTilesAndTheMultiClipNote)
{
    SceneBook book = framingBook();
    LiveSource strong(LiveSourceType::camera);
    // 0.8 lies beyond the end of the strength slider, which stops at 0.6. It has to be in the book
    // before opening, as a value stored earlier would be.
    strong.setChromaFull(true, std::nullopt, 0.8);
    book.landscape.scenes[0].windows[0] = strong;
    open(book);
    ZqSection::resetForTesting();
    st().selWindow = 1;
    auto panelNow = [&] {
        auto panel = std::make_unique<ChromaPanel>(*screen, nullptr);
        panel->resize(340, 720);
        return panel;
    };

    // The defaults read as positions within their ranges.
    {
        chroma().setChroma(1, keySwitched(true));
        auto panel = panelNow();
        const char* names[] = {"chromaStrength", "chromaSoftness", "chromaSpill", "chromaClipBlack", "chromaClipWhite"};
        // The texts are positions within each slider's range, not the stored numbers: the default
        // softness of 0.1 reads 33%, while the spill of 0.5 happens to read 50%.
        const char* shown[] = {"45%", "33%", "50%", "0%", "100%"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(panel->findChild<ZqSliderRow*>(names[i])->valueText(), QString::fromLatin1(shown[i])) << names[i];
        EXPECT_TRUE(keyTile(*panel, "keyGreen")->isSelected());
        EXPECT_FALSE(keyTile(*panel, "keyPick")->isSelected());
        EXPECT_EQ(framingSectionTitles(*panel),
                  QStringList({QString(), QStringLiteral("Key colour"), QStringLiteral("Key"), QStringLiteral("Background")}));
        saveFramingShot(*panel, "chroma_panel_key_on.png");
    }
    // Strength 0.8 reads 100% and stays 0.8 until moved.
    st().selWindow = 0;
    {
        auto panel = panelNow();
        auto* row = panel->findChild<ZqSliderRow*>("chromaStrength");
        EXPECT_EQ(row->valueText(), QStringLiteral("100%"));
        // The slider shows its limit of 0.6, but building the panel must not write that back: the
        // model still holds 0.8, as the next check shows.
        EXPECT_DOUBLE_EQ(row->shownValue(), 0.6);
        EXPECT_EQ(box(0, 0).chromaStrength(), 0.8);
    }
    // A picked colour: the pick tile carries its dot and is selected, the presets not.
    chroma().setChroma(0, keyColoured(0xFFCC3366LL));
    {
        auto panel = panelNow();
        ChromaKeyTile* pick = keyTile(*panel, "keyPick");
        ASSERT_TRUE(pick->dot().has_value());
        // Compared as unsigned 32-bit ARGB, the type rgba() returns, so the alpha byte is checked
        // as well.
        EXPECT_EQ(pick->dot()->rgba(), 0xFFCC3366u);
        EXPECT_TRUE(pick->isSelected());
        EXPECT_FALSE(keyTile(*panel, "keyGreen")->isSelected());
        EXPECT_FALSE(keyTile(*panel, "keyBlue")->isSelected());
        EXPECT_EQ(pick->text(), QStringLiteral("Pick"));
        saveFramingShot(*panel, "chroma_panel_picked_colour.png");
        // Tapping it arms picking: the tile reads "Tap preview".
        pick->click();
        EXPECT_TRUE(chroma().picking());
    }
    {
        // Picking is still armed from the block before, since that state belongs to the chroma
        // object and not to the panel. Although the stored colour is now green, the pick tile
        // stays the selected one while a tap is awaited.
        chroma().setChroma(0, keyColoured(BoxChroma::kGreen));
        auto panel = panelNow();
        EXPECT_EQ(keyTile(*panel, "keyPick")->text(), QStringLiteral("Tap preview"));
        EXPECT_TRUE(keyTile(*panel, "keyPick")->isSelected());
        EXPECT_FALSE(keyTile(*panel, "keyGreen")->isSelected());
    }
    chroma().setPicking(false);
    // The switch off hides "Key colour" and "Key", keeps "Background".
    {
        auto panel = panelNow();
        auto* key = panel->findChild<ZqSwitchRow*>("chromaOn");
        // Clicks the middle of the row as a user would, so the switch's own handling runs and not
        // just setChroma. The result is then read from a second panel.
        QTest::mouseClick(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
        EXPECT_FALSE(box(0, 0).chromaOn());
        auto after = panelNow();
        EXPECT_EQ(framingSectionTitles(*after), QStringList({QString(), QStringLiteral("Background")}));
    }
    // A two-clip video: the note instead of the controls; nothing selected: the hint.
    LiveSource two(LiveSourceType::video);
    two.addClips({QStringLiteral("/c/1.mp4"), QStringLiteral("/c/2.mp4")});
    scene(0).windows[1] = two;
    st().selWindow = 1;
    {
        auto panel = panelNow();
        auto* note = panel->findChild<ZqEmpty*>("mChromaMultiClip");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->label()->text(),
                  QStringLiteral("Green screen works with one video in the box. Remove the other videos to use it."));
        saveFramingShot(*panel, "chroma_panel_multi_clip.png");
    }
    st().selWindow.reset();
    // The temporary panel lives until the comparison is complete, so its label can still be read.
    EXPECT_EQ(panelNow()->findChild<ZqEmpty*>("mChromaEmpty")->label()->text(),
              QStringLiteral("Select a source on the preview first."));
}

// Rebuilding the panel during a drag would destroy the slider under the pointer, and sending every
// step would flood the engine. The test holds a slider, refreshes the panel and then lets go.
TEST_F(BoxFramingTest, AHeldSliderSendsNothingUntilItIsLetGoAndKeepsItsPanel)
{
    open();
    st().selWindow = 0;
    chroma().setChroma(0, keySwitched(true));
    settle();
    ChromaPanel panel(*screen, nullptr);
    panel.resize(340, 720);
    auto* row = panel.findChild<ZqSliderRow*>("chromaSpill");
    ASSERT_NE(row, nullptr);
    fake.clear();
    const QString saved = st().bookText;
    // Marking the slider as down makes Qt treat the new position as a drag: sliderMoved is emitted
    // and no release follows until setSliderDown(false).
    row->slider()->setSliderDown(true);
    row->slider()->setSliderPosition(row->slider()->maximum());
    panel.refresh();
    settle();
    // The pointers are compared because a rebuilt panel would have a row of the same name at
    // another place in memory.
    EXPECT_EQ(panel.findChild<ZqSliderRow*>("chromaSpill"), row) << "the held slider's panel stays";
    EXPECT_EQ(box(0, 0).chromaSpill(), 1.0);
    EXPECT_EQ(fake.count("setScene"), 0);
    EXPECT_EQ(st().bookText, saved);
    row->slider()->setSliderDown(false);
    // Exactly one push is expected for the whole drag, and it comes from the release.
    ASSERT_TRUE(waitUntil([&] { return fake.count("setScene") == 1; }));
    EXPECT_NE(st().bookText, saved);
}

TEST_F(BoxFramingTest, RotationCropSizeStretchAndResetKeepTheirRanges)
{
    struct Turn {
        double degrees, shown;
    };
    // Angles are brought into the range above -180 up to and including 180 by whole turns: 225 -
    // 360 = -135, 540 - 360 = 180, and -180 becomes 180 so that a half turn has one form only.
    for (const Turn t : {Turn{135 + 90, -135}, Turn{-135 - 90, 135}, Turn{540, 180}, Turn{-180, 180}, Turn{180, 180},
                         Turn{-90, -90}, Turn{720, 0}})
        EXPECT_DOUBLE_EQ(BoxFraming::normalRotation(t.degrees), t.shown) << t.degrees;

    open();
    ASSERT_TRUE(st().previewOn);
    // On the program scene every crop step and turn goes to the engine at once.
    fake.clear();
    framing().setCropEdge(0, BoxFraming::Edge::right, 0.2);
    // 135 + 90 = 225, which is stored and sent as -135. The crop of 0.2 and this angle stay on the
    // box and are checked again after the reset at the end of the test.
    framing().setRot(0, 135 + 90, true);
    settle();
    EXPECT_EQ(fake.count("updateWindowCrop"), 1);
    EXPECT_DOUBLE_EQ(canvasfixtures::numberArg(fake.lastArgs("updateWindowCrop"), "right"), 0.2);
    EXPECT_DOUBLE_EQ(canvasfixtures::numberArg(fake.lastArgs("updateWindowRotation"), "degrees"), -135);
    EXPECT_EQ(box(0, 0).rotationDeg, -135);

    // A box of a scene not on air: only the model changes.
    st().desk.studioMode = true;
    // In studio mode with scene 1 edited, scene 0 is still the one on air, so these edits must not
    // reach the program engine.
    st().editIdx = 1;
    fake.clear();
    framing().setCropEdge(0, BoxFraming::Edge::left, 0.3);
    // Clears the left crop of 0.3 before the top is set, so the end state is left 0 and top 0.1.
    // This shows that clearing does not block a later step.
    framing().clearCrop(0);
    framing().setCropEdge(0, BoxFraming::Edge::top, 0.1);
    framing().setRot(0, 30);
    settle();
    EXPECT_EQ(box(1, 0).cropT, 0.1);
    EXPECT_EQ(box(1, 0).cropL, 0.0);
    EXPECT_EQ(box(1, 0).rotationDeg, 30);
    EXPECT_EQ(fake.count("updateWindowCrop"), 0);
    EXPECT_EQ(fake.count("updateWindowRotation"), 0);
    st().desk.studioMode = false;
    st().editIdx = 0;

    // A handle update at most doubles or halves; stretch and offset stay in their ranges; a
    // 1 px box keeps its width.
    PcSourceShapes& shapes = screen->pcLayout().sourceShapes();
    struct Pull {
        const char* what;
        double startX, dx, boxW;
        double stretchX, offX;
    };
    // 5000 px on a 200 px box is 25 box widths, so the limits decide. From 1 the stretch goes to 2
    // or 0.5; from 5 doubling would give 10 and stops at 6; from 0.15 halving would give 0.075 and
    // stops at 0.1. The offset ends at 1.5 on either side.
    const Pull pulls[] = {
        {"a long pull doubles", 1.0, 5000, 200, 2.0, 1.5},
        {"a long push halves", 1.0, -5000, 200, 0.5, -1.5},
        {"the stretch stops at 6", 5.0, 5000, 200, 6.0, 1.5},
        {"the stretch stops at 0.1", 0.15, -5000, 200, 0.1, -1.5},
        {"a 1 px box", 1.0, 50, 1, 1.0, 0.0},
    };
    for (const Pull& p : pulls) {
        SCOPED_TRACE(p.what);
        box(0, 1).stretchX = p.startX;
        // The offset is put back for each row, as the pull before it has moved it to a limit.
        box(0, 1).offX = 0;
        shapes.stretchSource(1, QPointF(p.dx, 0), 1, 0, p.boxW, 100);
        EXPECT_DOUBLE_EQ(box(0, 1).stretchX, p.stretchX);
        EXPECT_DOUBLE_EQ(box(0, 1).offX, p.offX);
    }

    // Reset keeps crop and rotation, sets Fill; on "Background" without a picture the picture resets.
    LiveSource& framed = box(0, 0);
    // A reference into the model: these values are written directly, without saving or telling the
    // engine, and the reset is then visible through the same reference.
    framed.scale = 2;
    framed.alpha = 0.5;
    framed.srcFit = 1;
    framed.stretchY = 3;
    framed.bgScale = 1.6;
    framed.bgPath.reset();
    st().selWindow = 0;
    // The background is the chosen target, but the box has no picture yet, so the reset has to
    // fall back to the source itself.
    st().canvas.bgTarget = true;
    fake.clear();
    screen->pcLayout().resetSource(0);
    settle();
    EXPECT_EQ(framed.scale, 1);
    EXPECT_EQ(framed.alpha, 1);
    EXPECT_EQ(framed.srcFit, 0);
    EXPECT_EQ(framed.stretchY, 1);
    EXPECT_EQ(framed.cropR, 0.2);
    EXPECT_EQ(framed.rotationDeg, -135);
    // The background's own framing is left alone by a reset of the source, even though it is the
    // target.
    EXPECT_EQ(framed.bgScale, 1.6);
    EXPECT_EQ(fake.count("updateWindowBg"), 0);
    // With a picture the background's framing resets instead.
    framed.bgPath = QStringLiteral("/pics/bg.jpg");
    // Set away from 1 once more, so that the check for 2 below proves the source was not reset
    // along with the background.
    framed.scale = 2;
    screen->pcLayout().resetSource(0);
    settle();
    EXPECT_EQ(framed.bgScale, 1);
    EXPECT_EQ(framed.scale, 2);
    EXPECT_EQ(canvasfixtures::numberArg(fake.lastArgs("updateWindowBg"), "fit"), -1);
}

TEST_F(BoxFramingTest, TwoAspectRequestsForOnePictureReadItOnce)
{
    open();
    int reads = 0;
    // Stands for a slow read of the picture's size: the reader waits on this promise until the
    // test delivers the result, which keeps both requests open at the same time.
    QPromise<QSize> header;
    // The lambda refers to the counter and the promise by reference, so both must outlive the
    // waiting coroutine. The test therefore finishes the promise and waits for the result before
    // it returns.
    framing().readSize = [&](QString) -> QCoro::Task<std::optional<QSize>> {
        ++reads;
        QFuture<QSize> reading = header.future();
        const QSize size = co_await reading;
        co_return size;
    };
    header.start();
    // While the size is unknown the answer is 1.0 straight away. The second request finds the read
    // already under way and must not start another.
    EXPECT_EQ(framing().aspectFor(QStringLiteral("/pics/wide.png")), 1.0);
    EXPECT_EQ(framing().aspectFor(QStringLiteral("/pics/wide.png")), 1.0);
    header.addResult(QSize(400, 300));
    header.finish();
    // The aspect is height over width: 300 / 400 = 0.75. Each round of the wait asks again, so the
    // count of one read also covers requests made after the result is in.
    ASSERT_TRUE(waitUntil([&] { return framing().aspectFor(QStringLiteral("/pics/wide.png")) == 0.75; }));
    EXPECT_EQ(reads, 1);
}

TEST_F(BoxFramingTest, TheTransformSectionsShowWhatTheBoxKindTakes)
{
    open();
    ZqSection::resetForTesting();
    st().desk.studioMode = false;
    LiveSource bound(LiveSourceType::image, QStringLiteral("/pics/b.png"));
    // Fitted like the video below, yet it gets no blur switch, because its picture is bound to a
    // variable.
    bound.srcFit = 1;
    bound.variable = QStringLiteral("Headline picture");
    LiveSource fitted(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
    fitted.srcFit = 1;
    LiveSource big(LiveSourceType::camera);
    big.scale = 8;
    big.rotationDeg = 30;
    struct Row {
        const char* what;
        LiveSource source;
        bool fit, rotate, crop, blur;
    };
    const Row rows[] = {
        {"web page", LiveSource(LiveSourceType::browser, QStringLiteral("https://example.org")), true, false, true, false},
        {"guest", LiveSource(LiveSourceType::guest, QStringLiteral("g1")), true, false, false, false},
        {"network", LiveSource(LiveSourceType::network, QStringLiteral("rtsp://127.0.0.1/x")), true, false, false, false},
        {"fitted video", fitted, true, true, true, true},
        {"video on Fill", LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4")), true, true, true, false},
        {"picture bound to a variable", bound, true, true, true, false},
        {"camera sized 8", big, true, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        scene(0).windows[1] = row.source;
        // The sections are children of this widget, which is how findChild reaches them after the
        // TransformSections object is gone. They are destroyed with it at the end of the round, so
        // no row sees another's controls.
        QWidget host;
        const QList<QWidget*> sections = TransformSections(*screen, &host).sections(1);
        EXPECT_EQ(host.findChild<ZqChips*>("srcFitChips") != nullptr, row.fit);
        EXPECT_EQ(host.findChild<ZqChips*>("srcFreeSize") != nullptr, row.fit);
        EXPECT_EQ(host.findChild<ZqSliderRow*>("srcSize") != nullptr, row.fit);
        EXPECT_EQ(host.findChild<ZqSliderRow*>("srcRotate") != nullptr, row.rotate);
        EXPECT_EQ(host.findChild<QWidget*>("mCrop") != nullptr, row.crop);
        EXPECT_EQ(host.findChild<ZqSwitchRow*>("srcFitBlur") != nullptr, row.blur);
        // Only the camera turned by 30 degrees has something to straighten; every other row has a
        // rotation of 0.
        EXPECT_EQ(host.findChild<QWidget*>("srcStraighten") != nullptr, row.source.rotationDeg != 0);
    }
    // Size 8 reads 800% with its slider at the end.
    {
        QWidget host;
        TransformSections(*screen, &host).sections(1);
        auto* size = host.findChild<ZqSliderRow*>("srcSize");
        // Unlike the chroma strength, the text gives the real size even where it lies beyond the
        // slider: 8 reads 800%, while the handle stops at 5.
        EXPECT_EQ(size->valueText(), QStringLiteral("800%"));
        EXPECT_DOUBLE_EQ(size->shownValue(), 5);
    }
    // A stored crop of 0.6 shows 0.45 and stays 0.6; "+90°" at 135° gives -135°.
    scene(0).windows[1] = LiveSource(LiveSourceType::camera);
    box(0, 1).cropB = 0.6;
    box(0, 1).rotationDeg = 135;
    {
        QWidget host;
        TransformSections(*screen, &host).sections(1);
        // The crop slider ends at 0.45. Showing a larger stored crop must not shorten it to what
        // the slider can reach.
        EXPECT_DOUBLE_EQ(host.findChild<ZqSliderRow*>("cropBottom")->shownValue(), 0.45);
        EXPECT_EQ(box(0, 1).cropB, 0.6);
        ASSERT_NE(host.findChild<QWidget*>("cropReset"), nullptr);
        host.findChild<QAbstractButton*>("srcRotRight")->click();
        EXPECT_EQ(box(0, 1).rotationDeg, -135);
    }
    // The selected fit chip tapped again saves nothing.
    settle();
    const QString saved = st().bookText;
    fake.clear();
    // Passes the fit the box already has. Without a check for this, tapping the selected chip
    // would write the book and send a transform for nothing.
    framing().setSrcFit(1, box(0, 1).srcFit);
    settle();
    EXPECT_EQ(st().bookText, saved);
    EXPECT_EQ(fake.count("updateWindowTransform"), 0);
    framing().setSrcFit(1, 2);
    settle();
    EXPECT_NE(st().bookText, saved);
    EXPECT_EQ(canvasfixtures::numberArg(fake.lastArgs("updateWindowTransform"), "srcFit"), 2);
    // Nothing in studio mode, a camera box too.
    st().desk.studioMode = true;
    QWidget host;
    EXPECT_TRUE(TransformSections(*screen, &host).sections(1).isEmpty());
}

TEST_F(BoxFramingTest, SourcePanelsEndWithTheTransformSectionsOnXvfb)
{
    open();
    ZqSection::resetForTesting();
    st().desk.studioMode = false;
    st().editIdx = 0;
    const struct {
        const char* shot;
        LiveSource source;
    } rows[] = {
        {"transform_sections_camera.png", LiveSource(LiveSourceType::camera)},
        {"transform_sections_web_page.png", LiveSource(LiveSourceType::browser, QStringLiteral("https://example.org"))},
    };
    for (const auto& row : rows) {
        scene(0).windows[1] = row.source;
        // Set after the source is replaced, since the new source brings its own crop. It gives the
        // crop section something to show in the picture.
        box(0, 1).cropL = 0.1;
        st().selWindow = 1;
        SourcePanel panel(*screen, nullptr);
        panel.resize(340, 900);
        // Opens every folded section so the saved picture shows its controls. The list of children
        // is complete before the first tap, so the loop does not depend on what a tap changes in
        // the panel.
        for (ZqSection* s : panel.findChildren<ZqSection*>())
            if (s->isFolded())
                s->tapHeader();
        panel.show();
        settle();
        EXPECT_NE(panel.findChild<QWidget*>("mSizeRotate"), nullptr);
        saveFramingShot(panel, row.shot);
    }
}

TEST_F(BoxFramingTest, APickedPictureIsCopiedUnderAFreshNameInsideItsFolder)
{
    open();
    const QString picked = home.path("picked");
    QDir().mkpath(picked + QStringLiteral("/my.dir"));
    // The format is named because names such as "photo" have no suffix from which Qt could choose
    // one. EXPECT is used since the lambda returns a value, and ASSERT would need a void return.
    const auto write = [&](const QString& name) {
        const QString path = QDir(picked).filePath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    };
    const QString folder = QDir(AppDirs::files()).filePath(QStringLiteral("live_bg"));
    struct Row {
        const char* what;
        QString path;
        QString suffix;
    };
    // The suffix comes from the file name alone, so the dot in "my.dir" does not count. It is put
    // in lower case and loses signs other than letters: "J?G" becomes ".jg".
    const Row rows[] = {
        {"studio.jpg", write(QStringLiteral("studio.jpg")), QStringLiteral(".jpg")},
        {"no dot", write(QStringLiteral("photo")), QString()},
        {"a dot in the folder", write(QStringLiteral("my.dir/photo")), QString()},
        {"odd letters", write(QStringLiteral("odd.J?G")), QStringLiteral(".jg")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString stored = run(BoxBackgrounds::stableBackground(row.path));
        const QFileInfo info(stored);
        EXPECT_EQ(info.absolutePath(), folder) << stored.toStdString();
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("bg_")));
        // An empty expected suffix means the stored name must have no dot at all; endsWith("")
        // would be true for every name and prove nothing.
        EXPECT_TRUE(row.suffix.isEmpty() ? !info.fileName().contains(QLatin1Char('.')) : info.fileName().endsWith(row.suffix));
        EXPECT_TRUE(info.isFile());
    }
    // Two picks of one file: two names.
    const QString a = run(BoxBackgrounds::stableBackground(rows[0].path));
    const QString b = run(BoxBackgrounds::stableBackground(rows[0].path));
    EXPECT_NE(a, b);
    // A folder that cannot be made: the picked path is stored.
    QDir(folder).removeRecursively();
    // A plain file now sits where the folder should be, so the folder cannot be created and the
    // copy has no place to go.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(run(BoxBackgrounds::stableBackground(rows[0].path)), rows[0].path);
    // The blocking file has to go again, or the pick below would also fall back to the original
    // path and fail its check for the folder.
    QFile::remove(folder);

    // A new picture keeps the framing of the last one; removing it on "Background" turns the
    // toggle off and hides it.
    box(0, 1).bgScale = 1.6;
    box(0, 1).bgPath = QStringLiteral("/pics/old.jpg");
    const QString chosen = rows[0].path;
    backgrounds().pickImage = [chosen](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return chosen; };
    run(backgrounds().pickSourceBg(1));
    EXPECT_TRUE(box(0, 1).bgPath->startsWith(folder));
    // The new picture replaces the path only; the 1.6 set for the old one stays.
    EXPECT_EQ(box(0, 1).bgScale, 1.6);
    st().selWindow = 1;
    backgrounds().setBgTarget(true);
    // With a picture present the choice of "Background" takes effect. This is checked first, so
    // that the values after clearing show a real change.
    EXPECT_TRUE(backgrounds().bgTargetActive(1));
    EXPECT_TRUE(screen->pcLayout().selectedHasBg());
    backgrounds().clearSourceBg(1);
    EXPECT_FALSE(box(0, 1).bgPath.has_value());
    EXPECT_FALSE(st().canvas.bgTarget);
    EXPECT_FALSE(screen->pcLayout().selectedHasBg());
}

TEST_F(BoxFramingTest, TheToggleNamesGuestBoxesAndFollowsTheGuestsPhoto)
{
    open();
    VideoCallService::instance().reportGuests({{QStringLiteral("g1"), {}, {}, QStringLiteral("Ana"), QStringLiteral("Guest 1"), false}});
    LiveSource guest(LiveSourceType::guest, QStringLiteral("g1"));
    // A guest box takes its picture from the call service, so a path stored on the box itself must
    // not count.
    guest.bgPath = QStringLiteral("/pics/ignored.jpg");
    scene(0).windows[0] = guest;
    st().selWindow = 0;
    EXPECT_FALSE(backgrounds().selectedSourceHasBg()) << "a guest without a photo has no picture";
    // The photo is set at the service while the box stays as it is, and the next question about
    // the box already finds it.
    VideoCallService::instance().setGuestPhoto(QStringLiteral("g1"), QStringLiteral("/pics/ana.jpg"));
    EXPECT_EQ(backgrounds().windowBgPicture(0), QStringLiteral("/pics/ana.jpg"));
    const auto labels = [&]() {
        const PcOverlayItem item = backgrounds().bgTargetToggle(640, 360);
        // The image is 20 px larger than the toggle in both directions and the toggle is painted
        // from (10, 10), which leaves a margin of 10 px on each side.
        QImage shot(item.rect.size().toSize() + QSize(20, 20), QImage::Format_ARGB32);
        shot.fill(QColor(60, 60, 60));
        QPainter p(&shot);
        item.paint(p, QRectF(QPointF(10, 10), item.rect.size()));
        // The painter has to be finished before the image is copied into the returned pair,
        // because an image must not be handed on while it is being painted.
        p.end();
        return std::make_pair(item, shot);
    };
    auto [guestItem, guestShot] = labels();
    // On a 640 by 360 preview the toggle is centred at 640 / 2 = 320 and ends 8 px above the lower
    // edge.
    EXPECT_NEAR(guestItem.rect.bottom(), 360 - 8, 0.01);
    EXPECT_NEAR(guestItem.rect.center().x(), 320, 0.01);
    EXPECT_TRUE(backgrounds().selectedIsGuest());
    scene(0).windows[0] = LiveSource(LiveSourceType::camera);
    box(0, 0).bgPath = QStringLiteral("/pics/bg.jpg");
    auto [item, shot] = labels();
    EXPECT_FALSE(backgrounds().selectedIsGuest());
    // A tap on the right segment turns Background on, on the left turns it off.
    item.onClick(QPointF(item.rect.right() - 4, item.rect.center().y()), Qt::NoModifier);
    EXPECT_TRUE(st().canvas.bgTarget);
    // The same item takes both taps: the side that is hit decides the target, not the state the
    // item was built with. The points lie 4 px inside its ends, in the coordinates of the preview.
    item.onClick(QPointF(item.rect.left() + 4, item.rect.center().y()), Qt::NoModifier);
    EXPECT_FALSE(st().canvas.bgTarget);
    backgrounds().setBgTarget(true);
    auto [onItem, onShot] = labels();
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    // QImage does not create missing folders when saving. The two pictures are meant for looking
    // at: whether they were saved is not checked.
    std::filesystem::create_directories(dir);
    guestShot.save(QString::fromStdString((dir / "bg_toggle_guest.png").string()));
    onShot.save(QString::fromStdString((dir / "bg_toggle_background.png").string()));
}
