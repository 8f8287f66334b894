// The custom frames list: which frame projects a canvas lists, the blank frames' names
// and box counts, renaming and deleting, "Delete all" through the stored projects, the
// exported clips it may delete, the news editor closed with and without a hand-over,
// the new-frame ways out and "Play" on a clip that vanished.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cerrno>
#include <filesystem>

#include "app/config/zq_colors.h"
#include "app/models/step_data.h"
#include "app/screens/live_studio/frames/frame_player_dialog.h"
#include "app/screens/live_studio/frames/live_frames_list_screen.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"
#include "app/services/live/blank_frame_store.h"
#include "app/utils/atomic_json_file.h"
#include "app/services/live/live_frame_session.h"
#include "app/services/live/live_frame_store.h"
#include "app/screens/live_studio/frames/frame_loop_player.h"
#include "app/services/video_controller.h"
#include "app/services/project_service.h"
#include "app/utils/app_dirs.h"
#include "support/dark_look.h"
#include "support/demo_project.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace {

using testsupport::run;
using testsupport::waitUntil;

// The tests put projects, blank frames and clips into the stores of an isolated home, then open
// LiveFramesListScreen and drive its actions directly. Where an action would ask the user
// something or open another window, a test assigns its own function to a member of the screen and
// so decides the answer. The screen reads its stores when shown, so data has to be saved before
// shown() is called. Results are checked on the screen and, where something is stored or deleted,
// by loading the stores again or looking at the disk.
ProjectModel frameProject(const QString& id, const QString& name, int w, int h, qint64 ageSecs, bool withStep = true)
{
    // The step gets this JSON twice, raw and parsed, so both forms agree on the canvas size of w
    // by h and on having no inputs.
    const Json source = {{"id", "t1"}, {"name", "Frame"}, {"json", {{"width", w}, {"height", h}, {"input", Json::array()}}}};
    std::vector<StepData> steps;
    if (withStep)
        steps.emplace_back(source, TemplateModel::fromJson(source), QStringLiteral("t1"));
    // A larger ageSecs means an older project: 3600 puts both of its times an hour back.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSecs);
    ProjectModel p(id, name, when, when, std::move(steps), 45, true);
    // Marks the project as a frame; the listing test clears it again to get a project that must
    // stay out of the list.
    p.liveFrame = true;
    return p;
}

// The file is 100 bytes of the letter v, not a video: enough for tests that ask whether it exists,
// but nothing a player could show. It lies below AppDirs::files(), which matters to "Delete all".
QString exportedClip(const QString& name)
{
    const QString dir = AppDirs::files() + QStringLiteral("/exports");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    EXPECT_TRUE(testsupport::writeFile(path, QByteArray(100, 'v')));
    return path;
}

// Saves a picture for a person to look at. Nothing is compared with it, so a changed look does not
// fail a test here.
void shot(QWidget& w, const char* name)
{
    // Rows added to a shown list appear on the next turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const std::filesystem::path dir = testsupport::buildDir() / "screenshots";
    std::filesystem::create_directories(dir);
    w.grab().save(QString::fromStdString((dir / name).string()));
}

class FramesList : public ::testing::Test {
protected:
    // The project store keeps its folder for the process: every case starts without projects.
    void SetUp() override
    {
        for (const ProjectModel& p : run(ProjectService::loadAllProjects()))
            run(ProjectService::deleteProject(p.id));
    }
    void TearDown() override
    {
        // Both slots are shared through static accessors. A hand-over left by one case would close
        // the screen of the next one after its editor returns.
        LiveFrameSession::result().reset();
        LiveFrameSession::original().reset();
    }
    // The screen shown and its first read ended.
    std::unique_ptr<LiveFramesListScreen> shown(int w = 1280, int h = 720)
    {
        // The result of lookup is dereferenced at once, so w and h must be a size it knows; the
        // tests use 1280 by 720 and 720 by 1280.
        auto screen = std::make_unique<LiveFramesListScreen>(*ProjectTypeConfig::lookup(w, h));
        screen->resize(560, 700);
        screen->show();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }));
        return screen;
    }
    // Keeps the order of the screen, so a comparison checks the sorting as well as the choice of
    // projects.
    QStringList listedIds(const LiveFramesListScreen& s)
    {
        QStringList ids;
        for (const ProjectModel& p : s.frames())
            ids << p.id;
        return ids;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so both run inside it.
    testsupport::IsolatedHome home;
};

} // namespace

TEST_F(FramesList, TheCanvasShapeDecidesWhichFrameProjectsAreListed)
{
    auto empty = shown();
    EXPECT_EQ(empty->shownState(), QStringLiteral("empty"));
    EXPECT_FALSE(empty->deleteAllButton()->isVisibleTo(empty.get()));
    EXPECT_EQ(empty->titleText(), QStringLiteral("My templates  16:9"));
    shot(*empty, "live_frames_list_empty.png");
    // The screen goes before anything is saved; the projects below are read by new screens.
    empty.reset();

    run(ProjectService::saveProject(frameProject("old", "Old frame", 1280, 720, 3600)));
    run(ProjectService::saveProject(frameProject("new", "New frame", 1280, 720, 60)));
    run(ProjectService::saveProject(frameProject("upright", "Upright", 720, 1280, 10)));
    run(ProjectService::saveProject(frameProject("nosteps", "No steps", 1280, 720, 10, false)));
    ProjectModel plain = frameProject("plain", "A news video", 1280, 720, 10);
    plain.liveFrame = false;
    run(ProjectService::saveProject(plain));
    auto screen = shown();
    // "old" was saved first, yet "new" leads: 60 seconds of age come before 3600. The other three
    // are 10 seconds old and would stand at the top if they were listed. "upright" is left out by
    // its shape, "nosteps" by its missing step and "plain" by its cleared flag.
    EXPECT_EQ(listedIds(*screen), (QStringList{"new", "old"}));
    EXPECT_TRUE(screen->deleteAllButton()->isVisibleTo(screen.get()));
    auto upright = shown(720, 1280);
    EXPECT_EQ(listedIds(*upright), QStringList{"upright"});
    EXPECT_EQ(upright->titleText(), QStringLiteral("My templates  9:16"));
}

// Each entry's badge is drawn with the icon of its state: a film once the frame's video is
// on disk, a frame before (also when the video named in the project has gone), and the
// corners of a frame for a blank frame.
TEST_F(FramesList, EachBadgeShowsTheIconOfItsEntry)
{
    // Draws the expected badge at 22 pixels in the accent colour, so a badge of another size or
    // colour fails just as one with the wrong glyph does.
    const auto drawn = [](const ZqIcon& icon, const ZqColors& c) {
        return icon.toIcon(22, ZqText::color(c.accent)).pixmap(22, 22).toImage();
    };
    const auto badgeOf = [](QWidget* tile) {
        auto* badge = tile->findChild<QLabel*>(QStringLiteral("frameBadge"));
        EXPECT_TRUE(badge);
        // A tile without a badge gives a null image, so the comparison fails instead of a null
        // pointer being read.
        return badge ? badge->pixmap().toImage() : QImage();
    };
    ProjectModel ready = frameProject("ready", "Ready", 1280, 720, 30);
    ready.frameExportPath = exportedClip("ready.mp4");
    run(ProjectService::saveProject(ready));
    run(ProjectService::saveProject(frameProject("draft", "Draft", 1280, 720, 20)));
    ProjectModel gone = frameProject("gone", "Gone", 1280, 720, 10);
    // Unlike ready.mp4, this file is not written: the badge has to follow the disk and not the
    // field.
    gone.frameExportPath = AppDirs::files() + QStringLiteral("/exports/gone.mp4");
    run(ProjectService::saveProject(gone));
    run(BlankFrameStore::put(BlankFrame{"b1", "Blank 1", {}, false}));
    auto screen = shown();
    const ZqColors& c = ZqColors::of(screen.get());
    struct Case {
        const char* id;
        ZqIcon::Glyph glyph;
    };
    const Case cases[] = {{"ready", ZqIcon::Glyph::film}, {"draft", ZqIcon::Glyph::frame}, {"gone", ZqIcon::Glyph::frame}};
    // Counts the tiles that were compared. Without it a tile missing from the screen would skip
    // its check and the test would still pass.
    int seen = 0;
    for (QWidget* tile : screen->findChildren<QWidget*>(QStringLiteral("frameTile")))
        for (const Case& k : cases)
            if (tile->property("projectId").toString() == QLatin1String(k.id)) {
                SCOPED_TRACE(k.id);
                ++seen;
                EXPECT_TRUE(badgeOf(tile) == drawn(k.glyph, c)) << "the badge draws another icon";
            }
    EXPECT_EQ(seen, 3);
    auto* blank = screen->findChild<QWidget*>(QStringLiteral("blankTile"));
    ASSERT_TRUE(blank);
    EXPECT_TRUE(badgeOf(blank) == drawn(ZqIcon::Glyph::frameOutline, c)) << "the blank frame's badge draws another icon";
    // If these two glyphs drew the same picture, the comparisons above could not tell a project's
    // badge from that of a blank frame.
    EXPECT_FALSE(drawn(ZqIcon::Glyph::frame, c) == drawn(ZqIcon::Glyph::frameOutline, c));
}

TEST_F(FramesList, BlankFramesAreNamedCountedRenamedAndUsed)
{
    run(BlankFrameStore::put(BlankFrame{"b1", "Blank 1", {}, false}));
    run(BlankFrameStore::put(BlankFrame{"b3", "Blank 3", {{0.1, 0.1, 0.3, 0.3}}, false}));
    // The last value is the upright flag. This frame shares the name "Blank 1" with b1, since the
    // two shapes are named apart.
    run(BlankFrameStore::put(BlankFrame{"p1", "Blank 1", {{0, 0, 1, 1}, {0, 0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}, true}));
    // The first gap is taken, not the count plus one: the wide frames hold 1 and 3, which gives 2.
    // The upright ones hold 1, which gives 2 as well.
    EXPECT_EQ(run(BlankFrameStore::nextName(false)), QStringLiteral("Blank 2"));
    EXPECT_EQ(run(BlankFrameStore::nextName(true)), QStringLiteral("Blank 2"));
    // Zero boxes gives a hint instead of a number, one the singular and three the plural.
    const std::vector<std::pair<int, QString>> counts = {
        {0, "No boxes yet — place them on the preview"}, {1, "1 box"}, {3, "3 boxes"}};
    for (const auto& [n, text] : counts) {
        BlankFrame b;
        b.rects.resize(std::size_t(n));
        EXPECT_EQ(LiveFramesListScreen::boxCount(b), text);
    }

    auto screen = shown();
    // Three are stored, but p1 is upright and does not belong to this 16:9 screen.
    ASSERT_EQ(screen->blankFrames().size(), 2);
    EXPECT_EQ(screen->shownState(), QStringLiteral("list"));
    EXPECT_FALSE(screen->deleteAllButton()->isVisibleTo(screen.get())) << "blank frames do not count";
    // Spaces alone and an empty string both arrive as a given answer, not as nullopt, and still
    // must leave the old name in place.
    for (const QString& typed : {QStringLiteral("   "), QString()}) {
        screen->askName = [typed](QString) -> QCoro::Task<std::optional<QString>> { co_return typed; };
        run(screen->_renameBlank(screen->blankFrames()[0]));
        EXPECT_EQ(screen->blankFrames()[0].name, QStringLiteral("Blank 1"));
    }
    screen->askName = [](QString current) -> QCoro::Task<std::optional<QString>> {
        EXPECT_EQ(current, QStringLiteral("Blank 1"));
        co_return QStringLiteral("  Studio wall  ");
    };
    run(screen->_renameBlank(screen->blankFrames()[0]));
    // The spaces at both ends are cut off before the name reaches the list and the store.
    EXPECT_EQ(screen->blankFrames()[0].name, QStringLiteral("Studio wall"));
    EXPECT_EQ(run(BlankFrameStore::load(false))[0].name, QStringLiteral("Studio wall"));
    // A name the disk refused is said so, and neither the list nor the file takes it.
    AtomicJsonFile::setRetryDelayScaleForTesting(0);
    // The replacement returns an error number at each call, so no attempt to save can succeed. It
    // is static, as is the delay scale, and both are put back before the store is written again.
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return EACCES; });
    screen->askName = [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Lost name"); };
    run(screen->_renameBlank(screen->blankFrames()[0]));
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    AtomicJsonFile::setRetryDelayScaleForTesting(1);
    EXPECT_EQ(screen->lastMessage(), QStringLiteral("The new name could not be saved."));
    EXPECT_EQ(screen->blankFrames()[0].name, QStringLiteral("Studio wall"));
    EXPECT_EQ(run(BlankFrameStore::load(false))[0].name, QStringLiteral("Studio wall"));

    QStringList asked;
    screen->confirmDelete = [&](QString, QString text) -> QCoro::Task<bool> {
        asked << text;
        co_return true;
    };
    run(screen->_deleteBlank(screen->blankFrames()[0]));
    // The question carries the new name, so it is built from the entry as it stands after the
    // renaming.
    EXPECT_EQ(asked, QStringList{"“Studio wall” and its boxes are removed."});
    ASSERT_EQ(screen->blankFrames().size(), 1);

    // With b1 deleted, the first entry is now b3, with its one box.
    screen->_useBlankFrame(screen->blankFrames()[0]);
    ASSERT_TRUE(screen->closed() && screen->result());
    // The whole text is compared, so the order of the keys counts too: they stand as they were
    // inserted, not sorted ("rects" comes before "editableBoxes").
    EXPECT_EQ(screen->result()->dump(),
              R"({"blankId":"b3","blankName":"Blank 3","rects":[{"x":0.1,"y":0.1,"w":0.3,"h":0.3}],"editableBoxes":true})");
}

TEST_F(FramesList, DeleteAllAndTheClipsItMayDelete)
{
    // Inside the data root and named by no saved design, so this is the clip that may be deleted.
    const QString keptClip = exportedClip("a.mp4");
    const QString namedClip = LiveFrameStore::folder() + QStringLiteral("/frame_1.mp4");
    QDir().mkpath(LiveFrameStore::folder());
    ASSERT_TRUE(testsupport::writeFile(namedClip, "v"));
    // The saved entry names the clip, so a design still needs the file after the project has let
    // go of it.
    ASSERT_TRUE(run(LiveFrameStore::saveEntry(namedClip, 1, Json::object(), Json::array(), Json::array(), std::nullopt,
                                              std::nullopt, 1280, 720)));
    const QString outsideRoot = home.path("outside") + QStringLiteral("/clip.mp4");
    QDir().mkpath(home.path("outside"));
    ASSERT_TRUE(testsupport::writeFile(outsideRoot, "v"));
    // The flag says whether the file must still exist after the answer "files": f0 loses its clip,
    // f1 and f2 keep theirs.
    const std::vector<std::pair<QString, bool>> files = {{keptClip, false}, {namedClip, true}, {outsideRoot, true}};
    int n = 0;
    for (const auto& [clip, stays] : files) {
        ProjectModel p = frameProject(QStringLiteral("f%1").arg(n), QStringLiteral("Frame %1").arg(n), 1280, 720, n);
        p.frameExportPath = clip;
        // The clip is now named in two places, the export path and the studio JSON, and the answer
        // "files" has to clear both.
        p.frameStudioJson = Json{{"fgPath", clip.toStdString()}};
        run(ProjectService::saveProject(p));
        ++n;
    }
    run(BlankFrameStore::put(BlankFrame{"b1", "Blank 1", {}, false}));
    auto screen = shown();
    QStringList sheets;
    // The sheet reads this by reference, so the second run further down gets another answer
    // without a new function.
    QString answer = QStringLiteral("files");
    screen->sheet = [&](QString title, QList<LiveFramesListScreen::Choice> choices) -> QCoro::Task<std::optional<QString>> {
        sheets << title;
        EXPECT_EQ(choices.size(), 2);
        co_return answer;
    };
    run(screen->_deleteAll());
    EXPECT_EQ(sheets, QStringList{"Delete all custom frames"});
    EXPECT_FALSE(QFileInfo::exists(keptClip));
    EXPECT_TRUE(QFileInfo::exists(namedClip)) << "a saved design still plays it";
    EXPECT_TRUE(QFileInfo::exists(outsideRoot)) << "outside the data root nothing is deleted";
    // "files" takes the videos away but leaves the three projects in the list.
    ASSERT_EQ(screen->frames().size(), 3u);
    for (const ProjectModel& p : run(ProjectService::loadAllProjects())) {
        // Looks at the JSON as stored: the keys have to be gone, not merely hold an empty value.
        // This goes for f1 and f2 as well, whose files were kept.
        const Json stored = p.toJson();
        EXPECT_FALSE(stored.contains("frameExportPath")) << p.id.toStdString();
        EXPECT_FALSE(stored.contains("frameStudioJson"));
        EXPECT_TRUE(p.liveFrame);
    }
    EXPECT_FALSE(screen->isExported(screen->frames()[0]));

    answer = QStringLiteral("all");
    // The same sheet answered with "all" removes the projects themselves, on the screen and in the
    // store.
    run(screen->_deleteAll());
    EXPECT_TRUE(screen->frames().empty());
    EXPECT_EQ(screen->blankFrames().size(), 1) << "blank frames are never touched";
    EXPECT_TRUE(run(ProjectService::loadAllProjects()).empty());
}

TEST_F(FramesList, TheEditorClosedWithAndWithoutAHandOver)
{
    ProjectModel p = frameProject("f1", "Lower third", 1280, 720, 0);
    const QString clip = exportedClip("lower.mp4");
    p.frameExportPath = clip;
    run(ProjectService::saveProject(p));
    auto screen = shown();
    int edits = 0;
    // Takes the place of the news editor. It checks that the session's original is set before the
    // editor opens, and returns without leaving a result.
    screen->editor = [&](ProjectModel project) -> QCoro::Task<void> {
        ++edits;
        EXPECT_TRUE(LiveFrameSession::original());
        EXPECT_EQ(project.id, QStringLiteral("f1"));
        co_return;
    };
    run(screen->_editFrame(screen->frames()[0]));
    EXPECT_EQ(edits, 1);
    EXPECT_FALSE(screen->closed()) << "closed without Use in live: the list reloads and stays";
    EXPECT_EQ(screen->frames().size(), 1u);

    // "Play" on a clip that vanished since the list was drawn.
    int plays = 0;
    screen->player = [&](QString, QString) { ++plays; };
    // Removed after the list was last reloaded, so _playFrame has to look at the disk itself at
    // the moment of the click.
    ASSERT_TRUE(QFile::remove(clip));
    screen->_playFrame(screen->frames()[0]);
    EXPECT_EQ(plays, 0);
    EXPECT_EQ(screen->lastMessage(), QStringLiteral("No exported video to play yet."));

    // Set before the editor runs, because the replaced editor leaves nothing itself. _editFrame
    // looks for the result after the editor has returned, so it must not clear one on its way in.
    LiveFrameSession::result() = LiveFrameSession::Result{QStringLiteral("/exports/new.mp4"), Json{{"fgPath", "x"}}, Json::array()};
    run(screen->_editFrame(screen->frames()[0]));
    ASSERT_TRUE(screen->closed() && screen->result());
    EXPECT_EQ((*screen->result())["path"], "/exports/new.mp4");
    EXPECT_FALSE(LiveFrameSession::result()) << "the hand-over is taken once";
}

TEST_F(FramesList, TheNewFrameWaysOut)
{
    struct Case {
        const char* answer;
        const char* key;
    };
    // The key tells which way was taken: "thumbUrl" comes from pickDesign, "keyedPng" from
    // ownVideo and "blankId" from the screen's own new blank frame.
    for (const Case& c : {Case{"template", "thumbUrl"}, Case{"upload", "keyedPng"}, Case{"blank", "blankId"}}) {
        SCOPED_TRACE(c.answer);
        // Each way out closes the screen, so each pass needs a new one.
        auto screen = shown();
        screen->sheet = [&](QString title, QList<LiveFramesListScreen::Choice> choices) -> QCoro::Task<std::optional<QString>> {
            EXPECT_EQ(title, QStringLiteral("New frame"));
            EXPECT_EQ(choices.size(), 3);
            co_return QString::fromLatin1(c.answer);
        };
        // This and ownVideo are replaced in all three passes: a wrong turn then shows up as a
        // missing key and not as a real dialog that waits for a user.
        screen->pickDesign = []() -> QCoro::Task<std::optional<Json>> { co_return Json{{"path", "/d.mp4"}, {"thumbUrl", "u"}}; };
        screen->ownVideo = [](std::function<void(QString)>) -> QCoro::Task<std::optional<Json>> {
            co_return Json{{"path", "/own.mp4"}, {"keyedPng", "k"}};
        };
        run(screen->_newFrame());
        ASSERT_TRUE(screen->closed() && screen->result());
        EXPECT_TRUE(screen->result()->contains(c.key));
    }
    // Of the three passes, "blank" alone stores a frame; the store was empty before, so it is
    // named "Blank 1".
    const QList<BlankFrame> made = run(BlankFrameStore::load(false));
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].name, QStringLiteral("Blank 1"));
    EXPECT_TRUE(made[0].id.startsWith(QLatin1String("blank_")));

    // A picked photo: its message, and the screen stays.
    auto screen = shown();
    // The reason comes through the callback, while the answer is a bare nullopt that says nothing
    // about why.
    screen->ownVideo = [](std::function<void(QString)> failed) -> QCoro::Task<std::optional<Json>> {
        failed(QStringLiteral("Please choose a video, not a photo."));
        co_return std::nullopt;
    };
    run(screen->_uploadOwnFrame());
    EXPECT_FALSE(screen->closed());
    EXPECT_EQ(screen->lastMessage(), QStringLiteral("Please choose a video, not a photo."));
}

TEST_F(FramesList, EveryEntryReadsWhateverTheAppAndTheStudioLookLike)
{
    ProjectModel p = frameProject("f1", "Evening lower third", 1280, 720, 0);
    p.frameExportPath = exportedClip("evening.mp4");
    run(ProjectService::saveProject(p));
    run(BlankFrameStore::put(BlankFrame{"b1", "Blank 1", {{0.1, 0.1, 0.4, 0.4}}, false}));
    struct Look {
        const char* what;
        bool darkApp;
        ThemeMode studio;
    };
    for (const Look& look : {Look{"light app, dark studio", false, ThemeMode::dark},
                             Look{"light app, light studio", false, ThemeMode::light},
                             Look{"dark app, dark studio", true, ThemeMode::dark}}) {
        // Set before the screen is built and, being declared first, undone after the screen is
        // gone.
        testsupport::AppearanceScope scope(look.darkApp ? AppTheme::buildDark() : AppTheme::buildLight(), look.studio);
        auto screen = shown();
        QCoreApplication::processEvents();
        // Compared as text, so a failure prints the faults that were found.
        EXPECT_EQ(testsupport::lookFaults(screen.get()).join(QStringLiteral(", ")).toStdString(), "") << look.what;
    }
}

TEST_F(FramesList, TheSheetsAndTheFramePlayerAsShown)
{
    ProjectModel p = frameProject("f1", "Evening lower third", 1280, 720, 0);
    const QString clip = AppDirs::files() + QStringLiteral("/exports/evening.mp4");
    QDir().mkpath(QFileInfo(clip).absolutePath());
    // A real clip this time, because the player below has to decode a picture: 2 seconds at 25
    // frames a second make 50 frames of 320 by 180.
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=2", "-pix_fmt",
                                        "yuv420p", clip}));
    p.frameExportPath = clip;
    run(ProjectService::saveProject(p));
    run(BlankFrameStore::put(BlankFrame{"b1", "Blank 1", {{0.1, 0.1, 0.4, 0.4}}, false}));
    auto screen = shown();
    shot(*screen, "live_frames_list_blanks_and_projects.png");

    // Each sheet over the screen, then dismissed: nothing changes.
    const std::vector<std::pair<const char*, std::function<QCoro::Task<void>()>>> sheets = {
        {"live_frames_new_frame_sheet.png", [&] { return screen->_newFrame(); }},
        {"live_frames_delete_all_sheet.png", [&] { return screen->_deleteAll(); }},
    };
    for (const auto& [name, open] : sheets) {
        // Starts the action and keeps its task. Waiting for it here would block, since it cannot
        // end until the sheet is closed further down.
        auto asking = open();
        LiveDialog* sheet = nullptr;
        // The sheet now shown (one closed before may wait for its deletion).
        ASSERT_TRUE(waitUntil([&] {
            for (LiveDialog* d : screen->window()->findChildren<LiveDialog*>())
                if (d->isVisible())
                    sheet = d;
            return sheet != nullptr;
        }));
        shot(*screen, name);
        // Closes the sheet without a choice, after which the task can run to its end.
        sheet->close(std::nullopt);
        run(std::move(asking));
        EXPECT_FALSE(screen->closed());
    }
    // The project is still stored, so the dismissed "Delete all" deleted nothing.
    EXPECT_EQ(run(ProjectService::loadAllProjects()).size(), 1u);

    FramePlayerDialog* player = FramePlayerDialog::open(screen.get(), clip, p.name);
    // Becomes null once the dialog is deleted. That is how the end of this test learns that a
    // rejected player is gone, without touching the raw pointer.
    QPointer<FramePlayerDialog> alive(player);
    EXPECT_EQ(player->playerPath(), QDir::toNativeSeparators(clip));
    // Waits for a decoded frame and not just for the dialog, so the picture taken next has video
    // in it. Starting the playback can take long, hence the 30 seconds.
    ASSERT_TRUE(waitUntil([&] {
        return player->videoShown() && player->player()->controller() &&
               !player->player()->controller()->currentFrame().isNull();
    }, 30000));
    shot(*player, "live_frames_player.png");
    player->reject();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
}
