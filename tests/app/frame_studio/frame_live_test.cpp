// The frame studio on the real export plug-in in a real X window: "Use in live" writes
// the live thumbnail, a keyed PNG that is transparent where the clip was green, the
// frame clip of the kept length and one stored entry; the stored entry reopened with
// nothing changed reuses all of them. Also pictured: the studio editor's filmstrip and
// waveform, and the full-canvas frame studio with boxes, a text and a snap guide.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include "app/screens/studio_editor/frame_box_editor.h"
#include "app/screens/studio_editor/studio_busy_overlay.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/studio_editor/studio_media_cache.h"
#include "app/screens/studio_editor/studio_preview_box.h"
#include "app/screens/studio_editor/template_studio_screen.h"
#include "app/utils/app_dirs.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/services/live/live_frame_store.h"
#include "app/widgets/notice.h"
#include "frame_studio_support.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"

using namespace framestudiotest;
using testsupport::waitUntil;

namespace {

// The engine's texture is drawn on the window's own surface: take it from the screen.
void rootShot(QWidget* w, const QString& name)
{
    // The picture comes from the screen and not from the widget, so the window gets time to draw
    // its latest state before the capture.
    testsupport::spin(400);
    // Global coordinates, because import crops the root window: a 1400x900 studio at the origin
    // becomes 1400x900+0+0.
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QString out = QString::fromStdString((testsupport::buildDir() / "screenshots").string()) + "/" + name + ".png";
    // The exit code is ignored, so a missing import tool costs the picture and not the test.
    QProcess::execute("import", {"-window", "root", "-crop", QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()),
                                 out});
}

// Each stored entry is counted by its _meta.json file; the tests compare the size of this list to
// tell whether a hand-over added an entry.
QStringList metaFiles()
{
    return QDir(LiveFrameStore::folder()).entryList({"*_meta.json"}, QDir::Files);
}

// Every file the hand-over may write, by name.
QStringList handOverFiles()
{
    // Each listing comes sorted by name, so two calls compare equal when the same files exist.
    // Changed contents under an unchanged name would not show, and a folder that does not exist
    // adds nothing.
    QStringList all = QDir(LiveFrameStore::folder()).entryList(QDir::Files);
    all += QDir(AppDirs::files() + "/live_scene_thumb").entryList(QDir::Files);
    all += QDir(AppDirs::files()).entryList({"logo_thumb_*"}, QDir::Files);
    return all;
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. After an entry that does
// not read back, the caller gets a default one and the test is already marked as failed.
LiveFrameEntry entryNamed(const QString& name)
{
    QFile f(LiveFrameStore::folder() + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const auto entry = LiveFrameEntry::fromJson(Json::parse(f.readAll().toStdString()), f.fileName());
    EXPECT_TRUE(entry);
    return entry.value_or(LiveFrameEntry{});
}

// A folder nobody may write to (also for root: the immutable flag); undone on scope exit.
struct ReadOnlyFolder {
    QString dir;
    // True once a trial write has really been refused; the test must look at it before relying on
    // the folder being closed.
    bool ok = false;
    explicit ReadOnlyFolder(QString d)
        : dir(std::move(d))
    {
        // The permission bits come first, as they are enough for an ordinary user. Root passes
        // over them, which the trial write shows, and then the immutable flag is tried as well.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                       | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        ok = !writable();
        if (!ok) {
            QProcess::execute("chattr", {"+i", dir});
            // Probed again because chattr can be missing, or refused by the user's rights or the
            // file system; its exit code is not looked at.
            ok = !writable();
        }
    }
    ~ReadOnlyFolder()
    {
        // The flag has to go before the permissions, since an immutable folder refuses a change of
        // its mode too. Without this the temporary home could not be cleared away.
        QProcess::execute("chattr", {"-i", dir});
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool writable() const
    {
        // Tries a real write instead of reading the mode bits, which say nothing about root or the
        // immutable flag. Opening creates the file, so it is removed again and does not turn up in
        // the folder's listings.
        QFile probe(dir + "/probe");
        const bool can = probe.open(QIODevice::WriteOnly);
        probe.remove();
        return can;
    }
};

// Gives each test a fresh home, the plug-in and a six-second clip. Tests open their studios
// through open() and close one before reopening its entry, so that the second starts from what was
// stored.
class FrameLiveReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before the plug-in is created; a skip here leaves the plug-in pointer null and
        // the test body does not run.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs in a real X window (the _xvfb test)";
        plugin = std::make_unique<Plugin>();
        clip = home.path("green.mp4");
        // At 640x360 the clip is exactly half the 1280x720 canvas, so a clip pixel (x, y) lands at
        // (2x, 2y) in the keyed picture.
        ASSERT_TRUE(makeClip(clip, 6, "640x360"));
    }
    // Pass the path of a stored entry to reopen that frame, or leave it out for a new one. The
    // window sits at the origin so that rootShot's crop lies on the screen.
    std::unique_ptr<TemplateStudioScreen> open(const StudioData& d, std::optional<QString> entry = {})
    {
        auto s = std::make_unique<TemplateStudioScreen>(d, 1280, 720, entry);
        s->resize(1400, 900);
        s->move(0, 0);
        s->show();
        return s;
    }
    // Declared before the plug-in and so destroyed after it: the home folder is still there while
    // the plug-in shuts down.
    testsupport::IsolatedHome home;
    std::unique_ptr<Plugin> plugin;
    QString clip;
};

TEST_F(FrameLiveReal, UseInLiveWritesTheFrameAndAReopenReusesIt)
{
    // Keeps seconds 1 to 4 of the six-second clip, which is where the 3.0 seconds expected of the
    // handed-over clip come from.
    auto screen = open(FrameMediaPicker::newFrameComposite(clip, 6, std::pair{1.0, 4.0}));
    StudioEditorModel& m = screen->controller().model();
    ASSERT_TRUE(waitUntil([&] { return m.previewReady; }, 60000));
    FrameBoxEditor& ed = *screen->boxEditor();
    ed.addSourceBox();
    ed.addSourceBox();
    ed.addTextSource();
    // Puts the second box at 0.6 to 0.9 across and 0.1 to 0.4 down, so its centre is at 0.25 down.
    // The drag below is worked out from these numbers.
    ed.writeBox(1, {0.6, 0.1, 0.3, 0.3});
    ed.toggleBoxLock(0);
    rootShot(screen.get(), "frame_studio_boxes");
    screen->setCanvasFull(true);
    testsupport::spin(300);
    // The switch to the full canvas can set the preview loading again, so both signs are awaited
    // before the canvas is measured and dragged on.
    ASSERT_TRUE(waitUntil([&] { return m.previewReady && !screen->controller().preview().loading(); }, 60000));
    StudioPreviewBox* box = screen->previewBox();
    const QRectF canvas = box->canvasRect();
    const QPointF grab = FrameCanvasOverlay::onScreen({0.6, 0.1, 0.3, 0.3}, canvas).center();
    // The left edge comes near the locked box's right edge, the centre near the middle.
    drag(box, grab, grab + QPointF(0.65 * canvas.width() + 5 - 0.6 * canvas.width(), 0.25 * canvas.height() + 3));
    // Checked while the mouse button is still down, because the end of a drag clears the guides.
    // The left edge stands 5 px from 0.65 and the centre, 0.25 + 0.25, 3 px from 0.5: one vertical
    // and one horizontal guide.
    ASSERT_EQ(ed.guides().size(), 2u);
    rootShot(screen.get(), "frame_studio_full_canvas");
    release(box, grab);
    ed.toggleBoxLock(0);
    screen->setCanvasFull(false);

    // The hand-over runs as a task while waitUntil keeps the events going; isDone() turns true
    // when the studio has closed with its result.
    auto use = screen->useInLive();
    ASSERT_TRUE(waitUntil([&] { return screen->isDone(); }, 120000));
    ASSERT_TRUE(screen->result());
    const StudioData out = *screen->result();
    ASSERT_TRUE(out.thumb);
    EXPECT_TRUE(out.thumb->startsWith(AppDirs::files() + "/live_scene_thumb/frame_")) << out.thumb->toStdString();
    EXPECT_TRUE(QImage(*out.thumb).width() > 0);
    ASSERT_TRUE(out.keyedPng);
    const QImage keyed(*out.keyedPng);
    ASSERT_EQ(keyed.size(), QSize(1280, 720));
    // The red box (40,40 80x60 on 640x360) doubled onto the canvas; green everywhere else.
    EXPECT_GT(qAlpha(keyed.pixel(160, 140)), 200);
    // Doubled, the red box covers 80 to 240 across and 80 to 200 down, so (160, 140) is its
    // centre, well away from edges softened by scaling or keying.
    EXPECT_GT(qRed(keyed.pixel(160, 140)), 200);
    EXPECT_EQ(qAlpha(keyed.pixel(900, 500)), 0) << "keyed out where the clip was green";
    EXPECT_TRUE(LiveFrameStore::isStoredFrame(out.fgPath));
    // The cut is already part of the rendered clip. A segment left here would cut the three
    // seconds a second time.
    EXPECT_TRUE(out.fgSegments.empty());
    EXPECT_NEAR(out.fgDurationSec, 3.0, 0.01);
    const double clipSec = testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", out.fgPath}).toDouble();
    // Wider than the 0.01 allowed for the model's own length, because a file's length depends on
    // whole video frames.
    EXPECT_NEAR(clipSec, 3.0, 0.15);
    ASSERT_TRUE(out.rects && out.texts);
    EXPECT_EQ(out.rects->size(), 2u);
    // The hand-over gives colours as text, while the editor's own texts hold them as ARGB numbers.
    EXPECT_EQ((*out.texts)[0]["textColor"], "#ffffff");
    const QStringList metas = metaFiles();
    ASSERT_EQ(metas.size(), 1);

    // Reopened with nothing changed: same pictures and clip, no new entry.
    QFile f(LiveFrameStore::folder() + "/" + metas[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto entry = LiveFrameEntry::fromJson(Json::parse(f.readAll().toStdString()), f.fileName());
    ASSERT_TRUE(entry);
    const Json result = FrameMediaPicker::entryResultMap(*entry);
    EXPECT_EQ(result["path"], out.fgPath.toStdString());
    screen.reset();
    // The entry's path tells the studio which stored frame it has open, so that an unchanged
    // hand-over can be matched to it.
    auto again = open(FrameMediaPicker::storedComposite(*entry), entry->path);
    ASSERT_EQ(again->controller().model().boxes.size(), 2u);
    ASSERT_EQ(again->controller().model().texts.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return again->controller().model().previewReady; }, 60000));
    auto reuse = again->useInLive();
    ASSERT_TRUE(waitUntil([&] { return again->isDone(); }, 60000));
    ASSERT_TRUE(again->result());
    // Equal paths mean the files were reused: a new rendering gets a new name, as the next test
    // shows for a deleted thumbnail and a new cut.
    EXPECT_EQ(again->result()->thumb, out.thumb);
    EXPECT_EQ(again->result()->keyedPng, out.keyedPng);
    EXPECT_EQ(again->result()->fgPath, out.fgPath);
    EXPECT_EQ(metaFiles().size(), 1) << "nothing changed: no new entry";
}

// The steps build on one another: they share the first stored entry, and the number of entries
// goes 0, 1, 1, 2, 2, 3. A step added or moved changes the counts expected after it.
TEST_F(FrameLiveReal, HandOverWritesOnlyWhatChanged)
{
    // Places only: no clip, no entry, the boxes handed over.
    {
        auto blank = open(StudioData{});
        blank->boxEditor()->addSourceBox();
        // There is no clip to show, so the hand-over starts without waiting for a preview.
        auto use = blank->useInLive();
        ASSERT_TRUE(waitUntil([&] { return blank->isDone(); }, 30000));
        ASSERT_TRUE(blank->result());
        EXPECT_EQ(blank->result()->fgPath, "");
        ASSERT_TRUE(blank->result()->rects);
        EXPECT_EQ(blank->result()->rects->size(), 1u);
        EXPECT_TRUE(metaFiles().isEmpty());
    }
    // A new frame on the whole clip with a text.
    auto screen = open(FrameMediaPicker::newFrameComposite(clip, 6, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return screen->controller().model().previewReady; }, 60000));
    screen->boxEditor()->addTextSource();
    auto use = screen->useInLive();
    ASSERT_TRUE(waitUntil([&] { return screen->isDone(); }, 120000));
    ASSERT_TRUE(screen->result());
    const StudioData out = *screen->result();
    EXPECT_TRUE(QFileInfo(out.fgPath).fileName().startsWith("frame_")) << out.fgPath.toStdString();
    EXPECT_EQ(testsupport::ffprobe({"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of",
                                    "csv=p=0", out.fgPath})
                  .trimmed(),
              "h264");
    // No audio stream gives an empty answer. The codec check before it shows that the file can be
    // probed at all.
    EXPECT_EQ(testsupport::ffprobe({"-v", "error", "-select_streams", "a", "-show_entries", "stream=index", "-of", "csv=p=0",
                                    out.fgPath})
                  .trimmed(),
              "")
        << "no sound";
    ASSERT_TRUE(out.thumb && out.keyedPng);
    const QImage thumb(*out.thumb);
    EXPECT_LE(std::max(thumb.width(), thumb.height()), 720);
    const QImage keyed(*out.keyedPng);
    EXPECT_EQ(keyed.size(), QSize(1280, 720));
    // Two opposite corners, both green in the clip, show that the key reaches over the whole
    // canvas.
    EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(keyed.pixel(1279, 719)), 0);
    ASSERT_EQ(metaFiles().size(), 1);
    // Kept by name, because later steps add entries and the first in the sorted list may then be
    // another one.
    const QString firstMeta = metaFiles()[0];
    {
        QFile f(LiveFrameStore::folder() + "/" + firstMeta);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const Json stored = Json::parse(f.readAll().toStdString());
        std::vector<std::string> keys;
        for (const auto& [k, v] : stored.items())
            keys.push_back(k);
        // Compared as a list, so this pins the order of the keys in the file as well as their
        // names.
        EXPECT_EQ(keys, (std::vector<std::string>{"v", "video", "created", "durationSec", "studio", "rects", "texts",
                                                  "thumb", "keyedPng", "name", "canvasW", "canvasH"}));
    }
    screen.reset();
    const LiveFrameEntry stored = entryNamed(firstMeta);

    // Reopened unchanged: closes at once, nothing written.
    const QStringList before = handOverFiles();
    {
        auto again = open(FrameMediaPicker::storedComposite(stored), stored.path);
        // Called without waiting for the preview: with nothing changed, no picture has to be taken
        // from it.
        auto reuse = again->useInLive();
        ASSERT_TRUE(waitUntil([&] { return again->isDone(); }, 30000));
        EXPECT_EQ(handOverFiles(), before);
    }
    // A moved text: pictures and clip reused, one new entry.
    {
        auto moved = open(FrameMediaPicker::storedComposite(stored), stored.path);
        // Moves the text alone. Texts are stored beside the pictures and the clip, not drawn into
        // them, so neither has to be made again.
        moved->boxEditor()->writeText(0, {0.3, 0.6, 0.5, 0.14});
        auto reuse = moved->useInLive();
        ASSERT_TRUE(waitUntil([&] { return moved->isDone(); }, 30000));
        ASSERT_TRUE(moved->result());
        EXPECT_EQ(moved->result()->thumb, out.thumb);
        EXPECT_EQ(moved->result()->keyedPng, out.keyedPng);
        EXPECT_EQ(moved->result()->fgPath, out.fgPath);
        EXPECT_EQ(metaFiles().size(), 2);
    }
    // The thumbnail deleted: pictures made anew, no new entry for an unchanged frame.
    ASSERT_TRUE(QFile::remove(*out.thumb));
    {
        auto rebuilt = open(FrameMediaPicker::storedComposite(stored), stored.path);
        // Unlike the two steps before, this one needs the preview, since new pictures are made
        // from it.
        ASSERT_TRUE(waitUntil([&] { return rebuilt->controller().model().previewReady; }, 60000));
        auto again = rebuilt->useInLive();
        ASSERT_TRUE(waitUntil([&] { return rebuilt->isDone(); }, 60000));
        ASSERT_TRUE(rebuilt->result() && rebuilt->result()->thumb);
        EXPECT_NE(rebuilt->result()->thumb, out.thumb);
        EXPECT_TRUE(QFileInfo::exists(*rebuilt->result()->thumb));
        // The keyed picture's file still existed, yet the two pictures are made as a pair, so both
        // get new names.
        EXPECT_NE(rebuilt->result()->keyedPng, out.keyedPng);
        EXPECT_EQ(metaFiles().size(), 2);
    }
    // A cut: the clip is rendered again.
    {
        auto cut = open(FrameMediaPicker::storedComposite(stored), stored.path);
        ASSERT_TRUE(waitUntil([&] { return cut->controller().model().previewReady; }, 60000));
        // Keeps 0.5 to 3.0 of the stored three-second clip, hence the 2.5 seconds expected below.
        cut->controller().model().data.fgSegments = {{0.5, 3.0}};
        auto render = cut->useInLive();
        // Rendering may finish before the label is seen, so either state ends the wait; the
        // picture is taken only while the card is still up.
        ASSERT_TRUE(waitUntil([&] { return cut->isDone() || cut->busyOverlay()->labelText() == "Preparing frame…"; }, 60000));
        if (!cut->isDone())
            testsupport::saveShot(cut.get(), "frame_studio_preparing_frame");
        ASSERT_TRUE(waitUntil([&] { return cut->isDone(); }, 120000));
        ASSERT_TRUE(cut->result());
        EXPECT_NE(cut->result()->fgPath, out.fgPath);
        EXPECT_NEAR(cut->result()->fgDurationSec, 2.5, 0.01);
        EXPECT_EQ(metaFiles().size(), 3);
    }
    // The entry cannot be stored: said so, the studio stays open, nothing handed over.
    auto locked = open(FrameMediaPicker::storedComposite(stored), stored.path);
    // The text has to change, or the hand-over would close at once without storing anything and
    // would not meet the closed folder.
    locked->boxEditor()->writeText(0, {0.1, 0.1, 0.5, 0.14});
    // Closed only after the studio is open. On scope exit it is opened again before the studio is
    // destroyed, as locals go in reverse order.
    ReadOnlyFolder readOnly(LiveFrameStore::folder());
    if (!readOnly.ok)
        GTEST_SKIP() << "cannot make a folder read-only here";
    auto refused = locked->useInLive();
    // Waits for the task and not for isDone(), which stays false when the hand-over is refused.
    ASSERT_TRUE(waitUntil([&] { return refused.isReady(); }, 30000));
    EXPECT_FALSE(locked->isDone());
    EXPECT_FALSE(locked->controller().model().busy);
    Notice* notice = Notice::current(locked.get());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), "Could not save the frame. Please try again.");
}

TEST_F(FrameLiveReal, FilmstripAndWaveformFillTheTimeline)
{
    StudioEditorScreen::Request r;
    r.data.fgPath = clip;
    r.data.fgDurationSec = 6;
    r.data.fgSegments = {{0, 2.5}, {3.5, 6}};
    StudioEditorScreen screen(r);
    screen.resize(1000, 900);
    screen.move(0, 0);
    screen.show();
    StudioMediaCache& media = screen.controller().media();
    ASSERT_TRUE(waitUntil([&] { return media.thumbs(clip) && media.peaks(clip); }, 60000));
    // The filmstrip covers the whole six-second clip, although the two segments keep only five
    // seconds of it.
    EXPECT_EQ(media.thumbs(clip)->size(), 6u);
    EXPECT_EQ(media.peaks(clip)->size(), 260u);
    screen.controller().model().selSegment = 0;
    // The selection was written straight into the model; edited() announces it so that the views
    // follow before the picture is taken.
    screen.controller().edited();
    testsupport::spin(500);
    rootShot(&screen, "studio_filmstrip_waveform");
    screen.triggerTool("fg_size");
    testsupport::saveShot(&screen, "studio_layer_panel_foreground");
    // The selected layer is switched before the background's tool is opened, so that panel and
    // selection agree in the picture.
    screen.controller().model().selLayer = StudioEditorModel::Layer::background;
    screen.triggerTool("bg_size");
    screen.controller().edited();
    testsupport::saveShot(&screen, "studio_layer_panel_background");
}

} // namespace
