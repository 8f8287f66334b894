// The desk's media library panel on the live studio screen: seeding from the boxes,
// kinds and folders, dropping tiles on folder chips, the folder questions, the tile
// pictures and their drag data, and folder imports (one at a time), with a screenshot
// of the panel while an import runs.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <algorithm>
#include <memory>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/pc_drop.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/media_folder_chip.h"
#include "app/screens/live_studio/sources/media_panel.h"
#include "app/screens/live_studio/sources/media_thumbs.h"
#include "app/screens/live_studio/sources/media_tile.h"
#include "app/screens/live_studio/sources/pc_draggable.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live_media_library.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/h_scroll_strip.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/live_high_res_dialog.h"
#include "app/widgets/live_video_convert.h"
#include "app/widgets/report_dialogs.h"
#include "canvas_fixtures.h"
#include "studio_on_fakes.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using canvasfixtures::canvasRect;

namespace {

// The parent folders are made first because QImage::save does not create them, and the format
// follows the path's extension. A failed save is reported with EXPECT, since ASSERT cannot be used
// in a function that returns a value. The path comes back so that a call can stand inside a larger
// expression.
QString mediaPicture(const QString& path, QSize size, QColor color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

// The shots are for looking at: nothing compares them with a stored picture, and only a failed
// save fails the test.
void saveMediaShot(const QImage& image, const char* name)
{
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(image.save(QString::fromStdString((dir / name).string()))) << name;
}

// The named child the panel shows now (a rebuilt one's predecessor may wait for deletion).
template <typename T>
T* shownChild(QWidget& panel, const char* name)
{
    // isVisibleTo asks only whether something between the child and the panel is hidden, so it
    // works even while the panel itself is not on the screen.
    for (T* w : panel.findChildren<T*>(QString::fromLatin1(name)))
        if (w->isVisibleTo(&panel))
            return w;
    return nullptr;
}

// Null means that no overlay is up or that its card is not a LiveDialog. The folder questions open
// while their task runs, so callers poll this with waitUntil before they answer.
LiveDialog* mediaQuestion(QWidget* window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(window);
    return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
}

// The button is found by its exact text. A text that matches none clicks nothing and reports
// nothing, so the question simply stays open.
void mediaAnswer(LiveDialog* d, const QString& button)
{
    for (QWidget* w : d->actions())
        if (auto* b = qobject_cast<LiveDialogButton*>(w); b && b->text() == button)
            QTest::mouseClick(b, Qt::LeftButton);
}

// Each label is the chip's own text, with " *" added for the chosen one: "News  2 *" is the chosen
// News chip with two files. The tests compare the whole list, so its order counts as well.
QStringList chipLabels(const MediaPanel& panel)
{
    QStringList labels;
    for (const MediaFolderChip* chip : panel.findChildren<MediaFolderChip*>())
        if (chip->isVisibleTo(&panel))
            labels << chip->label() + (chip->chosen() ? QStringLiteral(" *") : QString());
    return labels;
}

// Fixture for a media panel on a studio built over fake channels. A test calls open() first,
// because panel is null until then and the helpers below go through it.
class MediaPanelTest : public canvasfixtures::StudioOnFakes {
protected:
    // The library and the tile pictures are process-wide singletons, so both are emptied before a
    // test as well as after it; items left from another test would change every count checked
    // here.
    void SetUp() override
    {
        LiveMediaLibrary::instance().resetForTesting();
        MediaThumbs::instance().clearForTesting();
        // Videos get no thumbnail. The clips in most tests are one-byte files with a video's name,
        // which hold no frame to show.
        LiveMediaLibrary::setThumbnailMakerForTesting([](QString) -> QCoro::Task<std::optional<QByteArray>> {
            co_return std::nullopt;
        });
        // The two fake channels answer startPreview with different numbers, 7 and 11, so the
        // answers can be told apart.
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(7))});
        previewFake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(11))});
    }
    // The panel is a child of the screen and goes with it, so the pointer is dropped first. The
    // studio is closed before the library and the pictures are reset, so that no panel is still
    // showing what is being cleared.
    void TearDown() override
    {
        panel = nullptr;
        closeStudio();
        ReportDialogs::reset();
        LiveMediaLibrary::setThumbnailMakerForTesting({});
        LiveMediaLibrary::instance().resetForTesting();
        MediaThumbs::instance().clearForTesting();
    }

    // A screen whose scenes hold `boxes` in four free boxes, and its media panel.
    MediaPanel& open(std::vector<std::optional<LiveSource>> boxes)
    {
        LiveScene four(QStringLiteral("four"), QStringLiteral("Four"));
        four.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 0.5), canvasRect(0.5, 0, 0.5, 0.5),
                                                  canvasRect(0, 0.5, 0.5, 0.5), canvasRect(0.5, 0.5, 0.5, 0.5)};
        // There must be one entry for each of the four rectangles. A shorter list is filled up
        // with empty boxes, so open({}) gives four of them and nothing to seed from.
        boxes.resize(4);
        four.windows = boxes;
        SceneBook book;
        book.landscape = LiveScenes({four}, 0);
        book.portrait = LiveScenes({canvasfixtures::blankScene(QStringLiteral("up"))}, 0);
        openStudio(QStringLiteral("Media show"), book);
        screen->resize(1280, 800);
        screen->show();
        // This panel belongs to the screen but sits in none of its layouts, which is why its size
        // is set by hand. The desk makes a separate one for its "Media" tab.
        panel = new MediaPanel(*screen, screen.get());
        panel->resize(420, 640);
        panel->show();
        settle();
        return *panel;
    }
    LiveMediaLibrary& lib() { return LiveMediaLibrary::instance(); }
    // The names are read only once the grid says it is filled, so a list taken halfway through the
    // filling is not mistaken for the result. If the wait runs out, the test fails and the tiles
    // present so far are returned.
    QStringList tileNames()
    {
        EXPECT_TRUE(waitUntil([&] { return panel->gridFilled(); }));
        QStringList names;
        for (MediaTile* t : panel->tiles())
            names << t->item().name();
        return names;
    }
    // Unlike tileNames() this does not wait, so call settle() first. The tile belongs to the
    // panel; keep its id rather than the pointer across changes that may rebuild the grid.
    MediaTile* tileNamed(const QString& name)
    {
        for (MediaTile* t : panel->tiles())
            if (t->item().name() == name)
                return t;
        return nullptr;
    }
    // Reads the library, not the panel, so the answer needs no settling. The two bracketed words
    // keep an item that is in no folder apart from one that is not in the library at all.
    QString itemFolder(const QString& name)
    {
        for (const LiveMediaItem& item : lib().items())
            if (item.name() == name)
                return item.folder.value_or(QStringLiteral("<none>"));
        return QStringLiteral("<missing>");
    }

    // Owned by the screen through Qt's parent link; valid from open() until TearDown.
    MediaPanel* panel = nullptr;
};

} // namespace

TEST_F(MediaPanelTest, BoxesSeedTheLibraryOnceAndTheGridFollowsKindAndMissingFiles)
{
    const QString photo = mediaPicture(home.path("m/Harbour.png"), {64, 36}, Qt::darkCyan);
    const QString clip = home.path("m/Street.mp4");
    ASSERT_TRUE(testsupport::writeFile(clip, "x"));
    // This file exists on disk, so the variable set on its source is the only thing that can keep
    // it out of the library.
    const QString bound = home.path("m/Bound.mp4");
    ASSERT_TRUE(testsupport::writeFile(bound, "x"));
    LiveSource byVariable(LiveSourceType::video, bound);
    byVariable.variable = QStringLiteral("Clips");
    open({LiveSource(LiveSourceType::image, photo), LiveSource(LiveSourceType::video, clip), byVariable,
          LiveSource(LiveSourceType::video, home.path("m/Gone.mp4"))});
    // The flag is kept in the desk's state and not in the panel, so it outlives a single panel;
    // the second panel further down depends on that.
    EXPECT_TRUE(st().desk.mediaSeeded);
    ASSERT_TRUE(waitUntil([&] { return lib().items().size() == 2; })) << "a variable's box and a missing file do not seed";
    EXPECT_EQ(tileNames().size(), 2);
    EXPECT_EQ(chipLabels(*panel), QStringList{"All files  2 *"});

    // Kinds: the chips choose what the grid shows.
    struct Row {
        const char* chip;
        QStringList names;
    };
    for (const Row& row : {Row{"pcMediaKind_video", {"Street"}}, Row{"pcMediaKind_image", {"Harbour"}},
                           Row{"pcMediaKind_all", {"Street", "Harbour"}}}) {
        auto* chip = shownChild<QAbstractButton>(*panel, row.chip);
        ASSERT_NE(chip, nullptr) << row.chip;
        chip->click();
        settle();
        QStringList names = tileNames();
        // Both lists are sorted before they are compared: the check is about which files a kind
        // shows, not about their order.
        names.sort();
        QStringList expected = row.names;
        expected.sort();
        EXPECT_EQ(names, expected) << row.chip;
    }

    // A second panel of the same screen does not seed again.
    QFile::remove(clip);
    ASSERT_TRUE(testsupport::writeFile(home.path("m/Later.mp4"), "x"));
    // The new file exists and takes the box of the missing one, so a second seeding would raise
    // the count from 2 to 3.
    st().scenes().scenes[0].windows[3] = LiveSource(LiveSourceType::video, home.path("m/Later.mp4"));
    auto* again = new MediaPanel(*screen, screen.get());
    settle();
    EXPECT_EQ(lib().items().size(), 2u);
    delete again;

    // Every file gone: the items stay stored, but the grid shows the empty note and the chip 0.
    QFile::remove(photo);
    // The files were deleted behind the library's back, with no library call to announce it, so
    // the panel is told to look again.
    panel->refresh();
    settle();
    EXPECT_TRUE(panel->tiles().empty());
    EXPECT_EQ(panel->emptyText(), QStringLiteral("Videos and photos you put in a box show up here."));
    EXPECT_EQ(chipLabels(*panel), QStringList{"All files  0 *"});
    EXPECT_EQ(lib().items().size(), 2u);
}

TEST_F(MediaPanelTest, TilesAreFiledByDropsAndMenusAndFoldersRenamedAndDeletedByTheirRules)
{
    open({});
    const QString news = home.path("disk/News");
    mediaPicture(news + "/Mayor.png", {40, 30}, Qt::red);
    mediaPicture(news + "/Flood.png", {40, 30}, Qt::blue);
    // run() drives the task to its end before going on. The new folder takes the directory's name,
    // which is where the "News" chip comes from.
    const auto imported = run(lib().importFolder(news));
    ASSERT_TRUE(imported.folder);
    const QString newsId = imported.folder->id;
    mediaPicture(home.path("disk/Sport/Goal.png"), {40, 30}, Qt::green);
    const QString sportId = run(lib().importFolder(home.path("disk/Sport"))).folder->id;
    // The folder is chosen by writing the desk's state, the same value a deletion clears at the
    // end of this test; refresh() then makes the panel show it.
    st().desk.mediaFolder = newsId;
    panel->refresh();
    settle();
    EXPECT_EQ(chipLabels(*panel), (QStringList{"All files  3", "News  2 *", "Sport  1"}));

    // "Add files" puts the picked media into the chosen folder; other files are passed by.
    const QString notes = home.path("disk/notes.txt");
    ASSERT_TRUE(testsupport::writeFile(notes, "x"));
    const QString vote = mediaPicture(home.path("disk/Vote.png"), {40, 30}, Qt::yellow);
    // The seam stands in for the system's file picker. It returns a picture, an empty path and a
    // text file, and only the picture may reach the library.
    ReportDialogs::seam().pickFiles = [&](QWidget*, const QString& title, const QString& filter) {
        EXPECT_EQ(title, QStringLiteral("Add files"));
        EXPECT_TRUE(filter.contains(QStringLiteral("*.m2ts")) && filter.contains(QStringLiteral("*.webp")));
        return QStringList{vote, QString(), notes};
    };
    run(MediaPanel::addFiles(screen.get()));
    EXPECT_EQ(itemFolder("Vote"), newsId);
    EXPECT_EQ(itemFolder("notes"), "<missing>");
    // Vote is taken out again so that the later chip counts start from three files: Mayor and
    // Flood in News, Goal in Sport.
    run(lib().remove(*std::find_if(lib().items().begin(), lib().items().end(),
                                   [](const LiveMediaItem& i) { return i.name() == QLatin1String("Vote"); })));
    settle();
    MediaTile* mayor = tileNamed("Mayor");
    ASSERT_NE(mayor, nullptr);

    // The drag carries the item; only tiles of this program are taken, guests never.
    const std::unique_ptr<QMimeData> mime(mayor->draggable()->mimeData());
    // The drop is decoded from the mime data alone, so this checks the full round trip that a
    // receiving chip depends on.
    const std::optional<PcDrop> drop = PcDrop::fromMime(mime.get());
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->kind, "file");
    EXPECT_EQ(drop->id, mayor->item().id);
    EXPECT_FALSE(drop->video);
    saveMediaShot(mayor->draggable()->chip().toImage(), "media_drag_chip.png");
    EXPECT_TRUE(MediaFolderChip::takes(mime.get(), mayor));
    // Qt gives a null source widget for a drag that began in another program, so the same data
    // without a source must be refused.
    EXPECT_FALSE(MediaFolderChip::takes(mime.get(), nullptr)) << "a drag from another program";
    PcDrop guest{QStringLiteral("guest"), QStringLiteral("invite-1"), false, QString()};
    QMimeData guestMime;
    // The guest travels under the same mime type and with a valid tile as its source, which leaves
    // its kind as the only ground for refusing it.
    guestMime.setData(QString::fromLatin1(PcDrop::kMime), guest.encoded());
    EXPECT_FALSE(MediaFolderChip::takes(&guestMime, mayor));

    // The menu offers the other folders only.
    std::unique_ptr<QMenu> menu(mayor->moreMenu(nullptr));
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Move to Sport", "Take out of folder", "Remove from Media"}));

    // Drops on the chips: its own folder changes nothing, "All files" takes it out.
    const auto chipFor = [&](const std::optional<QString>& id) -> MediaFolderChip* {
        // Chips are looked up afresh for each drop, because a change to the folders can replace
        // them. The "All files" chip is the one with no folder id.
        for (MediaFolderChip* c : panel->findChildren<MediaFolderChip*>())
            if (c->folderId() == id && c->isVisibleTo(panel))
                return c;
        return nullptr;
    };
    // The id is copied before the first drop, since the tile may be rebuilt once its item moves.
    const QString mayorId = mayor->item().id;
    // onDrop is called directly, without a drag event. The library shows the result at once, while
    // the chip labels need a settle() before they are read.
    chipFor(newsId)->onDrop(mayorId);
    EXPECT_EQ(itemFolder("Mayor"), newsId);
    chipFor(std::nullopt)->onDrop(mayorId);
    EXPECT_EQ(itemFolder("Mayor"), "<none>");
    settle();
    EXPECT_EQ(chipLabels(*panel), (QStringList{"All files  3", "News  1 *", "Sport  1"}));
    chipFor(sportId)->onDrop(mayorId);
    EXPECT_EQ(itemFolder("Mayor"), sportId);

    // Renaming: spaces only change nothing; a name is stored trimmed.
    for (const auto& [typed, stored] : {std::pair{"   ", "News"}, std::pair{"  Evening news  ", "Evening news"}}) {
        // The task starts running at the call and stops at its question, so it is held here,
        // answered through the dialog, and only then run to its end.
        auto renaming = MediaPanel::renameFolder(screen.get(), newsId);
        LiveDialog* question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = mediaQuestion(screen.get())) != nullptr; }));
        EXPECT_EQ(question->titleText(), QStringLiteral("Rename folder"));
        auto* field = question->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->maxLength(), 40);
        field->setText(QString::fromUtf8(typed));
        mediaAnswer(question, QStringLiteral("Save"));
        run(std::move(renaming));
        // News was imported first and is therefore folder 0. The blank name leaves it as it was,
        // so the second round starts from "News" again.
        EXPECT_EQ(lib().folders()[0].name, QString::fromUtf8(stored)) << typed;
    }

    // Deleting the chosen folder shows all files again; its items are in no folder.
    auto deleting = MediaPanel::deleteFolder(screen.get(), newsId);
    LiveDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = mediaQuestion(screen.get())) != nullptr; }));
    mediaAnswer(question, QStringLiteral("Delete"));
    run(std::move(deleting));
    settle();
    // An empty folder id is how the state says "all files".
    EXPECT_TRUE(st().desk.mediaFolder.isEmpty());
    EXPECT_EQ(itemFolder("Flood"), "<none>");
    // Sport holds Goal and the Mayor moved there earlier, and Flood is now loose: two in Sport,
    // three in all.
    EXPECT_EQ(chipLabels(*panel), (QStringList{"All files  3 *", "Sport  2"}));
}

TEST_F(MediaPanelTest, TilePicturesAreDecodedSmallOnAWorkerAndABrokenOneStaysEmpty)
{
    const QString wide = mediaPicture(home.path("p/wide.png"), {1200, 600}, Qt::darkGreen);
    const QString broken = home.path("p/broken.jpg");
    ASSERT_TRUE(testsupport::writeFile(broken, "not a picture"));
    MediaThumbs& thumbs = MediaThumbs::instance();
    for (const QString& path : {wide, broken})
        EXPECT_FALSE(thumbs.picture(path)) << "made on the worker first";
    // Two kinds of nothing must be kept apart: no value means the picture is still to be decoded,
    // while a null QImage means the decoding ended without one. That is why the broken file also
    // satisfies this wait.
    ASSERT_TRUE(waitUntil([&] { return thumbs.picture(wide) && thumbs.picture(broken); }));
    // 1200x600 shrinks by 0.3 to 360x180; the square 720x720 below shrinks by 0.5 to 360x360. The
    // proportions are kept.
    EXPECT_EQ(thumbs.picture(wide)->size(), QSize(360, 180));
    EXPECT_TRUE(thumbs.picture(broken)->isNull());
    // A changed file is decoded again.
    mediaPicture(wide, {720, 720}, Qt::darkGreen);
    QFile file(wide);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is pushed a minute ahead, so it differs from the first save even when
    // both fall within one tick of the file system's clock.
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    // An old picture or no value may come back while the new one is being decoded, so the wait is
    // for the new size and not just for any picture.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QImage> now = thumbs.picture(wide);
        return now && now->size() == QSize(360, 360);
    }));
}

TEST_F(MediaPanelTest, AFolderImportRunsAloneAndSaysWhatItAdded)
{
    open({});
    // A few real pictures in a folder of their own, so the shot shows tiles.
    for (const auto& [name, color] : {std::pair{"Studio", QColor(0x2a, 0x6f, 0xdb)}, std::pair{"Crowd", QColor(0xd9, 0x4a, 0x3d)},
                                      std::pair{"Skyline", QColor(0x3c, 0x9d, 0x5d)}})
        mediaPicture(home.path("disk/Shows/%1.png").arg(name), {320, 180}, color);
    const QString many = home.path("disk/Archive");
    // The files are empty and named p0000.jpg to p1499.jpg. They are still imported further down,
    // so the import goes by the name and does not need a readable picture. 1500 of them go well
    // past the 1000 that one import takes.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(testsupport::writeFile(QStringLiteral("%1/p%2.jpg").arg(many).arg(i, 4, 10, QChar('0')), ""));
    QString folder = home.path("disk/Shows");
    // folder is captured by reference, so assigning to it later sends the next import elsewhere
    // without a new seam.
    ReportDialogs::seam().pickFolder = [&folder](QWidget*, const QString& title) {
        EXPECT_EQ(title, QStringLiteral("Import a folder"));
        return folder;
    };
    run(MediaPanel::importFolder(screen.get()));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Added 3 new files."));
    EXPECT_FALSE(st().desk.mediaFolder.isEmpty()) << "the imported folder is chosen";
    ASSERT_EQ(tileNames().size(), 3);
    // Asking for a picture also starts its decoding, so this loop both requests the pictures and
    // waits for them; without it the shot could show empty tiles.
    ASSERT_TRUE(waitUntil([&] {
        for (MediaTile* t : panel->tiles())
            if (!MediaThumbs::instance().picture(t->pictureFile()))
                return false;
        return true;
    }));
    run(MediaPanel::importFolder(screen.get()));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("No new files. Everything here is already in Media."));

    // The panel as the desk's "Media" tab shows it.
    screen->desk()->setSideTab(QStringLiteral("media"));
    MediaPanel* tab = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The fixture's panel is a child of the screen too and must be skipped, or the wait could
        // end before the tab has shown its own.
        for (MediaPanel* p : screen->findChildren<MediaPanel*>())
            if (p != panel && p->isVisible() && p->gridFilled() && !p->tiles().empty())
                tab = p;
        return tab != nullptr;
    }));
    QWidget* side = screen->findChild<QWidget*>(QStringLiteral("deskSidePanel"));
    ASSERT_NE(side, nullptr);
    settle();
    saveMediaShot(side->grab().toImage(), "media_library_side_tab.png");

    // While one import runs the button is off, the count shows, and a second is refused.
    folder = many;
    // The task is kept and not awaited: it has run to its first pause, which leaves the import
    // under way for the checks that follow.
    auto first = MediaPanel::importFolder(screen.get());
    ASSERT_TRUE(lib().importFound());
    // No event-loop turn here: the walk's end comes through it.
    panel->layout()->activate();
    auto* button = shownChild<QToolButton>(*panel, "pcImportMediaFolder");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    auto* line = shownChild<QLabel>(*panel, "pcMediaImportLine");
    ASSERT_NE(line, nullptr);
    // Only the start of the text is checked, because the count after it depends on how far the
    // walk has come.
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Importing… "))) << line->text().toStdString();
    saveMediaShot(panel->grab().toImage(), "media_library_importing.png");
    // The refused call ends by itself with a toast, and the first task, still held, is not
    // disturbed by it.
    run(MediaPanel::importFolder(screen.get()));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("An import is already running."));
    run(std::move(first));
    // Of the 1500 files 1000 are taken and 500 are left out, and the toast has to say so.
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Added 1000 new files (the first 1000 of this folder)."));
    settle();
    // The newly imported folder is the chosen one, so its 1000 tiles show alone; with all files
    // shown there would be 1003.
    EXPECT_EQ(tileNames().size(), 1000);
    // The button is looked up again because the panel may have rebuilt it when the import ended.
    ASSERT_NE(shownChild<QToolButton>(*panel, "pcImportMediaFolder"), nullptr);
    EXPECT_TRUE(shownChild<QToolButton>(*panel, "pcImportMediaFolder")->isEnabled());
}

TEST_F(MediaPanelTest, AddedFilesAreInTheLibraryBeforeTheirConversionStartsAndTakeTheCopy)
{
    // The converter's waits run on real time.
    LivePollClock::install({});
    // Points the user's download folder into the isolated home, so nothing here can reach the real
    // one.
    testsupport::writeFile(home.path("config/user-dirs.dirs"),
                           QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(home.path("Downloads")).toUtf8());
    LiveVideoConvert& converter = LiveVideoConvert::instance();
    converter.resetForTesting();
    const QString big = home.path("disk/wide.mp4");
    QDir().mkpath(home.path("disk"));
    // The conversion needs a real video: 30 frames at 30 a second make one second of 2560x1440,
    // enough to be offered a smaller size and short enough to encode quickly.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=2560x1440:rate=30", "-frames:v", "30", "-c:v",
                                     "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", big}));
    // Answers the question about high resolution with 720 straight away, so no dialog has to be
    // clicked.
    LiveHighRes::setOfferFunctionForTesting([](int, bool) { return std::optional<int>(720); });
    ReportDialogs::seam().pickFiles = [&](QWidget*, const QString&, const QString&) { return QStringList{big}; };
    open({});
    const auto inLibrary = [](const QString& path) {
        const auto& items = LiveMediaLibrary::instance().items();
        return std::any_of(items.begin(), items.end(), [&](const LiveMediaItem& i) { return i.path == path; });
    };
    // No value means that the conversion has not been seen starting. The first signal that finds
    // the file converting fixes the answer, and later signals cannot overwrite it with a state
    // reached afterwards.
    std::optional<bool> listedWhenStarted;
    QObject::connect(&converter, &LiveVideoConvert::changed, panel, [&] {
        if (!listedWhenStarted && converter.isConverting(big))
            listedWhenStarted = inLibrary(big);
    });

    auto* add = shownChild<QToolButton>(*panel, "pcAddMediaFiles");
    ASSERT_NE(add, nullptr);
    // The button is clicked instead of calling addFiles, so there is no task to run to its end and
    // each later step has to be waited for.
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    ASSERT_TRUE(waitUntil([&] { return listedWhenStarted.has_value(); }, 30000));
    EXPECT_TRUE(*listedWhenStarted) << "the file is in the library when its conversion starts";
    const QString copy = home.path("disk/wide_720p.mp4");
    // The encoder really runs here, hence a limit far above the usual one.
    EXPECT_TRUE(waitUntil([&] { return screen->lastToast() == QStringLiteral("Video converted to 720p."); }, 120000))
        << screen->lastToast().toStdString();
    // Both halves must hold at the same moment: the copy is listed and the original is not. This
    // is waited for separately, so the test does not depend on whether the toast or the library
    // change comes first.
    EXPECT_TRUE(waitUntil([&] { return inLibrary(copy) && !inLibrary(big); })) << "the copy takes the file's place";
    // The fixture's TearDown does not touch the offer function or the converter, so the test puts
    // both back itself.
    LiveHighRes::setOfferFunctionForTesting({});
    converter.resetForTesting();
}

// Choosing a folder builds the strip anew; the new one opens where the old one stood and
// glides the chosen chip to its left edge over a quarter second, as one strip would.
TEST_F(MediaPanelTest, ChoosingAFolderGlidesTheStripToItsChip)
{
    open({});
    // Narrower than the fixture's 420, so that five long folder names and "All files" cannot fit
    // in one row.
    panel->resize(300, 640);
    for (const char* name : {"Morning bulletin", "Evening bulletin", "Weather desk", "Sports round", "City council"}) {
        const QString folder = home.path(std::string("disk/") + name);
        mediaPicture(folder + "/a.png", {40, 30}, Qt::red);
        ASSERT_TRUE(run(lib().importFolder(folder)).folder);
    }
    panel->refresh();
    settle();
    // The argument names a strip to pass over. After the click the old strip may still be among
    // the children, and without this it could be taken for the new one.
    const auto shownStrip = [&](const HScrollStrip* not_) -> HScrollStrip* {
        for (HScrollStrip* s : panel->findChildren<HScrollStrip*>())
            if (s != not_ && s->isVisibleTo(panel))
                return s;
        return nullptr;
    };
    const auto chipNamed = [&](const char* name) -> MediaFolderChip* {
        // The label ends with the file count, as in "Morning bulletin  1", so only its beginning
        // is compared.
        for (MediaFolderChip* c : panel->findChildren<MediaFolderChip*>())
            if (c->isVisibleTo(panel) && c->label().startsWith(QLatin1String(name)))
                return c;
        return nullptr;
    };
    HScrollStrip* before = shownStrip(nullptr);
    ASSERT_NE(before, nullptr);
    ASSERT_GT(before->maxOffset(), 0) << "the chips must not fit";

    // The second chip is in sight, away from the left edge.
    MediaFolderChip* chip = chipNamed("Morning bulletin");
    ASSERT_NE(chip, nullptr);
    // The chip needs some way to travel; if it already stood at the left edge there would be no
    // glide to measure.
    ASSERT_GT(chip->mapTo(before, QPoint(0, 0)).x(), 40);
    const int start = before->offset();
    testsupport::clickOn(chip);
    EXPECT_EQ(before->offset(), start) << "the chip was in sight: nothing scrolls before the click";

    HScrollStrip* after = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (after = shownStrip(before)) != nullptr; }));
    QList<int> offsets;
    QElapsedTimer clock;
    clock.start();
    // 600 ms is more than twice the quarter second of the glide. A sample every 15 ms gives about
    // 16 while it moves, and the rest show where it stopped.
    while (clock.elapsed() < 600) {
        offsets << after->offset();
        QTest::qWait(15);
    }
    // The last sample is taken as the resting place, which holds because the sampling outlasts the
    // glide.
    const int end = offsets.back();
    ASSERT_GT(end, 0);
    MediaFolderChip* chosen = chipNamed("Morning bulletin");
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->chosen());
    // The glide was aimed with no back arrow shown; the arrow comes up on the way, so the
    // chip ends just right of it.
    EXPECT_TRUE(after->canScrollBack());
    EXPECT_EQ(chosen->mapTo(after, QPoint(0, 0)).x(), HScrollStrip::kArrowWidth) << "at the left edge, by the back arrow";
    EXPECT_LE(offsets.front(), start) << "the new strip opens where the old one stood";
    // Only offsets strictly between the two ends count. Samples of 0, 0, 90, 90 would be a jump
    // and give none, while 0, 20, 55, 90 gives two.
    const auto between = std::count_if(offsets.begin(), offsets.end(), [&](int o) { return o > 0 && o < end; });
    EXPECT_GE(between, 2) << "it glides through the offsets between";
    // Equal neighbours are allowed, since the strip rests at the end, but a single step backwards
    // fails.
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
}
