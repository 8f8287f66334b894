// The input container and the media panel's other sources: the containers of the three
// kinds, the speaker (on, off, live), the add-file menu in both forms, fill colours of a
// live frame with the colour lock, quick pick, saved parts, image reels and the studio.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "app/models/saved_video_part.h"
#include "app/models/template_input.h"
#include "app/services/editor_globals.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/live/live_frame_session.h"
#include "app/services/quick_media_service.h"
#include "app/services/reel_library_export.h"
#include "app/services/thumbnail_file_store.h"
#include "app/widgets/active_edit_container.h"
#include "app/widgets/audio_toggle_button.h"
#include "app/widgets/expandable_input_list.h"
#include "app/widgets/saved_parts_sheet.h"
#include "app/widgets/saved_reels_sheet.h"
#include "app/widgets/video_edit_panel/add_file_menu_sheet.h"
#include "app/widgets/video_edit_panel/fill_colour_sheet.h"
#include "app/widgets/video_edit_panel/media_panel_rules.h"
#include "app/widgets/video_edit_panel/quick_pick_sheet.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "media_panel_fixtures.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::saveShot;
using testsupport::waitUntil;

namespace {

// Runs the input container and its media panel in a window and checks the vector of inputs that
// they edit in place. A task that stops at a sheet or dialog is started through this wrapper and
// kept in the fixture; the test then polls until the sheet shows, acts on it and waits for the
// flag. Tasks that need no such answer are run to their end in one call. The studio, the saved
// parts and the reel screens are replaced by static hooks that return prepared results, while the
// list's callbacks are recorded in the fixture for the checks.
QCoro::Task<void> sourcesTracked(QCoro::Task<void> task, bool* done)
{
    // The flag is set only after the task has ended normally. If the task throws, the flag stays
    // false and the test's wait runs into its time limit.
    co_await std::move(task);
    *done = true;
}

// Holds what a test must keep alive while a task is suspended: the window, the task, its flag and
// the recorded callbacks. The media folder is made once and shared by the tests of the suite, so
// no test may change the files in it.
class MediaPanelSources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        media_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(mediapanel::silentClip(media_->filePath("clip.mp4"), 3));
        // The capitals in the extension matter: the quick pick test checks that such a file is
        // still taken as a picture.
        ASSERT_TRUE(mediapanel::picture(media_->filePath("shot.PNG"), QColor(30, 90, 200)));
    }
    // Destroying the folder object deletes the files on disk, so this runs after the last test and
    // not at program exit.
    static void TearDownTestSuite() { media_.reset(); }
    // Builds a path without checking that the file exists; one test uses that to name a clip that
    // is missing.
    static QString m(const char* name) { return media_->filePath(QString::fromLatin1(name)); }

    void TearDown() override
    {
        // The window goes first, while the callbacks' vectors in the fixture still exist. The
        // settings after it are static and outlive a test. Some of the hooks hold references to a
        // test's local variables, so a hook left in place would be called with dead references by
        // a later test.
        host.reset();
        EditorGlobals::setLiveFrameMode(false);
        StudioEditorScreen::setOpener(nullptr);
        SavedPartsSheet::setPicker(nullptr);
        VideoEditPanel::setReelsSheetForTesting({});
        VideoEditPanel::setReelEditorForTesting({});
    }

    // The container of `inputs[selected]`, as the editor builds it.
    ExpandableInputList* showList(std::vector<TemplateInput>& inputs, int selected)
    {
        // The three callbacks only record: changed boxes, selections (nullopt for a closed box)
        // and seek positions in seconds.
        auto* list = new ExpandableInputList(
            inputs, [this](int index) { changedIndexes.push_back(index); }, selected,
            [this](std::optional<int> index) { selections.push_back(index); }, QStringLiteral("proj-src"),
            [this](double sec) { seeks.push_back(sec); });
        // The new list is complete before the assignment destroys the previous host. Tests
        // therefore fetch list, panel and buttons again after calling this and do not reuse the
        // earlier pointers.
        host = std::make_unique<mediapanel::Host>(list);
        return list;
    }
    VideoEditPanel* panelOf(ExpandableInputList* list) { return list->container()->mediaPanel(); }

    // Declared first and so destroyed last: window and pending task are gone before the isolated
    // home is.
    testsupport::IsolatedHome home;
    std::unique_ptr<mediapanel::Host> host;
    std::vector<int> changedIndexes;
    std::vector<std::optional<int>> selections;
    std::vector<double> seeks;
    // Must be set back to false before a further task starts; a true left from the last one would
    // end the next wait at once.
    bool done = false;
    // Keeps a started task alive while the test works on its sheet. Starting another one destroys
    // the one held here, so the tests wait for its end first.
    std::optional<QCoro::Task<void>> pending;
    static inline std::unique_ptr<QTemporaryDir> media_;
};

TEST_F(MediaPanelSources, ContainersOfTheThreeKindsAndTheSpeaker)
{
    // The order fixes the indexes used below: text 0, video 1, sticker 2, audio 3. Index 4 is the
    // first one past the end.
    std::vector<TemplateInput> inputs{mediapanel::box(InputType::textInput, QStringLiteral("Headline")),
                                      mediapanel::box(InputType::video, QStringLiteral("Main clip")),
                                      mediapanel::box(InputType::sticker, QStringLiteral("Badge")),
                                      mediapanel::box(InputType::audio, QStringLiteral("Sound"))};
    EXPECT_EQ(showList(inputs, 4)->size(), QSize(0, 0)) << "an index past the end shows nothing";
    // The identity joins the kind and the index of the box; the sticker at index 2 gives
    // "sticker_2" in the same way.
    EXPECT_EQ(showList(inputs, 0)->container()->panelIdentity(), QStringLiteral("text_0"));
    saveShot(host->window.get(), "input_container_text");
    // An audio box has no editor in this container and falls through to the message for unknown
    // kinds.
    EXPECT_EQ(showList(inputs, 3)->findChild<QLabel*>(QStringLiteral("unknownInputType"))->text(),
              QStringLiteral("Unknown input type"));

    ExpandableInputList* sticker = showList(inputs, 2);
    EXPECT_EQ(sticker->container()->panelIdentity(), QStringLiteral("sticker_2"));
    EXPECT_FALSE(sticker->findChild<AudioToggleButton*>()) << "no speaker on a sticker box";
    EXPECT_TRUE(sticker->findChild<QPushButton*>(QStringLiteral("chip_Choose Image")));
    saveShot(host->window.get(), "input_container_sticker");

    ExpandableInputList* video = showList(inputs, 1);
    saveShot(host->window.get(), "media_panel_empty");
    auto* speaker = video->findChild<AudioToggleButton*>();
    ASSERT_TRUE(speaker);
    EXPECT_FALSE(speaker->showsMuted());
    saveShot(host->window.get(), "input_container_video_speaker_on");
    speaker->click();
    EXPECT_TRUE(inputs[1].audioMuted);
    EXPECT_EQ(speaker->toolTip(), QStringLiteral("Audio Off (tap to unmute)"));
    saveShot(host->window.get(), "input_container_video_speaker_off");
    speaker->click();
    EXPECT_FALSE(inputs[1].audioMuted);
    // Two clicks give two reports, both naming box 1.
    EXPECT_EQ(changedIndexes, (std::vector<int>{1, 1}));

    // Set before the list is rebuilt, so that the new container is made in live mode.
    EditorGlobals::setLiveFrameMode(true);
    video = showList(inputs, 1);
    speaker = video->findChild<AudioToggleButton*>();
    EXPECT_TRUE(speaker->showsMuted()) << "a live frame has no clip sound";
    speaker->click();
    // In live mode the button shows muted while the stored flag stays false. A click neither flips
    // the flag nor reports a change, so the count stays at the 2 from before.
    EXPECT_FALSE(inputs[1].audioMuted);
    EXPECT_EQ(changedIndexes.size(), 2u);
    saveShot(host->window.get(), "input_container_video_speaker_live");

    video->findChild<QToolButton*>(QStringLiteral("inputEditClose"))->click();
    EXPECT_EQ(selections.back(), std::nullopt);
}

TEST_F(MediaPanelSources, PanelSurvivesARebuildAndANewIdentityStartsClean)
{
    std::vector<TemplateInput> inputs{mediapanel::box(InputType::video, QStringLiteral("A")),
                                      mediapanel::box(InputType::video, QStringLiteral("B"))};
    inputs[0].videoFiles.push_back(VideoFileItem(m("clip.mp4"), QStringLiteral("clip.mp4"), 3000, 1, false));
    // Both boxes hold the same files, so a difference between their panels can come only from the
    // box's identity.
    inputs[1].videoFiles = inputs[0].videoFiles;
    // These lists are built without a host and are deleted by hand below.
    auto* first = new ExpandableInputList(inputs, {}, 0, {}, QStringLiteral("p"));
    VideoEditPanel* panel = first->container()->mediaPanel();
    // Selects file 0; this is the state that must survive the rebuild.
    panel->seekToFile(0);
    auto* again = new ExpandableInputList(inputs, {}, 0, {}, QStringLiteral("p"));
    EXPECT_EQ(again->container()->mediaPanel(), panel) << "the same box keeps its panel";
    EXPECT_EQ(panel->selectedIndex(), 0);
    // The first list goes while the second one uses the panel. The old pointer is read again
    // below, so the panel must not be destroyed along with the list that created it.
    delete first;
    auto* other = new ExpandableInputList(inputs, {}, 1, {}, QStringLiteral("p"));
    // The old panel is asked through its old pointer, which is why the second list is deleted only
    // after this check.
    EXPECT_FALSE(panel->alive()) << "another identity ends the old panel's work";
    EXPECT_FALSE(other->container()->mediaPanel()->selectedIndex());
    delete again;
    delete other;
}

TEST_F(MediaPanelSources, LiveFrameMenuAndFillColoursWithTheLock)
{
    EditorGlobals::setLiveFrameMode(true);
    // Two boxes of one live frame: what is filled into the left one decides which colours the
    // right one may take.
    std::vector<TemplateInput> frame{mediapanel::box(InputType::video, QStringLiteral("Left"), 960, 1080),
                                     mediapanel::box(InputType::video, QStringLiteral("Right"), 960, 1080)};
    frame[0].videoFiles.push_back(VideoFileItem(m("clip.mp4"), QStringLiteral("clip.mp4"), 3000, 1, false));
    VideoEditPanel* left = panelOf(showList(frame, 0));
    // Started without waiting for its end, because the task cannot finish before the menu has been
    // answered.
    pending.emplace(sourcesTracked(left->openAddFileMenu(), &done));
    AddFileMenuSheet* menu = nullptr;
    // The single equals sign is meant: the condition stores the sheet it finds, and a null pointer
    // keeps the wait going.
    ASSERT_TRUE(waitUntil([&] { return (menu = mediapanel::shown<AddFileMenuSheet>(host->window.get())); }, 5000));
    ASSERT_EQ(menu->entries().size(), 2u);
    EXPECT_EQ(menu->entries()[1].title, QStringLiteral("Fill colour"));
    saveShot(host->window.get(), "media_panel_menu_live_frame");
    // Leads the same task on to the colour sheet, so the flag stays false until a colour has been
    // picked there.
    menu->choose(AddFileMenuSheet::fillColour);
    FillColourSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = mediapanel::shown<FillColourSheet>(host->window.get())); }, 5000));
    // The box holds a clip at this point, and a clip is nothing that "clear colour" could remove.
    EXPECT_FALSE(sheet->clearEntry()) << "no fill in the box yet";
    sheet->tile(MediaPanelRules::kFillGreen)->click();
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));

    ASSERT_EQ(frame[0].videoFiles.size(), 1u) << "the fill replaces the clip";
    const VideoFileItem& fill = frame[0].videoFiles.front();
    EXPECT_EQ(fill.name, QStringLiteral("Green fill"));
    EXPECT_EQ(fill.durationMs, 4000);
    EXPECT_TRUE(fill.path.startsWith(AppDirs::files() + QStringLiteral("/live_frames/fill_Green_")));
    // Reads the picture back from disk, so size and colour are checked on the written file and not
    // on a value in memory.
    const QImage png(fill.path);
    EXPECT_EQ(png.size(), QSize(64, 64));
    // The pixel is alpha, red, green, blue: opaque pure green.
    EXPECT_EQ(png.pixel(10, 10), 0xFF00FF00u);
    // The thumbnail has as many bytes as the file on disk.
    EXPECT_EQ(fill.thumbnail->size(), QFileInfo(fill.path).size());
    EXPECT_TRUE(frame[0].thumbOverride);

    // The other box of the frame: Blue is locked, Green carries the check mark.
    VideoEditPanel* right = panelOf(showList(frame, 1));
    done = false;
    pending.emplace(sourcesTracked(right->pickFillColour(), &done));
    ASSERT_TRUE(waitUntil([&] { return (sheet = mediapanel::shown<FillColourSheet>(host->window.get())); }, 5000));
    // The frame takes one fill colour. Green in the left box disables Blue here as well, although
    // this box is still empty.
    EXPECT_FALSE(sheet->tile(MediaPanelRules::kFillBlue)->isEnabled());
    EXPECT_TRUE(sheet->tile(MediaPanelRules::kFillGreen)->isEnabled());
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("fillLockNote")));
    saveShot(host->window.get(), "media_panel_fill_sheet_locked");
    // Ends the sheet without a choice; the task must still finish and leave the box empty.
    sheet->finish(-1);
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_TRUE(frame[1].videoFiles.empty());

    // "Clear colour" on the only fill unlocks both colours.
    left = panelOf(showList(frame, 0));
    done = false;
    pending.emplace(sourcesTracked(left->pickFillColour(), &done));
    ASSERT_TRUE(waitUntil([&] { return (sheet = mediapanel::shown<FillColourSheet>(host->window.get())); }, 5000));
    ASSERT_TRUE(sheet->clearEntry());
    EXPECT_TRUE(sheet->tile(MediaPanelRules::kFillGreen)->isEnabled());
    EXPECT_FALSE(sheet->tile(MediaPanelRules::kFillBlue)->isEnabled()) << "the box's own fill locks the frame too";
    sheet->clearEntry()->click();
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    // Clearing takes both the item and its still picture out of the box. With no fill left in
    // either box the frame has no colour, so nothing is locked any more.
    EXPECT_TRUE(frame[0].videoFiles.empty());
    EXPECT_FALSE(frame[0].thumbOverride);
    EXPECT_FALSE(LiveFrameSession::fillColourFromInputs(frame));
}

TEST_F(MediaPanelSources, NormalMenuAndQuickPick)
{
    std::vector<TemplateInput> inputs{mediapanel::box(InputType::video, QStringLiteral("Main clip"))};
    inputs[0].videoFiles.push_back(VideoFileItem(m("clip.mp4"), QStringLiteral("clip.mp4"), 3000, 1, false));
    VideoEditPanel* panel = panelOf(showList(inputs, 0));
    pending.emplace(sourcesTracked(panel->openAddFileMenu(), &done));
    AddFileMenuSheet* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = mediapanel::shown<AddFileMenuSheet>(host->window.get())); }, 5000));
    EXPECT_EQ(menu->entries().size(), 5u);
    // Index 3 is the studio entry, which is off because the box already holds a clip.
    EXPECT_FALSE(menu->entries()[3].enabled) << "a box with clips takes no studio";
    saveShot(host->window.get(), "media_panel_menu");
    // The isolated home has no quick media yet, so the task ends by itself and the test waits for
    // the flag, not for a sheet.
    menu->choose(AddFileMenuSheet::quickPick);
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000)) << "an empty list is a message, not a sheet";

    // The order of the two saves matters: the list is newest first, so the picture is row 0 and
    // the clip is the last entry.
    testsupport::run(QuickMediaService::save(m("clip.mp4"), false, QStringLiteral("clip.mp4")));
    testsupport::run(QuickMediaService::save(m("shot.PNG"), true, QStringLiteral("shot.PNG"), QByteArray()));
    done = false;
    pending.emplace(sourcesTracked(panel->openQuickPick(), &done));
    QuickPickSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = mediapanel::shown<QuickPickSheet>(host->window.get())); }, 5000));
    // The list may take 40 % of the window's height; the extra pixel allows for rounding.
    EXPECT_LE(sheet->list()->maximumHeight(), int(host->window->height() * 0.4) + 1);
    saveShot(host->window.get(), "media_panel_quick_pick");
    sheet->chooseRow(0); // newest first: the picture
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    ASSERT_EQ(inputs[0].videoFiles.size(), 2u);
    EXPECT_TRUE(inputs[0].videoFiles.back().isImage) << "\"PNG\" in capitals is a picture";
    EXPECT_EQ(inputs[0].videoFiles.back().durationMs, 4000);
    EXPECT_EQ(panel->selectedIndex(), 1);
    // The picture starts after the 3 s clip and the preview goes 2 s into it, so the seek is to 5
    // s.
    EXPECT_NEAR(seeks.back(), 3 + 2.0, 1e-9);

    done = false;
    // The last entry is the oldest one, the clip saved first.
    pending.emplace(sourcesTracked(panel->onQuickPickSelected(testsupport::run(QuickMediaService::getAll()).back()), &done));
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    // The length is measured after the task has ended, hence a second and longer wait. The limit
    // lies a little under 3000 ms, as a measured length need not be exact.
    EXPECT_TRUE(waitUntil([&] { return inputs[0].videoFiles.back().durationMs > 2900; }, 20000))
        << "a clip gets its real length when the measurement answers";
}

TEST_F(MediaPanelSources, StudioSavedPartAndReel)
{
    // A local variable, so it is gone before TearDown runs. The widgets that use the plug-in must
    // be destroyed before it, which the last two lines of this test see to.
    engine_qt::Embedding embedding; // thumbnails of clips come from the native plug-in
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    std::vector<TemplateInput> inputs{mediapanel::box(InputType::video, QStringLiteral("Main clip"), 0, 0)};
    std::optional<StudioEditorScreen::Request> opened;
    // Read by the hook at the moment it is called. Empty means that the user left without saving;
    // setting it later changes what the next opening returns.
    std::optional<StudioData> answer;
    StudioEditorScreen::setOpener([&](QWidget*, StudioEditorScreen::Request r) -> QCoro::Task<std::optional<StudioData>> {
        opened = r;
        co_return answer;
    });
    VideoEditPanel* panel = panelOf(showList(inputs, 0));

    // Leaving the studio without saving still reports a change after 450 ms.
    testsupport::run(panel->openStudio());
    ASSERT_TRUE(opened);
    // The box is 0 × 0, so the canvas falls back to the default portrait size.
    EXPECT_EQ(opened->canvasWidth, 1080);
    EXPECT_EQ(opened->canvasHeight, 1920);
    EXPECT_FALSE(opened->clipMode);
    // The change is reported by a delayed call, so nothing has arrived when the task ends. The
    // next line waits for exactly one report.
    EXPECT_TRUE(changedIndexes.empty());
    EXPECT_TRUE(waitUntil([&] { return changedIndexes.size() == 1; }, 10000));

    // A composite comes back: one studio item; no thumbnail leaves no old still.
    inputs[0].thumbOverride = QByteArray("old picture");
    StudioData composite;
    composite.fgPath = m("clip.mp4");
    composite.fgDurationSec = 3;
    answer = composite;
    testsupport::run(panel->openStudio());
    ASSERT_EQ(inputs[0].videoFiles.size(), 1u);
    EXPECT_EQ(inputs[0].videoFiles[0].name, QStringLiteral("Studio"));
    EXPECT_EQ(inputs[0].videoFiles[0].durationMs, 3000);
    EXPECT_FALSE(inputs[0].thumbOverride) << "no removed content on the canvas";
    EXPECT_TRUE(inputs[0].hasStudioComposite());
    EXPECT_TRUE(panel->findChild<QPushButton*>(QStringLiteral("chip_Edit virtual studio")));

    // A saved part whose clip is gone is refused; a present one replaces the box, reusing the id.
    const QString keptId = inputs[0].videoFiles[0].id;
    // The thumbnail is given as base64, and the box must end up with the decoded bytes.
    SavedVideoPart part(QStringLiteral("Part"), 1, composite, QByteArray("jpegbytes").toBase64());
    // The part is held by reference, so the edits to it below show in the next pick without
    // setting the hook again.
    SavedPartsSheet::setPicker([&part](QWidget*) -> QCoro::Task<std::optional<SavedVideoPart>> {
        co_return SavedVideoPart(part); // a copy: the promise moves from what it is given
    });
    part.studio.fgPath = m("missing.mp4");
    testsupport::run(panel->pickFromSavedPart());
    EXPECT_EQ(inputs[0].videoFiles[0].id, keptId);
    part.studio.fgPath = m("clip.mp4");
    // Only 0.5 to 2.5 s of the 3 s clip is kept, so the item's length must be 2000 ms and not
    // 3000.
    part.studio.fgSegments = {{0.5, 2.5}};
    testsupport::run(panel->pickFromSavedPart());
    ASSERT_EQ(inputs[0].videoFiles.size(), 1u);
    EXPECT_EQ(inputs[0].videoFiles[0].id, keptId);
    EXPECT_EQ(inputs[0].videoFiles[0].durationMs, 2000);
    EXPECT_EQ(inputs[0].thumbOverride, QByteArray("jpegbytes"));
    EXPECT_TRUE(inputs[0].videoFiles[0].thumbnailPath);

    // A reel to use is added behind what the box holds, at the reel's size.
    inputs[0].position = InputPosition{1920, 1080, 0, 0};
    // Emptied so that the reel is the only item and can be checked at index 0.
    inputs[0].videoFiles.clear();
    SavedReelEntry reel;
    reel.videoPath = m("clip.mp4");
    VideoEditPanel::setReelsSheetForTesting([&reel](QWidget*) {
        SavedReelsSheetResult r;
        r.useReel = reel;
        return std::optional<SavedReelsSheetResult>(r);
    });
    testsupport::run(panel->openImageReel());
    ASSERT_EQ(inputs[0].videoFiles.size(), 1u);
    EXPECT_EQ(inputs[0].videoFiles[0].sourceWidth, 1920);
    // 1080 goes down to 67 × 16 = 1072, while 1920 is already a multiple of 16. The item carries
    // the reel's size and not the box's.
    EXPECT_EQ(inputs[0].videoFiles[0].sourceHeight, 1072);
    // The length is measured from the file, so 100 ms of difference are allowed.
    EXPECT_NEAR(double(inputs[0].videoFiles[0].durationMs), 3000, 100);
    EXPECT_TRUE(inputs[0].thumbOverride) << "a thumbnail is taken from the video";

    // A new reel: the pictures go to the editor at the reel's size and 30 fps.
    std::optional<VideoEditPanel::ReelEditorRequest> asked;
    VideoEditPanel::setReelEditorForTesting(
        [&](QWidget*, VideoEditPanel::ReelEditorRequest r) -> QCoro::Task<std::optional<ReelEditorResult>> {
            asked = r;
            co_return ReelEditorResult{m("clip.mp4"), QString()};
        });
    // A clip is mixed in on purpose: it must not reach the reel editor.
    std::vector<VideoFileItem> pictures{VideoFileItem(m("shot.PNG"), QStringLiteral("shot"), 4000, 1, true),
                                        VideoFileItem(m("clip.mp4"), QStringLiteral("clip"), 3000, 1, false)};
    testsupport::run(panel->onReelImagesPicked(pictures));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->imagePaths, QStringList{m("shot.PNG")}) << "only the pictures";
    EXPECT_EQ(asked->fps, 30);
    // The reel from before plus the new one: a finished reel is added and replaces nothing.
    EXPECT_EQ(inputs[0].videoFiles.size(), 2u);
    // The widgets go before the engine is shut down; TearDown would come too late, as it runs
    // after the embedding has been destroyed.
    host.reset();
    embedding.shutdown();
}

} // namespace

namespace {

TEST_F(MediaPanelSources, SplitEditorResultLandsOnTheItem)
{
    // Both sides are odd, so the canvas passed to the editor must be rounded up to even numbers.
    std::vector<TemplateInput> inputs{mediapanel::box(InputType::video, QStringLiteral("Main clip"), 1081, 1921)};
    // The item says 10 s although the file made for the suite is about 3 s long. The editor must
    // get the item's length, and the kept segments up to 8 s fit into it.
    VideoFileItem clip(m("clip.mp4"), QStringLiteral("clip.mp4"), 10000, 1, false);
    clip.watermarkPngPath = QStringLiteral("/wm.png");
    inputs[0].videoFiles.push_back(clip);
    inputs[0].videoFiles.push_back(VideoFileItem(m("shot.PNG"), QStringLiteral("shot"), 4000, 1, true));
    std::optional<StudioEditorScreen::Request> opened;
    // Stands in for the editor: it works on a copy of the data it was given, cuts out 3 to 5 s and
    // adds a snapshot.
    StudioEditorScreen::setOpener([&](QWidget*, StudioEditorScreen::Request r) -> QCoro::Task<std::optional<StudioData>> {
        opened = r;
        StudioData result = r.data.copy();
        result.fgSegments = {{0, 3}, {5, 8}};
        result.thumbBytes = QByteArray("snapshot");
        co_return result;
    });
    VideoEditPanel* panel = panelOf(showList(inputs, 0));
    testsupport::run(panel->openSplitEditor(0));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->clipMode);
    EXPECT_EQ(opened->canvasWidth, 1082);
    EXPECT_EQ(opened->canvasHeight, 1922);
    EXPECT_EQ(opened->data.fgDurationSec, 10.0);
    // The watermark travels beside the composite as a map and is checked before it is read, since
    // a clip without a watermark has none.
    ASSERT_TRUE(opened->initialWm);
    EXPECT_EQ((*opened->initialWm)["pngPath"], "/wm.png");

    // Taken after the editor has returned. The reference points into the vector and would dangle
    // if items were added or removed while it is in use.
    const VideoFileItem& item = inputs[0].videoFiles[0];
    ASSERT_TRUE(item.trimSegments);
    EXPECT_EQ(item.trimSegments->size(), 2u);
    // 3 s + 3 s of kept segments, not the 10 s of the clip.
    EXPECT_EQ(item.durationMs, 6000);
    // The result lands on the item as trims; the composite itself is not stored.
    EXPECT_FALSE(item.studioData);
    EXPECT_EQ(inputs[0].thumbOverride, QByteArray("snapshot"));
    EXPECT_TRUE(item.thumbnailPreCropped);
    EXPECT_TRUE(item.thumbnailPath);
    EXPECT_EQ(inputs[0].videoFiles.size(), 2u) << "the split keeps the other items";
    // This report can also arrive after the task has ended, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return !changedIndexes.empty(); }, 10000));

    // Removing a composite asks first; dismissing changes nothing.
    inputs[0].videoFiles[0].studioData = StudioData{};
    // A composite is put on the item by hand, so that there is one to remove without going through
    // the studio.
    inputs[0].videoFiles[0].studioData->fgPath = m("clip.mp4");
    done = false;
    pending.emplace(sourcesTracked(panel->removeStudio(), &done));
    QWidget* dialog = nullptr;
    // The question is a window of its own, so it is searched among the top-level widgets and not
    // inside the host's window.
    ASSERT_TRUE(waitUntil([&] { return (dialog = mediapanel::topLevelNamed(QStringLiteral("confirmDialog"))); }, 5000));
    // Closing the window counts as "no": the task ends and both items stay.
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(inputs[0].videoFiles.size(), 2u);
}

} // namespace
