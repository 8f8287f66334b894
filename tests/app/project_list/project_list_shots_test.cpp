// The projects page in each of its views, saved to <build>/screenshots/projects_*.png
// to be looked at: editor and live cards with every chip, select mode, the duplicate
// sheet, the upload log, a damaged card, empty and the error view.
#include "project_list_support.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include "app/config/app_theme.h"
#include "app/services/upload_log_service.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/cached_image.h"
#include "support/look_faults.h"
#include "support/reading_contrast.h"

using namespace projectlist;
using testsupport::saveShot;

namespace {

// Adds to the common fixture a local server for the thumbnails, so that cards show real pictures
// without a network. The dark variant below builds on it and uses the same planted projects.
class ProjectListShots : public ProjectListFixture {
protected:
    void SetUp() override
    {
        ProjectListFixture::SetUp();
        // Starting comes before anything asks for the base address. A fatal failure here keeps the
        // test body from running without a server.
        ASSERT_TRUE(backend.start());
        backend.on("GET", "/thumbs/blue.png", testsupport::FakeResponse::bytes(listThumbPng(QColor(0x15, 0x65, 0xC0)), "image/png"));
        backend.on("GET", "/thumbs/red.png", testsupport::FakeResponse::bytes(listThumbPng(QColor(0xC6, 0x28, 0x28)), "image/png"));
        window.resize(1200, 820);
        // The navigator is sized by hand to match the window, so that pages are laid out at the
        // size the shots are taken in.
        nav->resize(window.size());
    }

    // Fills the store with a mix that brings out each kind of card. It needs the server running
    // for the thumbnail addresses and must come before the page is opened, or the page would have
    // to be reloaded.
    void plant()
    {
        // The slash joins the base to the relative names below: "thumbs/blue.png" becomes
        // "/thumbs/blue.png" on the server, the path answered in SetUp.
        const std::string base = backend.baseUrl() + "/";
        ProjectModel news = listProject("1001", "Flood update — evening bulletin",
                                        {listTemplate({"video", "textinput"}, "thumbs/blue.png", base),
                                         listTemplate({"video", "video", "textinput"}, "thumbs/red.png", base)},
                                        90);
        // The clip and the music matter later too: they give the duplicate sheet of project 1001
        // something to leave out.
        news.steps[0].inputs()[0].videoFiles = {listMedia("/clip.mp4")};
        news.steps[0].bgMusicPath = QStringLiteral("/music.mp3");
        news.steps[1].voiceOverPath = QStringLiteral("/voice.m4a");
        save(news);
        save(listProject("1002", "Market report", {listTemplate({"textinput"}, "thumbs/red.png", base)}, 5 * 3600));
        ProjectModel old = listProject("1003", "Election night special with a very long name that has to be cut short",
                                       {listTemplate({"video"})}, 30 * 86400);
        save(old);
        storeLive("Morning live", 3, 600);
        storeLive("Sports desk", 1, 3 * 86400);
        ProjectModel restorable = listProject("1005", "Restorable", {listTemplate({})}, 600);
        save(restorable);
        // Saving twice leaves a backup, so after its file is broken 1005 can be restored, while
        // 1004 below has none.
        save(restorable);
        testsupport::writeFile(store + "/1005/project.json", QByteArray("{\"id\": \"1005\", \"steps\": [}"));
        QDir().mkpath(store + "/1004");
        testsupport::writeFile(store + "/1004/project.json", QByteArray("{\"id\": \"1004\", \"name\": \"Cut"));
        UploadLogService::write("1001", "Flood update — evening bulletin",
                                {"clip.mp4 could not be compressed and was sent as it was"}, "Saver",
                                "17 Dec 2026 21:04");
    }

    testsupport::FakeBackend backend;
};

// A single page is walked through its views, and each part puts back what it changed, such as the
// filter, the selection and the offset, so the next shot starts clean.
TEST_F(ProjectListShots, EveryView)
{
    {
        ProjectListPage* empty = openPage();
        EXPECT_TRUE(saveShot(&window, "projects_empty"));
        // The empty page is removed, so the next openPage builds a new one that loads the planted
        // store.
        nav->remove(empty);
    }
    plant();
    ProjectListPage* page = openPage();
    ASSERT_EQ(page->view(), ProjectListPage::View::list);
    // Let the thumbnails arrive.
    waitUntil([&] {
        // An image that has failed ends the wait just like one that has loaded. The result of the
        // wait is not used, so a slow picture does not stop the shots.
        for (CachedImage* image : page->findChildren<CachedImage*>())
            if (image->state() == CachedImage::State::loading)
                return false;
        return true;
    });
    EXPECT_TRUE(saveShot(&window, "projects_all"));
    page->setFilter("editor");
    EXPECT_TRUE(saveShot(&window, "projects_editor"));
    page->setFilter("live");
    EXPECT_TRUE(saveShot(&window, "projects_live"));
    page->setFilter("all");

    page->toggleSelection("1001");
    page->toggleSelection("1003");
    EXPECT_TRUE(saveShot(&window, "projects_select_mode"));
    page->toggleSelectMode();

    QCoreApplication::processEvents();
    // The offset is set directly, without a drag and its release, so the card stays open at a
    // third of its width and no question appears: 900 wide gives -300.
    page->card("1002")->setOffset(-page->card("1002")->width() / 3);
    EXPECT_TRUE(saveShot(&window, "projects_swipe"));
    page->card("1002")->setOffset(0);

    auto duplicating = page->duplicateProject("1001");
    BottomSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<BottomSheet*>("duplicateSheet")) != nullptr; }));
    EXPECT_TRUE(saveShot(&window, "projects_duplicate_sheet"));
    // The task waits for the sheet, so the sheet is closed before run is asked to finish the task.
    sheet->finish(-1);
    run(std::move(duplicating));

    auto log = page->showUploadLog("1001");
    QDialog* dialog = waitForDialog(QStringLiteral("uploadLogDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(saveShot(dialog, "projects_upload_log"));
    dialog->reject();
    run(std::move(log));

    // The error view: the store's folder is a file.
    const QString aside = store + ".aside";
    ASSERT_TRUE(QDir().rename(store, aside));
    testsupport::writeFile(store, QByteArray("x"));
    reload(page);
    EXPECT_TRUE(saveShot(&window, "projects_error"));
    // The file is removed first to free the path for the real folder.
    QFile::remove(store);
    QDir().rename(aside, store);
}

// The same page built in the dark appearance, from its window up, as the app builds it
// after Settings -> Appearance -> Dark.
class ProjectListDarkShots : public ProjectListShots {
protected:
    void SetUp() override
    {
        // The theme is in place before the base SetUp and before the page is opened, so the cards
        // are built dark and not recoloured afterwards.
        AppTheme::apply(AppTheme::buildDark());
        ProjectListShots::SetUp();
    }
    // The base is torn down first, then the appearance is put back. Theme, palette, font and style
    // sheet belong to the whole application, so later tests in the same process would otherwise
    // run dark.
    void TearDown() override
    {
        ProjectListShots::TearDown();
        AppTheme::setCurrent(before_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
        qApp->setStyleSheet(sheet_);
    }

private:
    // These members are filled when the fixture is constructed, which happens before SetUp, so
    // they hold the appearance from before the dark theme.
    const ThemeData before_ = AppTheme::current();
    const QPalette palette_ = QApplication::palette();
    const QFont font_ = QApplication::font();
    const QString sheet_ = qApp->styleSheet();
};

// Editor, live and damaged cards and the select bar in the dark appearance: tiles,
// reasons and the delete buttons take the dark scheme's tones, so every text reads.
TEST_F(ProjectListDarkShots, EveryCardReads)
{
    plant();
    ProjectListPage* page = openPage();
    waitUntil([&] {
        for (CachedImage* image : page->findChildren<CachedImage*>())
            if (image->state() == CachedImage::State::loading)
                return false;
        return true;
    });
    // Checks the contrast of everything in the window, lists each fault on its own line under the
    // shot's name, and saves the picture even when there are faults, so they can be looked at.
    auto look = [&](const char* shot) {
        const testsupport::ReadingReport contrast = testsupport::readingFaults(&window);
        EXPECT_TRUE(contrast.faults.isEmpty()) << shot << ":\n  " << contrast.faults.join(QStringLiteral("\n  ")).toStdString();
        EXPECT_TRUE(saveShot(&window, shot));
    };
    look("projects_all_dark");
    // Selecting one project brings up select mode, so the second look covers the select bar and a
    // selected card.
    page->toggleSelection("1001");
    look("projects_select_mode_dark");
}

} // namespace
