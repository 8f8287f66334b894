// The media panel's intake against real components: the picker seam hands in paths,
// MediaService makes the items (copying files from a cache folder into picked_videos),
// the normalise flow probes them, the crop screen decodes frames through the native
// plug-in in-process; then Cancel rolls back and Import selects, seeks and scans. Also
// the sticker replace, deletes of shared and sole files, and the frame-rate fix.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/models/project_model.h"
#include "app/widgets/media_normalize_flow.h"
#include "app/services/media_service.h"
#include "app/services/thumbnail_file_store.h"
#include "app/widgets/navigator.h"
#include "app/widgets/normalize_prompt_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"
#include "app/widgets/video_edit_panel/fix_video_sheet.h"
#include "app/widgets/video_edit_panel/media_panel_rules.h"
#include "app/widgets/video_edit_panel/video_item_card.h"
#include "app/widgets/video_edit_panel/video_player_screen.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "media_panel_fixtures.h"
#include "support/demo_project.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"

using testsupport::saveShot;
using testsupport::waitUntil;

namespace {

// Runs the video panel's import from picked paths to finished items, with real clips, real
// thumbnail files and the real crop screen. The fixture replaces only the file chooser and the
// normalise prompt. A test starts a panel action as a task, keeps it in `pending`, acts on the
// window that opens and waits for `done`, which this wrapper sets once the action has ended.
// Results are read from the TemplateInput the panel edits, from the recorded seeks and changes,
// and from the files left on disk.
QCoro::Task<void> intakeTracked(QCoro::Task<void> task, bool* done)
{
    // An exception from the task is rethrown here and skips the flag, so `done` means that the
    // action ended normally, not merely that it ended.
    co_await std::move(task);
    *done = true;
}

// Returns the bare value of one field of the first video stream, with no key or section around it.
// If ffprobe cannot run or fails, the text is empty.
QString intakeProbe(const QString& path, const char* key)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                         QStringLiteral("stream=%1").arg(QLatin1String(key)), "-of",
                                         "default=nw=1:nk=1", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Each test gets its own data folder, plug-in registry and panel window, while the generated media
// is shared by the suite. One panel lives at a time: makePanel replaces the window of the previous
// one.
class MediaPanelIntake : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The files are made once for all tests, so a test must leave them unchanged. The delete
        // test works on copies for that reason.
        media_ = std::make_unique<QTemporaryDir>();
        const QString d = media_->path();
        // "cache" in a path marks a file the picker copies into picked_videos.
        ASSERT_TRUE(mediapanel::silentClip(d + "/home/ten.mp4", 10));
        // Shorter than 2 seconds on purpose; the import test relies on it for its second seek
        // position.
        ASSERT_TRUE(mediapanel::silentClip(d + "/home/short.mp4", 1.5));
        ASSERT_TRUE(mediapanel::silentClip(d + "/cache/dl/copied.mp4", 2));
        ASSERT_TRUE(mediapanel::picture(d + "/home/photo.png", QColor(200, 60, 60)));
        ASSERT_TRUE(mediapanel::picture(d + "/cache/dl/sticker.png", QColor(60, 200, 60)));
        ASSERT_TRUE(mediapanel::unevenClip(d + "/home/uneven.mp4"));
        // A 10-bit clip: the normalise flow asks before it imports.
        ASSERT_TRUE(mediatools::ffmpegRun({"-f", "lavfi", "-i", "testsrc=size=320x176:rate=25:duration=1", "-c:v",
                                           "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
                                           d + "/home/tenbit.mp4"}));
    }
    static void TearDownTestSuite() { media_.reset(); }
    static QString m(const QString& name) { return media_->path() + QLatin1Char('/') + name; }

    void SetUp() override
    {
        // The registry belongs to this test's embedding, so the plug-in is registered again for
        // each test, before a crop screen can ask it for frames.
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        // Hands out nextPick once and empties it, so a second opening without a new value picks
        // nothing. The lambda is a coroutine that reads `this` from its own capture, so it has to
        // stay installed while it runs.
        MediaService::setFileChooserForTesting([this](MediaService::FileChoice) -> QCoro::Task<QStringList> {
            co_return std::exchange(nextPick, {});
        });
        // Answers at once in place of the dialog, so imports run unattended. Tests that need
        // another answer install their own prompt over this one.
        MediaNormalizeFlow::setPromptForTesting(
            [](const std::vector<NormalizeProbe>&, int) { return std::optional<NormalizeChoice>(NormalizeChoice::quickImport); });
    }
    void TearDown() override
    {
        // The window goes first, while the counters its callbacks write to and the replaced hooks
        // are still in place. Both hooks are static and the chooser captures this fixture, so they
        // must not outlast the test.
        panelHost.reset();
        MediaService::setFileChooserForTesting({});
        MediaNormalizeFlow::setPromptForTesting(nullptr);
    }

    // The panel works on the caller's `input`, which is why tests can read the outcome there. An
    // empty `inUse` leaves the panel without a check for other users of a file.
    VideoEditPanel* makePanel(TemplateInput& input, std::function<bool(const QString&)> inUse = {})
    {
        VideoEditPanel::Config config;
        config.onChanged = [this] { ++changes; };
        config.projectId = QStringLiteral("proj-intake");
        config.onSeek = [this](double sec) { seeks.push_back(sec); };
        config.pathInUse = std::move(inUse);
        // The raw pointer stays valid until panelHost is replaced or reset, because the host makes
        // the panel a child of its window.
        auto* panel = new VideoEditPanel(input, std::move(config));
        panelHost = std::make_unique<mediapanel::Host>(panel);
        return panel;
    }

    // Picks `paths` through the panel's picker and waits for the crop screen.
    VideoCropScreen* pickUntilCrop(VideoEditPanel* panel, const QStringList& paths)
    {
        nextPick = paths;
        // Cleared before the task is created: a QCoro task starts running at once and could set
        // the flag before emplace returns.
        done = false;
        pending.emplace(intakeTracked(panel->openVideoPicker(), &done));
        VideoCropScreen* crop = nullptr;
        // Waits for the first frame as well as for the window. The crop screen is found among the
        // top-level windows because Host contains no navigator; inside one it would be a page
        // instead.
        waitUntil([&] { return (crop = mediapanel::topLevel<VideoCropScreen>()) && crop->isLoaded(); }, 60000);
        return crop;
    }

    // An item as the picker makes it, copied into picked_videos when it lies in a cache folder.
    static VideoFileItem picked(const QString& path)
    {
        // Runs the service's own step, so a file from a cache folder already has its app copy when
        // the panel first sees the item.
        auto items = testsupport::run(MediaService::itemsForPickedFiles({path}));
        return items.front();
    }

    // Declared first and so destroyed last: the data folder outlives the embedding, the window and
    // the pending task.
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    QStringList nextPick;
    std::unique_ptr<mediapanel::Host> panelHost;
    std::optional<QCoro::Task<void>> pending;
    bool done = false;
    int changes = 0;
    // Every position the panel asked for, in seconds along the whole box, not within a single
    // clip.
    std::vector<double> seeks;
    static inline std::unique_ptr<QTemporaryDir> media_;
};

TEST_F(MediaPanelIntake, CancelInTheCropScreenLeavesExactlyTheOldItems)
{
    TemplateInput input = mediapanel::box(InputType::video, QStringLiteral("Main clip"));
    input.videoFiles.push_back(picked(m("home/ten.mp4")));
    input.videoFiles.push_back(picked(m("home/photo.png")));
    const std::vector<VideoFileItem> before = input.videoFiles;
    VideoEditPanel* panel = makePanel(input);

    VideoCropScreen* crop = pickUntilCrop(panel, {m("home/short.mp4"), m("cache/dl/copied.mp4"), m("cache/dl/sticker.png")});
    ASSERT_TRUE(crop);
    ASSERT_EQ(input.videoFiles.size(), 5u) << "the new items wait in the box while the crop screen runs";
    // Taken as copies, since Cancel removes the items from the box and their ids and paths are
    // still needed afterwards. The first two entries are the old items.
    std::vector<VideoFileItem> added(input.videoFiles.begin() + 2, input.videoFiles.end());
    const QString copyDir = MediaService::pickedDir();
    EXPECT_TRUE(added[1].path.startsWith(copyDir)) << added[1].path.toStdString();
    EXPECT_TRUE(added[2].path.startsWith(copyDir));
    EXPECT_EQ(added[0].path, m("home/short.mp4")) << "a file outside a cache folder is used where it lies";
    // Moves to the second of three items, so that Cancel meets one that was passed, one that is
    // open and one that was not reached.
    crop->next();
    ASSERT_TRUE(waitUntil([&] { return crop->currentIndex() == 1 && crop->isLoaded(); }, 60000));
    // The thumbnail is written in the background. Waiting until it exists gives the check after
    // Cancel a real file that has to disappear.
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo::exists(*ThumbnailFileStore::fileThumbAbsolutePath(added[0].id, QStringLiteral("proj-intake")));
    }, 20000)) << "the crop screen wrote a thumbnail file";
    crop->cancel();
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));

    ASSERT_EQ(input.videoFiles.size(), 2u);
    EXPECT_EQ(input.videoFiles[0].id, before[0].id);
    EXPECT_EQ(input.videoFiles[1].id, before[1].id);
    for (const VideoFileItem& item : added)
        EXPECT_FALSE(QFileInfo::exists(*ThumbnailFileStore::fileThumbAbsolutePath(item.id, QStringLiteral("proj-intake"))))
            << item.name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(m("home/short.mp4"))) << "a file used where it lies is never deleted";
    EXPECT_FALSE(QFileInfo::exists(added[1].path)) << "the app copies go";
    EXPECT_FALSE(QFileInfo::exists(added[2].path));
    // Only the copy in picked_videos belongs to the app; the picked original stays even though it
    // lies in a cache folder.
    EXPECT_TRUE(QFileInfo::exists(m("cache/dl/copied.mp4")));
    EXPECT_TRUE(seeks.empty());
    EXPECT_FALSE(panel->selectedIndex());
    EXPECT_FALSE(panel->overlayShown());
}

TEST_F(MediaPanelIntake, CancelledOrFailedNormalisingAddsNothing)
{
    const struct {
        const char* name;
        bool fail;
    } cases[] = {{"cancelled prompt", false}, {"failing prompt", true}};
    for (const auto& c : cases) {
        // The prompt either answers cancel or throws, to show that both ways out leave the box as
        // it was.
        MediaNormalizeFlow::setPromptForTesting([fail = c.fail](const std::vector<NormalizeProbe>&, int) {
            if (fail)
                throw std::runtime_error("disk gone");
            return std::optional<NormalizeChoice>(NormalizeChoice::cancel);
        });
        TemplateInput input = mediapanel::box(InputType::video, QStringLiteral("Main clip"));
        input.videoFiles.push_back(picked(m("home/photo.png")));
        VideoEditPanel* panel = makePanel(input);
        // The 10-bit clip brings up the prompt, and the plain one picked with it must not slip in
        // on its own.
        nextPick = {m("home/ten.mp4"), m("home/tenbit.mp4")};
        done = false;
        pending.emplace(intakeTracked(panel->openVideoPicker(), &done));
        // `done` is set in the failing case too, so the panel must catch the exception itself and
        // turn it into the notice checked below.
        ASSERT_TRUE(waitUntil([&] { return done; }, 60000)) << c.name;
        EXPECT_EQ(input.videoFiles.size(), 1u) << c.name;
        EXPECT_FALSE(panel->overlayShown()) << c.name;
        EXPECT_FALSE(mediapanel::topLevel<VideoCropScreen>()) << c.name;
        // The counter belongs to the fixture and runs on through both cases, so it must still be 0
        // after the second.
        EXPECT_EQ(changes, 0) << c.name;
        if (c.fail) {
            Notice* notice = Notice::current(panel);
            ASSERT_TRUE(notice) << "the failure reaches the user";
            EXPECT_TRUE(notice->text().contains(QStringLiteral("disk gone")));
        }
    }
}

TEST_F(MediaPanelIntake, ImportSelectsTheLastItemAndSeeksIntoIt)
{
    TemplateInput input = mediapanel::box(InputType::video, QStringLiteral("Main clip"));
    input.videoFiles.push_back(picked(m("home/photo.png"))); // 4 s
    VideoEditPanel* panel = makePanel(input);
    // The seek goes 2 s into the new clip: 4 s of photo + 2 = 6.0. The second clip starts at 4 +
    // 10 = 14 and lasts only 1.5 s, so the seek stops 0.1 s before its end, at 15.4.
    const struct {
        const char* file;
        double seek;
    } steps[] = {{"home/ten.mp4", 6.0}, {"home/short.mp4", 4 + 10 + 1.4}};
    for (const auto& s : steps) {
        VideoCropScreen* crop = pickUntilCrop(panel, {m(QString::fromLatin1(s.file))});
        ASSERT_TRUE(crop) << s.file;
        crop->next(); // Import
        ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
        ASSERT_FALSE(seeks.empty());
        EXPECT_NEAR(seeks.back(), s.seek, 0.05) << s.file;
        // The list grows by one in each step, so the selected index is 1 and then 2.
        EXPECT_EQ(panel->selectedIndex(), int(input.videoFiles.size()) - 1);
        EXPECT_TRUE(input.thumbOverride) << "the new clip is the box's still";
    }
    EXPECT_EQ(input.videoFiles.size(), 3u);
    EXPECT_GE(changes, 2);
}

TEST_F(MediaPanelIntake, UnevenClipIsFlaggedAndFixVideoMakesACleanCopy)
{
    TemplateInput input = mediapanel::box(InputType::video, QStringLiteral("Main clip"));
    input.videoFiles.push_back(picked(m("home/ten.mp4")));
    input.videoFiles.push_back(picked(m("home/photo.png")));
    VideoEditPanel* panel = makePanel(input);
    VideoCropScreen* crop = pickUntilCrop(panel, {m("home/uneven.mp4")});
    ASSERT_TRUE(crop);
    crop->next();
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
    // The scan starts after the import and reports later, so the flag is not there yet when `done`
    // is set.
    ASSERT_TRUE(waitUntil([&] { return input.videoFiles.back().needsFpsFix; }, 30000)) << "the background scan flags it";
    // Every odd frame comes 0.4 of a frame late: the times are 0, 56, 80, 136 ms, with gaps of 56
    // and 24 ms in turn. The average gap is 40 ms, which is 25 frames a second.
    EXPECT_EQ(input.videoFiles.back().fixFps, 25.0);
    EXPECT_FALSE(input.videoFiles[0].needsFpsFix);
    panel->seekToFile(0);
    // Cards are numbered from 0, so mediaCard2 is the uneven clip behind the two older items.
    ASSERT_TRUE(waitUntil([&] { return panel->findChild<VideoItemCard*>(QStringLiteral("mediaCard2")); }, 5000));
    saveShot(panelHost->window.get(), "media_panel_three_cards");

    // The cards of the earlier rows may still be there, hidden, until they are deleted:
    // the one on screen is looked for among them.
    VideoItemCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (VideoItemCard* c : panel->findChildren<VideoItemCard*>(QStringLiteral("mediaCard2")))
            if (c->isVisible())
                card = c;
        return card != nullptr;
    }, 5000));
    ASSERT_TRUE(card->actionButton(QStringLiteral("Fix Video")));
    const QString oldPath = input.videoFiles.back().path;
    done = false;
    card->actionButton(QStringLiteral("Fix Video"))->click();
    FixVideoSheet* sheet = nullptr;
    // The sheet is a child of the panel's window and not a window of its own, so it is searched
    // for below that window.
    ASSERT_TRUE(waitUntil([&] { return (sheet = mediapanel::shown<FixVideoSheet>(panelHost->window.get())); }, 5000));
    EXPECT_EQ(sheet->options().maxHeight, 0);
    EXPECT_EQ(sheet->options().quality, QStringLiteral("balanced"));
    saveShot(panelHost->window.get(), "media_panel_fix_sheet");
    sheet->chooseHeight(480);
    sheet->chooseQuality(QStringLiteral("best"));
    EXPECT_EQ(sheet->currentSpeedLine(), QStringLiteral("Best quality — takes longer to convert."));
    sheet->confirm();
    // The conversion runs in the background and may take long. The flag falls when the item has
    // been switched over, so the path is read only after this wait.
    ASSERT_TRUE(waitUntil([&] { return !input.videoFiles.back().needsFpsFix; }, 120000));
    const QString fixed = input.videoFiles.back().path;
    EXPECT_NE(fixed, oldPath);
    // With evenly spaced frames the nominal and the average rate agree; with uneven ones they can
    // differ.
    EXPECT_EQ(intakeProbe(fixed, "r_frame_rate"), intakeProbe(fixed, "avg_frame_rate"));
    EXPECT_EQ(intakeProbe(fixed, "height"), QStringLiteral("240")) << "480p caps only larger clips";
    EXPECT_EQ(input.videoFiles.back().fixFps, 0.0);
}

TEST_F(MediaPanelIntake, StickerReplaceKeepsTheOldPictureUntilImport)
{
    TemplateInput input = mediapanel::box(InputType::sticker, QStringLiteral("Badge"), 400, 400);
    input.videoFiles.push_back(picked(m("cache/dl/sticker.png")));
    // A copy, because the panel changes the vector and the old id and path are compared after each
    // round.
    const VideoFileItem old = input.videoFiles.front();
    // Only an app copy is deleted on import, so the last check of this test depends on the picture
    // being one.
    ASSERT_TRUE(old.path.startsWith(MediaService::pickedDir()));
    VideoEditPanel* panel = makePanel(input);
    saveShot(panelHost->window.get(), "media_panel_sticker");

    VideoCropScreen* crop = pickUntilCrop(panel, {m("cache/dl/sticker.png")});
    ASSERT_TRUE(crop);
    // While the crop screen is open the box holds both pictures, the old one in front and the new
    // one at the back.
    const QString newCopy = input.videoFiles.back().path;
    crop->cancel();
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
    ASSERT_EQ(input.videoFiles.size(), 1u);
    EXPECT_EQ(input.videoFiles.front().id, old.id) << "Cancel keeps the old picture";
    EXPECT_TRUE(QFileInfo::exists(old.path));
    EXPECT_FALSE(QFileInfo::exists(newCopy));

    // The same source is picked again. Cancel deleted the first copy, so this round makes another
    // and the old picture is still there to be replaced.
    crop = pickUntilCrop(panel, {m("cache/dl/sticker.png")});
    ASSERT_TRUE(crop);
    const QString importedCopy = input.videoFiles.back().path;
    crop->next();
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
    ASSERT_EQ(input.videoFiles.size(), 1u);
    EXPECT_EQ(input.videoFiles.front().path, importedCopy);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(old.path); }, 5000)) << "Import deletes the old app copy";
}

TEST_F(MediaPanelIntake, DeleteKeepsAFileAnotherStepUses)
{
    // A demo project whose clips are app copies: the first clip sits in steps 1 and 3,
    // the second only in step 2.
    testsupport::DemoMedia media;
    // QFile::copy does not create folders, so the target has to exist first.
    QDir().mkpath(MediaService::pickedDir());
    media.clip = MediaService::pickedDir() + QStringLiteral("/shared.mp4");
    media.clip2 = MediaService::pickedDir() + QStringLiteral("/sole.mp4");
    media.sticker = m("home/photo.png");
    media.graphics = m("home/photo.png");
    ASSERT_TRUE(QFile::copy(m("home/ten.mp4"), media.clip));
    ASSERT_TRUE(QFile::copy(m("home/short.mp4"), media.clip2));
    ProjectModel project = testsupport::demoProject(QStringLiteral("p1"), QStringLiteral("Demo"), media);
    // Captures the project by reference, so the check sees the list as it stands when the panel
    // asks, including items already removed.
    const auto inUse = [&project](const QString& path) { return MediaPanelRules::projectNamesPath(project, path); };

    // The panel edits the project's own input, so a removal shows up in the project that `inUse`
    // searches.
    VideoEditPanel* first = makePanel(project.steps[0].inputs()[0], inUse);
    done = false;
    // The task stays suspended while the dialog is open. It is kept in `pending` instead of being
    // run to its end, so that the test can go on and press the button.
    pending.emplace(intakeTracked(first->confirmDelete(0), &done));
    QMessageBox* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = qobject_cast<QMessageBox*>(mediapanel::topLevelNamed("confirmDialog"))); }, 5000));
    EXPECT_TRUE(dialog->informativeText().startsWith(QStringLiteral("Remove \"shared.mp4\" from the list?")));
    saveShot(dialog, "media_panel_delete_dialog");
    for (QAbstractButton* b : dialog->buttons())
        if (b->text() == QStringLiteral("Delete"))
            b->click();
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_TRUE(project.steps[0].inputs()[0].videoFiles.empty());
    EXPECT_FALSE(project.steps[0].inputs()[0].thumbOverride) << "no items: the still is cleared";
    // A wrong deletion could arrive late, so events run for a while before the file is looked for;
    // an immediate look might pass too early.
    testsupport::spin(300);
    EXPECT_TRUE(QFileInfo::exists(media.clip)) << "step 3 still uses it";

    VideoEditPanel* second = makePanel(project.steps[1].inputs()[0], inUse);
    // Calls the removal directly, without the question that confirmDelete puts first.
    testsupport::run(second->deleteItem(0));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(media.clip2); }, 5000)) << "its only user let it go";
}

TEST_F(MediaPanelIntake, SelectionFollowsItsItemAndTheOverlayOpensOnce)
{
    TemplateInput input = mediapanel::box(InputType::video, QStringLiteral("Main clip"));
    for (const char* f : {"home/ten.mp4", "home/short.mp4", "home/photo.png"})
        input.videoFiles.push_back(picked(m(QString::fromLatin1(f))));
    VideoEditPanel* panel = makePanel(input);
    panel->seekToFile(1);
    const QString marked = input.videoFiles[1].id;
    // Taking the second argument as the item's final place, ten, short, photo becomes ten, photo,
    // short, and the next move gives photo, short, ten. The marked clip goes from index 1 to 2 and
    // back to 1, so a selection kept as a fixed number would point at another item.
    panel->moveItem(1, 2);
    EXPECT_EQ(input.videoFiles[size_t(*panel->selectedIndex())].id, marked);
    panel->moveItem(0, 2);
    EXPECT_EQ(input.videoFiles[size_t(*panel->selectedIndex())].id, marked);
    // Removing an item in front of the marked one shifts it down by one, and the index has to
    // follow.
    testsupport::run(panel->deleteItem(0));
    EXPECT_EQ(input.videoFiles[size_t(*panel->selectedIndex())].id, marked);
    testsupport::run(panel->deleteItem(int(input.videoFiles.size()) - 1));
    EXPECT_EQ(panel->selectedIndex(), int(input.videoFiles.size()) - 1) << "clamped to the list";

    panel->showProcessingOverlay();
    ProcessingOverlay* overlay = panel->overlay();
    ASSERT_TRUE(overlay);
    panel->showProcessingOverlay();
    EXPECT_EQ(panel->overlay(), overlay) << "a second request opens no second dialog";
    // QDialog calls reject() on Escape. The call is virtual, so an override still runs, and the
    // cast uses the public declaration in the base class.
    static_cast<QDialog*>(overlay)->reject();
    EXPECT_TRUE(overlay->isVisible()) << "neither Escape nor back closes it";
    mediapanel::saveComposite(panelHost->window.get(), overlay, "media_panel_processing_overlay");
    panel->hideProcessingOverlay();
    EXPECT_FALSE(panel->overlayShown());
    // The panel reports the overlay as gone at once, but the window itself may need some turns of
    // the event loop to disappear.
    EXPECT_TRUE(waitUntil([&] { return !mediapanel::topLevelNamed("processingOverlay"); }, 5000));
}

TEST_F(MediaPanelIntake, CropAndPlayOpenAsPagesOfTheEditorsNavigator)
{
    // The panel lies deep inside a page, as in the editor: what its cards open is a page
    // of that page's navigator, not a window of its own beside the application's.
    TemplateInput input = mediapanel::box(InputType::video, QStringLiteral("Main clip"));
    input.videoFiles.push_back(picked(m("home/photo.png")));
    input.videoFiles.push_back(picked(m("home/ten.mp4")));
    // Declared after `input`, so the window and the panel inside it are destroyed before the data
    // the panel works on. makePanel is not used here because its host has no navigator.
    QWidget window;
    auto* nav = new Navigator(&window);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(nav);
    auto* page = new QWidget;
    // One more layer between page and panel, so the navigator is neither the panel's parent nor
    // its grandparent and has to be found further up.
    auto* holder = new QWidget(page);
    (new QVBoxLayout(page))->addWidget(holder);
    VideoEditPanel::Config config;
    config.onChanged = [this] { ++changes; };
    config.projectId = QStringLiteral("proj-pages");
    auto* panel = new VideoEditPanel(input, std::move(config));
    (new QVBoxLayout(holder))->addWidget(panel);
    nav->push(page);
    window.resize(520, 900);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }, 5000));

    const auto cards = panel->findChildren<VideoItemCard*>();
    ASSERT_EQ(cards.size(), 2);
    auto* crop = cards[0]->findChild<QWidget*>(QStringLiteral("action_Crop"));
    ASSERT_TRUE(crop);
    testsupport::clickThroughWindow(crop);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<VideoCropScreen*>(nav->currentPage()); }, 10000))
        << "the crop screen is the navigator's page";
    // In the other tests the same screen is a top-level window; with a navigator above the panel
    // there must be none.
    EXPECT_FALSE(mediapanel::topLevel<VideoCropScreen>());
    QAbstractButton* cancel = testsupport::shownButton(nav->currentPage(), QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    testsupport::clickThroughWindow(cancel);
    // Compares pointers: the page that comes back is the one that was pushed, not a new one.
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == page; }, 10000));

    // The button is looked up afresh on each try, because the list may have been rebuilt and the
    // `cards` found earlier may be stale. Hidden cards are passed over, since a click needs a
    // visible target.
    QWidget* play = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (VideoItemCard* card : panel->findChildren<VideoItemCard*>()) // the cards of the rebuilt list
                if (QWidget* b = card->findChild<QWidget*>(QStringLiteral("playButton")); b && b->isVisible())
                    play = b;
            return play != nullptr;
        },
        5000));
    testsupport::clickThroughWindow(play);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<VideoPlayerScreen*>(nav->currentPage()); }, 10000))
        << "the clip player is the navigator's page";
    EXPECT_FALSE(mediapanel::topLevel<VideoPlayerScreen>());
    // The key goes to the player page itself, and Escape must bring back the editor page beneath
    // it.
    QTest::keyClick(nav->currentPage(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return nav->currentPage() == page; }, 10000));
}

} // namespace
