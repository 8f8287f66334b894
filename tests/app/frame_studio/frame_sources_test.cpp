// Where a frame's media comes from: the frame media picker (trim above 10.5 s, errors,
// the result map, a stored entry reopened), and the layer sources of both composite
// screens on the real plug-in and ffmpeg: a long clip cut to its window, a GIF made a
// looping clip under the busy card, and an undoable crop.
#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/models/studio_data.h"
#include "app/screens/studio_editor/studio_busy_overlay.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/studio_editor/studio_layer_sources.h"
#include "app/screens/studio_editor/studio_timeline_view.h"
#include "app/screens/studio_editor/template_studio_screen.h"
#include "app/utils/app_dirs.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/services/live/live_frame_store.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"
#include "frame_studio_support.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/reading_contrast.h"
#include "support/real_input.h"
#include "support/run_task.h"

using namespace framestudiotest;
using testsupport::waitUntil;

namespace {

// The frame studio answers the composite it was opened with, plus one source box.
struct StudioAnswers {
    std::optional<StudioData> opened;
    int count = 0;
    StudioAnswers()
    {
        FrameMediaPicker::setStudioOpener([this](QWidget*, std::optional<StudioData> d, int, int,
                                                 std::optional<QString>) -> QCoro::Task<std::optional<StudioData>> {
            ++count;
            opened = d;
            StudioData back = d.value_or(StudioData{});
            // Answers with a box in place, as a user's finished frame would have, and leaves the
            // rest of the composite as it was opened.
            back.rects = Json::parse(R"([{"x":0.1,"y":0.1,"w":0.3,"h":0.3,"kind":"video"}])");
            co_return back;
        });
    }
    // The opener is shared by the whole program; left in place it would call into a destroyed
    // object in a later test.
    ~StudioAnswers() { FrameMediaPicker::setStudioOpener({}); }
};

// Keeps the order of the map, so a comparison with a list checks the order of the keys too.
std::vector<std::string> keysOf(const Json& map)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : map.items())
        keys.push_back(k);
    return keys;
}

TEST(FramePicker, TrimsOnlyAboveTenAndAHalfSeconds)
{
    testsupport::IsolatedHome home;
    const QString clip = home.path("clip.mp4");
    QFile f(clip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not decoded here");
    f.close();
    PickAnswers picks;
    TrimAnswers trim(FrameTrimChoice{false, 12, 22});
    StudioAnswers studio;
    struct Case {
        qint64 durationMs;
        int trims;
        double length;
    };
    // The limit itself, 10500 ms, does not trim and one millisecond more does. An unknown length,
    // 0, counts as ten seconds and so stays below the limit.
    for (const Case c : {Case{10500, 0, 10.5}, Case{10501, 1, 10.501}, Case{0, 0, 10}}) {
        // Reset in each round, so the count belongs to this clip alone.
        trim.opened = 0;
        picks.add(clip, c.durationMs);
        const auto frame = testsupport::run(FrameMediaPicker::pickAndKeyFrame(nullptr, 1920, 1080));
        ASSERT_TRUE(frame) << c.durationMs;
        EXPECT_EQ(trim.opened, c.trims) << c.durationMs;
        EXPECT_DOUBLE_EQ(studio.opened->fgDurationSec, c.length);
    }
    picks.add(clip, 30000);
    const auto cut = testsupport::run(FrameMediaPicker::pickAndKeyFrame(nullptr, 1920, 1080));
    ASSERT_TRUE(cut);
    ASSERT_EQ(studio.opened->fgSegments.size(), 1u);
    // The trim answer of 12 to 22 becomes the one kept segment. The source file is not cut, which
    // is why the length stays at 30.
    EXPECT_EQ(studio.opened->fgSegments[0], (StudioSegment{12, 22}));
    EXPECT_DOUBLE_EQ(studio.opened->fgDurationSec, 30) << "the length stays the whole clip's";
    EXPECT_TRUE(studio.opened->chroma.enabled);
    EXPECT_EQ(studio.opened->fgScaleMode, "fit");

    const Json map = FrameMediaPicker::frameResultMap(*cut);
    EXPECT_EQ(keysOf(map), (std::vector<std::string>{"path", "srcPath", "studio", "rects", "editableBoxes", "texts",
                                                     "thumbPath", "keyedPng"}));
    // The key is present even without texts and holds null, so a reader has to allow for null
    // rather than for a missing key.
    EXPECT_TRUE(map["texts"].is_null());
    EXPECT_EQ(map["editableBoxes"], true);
    EXPECT_EQ(map["srcPath"], "");

    // The trim screen closed: nothing, and no frame studio.
    trim.choice.reset();
    const int before = studio.count;
    picks.add(clip, 30000);
    EXPECT_FALSE(testsupport::run(FrameMediaPicker::pickAndKeyFrame(nullptr, 1920, 1080)));
    EXPECT_EQ(studio.count, before);

    std::vector<FramePickError> errors;
    // This test writes neither file. The picture is still reported as an image and not as
    // unreadable, so the kind is judged before the file is opened.
    picks.add(home.path("still.png"), 0, true);
    picks.add(home.path("gone.mp4"), 5000);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(testsupport::run(FrameMediaPicker::pickAndKeyFrame(nullptr, 1920, 1080,
                                                                        [&](FramePickError e) { errors.push_back(e); })));
    EXPECT_EQ(errors, (std::vector<FramePickError>{FramePickError::pickedAnImage, FramePickError::fileUnreadable}));
    // An empty answer is a picker closed without a choice: it gives no frame.
    picks.queue.push_back({});
    EXPECT_FALSE(testsupport::run(FrameMediaPicker::pickAndKeyFrame(nullptr, 1920, 1080)));
}

// A stored entry is only text on disk, so the paths in it are checked before use. Each case puts
// one path in the video, background and overlay and expects all three to be kept or dropped
// together.
TEST(FramePicker, StoredEntryOpensOnlyItsOwnFiles)
{
    testsupport::IsolatedHome home;
    QDir().mkpath(LiveFrameStore::folder());
    const QString inside = LiveFrameStore::folder() + "/frame_1.mp4";
    const QString outside = home.path("elsewhere.mp4");
    for (const QString& p : {inside, outside}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // By name the link lies inside the store, but it leads outside; this case passes only if links
    // are followed before the folder is compared.
    QFile::link(outside, LiveFrameStore::folder() + "/sneaky.mp4");
    LiveFrameEntry e;
    // The composite still names its old source and a segment from 1 to 2. Both must give way to
    // the stored clip, which already has the cut in it.
    e.studio = Json{{"fgPath", "/old.mp4"}, {"fgDurationSec", 7.5}, {"fgSegments", Json::array({{{"s", 1}, {"e", 2}}})}};
    e.texts = Json::array();
    e.thumb = outside;
    struct Case {
        QString video;
        bool kept;
    };
    // A clean copy, because each round writes its own background and overlay into the entry.
    const Json studio = e.studio;
    // One file really in the store, then three ways out of it: a plain outside path, a link, and a
    // path that climbs out through "..".
    for (const Case& c : {Case{inside, true}, Case{outside, false}, Case{LiveFrameStore::folder() + "/sneaky.mp4", false},
                          Case{LiveFrameStore::folder() + "/../x.mp4", false}}) {
        e.video = c.video;
        // The background and overlay the entry names are held to the same rule.
        e.studio = studio;
        e.studio["bgPath"] = c.video.toStdString();
        e.studio["overlayPath"] = c.video.toStdString();
        const StudioData d = FrameMediaPicker::storedComposite(e);
        EXPECT_EQ(d.fgPath.isEmpty(), !c.kept) << c.video.toStdString();
        EXPECT_EQ(d.bgPath.has_value(), c.kept) << c.video.toStdString();
        EXPECT_EQ(d.overlayPath.has_value(), c.kept) << c.video.toStdString();
        // Holds for the kept clip too: applying the old segment to a clip already cut would
        // shorten it again.
        EXPECT_TRUE(d.fgSegments.empty());
        EXPECT_DOUBLE_EQ(d.fgDurationSec, 7.5) << "a stored length of 0 keeps the composite's";
        EXPECT_FALSE(d.thumb) << "a thumbnail outside the app's files is not used";
    }
    e.studio = studio;
    e.video = inside;
    // The entry holds an empty list of texts, and the result map turns that into null, the same as
    // for a new frame without texts.
    EXPECT_TRUE(FrameMediaPicker::entryResultMap(e)["texts"].is_null());
    EXPECT_EQ(FrameMediaPicker::entryResultMap(e)["path"], inside.toStdString());
}

// The layout chooser's two openers hand the studio the canvas as width, then height.
TEST(FramePicker, PresetAndBlankOpenersKeepWidthAndHeight)
{
    std::vector<QSize> sizes;
    std::optional<StudioData> seeded;
    FrameMediaPicker::setStudioOpener([&](QWidget*, std::optional<StudioData> d, int w, int h,
                                          std::optional<QString>) -> QCoro::Task<std::optional<StudioData>> {
        sizes.emplace_back(w, h);
        seeded = d;
        StudioData back = d.value_or(StudioData{});
        back.rects = Json::parse(R"([{"x":0.1,"y":0.1,"w":0.3,"h":0.3,"kind":"video"}])");
        co_return back;
    });
    const Json boxes = Json::parse(R"([{"x":0.5,"y":0.5,"w":0.2,"h":0.2,"kind":"video"}])");
    const Json texts = Json::parse(R"([{"items":["Headline"],"x":0.1,"y":0.8}])");
    // A portrait canvas with unequal sides, so swapped arguments would show up as 1920x1080.
    const auto preset = testsupport::run(FrameMediaPicker::openPresetTemplateStudio(nullptr, 1080, 1920, boxes, texts));
    ASSERT_TRUE(preset);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(seeded->rects, boxes);
    EXPECT_EQ(seeded->texts, texts);
    EXPECT_TRUE(testsupport::run(FrameMediaPicker::openBlankFrameStudio(nullptr, 1080, 1920)));
    EXPECT_FALSE(seeded) << "the blank studio starts with no composite";
    FrameMediaPicker::setStudioOpener({});
    EXPECT_EQ(sizes, (std::vector<QSize>{QSize(1080, 1920), QSize(1080, 1920)}));
}

// The home comes first so that it exists before the plug-in starts and is removed after the
// plug-in is gone.
class FrameSourcesOnPlugin : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
    Plugin plugin;
};

// Without a foreground both composite screens ask for one in the timeline's lane ("← tap
// the label to add"): faint beside the labels, yet it reads on the lane.
TEST_F(FrameSourcesOnPlugin, TheEmptyLanesHintReadsOnBothScreens)
{
    StudioEditorScreen studio(StudioEditorScreen::Request{});
    TemplateStudioScreen frame(StudioData{}, 1920, 1080);
    // The cast gives both pointers one type, so the same checks run on the plain studio and on the
    // frame studio built on it.
    for (StudioEditorScreen* screen : {&studio, static_cast<StudioEditorScreen*>(&frame)}) {
        SCOPED_TRACE(screen == &studio ? "studio" : "frame studio");
        screen->resize(1280, 860);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return screen->startupFinished(); }, 10000));
        auto* timeline = screen->findChild<StudioTimelineView*>();
        ASSERT_NE(timeline, nullptr);
        testsupport::spin(100);
        // The helper answers with a text of what cannot be read; an empty one means it found
        // nothing, and a failure prints the faults.
        EXPECT_EQ(testsupport::readingFaultsOf(timeline).toStdString(), "");
        screen->hide();
    }
}

TEST_F(FrameSourcesOnPlugin, LongClipIsCutToItsWindowAndGifBecomesAClip)
{
    const QString clip = home.path("long.mp4");
    // The ending in capitals checks that a GIF is recognised whatever the case of its name.
    const QString gif = home.path("anim.GIF");
    ASSERT_TRUE(makeClip(clip, 30));
    // Odd sides on purpose: H.264 in yuv420p needs even ones, so 161x91 has to come out as 160x90.
    // The 10 frames a second must likewise become 25.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=161x91:r=10:d=1.5", "-f", "gif", gif}));
    TemplateStudioScreen screen(StudioData{}, 1920, 1080);
    screen.resize(1280, 860);
    screen.show();
    // Its start-up over first, so that only the picks change the screen below.
    ASSERT_TRUE(waitUntil([&] { return screen.startupFinished(); }, 10000));
    PickAnswers picks;
    TrimAnswers trim(FrameTrimChoice{false, 12, 22});
    StudioEditorModel& m = screen.controller().model();

    picks.add(clip, 30000);
    testsupport::run(screen.layerSources().pickForeground());
    EXPECT_EQ(trim.opened, 1);
    ASSERT_EQ(m.data.fgSegments.size(), 1u);
    EXPECT_EQ(m.data.fgSegments[0], (StudioSegment{12, 22}));
    EXPECT_DOUBLE_EQ(m.data.fgTransform.scale, 1.0);

    // A short clip opens no trim screen.
    picks.add(home.path("long.mp4"), 10400);
    testsupport::run(screen.layerSources().pickForeground());
    EXPECT_EQ(trim.opened, 1);

    // The card as it first shows: caught when it appears, not on some later repaint.
    std::vector<QString> busy;
    // Reads the card at the moment of its Show event. Looking after the task has ended would find
    // it gone or at a later percentage.
    testsupport::EventSpy shown(screen.busyOverlay(), QEvent::Show, [&] {
        if (screen.busyOverlay()->labelText() == QStringLiteral("Preparing the GIF…"))
            busy.push_back(screen.busyOverlay()->percentText());
    });
    picks.add(gif, 0, true);
    testsupport::run(screen.layerSources().pickForeground());
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(busy.front(), "5%");
    // The busy state must be released once the clip is ready, or the studio would stay blocked.
    EXPECT_FALSE(m.busy);
    EXPECT_TRUE(m.data.fgPath.startsWith(LiveFrameStore::folder() + "/still_")) << m.data.fgPath.toStdString();
    EXPECT_TRUE(m.data.fgPath.endsWith(".mp4"));
    // The GIF was picked as an image, but what the layer now holds is a video, so the flag must
    // follow the converted file.
    EXPECT_FALSE(m.data.fgIsImage);
    // A GIF has no green screen to take out by default, so keying must be off here.
    EXPECT_FALSE(m.data.chroma.enabled);
    EXPECT_EQ(trim.opened, 1) << "a GIF clip is never trimmed";
    const QString info = testsupport::ffprobe({"-select_streams", "v:0", "-show_entries",
                                               "stream=codec_name,pix_fmt,width,height,r_frame_rate", "-of",
                                               "default=noprint_wrappers=1", m.data.fgPath});
    EXPECT_TRUE(info.contains("codec_name=h264")) << info.toStdString();
    EXPECT_TRUE(info.contains("pix_fmt=yuv420p"));
    EXPECT_TRUE(info.contains("width=160") && info.contains("height=90")) << "even sides";
    EXPECT_TRUE(info.contains("r_frame_rate=25/1"));
    testsupport::saveShot(&screen, "frame_studio_gif_clip");
}

TEST_F(FrameSourcesOnPlugin, CropIsUndoable)
{
    const QString clip = home.path("clip.mp4");
    ASSERT_TRUE(makeClip(clip, 3, "640x360"));
    StudioEditorScreen::Request r;
    r.data.fgPath = clip;
    r.data.fgDurationSec = 3;
    // A portrait canvas under a landscape clip, the case in which a user would want to crop.
    r.canvasWidth = 1080;
    r.canvasHeight = 1920;
    StudioEditorScreen screen(r);
    screen.resize(1000, 900);
    screen.setWindowModality(Qt::ApplicationModal); // as the studio editor is shown
    screen.show();
    // The task stays open until the crop screen is answered, so it is kept and checked after the
    // click.
    auto crop = screen.layerSources().openFgCrop();
    VideoCropScreen* cropScreen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The crop screen may be a window of its own or a child of the studio, so both places are
        // searched. It must also have loaded its clip before it can be zoomed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<VideoCropScreen*>(w); c && c->isVisible())
                cropScreen = c;
        if (!cropScreen)
            cropScreen = screen.findChild<VideoCropScreen*>();
        return cropScreen && cropScreen->isLoaded();
    }, 30000));
    // It covers the studio it was opened over, so its confirm button at the foot is on screen.
    EXPECT_EQ(cropScreen->geometry(), screen.geometry());
    cropScreen->setZoom(2);
    testsupport::saveShot(cropScreen, "studio_crop_screen");
    QAbstractButton* confirm = nullptr;
    // The button is found by its visible label, so a changed wording of "Import" fails at the
    // ASSERT below.
    for (QAbstractButton* b : cropScreen->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().contains(QStringLiteral("Import")))
            confirm = b;
    ASSERT_TRUE(confirm);
    testsupport::clickThroughWindow(confirm); // the studio's modality must not keep it from the user
    ASSERT_TRUE(waitUntil([&] { return crop.isReady(); }, 10000));
    const StudioData& d = screen.controller().model().data;
    EXPECT_GT(d.fgCropW, 0);
    EXPECT_GT(d.fgCropH, 0);
    // With zoom 2 the crop must be narrower than the clip's 640 pixels; a full-width crop would
    // mean the zoom was not taken over.
    EXPECT_LT(d.fgCropW, 640) << "zoomed in: a part of the frame";
    EXPECT_EQ(d.fgScaleMode, "manual");
    screen.controller().undo();
    // A width of 0 means no crop, the state the clip was opened in. The crop is one step in the
    // history, so a single undo clears it and a single redo brings it back.
    EXPECT_EQ(screen.controller().model().data.fgCropW, 0);
    screen.controller().redo();
    EXPECT_GT(screen.controller().model().data.fgCropW, 0);
}

} // namespace
